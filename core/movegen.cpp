#include "core/movegen.h"

#include <array>
#include <bit>
#include <bitset>

namespace {

// Kind of each hand index.
constexpr int hand_kind[8] = {0, ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};

constexpr int relative_rank(int sq, int c) { return c == 0 ? rank_of(sq) : 10 - rank_of(sq); }

// True when a piece of `kind` of side index c could never move again from `sq`.
constexpr bool dead_end(int kind, int sq, int c) {
    const int r = relative_rank(sq, c);
    return ((kind == PAWN || kind == LANCE) && r == 1) || (kind == KNIGHT && r <= 2);
}

int promotion_class(const shogiban& b, attack_entry& e) {
    return e.promotion != PROMO_UNKNOWN ? static_cast<int>(e.promotion) : e.classify(b);
}

// Kinds of side c that step from a square one `step` towards another / slide that way.
std::uint32_t step_kinds_toward(int c, int step) {
    return step_kinds_by_direction[direction_index(c == 0 ? step : -step)];
}
std::uint32_t slide_kinds_toward(int c, int step) {
    return slide_kinds_by_direction[direction_index(c == 0 ? step : -step)];
}

bool on_board(const shogiban& b, int sq) { return sq >= 0 && sq <= 180 && b.occupant(sq) != OCC_OFF; }

// True when side c has a direct sliding entry on `sq` whose attacker lies from `sq` in direction `step`
// and whose kind is in `kinds`.
bool backed_by_slider(const shogiban& b, int sq, int c, int step, std::uint32_t kinds) {
    const std::uint32_t head = shogiban::list_head(sq, c);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
        const attack_entry& a = b.entry(e);
        if (!a.direct()) break;
        if (a.slides() && (kinds & kind_bit(key_kind(a.key))) && unit_step(int(a.attacker) - sq) == step) return true;
    }
    return false;
}

// Removes the moves appended after `before` that `drop` selects; returns how many are left of them.
template <class Pred>
int remove_appended(move_list& out, list_node* before, Pred drop) {
    int kept = 0;
    for (list_node* n = before->next; n != out.sentinel();) {
        if (drop(n->move)) {
            n = out.erase(n);
        } else {
            ++kept;
            n = n->next;
        }
    }
    return kept;
}

// The board moves of side c onto a target it does not occupy, appended to a move list or an appender on one.
// Inlined into the full generation, where the mask lets every kind through.
template <class Out>
inline int moves_onto(const shogiban& b, Out& out, int target, int c, std::uint32_t mask) {
    int n = 0;
    const std::uint32_t head = shogiban::list_head(target, c);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
        attack_entry& a = b.entry(e);
        if (!a.direct()) break;
        const int cls = promotion_class(b, a);
        const int kind = key_kind(a.key);
        const int from = static_cast<int>(a.attacker);
        if (cls != PROMO_NEVER && (mask & kind_bit(kind + 1))) {
            out.push_back(make_move(from, target, kind + 1, true));
            ++n;
        }
        if (cls == PROMO_MUST) continue;
        if (mask & kind_bit(kind)) {
            out.push_back(make_move(from, target, kind, false));
            ++n;
        }
    }
    return n;
}

}  // namespace

int generate_moves_to(const shogiban& b, move_list& out, int target, std::uint32_t mask) {
    const int c = side_index(b.side());
    const std::uint32_t occ = b.squares[target].occupant;
    if (occ == OCC_OFF || occ == std::uint32_t(c + 1)) return 0;
    return moves_onto(b, out, target, c, mask);
}

namespace {

// The hand kinds side c holds, as kind bits. The drop order, pawn first and rook last, is the order of the
// bits from the highest down.
struct held_kinds {
    std::uint32_t bits = 0;
    held_kinds(const shogiban& b, int c, std::uint32_t mask) {
        for (int h = H_ROOK; h <= H_PAWN; ++h)
            if (b.hand_counts[c][h] != 0) bits |= kind_bit(hand_kind[h]);
        bits &= mask;
    }
};

// Kinds that may not drop: on the far rank a pawn, lance or knight, on the next a knight (they could never move
// again), in a file with the own pawn a pawn.
constexpr std::uint32_t FAR_RANK_BARRED = kind_bit(PAWN) | kind_bit(LANCE) | kind_bit(KNIGHT);
constexpr std::uint32_t NEXT_RANK_BARRED = kind_bit(KNIGHT);
constexpr std::uint32_t PAWN_FILE_BARRED = kind_bit(PAWN);

// The drops of `kinds` onto `target`, in the order pawn, lance, knight, silver, gold, bishop, rook: the order of
// the bits from the highest down.
template <class Out>
int push_drops(Out& out, int target, std::uint32_t kinds) {
    int n = 0;
    while (kinds != 0) {
        const int bit = 31 - std::countl_zero(kinds);
        kinds &= ~(1u << bit);
        out.push_back(make_drop(target, bit + 1));
        ++n;
    }
    return n;
}

// Drops of the held kinds in `mask` onto the empty `target`.
template <class Out>
int drops_of_held(const shogiban& b, Out& out, int target, int c, const held_kinds& held,
                  std::uint32_t mask = ALL_KINDS) {
    std::uint32_t kinds = held.bits & mask;
    const int r = relative_rank(target, c);
    if (r == 1) kinds &= ~FAR_RANK_BARRED;
    else if (r == 2) kinds &= ~NEXT_RANK_BARRED;
    if ((kinds & PAWN_FILE_BARRED) && b.pawn_slots[c][file_of(target)] != 0) kinds &= ~PAWN_FILE_BARRED;
    return push_drops(out, target, kinds);
}

}  // namespace

int generate_drops_to(const shogiban& b, move_list& out, int target, std::uint32_t mask) {
    if (b.squares[target].occupant != OCC_EMPTY) return 0;
    const int c = side_index(b.side());
    return drops_of_held(b, out, target, c, held_kinds(b, c, mask));
}

int generate_all_moves(const shogiban& b, move_list& list) {
    const int c = side_index(b.side());
    const std::uint32_t own = std::uint32_t(c + 1);
    // The hand is the same for every square: read it once; a file's pawn bars the pawn drops of the whole file.
    const held_kinds held(b, c, ALL_KINDS);
    const int far_rank = c == 0 ? 1 : 9, next_rank = c == 0 ? 2 : 8;
    move_list::appender out(list);
    int n = 0;
    for (int file = 1; file <= 9; ++file) {
        const std::uint32_t drops = held.bits & ~(b.pawn_slots[c][file] != 0 ? PAWN_FILE_BARRED : 0);
        for (int rank = 1; rank <= 9; ++rank) {
            const int sq = make_square(file, rank);
            const square_record& r = b.squares[sq];
            const std::uint32_t occ = r.occupant;
            if (occ == own) continue;
            // No entry of the side: nothing to walk.
            if (r.count[c] != 0) n += moves_onto(b, out, sq, c, ALL_KINDS);
            if (occ != OCC_EMPTY || drops == 0) continue;
            n += push_drops(out, sq, rank == far_rank ? drops & ~FAR_RANK_BARRED
                                     : rank == next_rank ? drops & ~NEXT_RANK_BARRED : drops);
        }
    }
    return n;
}

int generate_captures_promotions(const shogiban& b, move_list& out) {
    const int c = side_index(b.side());
    const std::uint32_t enemy = std::uint32_t(2 - c);
    const int head = PIECE_LIST_HEAD + c;
    int n = 0;
    for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
        const int from = b.pieces[p].square;
        const std::uint32_t chain = shogiban::chain_head(from);
        for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) {
            attack_entry& a = b.entry(e);
            if (!a.direct()) continue;
            const int to = static_cast<int>(a.target);
            const std::uint32_t occ = b.squares[to].occupant;
            const bool capture = occ == enemy;
            if (!capture && occ != OCC_EMPTY) continue;
            const int kind = key_kind(a.key);
            const int cls = promotion_class(b, a);
            if (cls != PROMO_NEVER) {
                out.push_back(make_move(from, to, kind + 1, true));
                ++n;
            }
            if (capture && cls != PROMO_MUST) {
                out.push_back(make_move(from, to, kind, false));
                ++n;
            }
        }
    }
    return n;
}

int generate_piece_moves(const shogiban& b, move_list& out, int from, std::uint32_t direction_mask, bool quiet) {
    const int c = side_index(b.side());
    const int piece = b.piece_at(from);
    if (piece < 0) return 0;
    const bool knight = b.pieces[piece].kind == KNIGHT;
    int n = 0;
    const std::uint32_t chain = shogiban::chain_head(from);
    for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) {
        attack_entry& a = b.entry(e);
        if (!a.direct()) continue;
        const int to = static_cast<int>(a.target);
        if (!knight && !(direction_mask & (1u << direction_index(unit_step(to - from))))) continue;
        const std::uint32_t occ = b.squares[to].occupant;
        if (occ == std::uint32_t(c + 1) || (quiet && occ != OCC_EMPTY)) continue;
        const int kind = key_kind(a.key);
        const int cls = promotion_class(b, a);
        if (cls != PROMO_MUST) {
            out.push_back(make_move(from, to, kind, false));
            ++n;
        }
        if (!quiet && cls != PROMO_NEVER) {
            out.push_back(make_move(from, to, kind + 1, true));
            ++n;
        }
    }
    return n;
}

namespace {

// The king's steps (by its attack chain) in the directions of `direction_mask` onto squares that side c does
// not occupy and the opponent does not attack: generate_piece_moves for a king, less the moves into attack.
int safe_king_steps(const shogiban& b, move_list& out, int king, int c, std::uint32_t direction_mask) {
    int n = 0;
    const std::uint32_t own = std::uint32_t(c + 1);
    const std::uint32_t chain = shogiban::chain_head(king);
    for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) {
        const int to = static_cast<int>(b.entry(e).target);
        const square_record& r = b.squares[to];
        if (r.occupant == own || r.count[1 - c] > 0) continue;
        if (!(direction_mask & (1u << direction_index(to - king)))) continue;
        out.push_back(make_move(king, to, KING, false));
        ++n;
    }
    return n;
}

}  // namespace

int generate_evasions(const shogiban& b, move_list& out) {
    const int c = side_index(b.side());
    const int opp = 1 - c;
    const int king = b.king_square(c);
    if (king == 0) return generate_all_moves(b, out);
    if (b.count_attackers(king, opp) > 1) return safe_king_steps(b, out, king, c, 0xff);
    int n = 0;
    std::uint32_t directions = 0xff;
    const std::uint32_t head = shogiban::list_head(king, opp);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
        const attack_entry& a = b.entry(e);
        if (!a.direct()) break;
        const int checker = static_cast<int>(a.attacker);
        if (b.squares[checker].count[opp] > 0) {
            n += generate_moves_to(b, out, checker, ALL_BUT_KING);
        } else {
            n += generate_moves_to(b, out, checker, ALL_KINDS);
            if (square_distance(checker, king) == 1) directions &= ~(1u << direction_index(checker - king));
        }
    }
    n += safe_king_steps(b, out, king, c, directions);
    n += generate_interpositions(b, out, king, false);
    return n;
}

int generate_moves_or_evasions(const shogiban& b, move_list& out) {
    const int c = side_index(b.side());
    const int king = b.king_square(c);
    if (king != 0 && b.squares[king].count[1 - c] > 0) return generate_evasions(b, out);
    return generate_all_moves(b, out);
}

int generate_interpositions(const shogiban& b, move_list& out, int king, bool pass_through) {
    if (!is_playing_square(king)) return 0;
    const int c = side_index(b.side());
    const int opp = 1 - c;
    list_node* before = out.sentinel()->previous;
    std::uint32_t handled = 0;
    const std::uint32_t head = shogiban::list_head(king, opp);
    std::uint32_t e = b.first_entry(head);
    while (e != head && !b.entry(e).slides()) e = b.entry(e).next;
    for (; e != head; e = b.entry(e).next) {
        const int step = unit_step(int(b.entry(e).attacker) - king);
        const int d = direction_index(step);
        if (d < 0 || (handled & (1u << d))) continue;
        handled |= 1u << d;
        for (int q = king + step;; q += step) {
            const std::uint32_t occ = b.squares[q].occupant;
            if (occ == OCC_EMPTY) {
                generate_moves_to(b, out, q, ALL_KINDS);
                generate_drops_to(b, out, q, ALL_KINDS);
                continue;
            }
            if (occ == std::uint32_t(opp + 1) && pass_through && backed_by_slider(b, q, opp, step, ALL_KINDS)) continue;
            break;
        }
    }
    return remove_appended(out, before, [&](move_word m) { return move_from(m) == king; });
}

namespace {

// Moves kept back for a later place in a list: at most two (with and without promotion) for each of the eight
// sliders a side can have (rooks, bishops, lances).
struct held_moves {
    move_word moves[16];
    int count = 0;
};

// generate_checking_moves_to on a target that side c does not occupy and reaches with some entry. The
// check generator tests those two itself, at every square it looks at, and calls this for the few that pass.
// With `Twice`, the same walk also keeps the moves of `later_mask` (which holds no king) in `later`, in the order
// a walk of their own would give them.
template <bool Twice>
int checking_moves_walk(const shogiban& b, move_list& out, int target, int c, std::uint32_t mask, int reference,
                        bool no_promotion, std::uint32_t later_mask = 0, held_moves* later = nullptr) {
    // The king may not step onto a covered square: one direct entry at the front of the list decides it.
    const std::uint32_t covered = shogiban::list_head(target, 1 - c);
    if ((mask & kind_bit(KING)) && b.entry(b.first_entry(covered)).direct()) mask &= ~kind_bit(KING);
    int n = 0;
    const std::uint32_t head = shogiban::list_head(target, c);
    const std::uint32_t ref_head = shogiban::list_head(reference, c);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
        attack_entry& a = b.entry(e);
        if (!a.direct()) break;
        const int from = static_cast<int>(a.attacker);
        if (from == reference) continue;
        bool reaches_reference = false;
        for (std::uint32_t r = b.first_entry(ref_head); r != ref_head; r = b.entry(r).next)
            if (b.entry(r).attacker == std::uint32_t(from)) {
                reaches_reference = true;
                break;
            }
        if (reaches_reference) continue;
        const int kind = key_kind(a.key);
        const int cls = promotion_class(b, a);
        const bool promoted = !no_promotion && cls != PROMO_NEVER;
        if (promoted && (mask & kind_bit(kind + 1))) {
            out.push_back(make_move(from, target, kind + 1, true));
            ++n;
        }
        if (cls != PROMO_MUST && (mask & kind_bit(kind))) {
            out.push_back(make_move(from, target, kind, false));
            ++n;
        }
        if constexpr (Twice) {
            if (promoted && (later_mask & kind_bit(kind + 1)))
                later->moves[later->count++] = make_move(from, target, kind + 1, true);
            if (cls != PROMO_MUST && (later_mask & kind_bit(kind)))
                later->moves[later->count++] = make_move(from, target, kind, false);
        }
    }
    return n;
}

int checking_moves_onto(const shogiban& b, move_list& out, int target, int c, std::uint32_t mask, int reference,
                        bool no_promotion) {
    return checking_moves_walk<false>(b, out, target, c, mask, reference, no_promotion);
}

}  // namespace

int generate_checking_moves_to(const shogiban& b, move_list& out, int target, std::uint32_t mask, int reference,
                               bool no_promotion) {
    const int c = side_index(b.side());
    if (b.squares[target].occupant == std::uint32_t(c + 1) || b.squares[target].occupant == OCC_OFF) return 0;
    if (b.squares[target].count[c] == 0) return 0;  // no piece of the side reaches it: spares the walk below
    return checking_moves_onto(b, out, target, c, mask, reference, no_promotion);
}

namespace {

// The sliding kinds of side c's pieces on the board, a rook or bishop counting for its promoted kind too. The
// pieces of each slider group keep their slots (rooks 2-3, bishops 4-5, lances 18-21).
std::uint32_t slider_kinds_on_board(const shogiban& b, int c) {
    std::uint32_t kinds = 0;
    auto on_board_for_c = [&](int slot) {
        const piece_record& p = b.pieces[slot];
        return p.square >= 2 && side_index(p.owner) == c;
    };
    for (int slot : {SLOT_ROOK, SLOT_ROOK + 1})
        if (on_board_for_c(slot)) kinds |= kind_bit(ROOK) | kind_bit(DRAGON);
    for (int slot : {SLOT_BISHOP, SLOT_BISHOP + 1})
        if (on_board_for_c(slot)) kinds |= kind_bit(BISHOP) | kind_bit(HORSE);
    for (int slot = SLOT_LANCE; slot < SLOT_PAWN; ++slot)
        if (on_board_for_c(slot) && b.pieces[slot].kind == LANCE) kinds |= kind_bit(LANCE);
    return kinds;
}

}  // namespace

int generate_checks(const shogiban& b, move_list& out, int king, std::uint32_t mask, bool non_captures,
                    bool no_drops) {
    if (!is_playing_square(king)) return 0;
    const int c = side_index(b.side());
    const std::uint32_t own = std::uint32_t(c + 1);
    const std::uint32_t enemy = std::uint32_t(2 - c);
    // The hand is read once; most squares looked at are reached by no piece of the side, so the reach count
    // is tested here before any walk.
    const held_kinds held(b, c, no_drops ? 0 : ALL_KINDS);
    const std::uint32_t distant = held.bits & (kind_bit(ROOK) | kind_bit(BISHOP) | kind_bit(LANCE));
    const std::uint32_t adjacent = held.bits & (kind_bit(GOLD) | kind_bit(SILVER) | kind_bit(PAWN));
    // A ray yields a check only through a slider of its kinds (or a piece promoting to one) or a drop: rays that
    // neither the side's sliders on the board nor its hand serve are not walked.
    const std::uint32_t sliders = distant | slider_kinds_on_board(b, c);
    // The first square of a ray walked below is also a neighbour of the king: its list is walked once, here,
    // and the ray's moves onto it wait for their place in the list.
    held_moves first_on_ray[8];
    std::uint32_t held_rays = 0;
    int n = 0;
    for (int d = 0; d < 8; ++d) {
        const int p = king + direction_step[d];
        const std::uint32_t occ = b.squares[p].occupant;
        if (occ == OCC_OFF || occ == own || (non_captures && occ != OCC_EMPTY)) continue;
        // The kinds that step from p back onto the king, in side c's view.
        const std::uint32_t kinds = step_kinds_by_direction[c == 0 ? (d + 4) & 7 : d] & mask;
        if (kinds == 0) continue;
        if (b.squares[p].count[c] != 0) {
            const std::uint32_t ray_kinds = slide_kinds_by_direction[c == 0 ? (d + 4) & 7 : d] & mask;
            if (ray_kinds & sliders) {
                n += checking_moves_walk<true>(b, out, p, c, kinds, king, non_captures, ray_kinds, &first_on_ray[d]);
                held_rays |= 1u << d;
            } else {
                n += checking_moves_onto(b, out, p, c, kinds, king, non_captures);
            }
        }
        if ((adjacent & kinds) && occ == OCC_EMPTY) n += drops_of_held(b, out, p, c, held, adjacent & kinds);
    }
    if (mask & kind_bit(KNIGHT)) {
        const int forward = c == 0 ? 1 : -1;
        for (int jump : {33, 35}) {
            const int q = king + forward * jump;
            if (!on_board(b, q)) continue;
            const std::uint32_t occ = b.squares[q].occupant;
            if (occ == own || (occ == enemy && non_captures)) continue;
            n += moves_onto(b, out, q, c, kind_bit(KNIGHT));
            if (occ == OCC_EMPTY && (held.bits & kind_bit(KNIGHT)))
                n += drops_of_held(b, out, q, c, held, kind_bit(KNIGHT));
        }
    }
    for (int d = 0; d < 8; ++d) {
        const int step = direction_step[d];
        const std::uint32_t kinds = slide_kinds_by_direction[c == 0 ? (d + 4) & 7 : d] & mask;
        if ((kinds & sliders) == 0) continue;
        // The moves onto the ray's first square, from the walk above when it made them.
        auto moves_onto_ray = [&](int q) {
            if (q != king + step || !(held_rays >> d & 1))
                return checking_moves_onto(b, out, q, c, kinds, king, non_captures);
            const held_moves& h = first_on_ray[d];
            for (int i = 0; i < h.count; ++i) out.push_back(h.moves[i]);
            return h.count;
        };
        for (int q = king + step;; q += step) {
            const std::uint32_t occ = b.squares[q].occupant;
            if (occ == OCC_OFF) break;
            if (occ == OCC_EMPTY) {
                if (b.squares[q].count[c] != 0) n += moves_onto_ray(q);
                if (distant & kinds) n += drops_of_held(b, out, q, c, held, distant & kinds);
                continue;
            }
            if (occ == enemy) {
                if (!non_captures && b.squares[q].count[c] != 0) n += moves_onto_ray(q);
                break;
            }
            if (backed_by_slider(b, q, c, step, kinds))
                n += generate_piece_moves(b, out, q, 0xffu & ~(1u << d) & ~(1u << ((d + 4) & 7)), non_captures);
            break;
        }
    }
    return n;
}

int generate_king_area_moves(const shogiban& b, move_list& out, int s, bool knights) {
    if (!is_playing_square(s)) return 0;
    const int c = side_index(b.side());
    const int opp = 1 - c;
    const std::uint32_t enemy = std::uint32_t(2 - c);
    const held_kinds held(b, c, ALL_KINDS);
    int n = 0;
    for (int d = 0; d < 8; ++d) {
        const int p = s + direction_step[d];
        const std::uint32_t occ = b.squares[p].occupant;
        if (occ != OCC_EMPTY && occ != enemy) continue;
        const std::uint32_t mine = b.squares[p].count[c];
        const std::uint32_t theirs = b.squares[p].count[opp];
        if (mine < 1 || theirs > 2) continue;
        if (theirs == 2) {
            // One of the two defenders must be pinned against `s` by a slider of the side to move.
            bool pinned_defender = false;
            const std::uint32_t head = shogiban::list_head(p, opp);
            for (std::uint32_t e = b.first_entry(head); e != head && !pinned_defender; e = b.entry(e).next) {
                const int defender = static_cast<int>(b.entry(e).attacker);
                if (b.kind_at(defender) == KING) continue;
                const int toward = unit_step(s - defender);
                if (toward != 0 && backed_by_slider(b, defender, c, -toward, ALL_KINDS)) pinned_defender = true;
            }
            if (!pinned_defender) continue;
        }
        const int step = -direction_step[d];
        const std::uint32_t kinds = step_kinds_toward(c, step) | slide_kinds_toward(c, step);
        if (mine > 1) n += checking_moves_onto(b, out, p, c, kinds, s, false);
        if ((held.bits & kinds) && occ == OCC_EMPTY) n += drops_of_held(b, out, p, c, held, kinds);
    }
    if (knights) {
        const int forward = c == 0 ? 1 : -1;
        for (int jump : {33, 35}) {
            const int q = s + forward * jump;
            if (!on_board(b, q)) continue;
            const std::uint32_t occ = b.squares[q].occupant;
            if (occ != OCC_EMPTY && occ != enemy) continue;
            n += moves_onto(b, out, q, c, kind_bit(KNIGHT));
            if (occ == OCC_EMPTY) n += drops_of_held(b, out, q, c, held, kind_bit(KNIGHT));
        }
    }
    return n;
}

int collect_attacked_enemy_squares(const shogiban& b, move_list& out) {
    const int c = side_index(b.side());
    const int head = PIECE_LIST_HEAD + 1 - c;
    int n = 0;
    for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
        const int sq = b.pieces[p].square;
        if (b.squares[sq].count[c] > 0) {
            out.push_back(static_cast<move_word>(sq));
            ++n;
        }
    }
    return n;
}

int collect_target_squares(const shogiban& b, move_list& out) {
    const int c = side_index(b.side());
    int n = collect_attacked_enemy_squares(b, out);
    // The farthest relative rank from which a piece of each kind may reach the promotion zone: 9 for the sliders
    // that promote, 0 for kinds that never do.
    constexpr std::array<int, 16> reach_from_rank = {0, 0, 9, 0, 9, 0, 0, 0, 4, 0, 5, 0, 9, 0, 4, 0};
    const int head = PIECE_LIST_HEAD + c;
    for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
        const int from = b.pieces[p].square;
        const int rank = static_cast<int>(b.squares[from].rank);
        if ((c == 0 ? rank : 10 - rank) > reach_from_rank[b.pieces[p].kind]) continue;
        const std::uint32_t chain = shogiban::chain_head(from);
        for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) {
            attack_entry& a = b.entry(e);
            if (!a.direct() || b.squares[a.target].occupant != OCC_EMPTY) continue;
            if (promotion_class(b, a) != PROMO_NEVER) {
                out.push_back(a.target);
                ++n;
            }
        }
    }
    return n;
}

int collect_capture_squares(const shogiban& b, move_list& out) {
    const int c = side_index(b.side());
    const std::uint32_t enemy = std::uint32_t(2 - c);
    const int head = PIECE_LIST_HEAD + c;
    int n = 0;
    for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
        const int kind = b.pieces[p].kind;
        const bool promotes = can_promote_kind(kind);
        const std::uint32_t chain = shogiban::chain_head(b.pieces[p].square);
        for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) {
            attack_entry& a = b.entry(e);
            if (!a.direct()) continue;
            const std::uint32_t occ = b.squares[a.target].occupant;
            if (occ == enemy || (promotes && occ == OCC_EMPTY && promotion_class(b, a) != PROMO_NEVER)) {
                out.push_back(a.target);
                ++n;
            }
        }
    }
    return n;
}

int filter_duplicate_moves(move_list& list, move_list* removed) {
    std::bitset<14580> seen;
    int kept = 0;
    for (list_node* n = list.first(); n != list.sentinel();) {
        const move_word m = n->move;
        int index;
        if (is_null_move(m)) {
            index = 178;
        } else {
            const int to = move_to(m), from = move_from(m);
            if (is_drop(m))
                index = 2 * (rank_of(to) * 810 + file_of(to) * 90 + 90 + hand_index_of(move_kind(m))) - 1820;
            else
                index = 2 * (rank_of(to) * 810 + file_of(to) * 90 + rank_of(from) * 9 + file_of(from)) - 1820 +
                        int(move_promotes(m));
        }
        if (index >= 0 && index < 14580 && !seen[index]) {
            seen[index] = true;
            ++kept;
            n = n->next;
            continue;
        }
        if (removed != nullptr) removed->push_back(m);
        n = list.erase(n);
    }
    return kept;
}

// ---------------------------------------------------------------------------------------------------
// Legality

bool shogiban::is_legal(move_word m) const {
    if (is_null_move(m)) return true;
    const int c = side_index(side_);
    const int to = move_to(m);
    const int kind = move_kind(m);
    if (!is_playing_square(to)) return false;
    if (is_drop(m)) {
        if (move_promotes(m) || kind == KING || kind < ROOK || is_promoted_kind(kind) || kind == 6) return false;
        if (squares[to].occupant != OCC_EMPTY || hand_counts[c][hand_index_of(kind)] == 0) return false;
        if (kind == PAWN && pawn_slots[c][file_of(to)] != 0) return false;
        return !dead_end(kind, to, c);
    }
    const int from = move_from(m);
    if (!is_playing_square(from)) return false;
    if (squares[from].occupant != std::uint32_t(c + 1)) return false;
    if (squares[to].occupant == std::uint32_t(c + 1)) return false;
    const int piece_kind = pieces[squares[from].piece].kind;
    if (kind != piece_kind + int(move_promotes(m))) return false;
    const std::uint32_t head = list_head(to, c);
    for (std::uint32_t e = entries_[head].next; e != head && entries_[e].direct(); e = entries_[e].next) {
        if (entries_[e].attacker != std::uint32_t(from)) continue;
        const int cls = promotion_class(*this, entries_[e]);
        return move_promotes(m) ? (cls == PROMO_MUST || cls == PROMO_MAY) : (cls == PROMO_NEVER || cls == PROMO_MAY);
    }
    return false;
}

bool legal_after(shogiban& b, move_word m);

namespace {

// After a pawn drop has been made: true when it checks and the opponent has no legal reply.
bool dropped_pawn_mates(shogiban& b, move_word m) {
    const int forward = b.side() == FIRST ? 17 : -17;  // the side to move is the one receiving the drop
    const int enemy_king = b.king_square(b.side());
    if (enemy_king == 0 || move_to(m) + forward != enemy_king) return false;
    return has_no_legal_move(b);
}

}  // namespace

bool legal_after(shogiban& b, move_word m) {
    if (!b.king_unattacked()) return false;
    return !(is_drop(m) && move_kind(m) == PAWN && dropped_pawn_mates(b, m));
}

bool has_no_legal_move(shogiban& b) {
    move_list moves;
    generate_all_moves(b, moves);
    for (const list_node& n : moves) {
        b.do_move_fast(n.move);
        const bool ok = legal_after(b, n.move);
        b.undo_move_fast();
        if (ok) return false;
    }
    return true;
}

namespace {

// Bits set in each 7-bit value: the baseline x86-64 has no population count instruction, and std::popcount
// becomes a library call there.
constexpr std::array<std::uint8_t, 128> bits_in_seven = [] {
    std::array<std::uint8_t, 128> t{};
    for (int i = 1; i < 128; ++i) t[i] = static_cast<std::uint8_t>(t[i / 2] + (i & 1));
    return t;
}();

// The number of kinds in a mask of kind bits (kinds 1..14).
int kind_count(std::uint32_t kinds) { return bits_in_seven[kinds & 127] + bits_in_seven[(kinds >> 7) & 127]; }

// The own pieces that alone shield side c's king on `king` from a slider, with the step from the king to them.
struct pins_of_king {
    struct pin {
        int square, step;
    };
    pin pins[8];
    int count = 0;

    // Looks from the opponent's sliders, whose pieces keep their slots (rooks and bishops 2-5, lances 18-21): most
    // stand on no line with the king, and the rest are one table test each.
    pins_of_king(const shogiban& b, int c, int king) {
        if (king == 0) return;
        constexpr int slider_slots[] = {SLOT_ROOK, SLOT_ROOK + 1, SLOT_BISHOP, SLOT_BISHOP + 1,
                                        SLOT_LANCE, SLOT_LANCE + 1, SLOT_LANCE + 2, SLOT_LANCE + 3};
        const int opponent = side_word(1 - c);
        for (const int slot : slider_slots) {
            const piece_record& p = b.pieces[slot];
            if (p.owner != opponent || p.square < 2) continue;
            const int step = unit_step(king - p.square);
            if (step == 0 || !(slide_kinds_toward(1 - c, step) & kind_bit(p.kind))) continue;
            int shield = 0;
            for (int q = p.square + step; q != king; q += step) {
                if (b.occupant(q) == OCC_EMPTY) continue;
                if (shield != 0 || b.occupant(q) != c + 1) {
                    shield = 0;
                    break;
                }
                shield = q;
            }
            if (shield != 0) pins[count++] = {shield, -step};
        }
    }
};

// The legal board moves of side c, out of check: the board's count of them by the attack entries, less the king's
// steps onto attacked squares and the pinned pieces' moves off their lines.
std::uint64_t count_board_moves(const shogiban& b, int c, int king) {
    const std::uint32_t own = std::uint32_t(c + 1);
    std::int64_t n = b.board_move_count(c);
    if (n < 0) n = b.count_moves_by_chains(c);
    if (king == 0) return static_cast<std::uint64_t>(n);
    const std::uint32_t king_chain = shogiban::chain_head(king);
    for (std::uint32_t e = b.entry(king_chain).chain; e != king_chain; e = b.entry(e).chain) {
        const int to = static_cast<int>(b.entry(e).target);
        if (b.squares[to].occupant == own) continue;
        const std::uint32_t list = shogiban::list_head(to, 1 - c);
        const std::uint32_t first = b.first_entry(list);
        n -= first != list && b.entry(first).direct();
    }
    const pins_of_king pinned(b, c, king);
    for (int i = 0; i < pinned.count; ++i) {
        const int from = pinned.pins[i].square, pin_step = pinned.pins[i].step;
        const std::uint32_t chain = shogiban::chain_head(from);
        for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) {
            const attack_entry& a = b.entry(e);
            const int to = static_cast<int>(a.target);
            if (a.direct() && b.squares[to].occupant != own && unit_step(to - king) != pin_step) n -= a.moves();
        }
    }
    return static_cast<std::uint64_t>(n);
}

// The drops of side c, out of check, but the pawn dropped in front of the opponent's king: the empty squares
// of each file counted on the far rank, the next rank and the others.
std::uint64_t count_drops(const shogiban& b, int c, std::uint32_t held, int pawn_check_square) {
    const int far_rank = c == 0 ? 1 : 9, next_rank = c == 0 ? 2 : 8;
    const int far_kinds = kind_count(held & ~FAR_RANK_BARRED), next_kinds = kind_count(held & ~NEXT_RANK_BARRED);
    const int all_kinds = kind_count(held), pawn = (held & kind_bit(PAWN)) != 0;
    std::uint64_t n = 0;
    for (int file = 1; file <= 9; ++file) {
        int far = b.occupant(make_square(file, far_rank)) == OCC_EMPTY;
        int next = b.occupant(make_square(file, next_rank)) == OCC_EMPTY;
        int rest = 0;
        for (int rank = 1; rank <= 9; ++rank) rest += b.occupant(make_square(file, rank)) == OCC_EMPTY;
        rest -= far + next;
        const int pawn_barred = pawn && b.pawn_slots[c][file] != 0;
        n += std::uint64_t(far * far_kinds + next * (next_kinds - pawn_barred) + rest * (all_kinds - pawn_barred));
    }
    if (pawn && b.occupant(pawn_check_square) == OCC_EMPTY && b.pawn_slots[c][file_of(pawn_check_square)] == 0) --n;
    return n;
}

}  // namespace

std::uint64_t count_legal_moves(shogiban& b) {
    if (b.in_check()) {
        // Few moves answer a check: each is made and tested.
        move_list moves;
        generate_evasions(b, moves);
        std::uint64_t n = 0;
        for (const list_node& node : moves) {
            b.do_move_fast(node.move);
            n += legal_after(b, node.move);
            b.undo_move_fast();
        }
        return n;
    }
    const int c = side_index(b.side());
    const int king = b.king_square(c);
    std::uint64_t n = count_board_moves(b, c, king);
    const held_kinds held(b, c, ALL_KINDS);
    if (held.bits == 0) return n;
    // The pawn drop in front of the opponent's king may mate: it is made.
    const int enemy_king = b.king_square(1 - c);
    const int pawn_check_square = enemy_king != 0 ? enemy_king + (c == 0 ? 17 : -17) : 0;
    n += count_drops(b, c, held.bits, pawn_check_square);
    if (enemy_king != 0 && (held.bits & kind_bit(PAWN)))
        n += is_fully_legal(b, make_drop(pawn_check_square, PAWN));
    return n;
}

bool is_fully_legal(shogiban& b, move_word m) {
    if (is_null_move(m) || !b.is_legal(m)) return false;
    b.do_move_fast(m);
    const bool ok = legal_after(b, m);
    b.undo_move_fast();
    return ok;
}

std::size_t legal_prefix_length(shogiban& b, std::span<const move_word> line) {
    std::size_t made = 0;
    while (made < line.size() && b.ply() < shogiban::MAX_PLY - 1 && is_fully_legal(b, line[made]))
        b.do_move_fast(line[made++]);
    for (std::size_t i = made; i > 0; --i) b.undo_move_fast();
    return made;
}

int generate_legal_moves(shogiban& b, move_list& out) {
    move_list moves(out.thread_index());
    generate_all_moves(b, moves);
    int n = 0;
    for (const list_node& node : moves) {
        b.do_move_fast(node.move);
        const bool ok = legal_after(b, node.move);
        b.undo_move_fast();
        if (ok) {
            out.push_back(node.move);
            ++n;
        }
    }
    return n;
}

bool is_needless_nonpromotion(int side, move_word m) {
    if (is_drop(m) || move_promotes(m)) return false;
    const int k = move_kind(m);
    if (k != PAWN && k != BISHOP && k != ROOK) return false;
    auto in_zone = [side](int sq) { return side == FIRST ? rank_of(sq) <= 3 : rank_of(sq) >= 7; };
    return in_zone(move_from(m)) || in_zone(move_to(m));
}

bool is_near_square(int offset) {
    switch (offset) {
        case -18: case -17: case -16: case -1: case 0: case 1: case 16: case 17: case 18: return true;
        default: return false;
    }
}

void prune_quiet_moves(const shogiban& b, move_list& list, int side) {
    const int o = 1 - side_index(side);
    for (list_node* n = list.first(); n != list.sentinel();) {
        const move_word m = n->move;
        bool prune = false;
        if (!is_null_move(m) && !is_drop(m) && !move_promotes(m)) {
            const int k = move_kind(m);
            const int to = move_to(m);
            if (is_needless_nonpromotion(side, m)) prune = true;
            if (k == KING && b.squares[to].count[o] > 0) prune = true;
            if (k == LANCE && rank_of(to) == (side == FIRST ? 2 : 8)) prune = true;
        }
        n = prune ? list.erase(n) : n->next;
    }
}
