#include <algorithm>
#include <array>
#include <bit>

#include "core/movegen.h"
#include "mate/dfpn_solver.h"
#include "mate/mate_walk.h"
#include "mate/short_mates.h"

using namespace dfpn_detail;

namespace {

constexpr std::uint32_t WIDEN_FROM = 256;

// The first of `children` with the least pn, `skip` aside; null when there is none.
dfpn_child* least_pn(const dfpn_child_list& children, const dfpn_child* skip = nullptr) {
    dfpn_child* best = nullptr;
    std::uint64_t least = std::uint64_t{1} << 32;  // above every pn
    for (dfpn_child* c = children.begin(); c != children.end(); ++c)
        if (c->pn < least && c != skip) {
            best = c;
            least = c->pn;
        }
    return best;
}

// dfpn_check_estimate, inlined into the first look at a child.
[[gnu::always_inline]] inline void estimate_check(const shogiban& b, int attacker, move_word check, std::uint32_t& pn,
                                                  std::uint32_t& dn);

// Appends a child not yet looked up, its numbers unknown.
dfpn_child* add_child(dfpn_child_list& children, move_word move, const position_key& key, int ply,
                      bool interposition) {
    dfpn_child* c = children.push_back();
    c->move = move;
    c->interposition = interposition;
    c->looked = c->fresh = c->shallow = c->estimate_pending = false;
    c->key = key;
    c->pn = c->dn = 0xffffffffu;
    c->result = ply + 1;
    c->proof_hand = 0;
    c->rests_on = RESTS_ON_NOTHING;
    c->futile = false;
    return c;
}

// The threshold of the best child when the second best stands at `second`: `step` above it, and once the
// numbers are large a quarter above it, so that two close siblings do not hand the search back and forth
// at every node.
std::uint32_t sibling_threshold(std::uint32_t threshold, std::uint32_t second, std::uint32_t step) {
    const long long above = second < WIDEN_FROM ? step : std::max<long long>(step, second / 4);
    const long long widened = static_cast<long long>(second) + above;
    return std::min(threshold, cap(widened, NUMBER_INFINITY));
}

// The child a node searches first: the smallest pn at an attacker's node, the smallest dn at a defender's;
// of equals, the one the other side finds hardest (the larger dn, the larger pn), then the first generated.
bool or_before(const dfpn_child& c, const dfpn_child& best) {
    return c.pn != best.pn ? c.pn < best.pn : c.dn > best.dn;
}
bool and_before(const dfpn_child& c, const dfpn_child& best) {
    return c.dn != best.dn ? c.dn < best.dn : c.pn > best.pn;
}

// The child an attacker's node searches first; null when there is none.
dfpn_child* first_or_child(const dfpn_child_list& children) {
    dfpn_child* best = nullptr;
    for (dfpn_child* c = children.begin(); c != children.end(); ++c)
        if (best == nullptr || or_before(*c, *best)) best = c;
    return best;
}

bool is_pawn_drop(move_word m) { return !is_null_move(m) && is_drop(m) && move_kind(m) == PAWN; }

// The proof hand before `move` given the child's: a drop needs its piece; a capture brings one piece.
hand_word hand_before(hand_word child_hand, move_word move, int captured_kind) {
    if (is_drop(move)) return hand_add(child_hand, hand_index_of(move_kind(move)));
    if (captured_kind == 0) return child_hand;
    const int h = hand_index_of(unpromoted_kind(captured_kind));
    if (hand_count(child_hand, h) > 0) return hand_remove(child_hand, h);
    // A captured rook, gold, silver or lance can do what a pawn the proof asked for would do.
    if ((h == H_ROOK || h == H_GOLD || h == H_SILVER || h == H_LANCE) && hand_count(child_hand, H_PAWN) > 0)
        return hand_remove(child_hand, H_PAWN);
    return child_hand;
}

// Every field of a the larger of a and b.
hand_word hand_union(hand_word a, hand_word b) {
    const std::uint32_t pawns = std::max(a >> 24, b >> 24);
    return ((a | b) & 0xffffff) | pawns << 24;
}

}  // namespace

namespace dfpn_detail {

inline void dfpn_solver::look_up_child(shogiban& b, int ply, dfpn_child& c, bool or_node) {
    c.looked = true;
    std::uint32_t p = 1, d = 1, length = static_cast<std::uint32_t>(ply + 1);
    hand_word hand = 0;
    const bool found = table_.lookup_proof(c.key, attacker_, p, d, length, hand, nullptr);
    if (!found || (p == 0 && bounded_ && ply + 1 + static_cast<int>(length) >= max_ply_)) {
        c.fresh = true;
        if (or_node) {
            estimate_check(b, attacker_, c.move, c.pn, c.dn);
            c.estimate_pending = true;
        } else {
            c.pn = 1;
            c.dn = c.interposition ? 30 : 1;
        }
        return;
    }
    c.pn = p;
    c.dn = d;
    if (p == 0) {
        c.result = ply + 1 + static_cast<int>(length);
        c.proof_hand = hand;
    } else if (d == 0) {
        c.result = disproved(c.pn, c.dn);
        c.proof_hand = hand != NO_EXTRA ? hand : attacker_hand_after(b, c.move);
    } else if (static_cast<int>(length) > ply) {
        c.fresh = true;
    } else {
        c.shallow = true;
    }
}

int dfpn_solver::search_or(int ply, std::uint32_t& pn, std::uint32_t& dn, const position_key& key, shogiban& b,
                           hand_word& proof_hand, move_list& line) {
    if (ply >= max_ply_) return at_ply_limit(pn, dn);
    rests_on = RESTS_ON_NOTHING;
    const long long visit_start = counter;
    if (!count_node()) return MATE_NOT_SETTLED;
    const int defender = ~attacker_;
    if (king_attacked(b, defender, attacker_)) {
        proof_hand = 0;
        return proved(pn, dn, ply);
    }
    const int king = b.king_square(defender);
    if (king == 0) {
        proof_hand = FULL_HAND;
        return disproved(pn, dn);
    }
    {
        int outcome = 0;
        if ((ply != root_ply_ || probe_root_) && probe_ends(ply, key, pn, dn, proof_hand, line, true, outcome)) {
            if (outcome == MATE_NONE && proof_hand == NO_EXTRA) proof_hand = side_hand_word(b, attacker_);
            return outcome;
        }
        if (outcome != 4) {
            move_list mate(thread_);
            if (find_mate_in_one(thread_, b, mate)) {
                const move_word mm = mate.first()->move;
                proof_hand = is_drop(mm) ? hand_add(0, hand_index_of(move_kind(mm))) : 0;
                store_proof(b, key, 1, mm, proof_hand);
                line.clear();
                line.push_back(mm);
                return proved(pn, dn, ply + 1);
            }
        }
    }

    path_keys_[ply] = key;
    const path_boards::entry on_path(path_boards_, key);
    dfpn_child_list children(child_stack_);
    // Checks refuted through a repetition of a position above this node (or the ply limit): the shallowest such
    // position's ply.
    bool repetition = false;
    int loop_at = ply;
    {
        move_list checks(thread_);
        generate_checks(b, checks, king, ALL_KINDS, false, false);
        if (prune_) prune_quiet_moves(b, checks, attacker_);
        for (const list_node& n : checks) {
            position_key child = key;
            child.update(b, n.move);
            if (const int at = superior_repetition(ply, child); at >= 0) {
                proof_hand = side_hand_word(b, attacker_);
                line.clear();
                line.push_back(n.move);
                rests_on = at;
                return proved(pn, dn, superior_result(ply + 1, at));
            }
            // Either kind of repetition refutes the check on this path only.
            int at = LOOP_CUT;
            if (path_boards_.may_hold(child) && dfpn_repetition(attacker_, ply, path_keys_, child, nullptr, &at) != 0) {
                repetition = true;
                loop_at = std::min(loop_at, at);
                continue;
            }
            table_.prefetch(child);
            add_child(children, n.move, child, ply, false);
        }
    }

    const std::uint32_t pn_threshold = pn, dn_threshold = dn;
    dfpn_king_area king_area;
    bool king_area_read = false;
    for (;;) {
        long long sum = 0;
        std::uint32_t shallow_max = 0;
        bool any_fresh = false;
        dfpn_child* best = nullptr;
        for (dfpn_child& c : children) {
            c.fresh = c.shallow = false;
            if (!c.looked) look_up_child(b, ply, c, true);
            if (c.fresh) any_fresh = true;
            if (c.shallow) shallow_max = std::max(shallow_max, c.dn);
            else sum += c.dn;
            if (best == nullptr || or_before(c, *best)) best = &c;
            if (best->pn == 0) break;
        }
        const std::uint32_t node_dn = sum == 0 ? shallow_max : cap(sum, NUMBER_LIMIT);
        if (best == nullptr || node_dn == 0) {
            if (repetition) {
                loop_ply = loop_at;
                return disproved(pn, dn, PATH_DEPENDENT);
            }
            proof_hand = or_disproof_hand(b, children);
            store_disproof(b, key, proof_hand);
            return disproved(pn, dn);
        }
        if (best->pn == 0) {
            proof_hand = hand_before(best->proof_hand, best->move, b.kind_at(move_to(best->move)));
            store_proof(b, key, best->result - ply, best->move, proof_hand);
            if (line.empty()) line.push_back(best->move);
            rests_on = RESTS_ON_NOTHING;  // a proof from the table
            return proved(pn, dn, best->result);
        }
        // A pending estimate only raises pn, so a check whose partial pn is not the smallest never becomes the
        // best (ties go as or_before breaks them) or the second best by completing it.
        while (best->estimate_pending) {
            complete_estimate(b, *best, king_area, king_area_read);
            best = first_or_child(children);
        }
        if (pn_threshold <= best->pn || dn_threshold <= node_dn) {
            pn = best->pn;
            dn = node_dn;
            store_numbers(key, pn, dn, ply, any_fresh, visit_start);
            return MATE_NOT_SETTLED;
        }
        // The second best check's pn only sets the best one's threshold. A pending estimate whose partial pn already
        // lifts that threshold to the node's own is left pending: completing it could only raise its pn, and
        // sibling_threshold never falls as `second` rises and never passes the node's threshold. No check's pn is
        // below the best one's, so when that alone lifts it there, the second is not looked for at all.
        std::uint32_t second = NUMBER_INFINITY;
        while (sibling_threshold(pn_threshold, best->pn, 2) < pn_threshold) {
            dfpn_child* runner_up = least_pn(children, best);
            if (runner_up == nullptr || !runner_up->estimate_pending ||
                sibling_threshold(pn_threshold, runner_up->pn, 2) == pn_threshold) {
                if (runner_up != nullptr) second = runner_up->pn;
                break;
            }
            complete_estimate(b, *runner_up, king_area, king_area_read);
        }
        if (loops_back_.marked(key, best->key)) {
            best->proof_hand = attacker_hand_after(b, best->move);
            best->result = disproved(best->pn, best->dn);
            continue;
        }
        std::uint32_t child_pn = sibling_threshold(pn_threshold, second, 2);
        std::uint32_t child_dn = cap(static_cast<long long>(dn_threshold) - node_dn + best->dn, NUMBER_INFINITY);
        path_moves_[ply] = best->move;
        move_list child_line(thread_);
        hand_word child_hand = 0;
        const int captured = b.kind_at(move_to(best->move));
        const std::uint32_t given_pn = child_pn, tried_pn = best->pn, tried_dn = best->dn;
        const long long child_start = counter;
        b.do_move_fast(best->move);
        const int r = search_and(ply + 1, child_pn, child_dn, best->key, b, child_hand, child_line);
        const int child_rests_on = rests_on;
        b.undo_move_fast();
        best->pn = child_pn;
        best->dn = child_dn;
        if (r == PATH_DEPENDENT) {
            // A check that only comes back to this node is refuted here whatever the path above; it holds with
            // the same hands.
            if (loop_ply < ply) {
                repetition = true;
                loop_at = std::min(loop_at, loop_ply);
            } else {
                best->proof_hand = attacker_hand_after(b, best->move);
                loops_back_.mark(key, best->key);
            }
            best->result = MATE_NONE;
            disproved(best->pn, best->dn);
            store_path_refuted(best->key, given_pn, tried_pn, tried_dn, ply + 1, child_start);
        } else if (r >= 0) {
            best->result = r;
            proved(best->pn, best->dn, r);
            proof_hand = hand_before(child_hand, best->move, captured);
            line.clear();
            line.push_back(best->move);
            for (const list_node& n : child_line) line.push_back(n.move);
            if (child_rests_on < ply) {
                rests_on = child_rests_on;
            } else {
                rests_on = RESTS_ON_NOTHING;
                store_proof(b, key, r - ply, best->move, proof_hand);
            }
            return proved(pn, dn, r);
        } else {
            best->result = r;
            if (r == MATE_NONE) best->proof_hand = child_hand;
        }
        if (out_of_nodes()) return MATE_NOT_SETTLED;
    }
}

bool dfpn_solver::futile_interposition(int ply, const position_key& key, shogiban& b, move_word drop,
                                       std::uint32_t pn_threshold, std::uint32_t dn_threshold, int& rests,
                                       dfpn_child& child) {
    // The pass and the capture are no plies of the line: a search bounded in plies lets the test go two
    // further, or a drop near the bound would count as a defence only because the test ran out of plies.
    struct raised_bound {
        int& max_ply;
        const int saved;
        raised_bound(int& m, bool raise, int room) : max_ply(m), saved(m) {
            if (raise) max_ply = std::min(m + 2, room);
        }
        ~raised_bound() { max_ply = saved; }
    } bound(max_ply_, bounded_, room_ply_);
    return any_capture_beyond_drop(thread_, b, key, drop, ~attacker_, path_moves_[ply], path_keys_[ply + 1],
                                   [&](const position_key& passed, move_word capture) {
                                       const path_boards::entry on_path(path_boards_, passed);
                                       position_key after = passed;
                                       after.update(b, capture);
                                       path_moves_[ply + 1] = capture;
                                       std::uint32_t p = pn_threshold, d = dn_threshold;
                                       hand_word hand = 0;
                                       move_list unused(thread_);
                                       b.do_move_fast(capture);
                                       const int r = search_and(ply + 2, p, d, after, b, hand, unused);
                                       b.undo_move_fast();
                                       if (r >= 0) {
                                           rests = std::min(rests, rests_on);
                                           child.result = r;
                                           child.reply = capture;
                                           child.proof_hand = hand;
                                       }
                                       return r >= 0;
                                   });
}

// An interposition set aside whose test's mate ends after the mate of the node's other evasions (ending at ply
// `result`) is a defence unless it is futile as tsume composers judge it: captured from beyond and the mate going on
// as before, two plies longer than theirs and no more. Its capture mates as the test did, at least as fast (the
// attacker holds the piece besides, the defender lacks it): where that fits within the ply bound, the drop is proved
// by the capture, a bound on its mate, and the proof stored for the line. Counting a futile drop so only lengthens a
// bound, which a search bounded below it judges again. Past the bound, a drop two plies longer is futile once the
// others are shown to have no shorter mate; else it is searched as any evasion, so that a mate in which the piece
// stays on the board, is taken by another piece or plays a part later counts with its own length. 1 when any became
// a defence, else 0.
int dfpn_solver::count_lengthening_interpositions(shogiban& b, int ply, dfpn_child_list& children, int result) {
    int any = 0;
    int others_shown = result <= ply + 2 ? 1 : -1;  // 1 the others have no shorter mate, 0 not shown, -1 not asked
    for (dfpn_child& c : children) {
        if (!c.futile || c.result <= result) continue;
        if (c.result == result + 2 && others_shown == 1) continue;
        if (c.result >= max_ply_ && c.result == result + 2) {
            if (others_shown < 0) others_shown = others_last_as_proved(b, ply, children, result) ? 1 : 0;
            if (others_shown == 1) continue;
        }
        c.futile = c.interposition = false;
        any = 1;
        c.looked = true;
        if (c.result >= max_ply_) {
            // Past the bound by its capture: within it only by a mate in which the piece stays, is taken by
            // another piece or plays a part.
            const int r = bounded_search_of(b, ply, c, max_ply_, &c.proof_hand);
            if (r == MATE_NOT_SETTLED) uncertain_ = true;
            if (r < 0) return -1;
            c.result = r;
            proved(c.pn, c.dn, r);
            continue;
        }
        proved(c.pn, c.dn, c.result);
        b.do_move_fast(c.move);
        store_proof(b, c.key, c.result - ply - 1, c.reply, c.proof_hand);
        b.undo_move_fast();
    }
    return any;
}

bool dfpn_solver::others_last_as_proved(shogiban& b, int ply, dfpn_child_list& children, int result) {
    // An evasion mated by the attacker's next move has no shorter mate.
    if (result <= ply + 2) return true;
    // A proof's length is some mate's, not the shortest: one of the evasions proved that long must have no mate
    // ending sooner, which a search bounded below it shows by finding none.
    bool shown = false, unknown = false;
    for (dfpn_child& c : children) {
        if (c.futile || c.pn != 0 || c.result != result) continue;
        const int r = bounded_search_of(b, ply, c, result - 1);
        if (r == MATE_NONE || r == PATH_DEPENDENT) {
            shown = true;
            break;
        }
        if (r < 0 || out_of_nodes()) unknown = true;
        if (out_of_nodes()) break;
    }
    // Not shown either way: the interposition is counted as a defence, and a search that finds no mate within its
    // bound no longer shows that none is shorter.
    if (!shown && unknown) uncertain_ = true;
    return shown;
}

int dfpn_solver::bounded_search_of(shogiban& b, int ply, const dfpn_child& c, int max_ply, hand_word* proof_hand) {
    const long long saved_counter = counter;
    const long long allowed = std::min(saved_counter, SIBLING_CHECK_NODES);
    const int saved_max = max_ply_, saved_rests = rests_on;
    const bool saved_bounded = bounded_, saved_cut = cut_by_ply_limit_, saved_uncertain = uncertain_;
    uncertain_ = false;
    counter = allowed;
    max_ply_ = std::min(max_ply_, max_ply);
    bounded_ = true;
    path_moves_[ply] = c.move;
    std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
    hand_word hand = 0;
    move_list unused(thread_);
    b.do_move_fast(c.move);
    int r = search_or(ply + 1, p, d, c.key, b, hand, unused);
    b.undo_move_fast();
    if (r >= 0 && proof_hand != nullptr) *proof_hand = hand;
    // Found none only where nothing ran out and no uncertain judgement below made it so.
    if (r < 0 && (counter < 0 || uncertain_ || table_.stop_requested())) r = MATE_NOT_SETTLED;
    const long long spent = allowed - std::max(counter, 0LL);
    if (stopped_at_ >= 0) {
        // The time ran out inside: the whole search stops.
        stopped_at_ = saved_counter - (allowed - stopped_at_);
        counter = -1;
    } else {
        counter = saved_counter - spent;
    }
    max_ply_ = saved_max;
    bounded_ = saved_bounded;
    cut_by_ply_limit_ = saved_cut;
    rests_on = saved_rests;
    uncertain_ = saved_uncertain;
    return r;
}

int dfpn_solver::search_and(int ply, std::uint32_t& pn, std::uint32_t& dn, const position_key& key, shogiban& b,
                            hand_word& proof_hand, move_list& line) {
    if (ply >= max_ply_) return at_ply_limit(pn, dn);
    rests_on = RESTS_ON_NOTHING;
    const long long visit_start = counter;
    if (!count_node()) return MATE_NOT_SETTLED;
    const int defender = ~attacker_;
    if (!king_attacked(b, defender, attacker_) || king_attacked(b, attacker_, defender)) {
        // Refuted by the board alone, whatever the hands.
        proof_hand = FULL_HAND;
        store_disproof(b, key, proof_hand);
        return disproved(pn, dn);
    }
    {
        int outcome = 0;
        if ((ply != root_ply_ || probe_root_) && probe_ends(ply, key, pn, dn, proof_hand, line, false, outcome)) {
            if (outcome == MATE_NONE && proof_hand == NO_EXTRA) proof_hand = side_hand_word(b, attacker_);
            return outcome;
        }
    }

    path_keys_[ply] = key;
    const path_boards::entry on_path(path_boards_, key);
    dfpn_child_list children(child_stack_);
    {
        move_list evasions(thread_);
        generate_evasions(b, evasions);
        const int a = side_index(attacker_), d = side_index(defender);
        for (const list_node& n : evasions) {
            position_key child = key;
            child.update(b, n.move);
            // An evasion back to an earlier position of the path, or to its board with less in the
            // attacker's hand, escapes on this path only.
            const int superior_at = superior_repetition(ply, child);
            int at = LOOP_CUT;
            if (superior_at < 0 && path_boards_.may_hold(child) &&
                dfpn_repetition(attacker_, ply, path_keys_, child, nullptr, &at) != 0) {
                if (ply == root_ply_) escape_ = n.move;
                loop_ply = at;
                return disproved(pn, dn, PATH_DEPENDENT);
            }
            const int to = move_to(n.move);
            table_.prefetch(child);
            const bool interposition =
                superior_at < 0 && is_drop(n.move) && b.squares[to].count[a] > b.squares[to].count[d];
            dfpn_child* c = add_child(children, n.move, child, ply, interposition);
            if (superior_at >= 0) {
                // Back to a board of the path with more in the attacker's hand: mated as that position is.
                c->looked = true;
                c->result = superior_result(ply + 1, superior_at);
                c->rests_on = superior_at;
                c->proof_hand = side_hand_word(b, attacker_);
                proved(c->pn, c->dn, c->result);
            }
        }
    }
    // The shallowest path ply that the futile interpositions left out take as mated.
    int futile_rests_on = RESTS_ON_NOTHING;

    const std::uint32_t pn_threshold = pn, dn_threshold = dn;
    const move_word last = ply > 0 ? path_moves_[ply - 1] : 0;
    int best_result = -1;
    for (;;) {
        proof_hand = 0;
        long long sum = 0, counted = 0;
        std::uint32_t shallow_max = 0, largest = 0, second_largest = 0;
        bool any_interposition = false;
        bool any_fresh = false;
        dfpn_child* best = nullptr;
        for (dfpn_child& c : children) {
            c.fresh = c.shallow = false;
            if (c.futile) continue;
            if (!c.looked) look_up_child(b, ply, c, false);
            if (c.fresh) any_fresh = true;
            if (c.shallow) shallow_max = std::max(shallow_max, c.pn);
            else if (c.interposition) any_interposition = any_interposition || c.pn > 0;
            else if (c.pn > 0) {
                sum += c.pn;
                ++counted;
                second_largest = std::max(second_largest, std::min(largest, c.pn));
                largest = std::max(largest, c.pn);
            }
            if (best == nullptr || and_before(c, *best)) best = &c;
            if (c.pn == 0) {
                proof_hand = hand_union(proof_hand, c.proof_hand);
                if (c.result > best_result) {
                    best_result = c.result;
                    if (line.empty() || line.first()->move != c.move) {
                        line.clear();
                        line.push_back(c.move);
                    }
                }
            }
            if (best->dn == 0) break;
        }
        const std::uint32_t node_pn = counted > 0 ? dfpn_evasions_pn(sum, largest, counted)
                                      : any_interposition ? 1 : shallow_max;
        if (best != nullptr && best->dn == 0) {
            // The evasion escapes with any attacker's hand its own refutation allows; an interposing drop's
            // piece stays with the defender, as that bound already counts it out of the attacker's reach.
            proof_hand = best->proof_hand;
            store_disproof(b, key, proof_hand);
            if (ply == root_ply_) escape_ = best->move;
            return disproved(pn, dn);
        }
        if (best == nullptr || node_pn == 0) {
            // Counting interpositions, those set aside that lengthen the mate are searched as evasions.
            if (counting_) {
                const int lengthening = count_lengthening_interpositions(
                    b, ply, children, best == nullptr || best_result == ply + 1 ? ply : best_result);
                if (out_of_nodes()) return MATE_NOT_SETTLED;
                if (lengthening < 0) return at_ply_limit(pn, dn);
                if (lengthening > 0) continue;
            }
            // Mate by a pawn drop is forbidden. Not stored: the same position reached by another last move
            // is a mate.
            if (is_pawn_drop(last) && best_result <= ply + 1) {
                proof_hand = FULL_HAND;
                return disproved(pn, dn);
            }
            int result = best_result;
            if (best == nullptr || best_result == ply + 1) {
                result = ply;
                line.clear();
            }
            // Without a contact check the defender might interpose any piece the attacker holds.
            const int king = b.king_square(defender);
            const std::uint32_t head = shogiban::list_head(king, attacker_);
            bool contact = false;
            for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next)
                if (square_distance(static_cast<int>(b.entry(e).attacker), king) <= 1) contact = true;
            if (!contact) proof_hand = side_hand_word(b, attacker_);
            rests_on = futile_rests_on;
            for (const dfpn_child& c : children) rests_on = std::min(rests_on, c.rests_on);
            if (rests_on >= ply) {
                rests_on = RESTS_ON_NOTHING;
                store_proof(b, key, result - ply, line.empty() ? 0 : line.first()->move, proof_hand);
            }
            return proved(pn, dn, result);
        }
        if (dn_threshold <= best->dn || pn_threshold <= node_pn) {
            pn = node_pn;
            dn = best->dn;
            store_numbers(key, pn, dn, ply, any_fresh, visit_start);
            return MATE_NOT_SETTLED;
        }
        std::uint32_t second = NUMBER_INFINITY;
        for (const dfpn_child& c : children)
            if (&c != best && !c.futile && c.dn < second) second = c.dn;
        const std::uint32_t child_dn = sibling_threshold(dn_threshold, second, 1);
        // The best evasion's pn may rise until the node's reaches its threshold.
        const std::uint32_t largest_other = best->pn == largest ? second_largest : largest;
        const std::uint32_t child_pn =
            !best->shallow && !best->interposition && counted > 0
                ? dfpn_evasion_threshold(pn_threshold, sum - best->pn, largest_other, counted)
                : cap(static_cast<long long>(pn_threshold) - node_pn + best->pn, NUMBER_INFINITY);
        if (best->interposition) {
            // The counting searches judge every drop by its test: their lengths depend on it.
            const bool memo = !counting_ && !bounded_;
            if (memo && tested_drops_.marked(key, best->key)) {
                best->interposition = false;
            } else if (futile_interposition(ply, key, b, best->move, pn_threshold, dn_threshold, futile_rests_on,
                                            *best)) {
                // Counting interpositions, it waits for the other evasions: futile only where it does not lengthen
                // the mate by more than the drop and its capture.
                if (counting_) {
                    best->futile = true;
                } else {
                    children.erase(best);
                }
                if (out_of_nodes()) return MATE_NOT_SETTLED;
                continue;
            } else if (memo && !out_of_nodes()) {
                tested_drops_.mark(key, best->key);
            }
            best->interposition = false;
        }
        std::uint32_t p = child_pn, d = child_dn;
        path_moves_[ply] = best->move;
        move_list child_line(thread_);
        hand_word child_hand = 0;
        b.do_move_fast(best->move);
        const int r = search_or(ply + 1, p, d, best->key, b, child_hand, child_line);
        if (r >= 0) best->rests_on = rests_on;
        b.undo_move_fast();
        best->pn = p;
        best->dn = d;
        best->result = r;
        if (r < MATE_NOT_SETTLED && ply == root_ply_) escape_ = best->move;
        if (r == PATH_DEPENDENT) {
            best->result = MATE_NONE;
            if (loop_ply < ply) return disproved(pn, dn, PATH_DEPENDENT);
            // The evasion comes back to this node alone: refuted whatever the path above, with the same hands.
            proof_hand = side_hand_word(b, attacker_);
            store_disproof(b, key, proof_hand);
            return disproved(pn, dn);
        }
        if (r == MATE_NONE) {
            proof_hand = child_hand;
            store_disproof(b, key, proof_hand);
            return disproved(pn, dn);
        }
        if (r >= 0) {
            proved(best->pn, best->dn, r);
            best->proof_hand = child_hand;
            if (r > best_result) {
                best_result = r;
                line.clear();
                line.push_back(best->move);
                for (const list_node& n : child_line) line.push_back(n.move);
            }
        }
        if (out_of_nodes()) return MATE_NOT_SETTLED;
    }
}

}  // namespace dfpn_detail

std::uint32_t dfpn_evasions_pn(long long sum, long long largest, long long count) {
    return cap(largest + std::max(count - 1, (sum - largest) / 2), NUMBER_LIMIT);
}

std::uint32_t dfpn_evasion_threshold(long long threshold, long long others, long long largest, long long count) {
    // While the best one stays at most the largest of the others, half of its rise counts.
    const long long below = 2 * (threshold - largest) - others + largest;
    if (count - 1 < threshold - largest && below <= largest) return cap(below, NUMBER_INFINITY);
    return cap(std::max(largest + 1, threshold - std::max(count - 1, others / 2)), NUMBER_INFINITY);
}

hand_word side_hand_word(const shogiban& b, int side) {
    hand_word h = 0;
    for (int i = H_ROOK; i <= H_PAWN; ++i)
        for (int n = b.hand_count(side, i); n > 0; --n) h = hand_add(h, i);
    return h;
}

void dfpn_check_estimate(const shogiban& b, int attacker, move_word check, std::uint32_t& pn, std::uint32_t& dn) {
    estimate_check(b, attacker, check, pn, dn);
}

namespace {

void estimate_check(const shogiban& b, int attacker, move_word check, std::uint32_t& pn, std::uint32_t& dn) {
    pn = dn = 1;
    const int a = side_index(attacker), d = 1 - a;
    const int defender = ~attacker;
    const int to = move_to(check);
    const int king = b.king_square(defender);
    const int attacks = static_cast<int>(b.squares[to].count[a]);
    const int defends = static_cast<int>(b.squares[to].count[d]);
    int excess = defends - (is_drop(check) ? attacks : attacks - 1);
    if (excess > 0) {
        const int diff = std::abs(to - king);
        if (attacks >= 1 && (diff == 16 || diff == 18)) {
            // Defenders pinned against their king by the attacker's sliders do not count.
            const std::uint32_t head = shogiban::list_head(to, d);
            for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
                const int sq = static_cast<int>(b.entry(e).attacker);
                if (key_kind(b.entry(e).key) == KING) continue;
                const int toward = unit_step(king - sq);
                if (toward == 0) continue;
                const std::uint32_t h2 = shogiban::list_head(sq, a);
                for (std::uint32_t f = b.first_entry(h2); f != h2; f = b.entry(f).next) {
                    const attack_entry& x = b.entry(f);
                    if (x.direct() && x.slides() && unit_step(sq - static_cast<int>(x.attacker)) == toward) --excess;
                }
            }
        }
        if (excess > 0) pn += static_cast<std::uint32_t>(excess);
    }
    const int kind = move_kind(check);
    if ((kind == KING || kind == ROOK || kind == DRAGON || kind == BISHOP || kind == LANCE) &&
        square_distance(to, king) > 1) {
        const int step = unit_step(to - king);
        bool defender_holds = false;
        for (int i = H_ROOK; i <= H_PAWN; ++i) defender_holds = defender_holds || b.hand_count(defender, i) > 0;
        for (int sq = king + step; step != 0 && sq != to && b.squares[sq].occupant == OCC_EMPTY; sq += step) {
            const int x = static_cast<int>(b.squares[sq].count[a]);
            const int y = static_cast<int>(b.squares[sq].count[d]);
            if (x < y && defender_holds) pn += 1;
            if (x + 1 < y) pn += static_cast<std::uint32_t>(y - x);
        }
    }
}

}  // namespace

hand_word dfpn_widen_hand(const shogiban& b, hand_word first_hand, hand_word proof) {
    hand_word h = first_hand;
    int surplus[8] = {};
    for (int i = H_ROOK; i <= H_LANCE; ++i) {
        surplus[i] = b.hand_count(SECOND, i) - hand_count(proof, i);
        for (int n = 0; n < surplus[i]; ++n) h = hand_add(h, i);
    }
    const int pawns = b.hand_count(SECOND, H_PAWN) - hand_count(proof, H_PAWN);
    for (int n = 0; n < pawns; ++n) h = hand_add(h, H_PAWN);
    int missing = -pawns;
    for (int i : {H_ROOK, H_GOLD, H_SILVER, H_LANCE}) {
        for (; missing > 0 && surplus[i] > 0; --missing, --surplus[i]) h = hand_remove(h, i);
    }
    return h;
}

position_key dfpn_proof_key(const shogiban& b, const position_key& key, hand_word proof, int attacker) {
    position_key k = key;
    k.hand = attacker == FIRST ? proof : dfpn_widen_hand(b, key.hand, proof);
    return k;
}

namespace {

// Each kind's steps by their difference in the first player's view (offset by 36, a knight's longest jump
// and a bit), and the bits of the unit steps it slides along, by direction index: read from the movement table
// once, so that the tests below take one look instead of a walk over the kind's moves.
struct kind_reach {
    std::array<std::array<bool, 73>, 16> steps{};
    std::array<std::uint8_t, 16> slides{};
};
constexpr kind_reach make_kind_reach() {
    kind_reach r{};
    for (int k = 0; k < 16; ++k)
        for (int w : movement_table[k]) {
            if (w == 0) break;
            if (w % 256 != 0) r.steps[k][w + 36] = true;
            else r.slides[k] |= static_cast<std::uint8_t>(1u << direction_index(w / 256));
        }
    return r;
}
constexpr kind_reach KIND_REACH = make_kind_reach();

// The king's neighbours (direction-index bits) that a piece of each kind of side index c stands on or steps onto
// from the square `offset` away from the king (offset + 36, as KIND_REACH.steps): one look for all eight.
struct neighbour_steps {
    std::array<std::array<std::array<std::uint8_t, 73>, 16>, 2> mask{};
};
constexpr neighbour_steps make_neighbour_steps() {
    neighbour_steps r{};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 16; ++k)
            for (int offset = -36; offset <= 36; ++offset)
                for (int d = 0; d < 8; ++d) {
                    const int difference = c ? offset - direction_step[d] : direction_step[d] - offset;
                    if (difference == 0 ||
                        (difference >= -36 && difference <= 36 && KIND_REACH.steps[k][difference + 36]))
                        r.mask[c][k][offset + 36] |= static_cast<std::uint8_t>(1u << d);
                }
    return r;
}
constexpr neighbour_steps NEIGHBOUR_STEPS = make_neighbour_steps();

// True when a piece of `kind` of side index `c` standing on `from` slides to `target`, passing over `vacated`
// and `king` as if they were empty. Inlined, as `reaches`.
[[gnu::always_inline]] inline bool slides_to(const shogiban& b, int c, int kind, int from, int target, int vacated,
                                             int king) {
    const int unit = unit_step(c ? from - target : target - from);  // in the first player's view
    if (unit == 0 || !(KIND_REACH.slides[kind] >> direction_index(unit) & 1)) return false;
    const int step = c ? -unit : unit;
    for (int q = from + step; q != target; q += step)
        if (q != vacated && q != king && b.squares[q].occupant != OCC_EMPTY) return false;
    return true;
}

// True when a piece of `kind` of side index `c` standing on `from` reaches `target`, its slides passing over
// `vacated` and `king` as if they were empty.
[[gnu::always_inline]] inline bool reaches(const shogiban& b, int c, int kind, int from, int target, int vacated,
                                           int king) {
    const int difference = c ? from - target : target - from;  // in the first player's view
    if (difference >= -36 && difference <= 36 && KIND_REACH.steps[kind][difference + 36]) return true;
    return slides_to(b, c, kind, from, target, vacated, king);
}

// The lists hold a square's direct attacks first, and a list's sentinel reads as no direct attack: the walks
// over direct attacks below stop at the first entry that is not one, the sentinel included.
static_assert(key_xray(SENTINEL_KEY) != XRAY_DIRECT);

// The defender's moves onto `sq` by its pieces other than the king (an entry's key holds its piece's kind), a
// move that may promote or not counted twice.
int defenders_moving_to(const shogiban& b, int defender, int sq) {
    int n = 0;
    for (std::uint32_t e = b.first_entry(shogiban::list_head(sq, defender)); b.entry(e).direct(); e = b.entry(e).next) {
        attack_entry& x = b.entry(e);
        if (key_kind(x.key) == KING) continue;
        n += (x.promotion != PROMO_UNKNOWN ? x.promotion : x.classify(b)) == PROMO_MAY ? 2 : 1;
    }
    return n;
}

// True when the attacker keeps a direct attack on `sq` once the piece on `from` (0 for a drop) has moved to
// `to`: not the moving piece's own, nor a slide that `to` comes to block. Inlined, as `reaches`.
[[gnu::always_inline]] inline bool attacked_after(const shogiban& b, int attacker, int from, int to, int sq) {
    for (std::uint32_t e = b.first_entry(shogiban::list_head(sq, attacker)); b.entry(e).direct(); e = b.entry(e).next) {
        const attack_entry& x = b.entry(e);
        const int origin = static_cast<int>(x.attacker);
        if (origin == from) continue;
        if (x.slides()) {
            const int step = unit_step(sq - origin);
            if (step != 0 && unit_step(to - origin) == step && unit_step(sq - to) == step) continue;
        }
        return true;
    }
    return false;
}

// True when a slide that reaches `from` directly from `origin` goes on, once `from` is vacated and `to`
// occupied, to `target` beyond it, passing over `king` as if empty.
bool slides_on(const shogiban& b, int origin, int from, int to, int target, int king) {
    const int step = unit_step(from - origin);
    if (step == 0 || unit_step(target - from) != step) return false;
    for (int q = from + step; q != target; q += step)
        if (q == to || (q != king && b.squares[q].occupant != OCC_EMPTY)) return false;
    return true;
}

// Calls f(origin) for each piece of `side` whose direct slide reaches `sq`.
template <class F>
void for_each_slider_on(const shogiban& b, int side, int sq, F&& f) {
    for (std::uint32_t e = b.first_entry(shogiban::list_head(sq, side)); b.entry(e).direct(); e = b.entry(e).next) {
        const attack_entry& x = b.entry(e);
        if (x.slides()) f(static_cast<int>(x.attacker));
    }
}

// True when the defender can drop some piece of its hand on the empty `sq`.
bool defender_drops_on(const shogiban& b, int defender, int sq) {
    const int rank = side_index(defender) ? rank_of(sq) : 10 - rank_of(sq);  // 9: the defender's last rank
    if (b.hand_count(defender, H_ROOK) + b.hand_count(defender, H_BISHOP) + b.hand_count(defender, H_GOLD) +
            b.hand_count(defender, H_SILVER) > 0)
        return true;
    if (rank <= 8 && (b.hand_count(defender, H_LANCE) > 0 ||
                      (b.hand_count(defender, H_PAWN) > 0 && b.pawn_slot(defender, file_of(sq)) == 0)))
        return true;
    return rank <= 7 && b.hand_count(defender, H_KNIGHT) > 0;
}

}  // namespace

// Out of line: a node reads it at most once, and inlined it would make the node's loop keep more registers.
[[gnu::noinline]] dfpn_king_area dfpn_king_area_of(const shogiban& b, int attacker) {
    const int a = side_index(attacker);
    const int king = b.king_square(~attacker);
    // Off the board or held by the defender.
    const std::uint32_t closed = 1u << OCC_OFF | 1u << (2 - a);
    dfpn_king_area area;
    for (int d = 0; d < 8; ++d) {
        const square_record& r = b.squares[king + direction_step[d]];
        if (closed >> r.occupant & 1) continue;
        area.open |= static_cast<std::uint8_t>(1u << d);
        if (r.count[a] != 0) area.attacked |= static_cast<std::uint8_t>(1u << d);
    }
    return area;
}

int dfpn_ways_out(const shogiban& b, int attacker, move_word check) {
    return dfpn_ways_out(b, attacker, check, dfpn_king_area_of(b, attacker));
}

int dfpn_ways_out(const shogiban& b, int attacker, move_word check, const dfpn_king_area& area) {
    const int defender = ~attacker;
    const int a = side_index(attacker);
    const int king = b.king_square(defender);
    const int to = move_to(check), kind = move_kind(check);
    const int from = is_drop(check) ? 0 : move_from(check);
    int ways = 0;
    // The attacker's sliders that the vacated square lets through.
    int uncovered[8], n_uncovered = 0;
    if (from != 0) for_each_slider_on(b, attacker, from, [&](int origin) { uncovered[n_uncovered++ & 7] = origin; });
    // King steps onto open squares that neither the attacker's other pieces nor the checking piece cover (the
    // vacated square is open: it holds the attacker's piece).
    const int offset = to - king;
    const std::uint32_t stepped = offset >= -36 && offset <= 36 ? NEIGHBOUR_STEPS.mask[a][kind][offset + 36] : 0;
    const bool slider = KIND_REACH.slides[kind] != 0;
    for (std::uint32_t steps = area.open & ~stepped; steps != 0; steps &= steps - 1) {
        const int d = std::countr_zero(steps);
        const int q = king + direction_step[d];
        if ((area.attacked >> d & 1) && attacked_after(b, attacker, from, to, q)) continue;
        if (slider && slides_to(b, a, kind, to, q, from, king)) continue;
        bool covered = false;
        for (int i = 0; i < std::min(n_uncovered, 8) && !covered; ++i) covered = slides_on(b, uncovered[i], from, to, q, king);
        if (!covered) ++ways;
    }
    // Captures of the checking piece, also by sliders the vacated square lets through; the king's only where
    // nothing else guards it.
    ways += defenders_moving_to(b, defender, to);
    if (from != 0)
        for_each_slider_on(b, defender, from, [&](int origin) {
            if (!slides_on(b, origin, from, to, to, 0)) return;
            const bool zone = side_index(defender) ? rank_of(origin) >= 7 || rank_of(to) >= 7 : rank_of(origin) <= 3 || rank_of(to) <= 3;
            const int k = b.kind_at(origin);
            ways += (k == ROOK || k == BISHOP || k == LANCE) && zone ? 2 : 1;
        });
    const int distance = square_distance(to, king);
    if (distance == 1 && !attacked_after(b, attacker, from, to, to)) ++ways;
    // Moves and drops onto the squares between a distant slider and the king.
    if (distance > 1) {
        const int step = unit_step(king - to);
        bool drops = false;
        if (step != 0 && reaches(b, a, kind, to, king, from, 0)) {
            for (int q = to + step; q != king; q += step) {
                ways += defenders_moving_to(b, defender, q);
                drops = drops || defender_drops_on(b, defender, q);
            }
        }
        ways += drops ? 1 : 0;
    }
    return ways;
}

int dfpn_repetition(int attacker, int ply, const position_key* path_keys, const position_key& child,
                    int* superior_at, int* repeated_at) {
    if (ply <= 2) return 0;
    for (int p = ply - 3; p >= 0; p -= 2) {
        const position_key& k = path_keys[p];
        if (k.low != child.low || k.high != child.high) continue;
        if (repeated_at != nullptr) *repeated_at = p;
        if (k.hand == child.hand) return 1;
        if (child.compare_hand(k) == ~attacker) return 2;
        if (superior_at != nullptr && child.compare_hand(k) == attacker) {
            *superior_at = p;
            return 3;
        }
    }
    return 0;
}
