/*
 * Searches the children of a node and the last plies of the tree by negamax: a child's score is
 * for its own side to move and is negated by the parent. search_child makes one move and passes
 * the position to job_search, search_frontier tries a short, growing list of moves with quiesce
 * below each, and quiesce prices captures by exchange without searching deeper. They share the
 * transposition table of the thread's bound search. Budgets count 1/100 ply, and mate scores
 * include the distance from the root. Each move made on the board must be taken back before its
 * function returns.
 */
#include "search/node_search.h"

#include <algorithm>
#include <array>

#include "core/evaluate.h"
#include "core/movegen.h"
#include "search/mate_probe.h"
#include "search/root_search.h"
#include "search/search_rules.h"
#include "search/searcher.h"
#include "search/see.h"
#include "mate/short_mates.h"

namespace {

// The table of the search the calling thread works for.
trans_table& table() { return bound_search().table; }

// True when the move just made left its own king to be taken. King square 0 means that side has no
// king on the board.
bool attacks_enemy_king(const shogiban& b) {
    const int king = b.king_square(~b.side());
    return king != 0 && b.count_attackers(king, b.side()) > 0;
}
move_word last_move(const shogiban& b, int ply) { return ply > 0 ? b.move_at(ply - 1) : 0; }
bool is_pawn_drop(move_word m) { return !is_null_move(m) && is_drop(m) && move_kind(m) == PAWN; }

// The key of `key`'s position with the side to move passing.
position_key after_null(const shogiban& b, position_key key) {
    // The key is passed by value, so the caller's copy stays as it was.
    key.update(b, 0);
    return key;
}

// The mate probe with the anchor key, and again with the anchor position after a pass when it fails.
int probe_with_anchor(int thread, shogiban& b, const position_key& anchor_key, int anchor, move_word& move) {
    int r = probe_mate_in_search(bound_search(), thread, b, b.key(), anchor_key, move);
    // A negative result means no mate, and only then is the second key built. Results from 0 up
    // are the mate's distance, which callers add to the ply.
    if (r < 0) r = probe_mate_in_search(bound_search(), thread, b, b.key(), after_null(b, key_at_ply(b, anchor)), move);
    return r;
}

void set_line(move_list& pv, move_word first, const move_list& rest) {
    // Clearing comes first, so `rest` must not be the same list as `pv`.
    pv.clear();
    pv.push_back(first);
    for (const list_node& n : rest) pv.push_back(n.move);
}

// Reads the parent's best value and lowers the node's beta to minus it. A node whose best has reached the
// lowered beta can no longer change its parent's result: it is done, so that the threads searching below it
// stop too, and it stores nothing (its moves not yet searched return at once, so its best is no exact value).
// Returns the new beta.
int refresh_window(split_node* node, int beta) {
    if (node == nullptr || node->parent == nullptr) return beta;
    int parent_best;
    {
        // The parent's lock is released before the node's is taken, so the two are not held
        // together and cannot deadlock here. If the parent's best rises from 50 to 80, beta falls
        // from -50 to -80, and a node whose best is -70 is done.
        std::lock_guard hold(node->parent->lock);
        parent_best = node->parent->best;
    }
    std::lock_guard hold(node->lock);
    node->beta = std::min(node->beta, -parent_best);
    if (node->best >= node->beta) node->done = true;
    return std::min(beta, node->beta);
}

// Whether the node searches an open window; its beta is lowered under its lock by other threads.
bool open_window(split_node& node) {
    std::lock_guard hold(node.lock);
    // A null window has width 1, so 2 or more means an exact value is being sought.
    return node.beta - node.alpha >= 2;
}

// Kind 0 passes on unchanged, while 1 and 2 alternate from ply to ply.
constexpr int child_kind(int kind) { return kind == 0 ? 0 : kind == 1 ? 2 : 1; }

}  // namespace

int evaluate_for_side(const shogiban& b, int thread) {
    std::array<double, 2> out = {0.0, 0.0};
    evaluate(b, out, thread);
    // Weights come from a file: a sum beyond the evaluation's range (or an overflow to infinity and NaN) is
    // held below the mate values instead of being converted to int out of range.
    constexpr double limit = MATE_BASE / 2;
    const double d = out[0] - out[1];
    // Comparisons with NaN are false, so NaN passes both limits, fails d == d and becomes 0. Other
    // values are truncated, 12.9 to 12.
    const int v = d >= limit ? int(limit) : d <= -limit ? -int(limit) : d == d ? static_cast<int>(d) : 0;
    return b.side() == FIRST ? v : -v;
}

int evaluate_counted(const shogiban& b, int thread) { return evaluate_for_side(b, thread); }

// Runs in stages: fill the missing hints, make the move, probe for a mate against it, try it
// cheaply with a null window, search it fully, then recheck a good result of the checking side.
// After a stop it returns -FULL_WINDOW, which is no real score, so the caller must check for the
// stop itself. `move` is a reference because its cost may be changed here.
int search_child(int kind, int thread, split_node* node, shogiban& b, int ply, int used, int max, int alpha, int beta,
                 int anchor, int child_anchor, move_word hint1, move_word hint2, move_word& move, int& legal,
                 int& non_losing, bool probe_first, bool& gives_check, move_list& child_pv) {
    // Passing while in check would give up the king, so it gains nothing over alpha.
    if (is_null_move(move) && b.in_check()) return alpha;
    // Taken before the move is made, because it needs the board the move starts from.
    const position_key anchor_key = key_after_move(b.side(), b, anchor, ply, move);
    const int remaining = max - used;
    // The hints are replies for the child. The first comes from the anchor position with this move
    // applied, where a known answer may work here too.
    if (is_null_move(hint1) && anchor_key != NO_KEY) {
        int depth, value, bound;
        move_word found = 0;
        if (table().probe(anchor_key, depth, value, bound, found) && !is_null_move(found)) hint1 = found;
    }
    // The second source is the position two plies back with this move played at once. It must have
    // been searched deeper than the remaining budget, and it fills hint2 only when hint1 is
    // already set.
    if ((is_null_move(hint1) || is_null_move(hint2)) && ply >= 2) {
        position_key key = b.key_at(ply - 2);
        key.update(b, move);
        int depth, value, bound;
        move_word found = 0;
        if (table().probe(key, depth, value, bound, found) && depth > remaining && !is_null_move(found)) {
            if (is_null_move(hint1)) hint1 = found;
            else hint2 = found;
        }
    }
    // Kept because the probe below needs the key of this position with a pass, and the board's own
    // key changes with the move.
    const position_key before = b.key();
    // The child looks its key up in the table first: start that load while the move is made.
    const position_key child_key = b.key_after(move);
    table().prefetch(child_key);
    b.do_move(move, child_key);
    if (b.king_unattacked()) {
        // Below the root an illegal move goes on, and the king capture tested first in quiesce and
        // search_frontier refutes it. It is not counted as legal, so the count can tell mate.
        ++legal;
    } else if (ply == 0 && !is_null_move(move)) {
        // A root move that leaves the king attacked is neither the answer nor shown: its king capture scores as
        // a mate in one, which ties with legal moves that are all mated at once and beats moves the caller forbade.
        b.undo_move();
        return -FULL_WINDOW;
    }
    gives_check = b.in_check();
    int v;
    if (probe_first) {
        move_word mate_move = 0;
        const int r = probe_mate_in_search(bound_search(), thread, b, b.key(), after_null(b, before), mate_move);
        if (r >= 0) {
            child_pv.clear();
            child_pv.push_back(mate_move);
            b.undo_move();
            // The opponent mates, so the score is low for the mover and rises with distance: r = 3
            // at ply 4 gives 7 - MATE_BASE, better than a mate one ply sooner.
            return r + ply - MATE_BASE;
        }
    }
    // Other threads may have raised the parent's best meanwhile. A closed window ends the work
    // before the expensive search starts.
    beta = refresh_window(node, beta);
    if (alpha >= beta) {
        b.undo_move();
        return beta;
    }
    int cost = move_cost(move);
    // Costs just above one ply count as one ply, which also spares them the reduced probe below.
    if (cost >= 101 && cost <= 139) {
        cost = 100;
        move = with_cost(move, cost);
    }
    // The expensive move is first searched at its full cost, hence shallower, only to learn
    // whether it beats alpha. With used 300, max 1000 and cost 250 the probe has 450 left; if it
    // beats alpha, the move is searched again at cost 100 with 600 left. With under 400 remaining
    // there is no probe and the move keeps its own cost.
    if (cost > 100 && remaining >= 400) {
        const job_node probe{.kind = 2, .ply = ply + 1, .used = used + cost, .max = max, .alpha = -alpha - 1,
                             .beta = -alpha, .hint1 = hint1, .hint2 = hint2, .anchor = child_anchor};
        const int r = job_search(probe, thread, b, child_pv);
        // A search that was cut short returns no usable value, so this test must come before r is
        // read.
        if (is_stop_requested() || work_cut_off()) {
            b.undo_move();
            return -FULL_WINDOW;
        }
        v = -r;
        if (v <= alpha) {
            if (v > NOT_LOSING) ++non_losing;
            b.undo_move();
            return v;
        }
        cost = 100;
        move = with_cost(move, cost);
    }
    // The probe took time, so the window is read again before the real search.
    beta = refresh_window(node, beta);
    if (alpha >= beta) {
        b.undo_move();
        return beta;
    }
    // Naming the parent lets threads below pick up its rising best through refresh_window.
    const job_node child{.kind = child_kind(kind), .parent = node, .ply = ply + 1, .used = used + cost, .max = max,
                         .alpha = -beta, .beta = -alpha, .hint1 = hint1, .hint2 = hint2, .anchor = child_anchor};
    const int r = job_search(child, thread, b, child_pv);
    if (is_stop_requested() || work_cut_off()) {
        b.undo_move();
        return -FULL_WINDOW;
    }
    v = -r;
    if (v > NOT_LOSING) ++non_losing;
    // A series of checks can look good only because the defence's own mate was pushed beyond the
    // horizon. Before the checking side's move may raise alpha, the opponent is tested for a mate
    // it had around the anchor position.
    if (v > alpha && is_checking_side(anchor, ply)) {
        int mate = -1;
        move_word mate_move = 0;
        if (anchor_key != NO_KEY) mate = probe_with_anchor(thread, b, anchor_key, anchor, mate_move);
        if (mate >= 0) {
            v = mate + ply - MATE_BASE;
        } else if (node != nullptr && open_window(*node)) {
            // Pieces the defence interposed or dropped on the anchor move's square since the checks began.
            int costs = 0;
            int counts[8] = {};
            const move_word anchor_move = b.move_at(anchor);
            for (int p = anchor + 1; p <= ply - 1; ++p) {
                const move_word m = b.move_at(p);
                costs += move_cost(m);
                // Plies of the mover's own parity are skipped after their cost is added, so only
                // the defence's moves change the counts.
                if ((p & 1) == (ply & 1)) continue;
                // A defence move onto the anchor move's square adds one to that piece's kind and a
                // drop of a kind takes one away. A silver taken there and not dropped again leaves
                // 1, which makes the deeper mate search worthwhile; once dropped it leaves 0.
                if (move_to(m) == move_to(anchor_move)) ++counts[hand_index_of(move_kind(anchor_move))];
                if (!is_null_move(m) && is_drop(m)) --counts[hand_index_of(move_kind(m))];
            }
            bool worth = false;
            for (int h = H_ROOK; h <= H_LANCE; ++h) worth |= counts[h] > 0;
            if (worth) {
                move_list line(thread);
                // The costs spent since the anchor are added back, so a long run of checks does
                // not shrink the mate search's budget.
                const int found = probe_dfpn_mate(bound_search(), thread, b, dfpn_budget(remaining + costs), line);
                if (found >= 0) v = found + ply - MATE_BASE;
            }
        }
    }
    b.undo_move();
    return v;
}

// The side to move may stand on its static evaluation or improve it by one capture, whose gain
// comes from the exchange value, so there is no recursion. `cell` holds the evaluation for the
// caller as well: it is computed at most once, and stays NOT_EVALUATED when an earlier return
// makes it needless.
int quiesce(int thread, shogiban& b, int ply, int alpha, int beta, int anchor, int& cell, move_list& pv) {
    count_node(thread);
    if (attacks_enemy_king(b)) return KING_CAPTURE - ply;
    // Two passes in a row end the line, since neither side wants to move.
    if (ply > 1 && is_null_move(b.move_at(ply - 1)) && is_null_move(b.move_at(ply - 2))) {
        if (cell == NOT_EVALUATED) cell = evaluate_counted(b, thread);
        return cell;
    }
    const bool in_check = b.in_check();
    const move_word last = last_move(b, ply);
    if (in_check && is_checkmate(thread, b, last)) {
        // The mate is stored under the parent's key with the move that gave it, so the parent
        // finds its mating move in the table. The sign is the parent's, opposite to the value
        // returned below.
        if (ply > 0) table().store_if_running(b.key_at(ply - 1), DEPTH_NOT_SEARCHED, value_to_table(MATED_AT - ply, ply - 1), BOUND_EXACT, last);
        return ply - MATED_AT;
    }
    const int rep = check_repetition(b, ply, anchor);
    // -1 means no repetition; any other result is the score itself.
    if (rep != -1) return rep;
    int hv;
    move_word hm = 0;
    // An entry must be worth at least 100, one ply, to cut here.
    if (hash_cutoff(table(), b, ply, 100, alpha, beta, hv, hm)) {
        pv.clear();
        pv.push_back(hm);
        return hv;
    }
    if (cell == NOT_EVALUATED) cell = evaluate_counted(b, thread);
    const int e = cell;
    const bool checking = is_checking_side(anchor, ply);
    // The checking side may not stop on its evaluation yet, because the mate tests further down
    // can still lower it.
    if (e >= beta && !checking) return e;
    // So far below alpha no capture is expected to reach it, and the node gives up at once.
    if (e < alpha - 3000) return alpha;

    // The list holds target squares in place of moves. In check they come from evasions that
    // capture or promote; more than 800 below alpha only attacked enemy pieces are taken,
    // otherwise the wider target set.
    move_list targets(thread);
    if (in_check) {
        move_list evasions(thread);
        generate_evasions(b, evasions);
        // Mate by a pawn drop is illegal in shogi, so it gets a value of its own instead of an
        // ordinary mate score.
        if (evasions.empty() && is_pawn_drop(last)) return PAWN_DROP_MATE;
        for (const list_node& n : evasions)
            if (!is_drop(n.move) && (b.kind_at(move_to(n.move)) != 0 || move_promotes(n.move))) targets.push_back(move_to(n.move));
    } else if (e < alpha - 800) {
        collect_attacked_enemy_squares(b, targets);
    } else {
        collect_target_squares(b, targets);
    }
    {
        // Several moves can share a target, so repeats are removed and each square is priced once.
        // erase returns the following node, which keeps the walk valid.
        bool seen[181] = {};
        for (list_node* n = targets.first(); n != targets.sentinel();) {
            const int q = static_cast<int>(n->move);
            if (seen[q]) {
                n = targets.erase(n);
            } else {
                seen[q] = true;
                n = n->next;
            }
        }
    }

    int best = e;
    const int c = side_index(b.side());
    const int enemy_king = b.king_square(1 - c);
    const int phase = game_phase(b);
    for (const list_node& t : targets) {
        const int q = static_cast<int>(t.move);
        int g = see_sequence(b, q, SIDE_TO_MOVE, {}, false);
        const int d = enemy_king != 0 ? std::min(square_distance(q, enemy_king), 4) : 4;
        // The phase shifts interest between captures near the king and far from it: phase 40 at
        // distance 4 takes off 8 x 2 = 16, phase 20 at distance 1 takes off 12, and distance 2
        // costs nothing. Without an enemy king the distance counts as 4.
        g -= std::max(0, (phase - 32) * (d - 2));
        // Only a gain that strictly beats the best so far goes on to the costlier tests.
        if (g <= 0 || e + g <= best) continue;
        int v = e + g;
        const std::uint32_t head = shogiban::list_head(q, c);
        // The attackers of a square form a ring closed by its head, so meeting the head at once
        // means nobody can capture. The first entry supplies the capturing piece.
        const std::uint32_t first = b.first_entry(head);
        if (first == head) continue;
        attack_entry& entry = b.entry(first);
        const int from = static_cast<int>(entry.attacker);
        const int kind = key_kind(entry.key);
        // The promotion class is worked out here when the entry does not hold it yet.
        const int cls = entry.promotion != PROMO_UNKNOWN ? int(entry.promotion) : entry.classify(b);
        // A promoted kind is its base kind plus one, and the capture promotes wherever the class
        // allows it.
        const move_word capture = cls != PROMO_NEVER ? with_cost(make_move(from, q, kind + 1, true), 2047)
                                                     : with_cost(make_move(from, q, kind, false), 2047);
        // For the checking side a capture is no gain if the opponent then has its mate. The first
        // generated move to the square is played and both anchor keys are probed; a mate found
        // drops this target.
        if (checking) {
            move_list moves(thread);
            generate_moves_to(b, moves, q, ALL_KINDS);
            if (moves.empty()) continue;
            const move_word m = moves.first()->move;
            position_key anchor_key = key_at_ply(b, anchor);
            anchor_key.update(b, m);
            position_key now = b.key();
            now.update(b, m);
            b.do_move_fast(m);
            move_word mm = 0;
            int r = probe_mate_in_search(bound_search(), thread, b, now, anchor_key, mm);
            if (r < 0)
                r = probe_mate_in_search(bound_search(), thread, b, now, after_null(b, key_at_ply(b, anchor)), mm);
            // Taken back before r is tested, so the skip below leaves the board as it was.
            b.undo_move_fast();
            if (r >= 0) continue;
        }
        // Leaving its square may open an enemy line onto one of the mover's own pieces. This is
        // looked at only when the capturer is the sole attacker of the target and the target lies
        // more than 2 from the enemy king.
        if (b.count_attack_entries(from, 1 - c) != 0 && b.count_attackers(q, c) == 1 && d > 2) {
            const std::uint32_t h2 = shogiban::list_head(from, 1 - c);
            for (std::uint32_t e2 = b.first_entry(h2); e2 != h2; e2 = b.entry(e2).next) {
                const attack_entry& a = b.entry(e2);
                // A slider standing on the target is itself captured, so its line disappears with
                // it.
                if (!a.slides() || a.xray() != XRAY_DIRECT || int(a.attacker) == q) continue;
                const int step = unit_step(from - int(a.attacker));
                if (step == 0) continue;
                // Follows the line past the vacated square to the first occupied one; the border
                // is not empty either, so the walk ends. An undefended piece of the mover found
                // there is counted as lost.
                int s = from + step;
                while (b.occupant(s) == OCC_EMPTY) s += step;
                if (b.occupant(s) == c + 1 && b.count_attackers(s, c) == 0)
                    v -= hand_piece_value[hand_index_of(b.kind_at(s))];
            }
        }
        pv.clear();
        pv.push_back(capture);
        best = v;
        if (v >= beta) return v;
    }
    // Tried only after no capture reached beta, so the mate search is spared in nodes already
    // decided.
    if (!in_check) {
        move_list mate(thread);
        if (find_mate_in_one(thread, b, mate)) {
            pv.assign(mate);
            table().store_if_running(b.key(), DEPTH_NOT_SEARCHED, value_to_table(MATE_IN_ONE - ply, ply), BOUND_EXACT, mate.first()->move);
            return MATE_IN_ONE - ply;
        }
    }
    // No capture helped, so the checking side would be standing still. A pass is played to see
    // whether the opponent then mates, and if so the evaluation is lowered by 500.
    if (best == e && checking) {
        const position_key anchor_key = after_null(b, key_at_ply(b, anchor));
        const position_key now = after_null(b, b.key());
        b.do_move_fast(0);
        move_word mm = 0;
        const int r = probe_mate_in_search(bound_search(), thread, b, now, anchor_key, mm);
        b.undo_move_fast();
        if (r > 0) best = e - 500;
    }
    return best;
}

namespace {

// The frontier node's first moves: in check every evasion (those that lose material by exchange marked, to be
// skipped once a move was searched); otherwise the hash move unless the last move refutes it, the recaptures on
// the last move's square (those that lose material kept aside in `losing`) and the null move. Returns the hash
// move taken; single_evasion is set when there is only one evasion.
move_word frontier_moves(int thread, shogiban& b, int ply, move_word hash_move, move_word last, bool in_check,
                         move_list& l, move_list& losing, move_word& single_evasion) {
    const int side = b.side();
    move_word remembered_hash = 0;
    if (in_check) {
        generate_evasions(b, l);
        // A forced reply is remembered so that it can be given cost 0 later.
        if (l.size() == 1) single_evasion = l.first()->move;
        // The mark is a special cost value. King moves and captures are left unmarked, so only
        // interpositions can be skipped.
        for (list_node* n = l.first(); n != l.sentinel(); n = n->next)
            if (move_kind(n->move) != KING && b.occupant(move_to(n->move)) == OCC_EMPTY && see(b, n->move, true) < 0)
                n->move = with_cost(n->move, LOSING_EVASION_COST);
    } else {
        // The hash move comes from a table and may not fit this position, hence the legality test.
        if (!is_null_move(hash_move) && b.is_legal(hash_move)) {
            bool refuted = false;
            if (ply > 0 && !is_null_move(last)) {
                const int forward = side == FIRST ? 17 : -17;  // where the opponent's pawn stands to hit the target
                const bool from_last = !is_drop(last) && move_to(hash_move) == move_from(last);
                const bool pawn_hits = move_kind(last) == PAWN && !move_promotes(last) &&
                                       move_to(last) == move_to(hash_move) - forward;
                // The last move spoils the hash move if its target has just moved away or a pawn
                // now covers the target, but only when the exchange there also loses material.
                refuted = (from_last || pawn_hits) && see(b, hash_move, true) < 0;
            }
            if (!refuted) {
                l.push_back(hash_move);
                remembered_hash = hash_move;
            }
        }
        if (ply > 0 && !is_null_move(last)) {
            move_list recaptures(thread);
            generate_moves_to(b, recaptures, move_to(last), ALL_KINDS);
            for (const list_node& n : recaptures) {
                if (is_needless_nonpromotion(side, n.move)) continue;
                if (see(b, n.move, true) < 0) losing.push_back(n.move);
                else l.push_back(n.move);
            }
        }
        l.push_back(with_cost(0, 100));
    }

    return remembered_hash;
}

// After the null move, the list widened by what it showed. Unthreatened: the captures that gain by exchange and
// come near alpha or the enemy king, the best first; threatened: every capture. Then the moves kept aside, and
// the answers to the null move's refutation t: moving its target away, interposing, checking on its square;
// threatened, also the moves of the king's neighbours, drops on the square and checks.
void widen_after_null_move(int thread, shogiban& b, int ply, int e, int alpha, move_word last, move_word remembered_hash,
                           bool threatened, const move_list& child_pv, const move_list& losing, move_list& l) {
    const int c = side_index(b.side());
    move_list captures(thread);
    generate_captures_promotions(b, captures);
    if (!threatened) {
        const int enemy_king = b.king_square(1 - c);
        move_word top = 0;
        // Starting at -1 lets an even exchange of 0 become the best; among equals the first found
        // stays.
        int top_see = -1;
        move_list kept(thread);
        for (const list_node& cn : captures) {
            const move_word cm = cn.move;
            // Recaptures on this square and the hash move are already in the list or kept aside.
            if (ply > 0 && !is_null_move(last) && move_to(cm) == move_to(last)) continue;
            if (move_body(cm) == move_body(remembered_hash)) continue;
            const int s = see(b, cm, true);
            if (s < 0) continue;
            // With evaluation -1000 and alpha 0 a capture must gain at least 500, unless it lands
            // within 2 squares of the enemy king.
            if (!(e + 500 + s >= alpha || (enemy_king != 0 && square_distance(move_to(cm), enemy_king) <= 2))) continue;
            kept.push_back(cm);
            if (s > top_see) {
                top_see = s;
                top = cm;
            }
        }
        if (top_see >= 0) l.push_back(top);
        bool skipped = false;
        for (const list_node& kn : kept) {
            // Skips one copy of the best capture, which was put in front of the others.
            if (!skipped && kn.move == top) {
                skipped = true;
                continue;
            }
            l.push_back(kn.move);
        }
    } else {
        for (const list_node& cn : captures) l.push_back(cn.move);
    }
    for (const list_node& ln : losing) l.push_back(ln.move);
    // The opponent's best reply to the pass shows its threat. An empty line means there is nothing
    // to answer.
    const move_word t = child_pv.empty() ? 0 : child_pv.first()->move;
    if (!is_null_move(t)) {
        const int s = move_to(t);
        move_list answers(thread);
        if (b.occupant(s) == c + 1) generate_piece_moves(b, answers, s, 0xff, true);
        generate_interpositions(b, answers, s, true);
        if (!(move_kind(t) == PAWN && b.occupant(s) == c + 1)) generate_checks(b, answers, s, ALL_KINDS, true, false);
        // Without a mate threat an answer must not lose material; under threat a sacrifice may be
        // needed, so every answer stays.
        if (!threatened) {
            for (const list_node& an : answers)
                if (see(b, an.move, true) >= 0) l.push_back(an.move);
        } else {
            for (const list_node& an : answers) l.push_back(an.move);
            // The offsets below cover the king's own square and its eight neighbours, so the
            // king's moves come in as well as those of the pieces around it.
            const int king = b.king_square(c);
            if (king != 0)
                for (int offset : {-18, -1, 16, -17, 0, 17, -16, 1, 18}) {
                    const int sq = king + offset;
                    if (b.occupant(sq) == c + 1) generate_piece_moves(b, l, sq, 0xff, true);
                }
            if (is_drop(t)) generate_drops_to(b, l, s, ALL_KINDS);
            const int enemy_king = b.king_square(1 - c);
            if (enemy_king != 0) generate_checks(b, l, enemy_king, ALL_KINDS, false, false);
        }
    }
}

// Whether a mate in three is worth trying at the end of a frontier node: the side to move attacks a square next
// to the enemy king, or it is the checking side of the anchor (2 when both, 0 when neither).
int king_pressure(const shogiban& b, int ply, int anchor) {
    const int c = side_index(b.side());
    const int enemy_king = b.king_square(1 - c);
    int k = 0;
    // One attacked neighbour is enough; squares beyond the border are passed over.
    if (enemy_king != 0)
        for (int offset : {-18, -17, -16, -1, 1, 16, 17, 18})
            if (b.occupant(enemy_king + offset) != OCC_OFF && b.count_attackers(enemy_king + offset, c) > 0) {
                k = 1;
                break;
            }
    if (is_checking_side(anchor, ply)) ++k;
    return k;
}

}  // namespace

// Searches the first moves with quiesce, then, out of check, passes to learn what the opponent
// threatens and extends the same list with moves that answer it. Best starts at alpha, so a result
// equal to alpha means that no move improved it. Mates in one and three are tried separately and
// stored at once.
int search_frontier(int thread, shogiban& b, int ply, int alpha, int beta, move_word hash_move, int anchor,
                    move_list& pv, int depth) {
    count_node(thread);
    if (attacks_enemy_king(b)) return KING_CAPTURE - ply;
    if (depth < 1) {
        int cell = NOT_EVALUATED;
        return quiesce(thread, b, ply, alpha, beta, anchor, cell, pv);
    }
    const move_word last = last_move(b, ply);
    // After a pass the position is judged by evaluation alone when it already refutes the pass or
    // when the move before was a pass too.
    if (ply > 1 && is_null_move(last)) {
        const int e = evaluate_counted(b, thread);
        if (is_null_move(b.move_at(ply - 2)) || e >= beta) return e;
    }
    const int rep = check_repetition(b, ply, anchor);
    if (rep != -1) return rep;
    int hv;
    move_word hm = 0;
    // The required depth equals the 299 stored at the end, so this node can reuse its own earlier
    // results.
    if (hash_cutoff(table(), b, ply, 299, alpha, beta, hv, hm)) {
        pv.clear();
        pv.push_back(hm);
        return hv;
    }
    const position_key entry_key = b.key();
    const bool in_check = b.in_check();
    const int side = b.side();
    const int c = side_index(side);
    const int child_anchor_value = child_anchor(anchor, ply, in_check);
    move_list l(thread), losing(thread);
    move_word single_evasion = 0;
    const move_word remembered_hash = frontier_moves(thread, b, ply, hash_move, last, in_check, l, losing, single_evasion);
    int best = alpha;
    int searched = 0;
    int legal = 0;
    move_list child_pv(thread);
    // The list grows during this walk: reaching the null move appends further moves behind it. The
    // next node must therefore be read only after the body has run.
    for (list_node* n = l.first(); n != l.sentinel(); n = n->next) {
        const move_word m = n->move;
        // Losing interpositions are tried only while no move has avoided a losing score.
        if (searched > 0 && move_cost(m) == LOSING_EVASION_COST) continue;
        if (is_needless_nonpromotion(side, m)) continue;
        if (!is_null_move(m) && !is_drop(m) && b.count_attack_entries(move_from(m), 1 - c) != 0 &&
            is_pin_or_line(b, b.piece_at(move_from(m)), move_to(m)))
            continue;
        // Built before the move is made; the mate probe after the search needs it.
        const position_key anchor_key = key_after_move(side, b, anchor, ply, m);
        const position_key child_key = b.key_after(m);
        table().prefetch(child_key);
        b.do_move(m, child_key);
        if (b.king_unattacked()) {
            ++legal;
        } else if (ply == 0 && !is_null_move(m)) {
            b.undo_move();  // never the root's answer, as in search_child
            continue;
        }
        // Receives the evaluation of the child. After the null move the pieces are unchanged, so
        // its negation serves as this node's own evaluation below.
        int cell = NOT_EVALUATED;
        child_pv.clear();
        int v = -quiesce(thread, b, ply + 1, -beta, -best, child_anchor_value, cell, child_pv);
        if (v > NOT_LOSING) ++searched;
        // At the root a pass may widen the list but must not become the answer.
        if (v > best && !(ply == 0 && is_null_move(m))) {
            move_word mm = 0;
            int r = -1;
            // A better score is checked for a mate the line merely delayed. If one is found the
            // best value and line stay untouched, and child_pv names the mating move, which the
            // widening reads as the threat after a pass.
            if (anchor_key != NO_KEY) r = probe_with_anchor(thread, b, anchor_key, anchor, mm);
            if (r >= 0) {
                v = r + ply - MATE_BASE;
                child_pv.clear();
                child_pv.push_back(mm);
            } else {
                // The only evasion costs nothing, so a forced reply does not use up depth.
                const int cost = (!is_null_move(m) && m == single_evasion) ? 0 : 100;
                set_line(pv, with_cost(m, cost), child_pv);
                best = v;
                if (v >= beta) {
                    b.undo_move();
                    return v;
                }
            }
        }
        b.undo_move();
        // Ordinary moves end here. The rest runs once, after the null move, and not in check,
        // because the evasion list contains no pass.
        if (!is_null_move(m)) continue;
        // Widen the list by what the null move showed.
        const int e = cell != NOT_EVALUATED ? -cell : evaluate_counted(b, thread);
        move_list mate(thread);
        if (find_mate_in_one(thread, b, mate)) {
            pv.assign(mate);
            table().store_if_running(entry_key, DEPTH_NOT_SEARCHED, value_to_table(MATE_IN_ONE - ply, ply), BOUND_EXACT,
                                     mate.first()->move);
            return MATE_IN_ONE - ply;
        }
        // A losing score after passing means the opponent threatens mate, which calls for the
        // wider set of answers.
        const bool threatened = v < NOT_LOSING;
        if (alpha - e > 3000) return alpha;
        widen_after_null_move(thread, b, ply, e, alpha, last, remembered_hash, threatened, child_pv, losing, l);
        // The root must know every move, so all are added behind the selected ones.
        if (ply == 0) generate_all_moves(b, l);
    }
    if (in_check) {
        // All evasions have been tried by now, so no legal one means mate, or an illegal pawn-drop
        // mate by the opponent.
        if (legal == 0) return is_pawn_drop(last) ? PAWN_DROP_MATE : ply - MATED_AT;
        // When only one evasion proved legal, its cost bits are cleared, making it as free as a
        // single generated one.
        if (legal == 1 && !pv.empty() && !is_null_move(pv.first()->move)) pv.first()->move = move_body(pv.first()->move);
    }
    const int k = king_pressure(b, ply, anchor);
    // The mate in three is costly, so it needs pressure on the king or a running series of checks.
    if (k > 0) {
        move_list line(thread);
        if (find_mate_in_three(thread, b, line)) {
            pv.assign(line);
            table().store_if_running(entry_key, DEPTH_NOT_SEARCHED, value_to_table(MATE_IN_THREE - ply, ply), BOUND_EXACT,
                                     pv.first()->move);
            return MATE_IN_THREE - ply;
        }
    }
    const int stored = value_to_table(best, ply);
    // Only a value above alpha is exact. Otherwise alpha is stored as an upper bound with the null
    // move, since no move proved best.
    if (best > alpha) table().store_if_running(entry_key, 299, stored, BOUND_EXACT, pv.empty() ? 0 : pv.first()->move);
    else table().store_if_running(entry_key, 299, stored, BOUND_UPPER, with_cost(0, 100));
    return best;
}

// Plays each move, evaluates the result and subtracts what the opponent gains by exchange on the
// square just reached. No window or table is used, so every remaining move is compared.
int search_one_ply(int thread, shogiban& b, move_list& pv) {
    const bool in_check = b.in_check();
    const int side = b.side();
    const int o = 1 - side_index(side);
    move_list l(thread);
    if (in_check) generate_evasions(b, l);
    else generate_all_moves(b, l);
    for (list_node* n = l.first(); n != l.sentinel();) {
        const move_word m = n->move;
        // Removes needless non-promotions, king steps onto attacked squares and lances that stay
        // unpromoted on the second rank from the far edge.
        const bool drop = is_needless_nonpromotion(side, m) ||
                          (!is_drop(m) && move_kind(m) == KING && b.squares[move_to(m)].count[o] > 0) ||
                          (!is_drop(m) && move_kind(m) == LANCE && !move_promotes(m) && rank_of(move_to(m)) == (side == FIRST ? 2 : 8));
        n = drop ? l.erase(n) : n->next;
    }
    if (!in_check) {
        move_list mate(thread);
        if (find_mate_in_one(thread, b, mate)) {
            pv.assign(mate);
            return MATE_IN_ONE;
        }
    }
    int best = -FULL_WINDOW;
    move_word best_move = 0;
    for (const list_node& n : l) {
        b.do_move(n.move);
        if (b.king_unattacked()) {
            // After the move the evaluation is for the opponent, hence the minus sign.
            int v = -evaluate_for_side(b, thread);
            const int to = move_to(n.move);
            // Only the moved piece's square is examined: a value of 200 with a piece worth 500 to
            // the opponent there becomes -300.
            if (b.squares[to].count[side_index(b.side())] > 0) v -= see_sequence(b, to, SIDE_TO_MOVE, {}, false);
            if (v > best) {
                best = v;
                best_move = n.move;
            }
        }
        b.undo_move();
    }
    pv.clear();
    // Without a legal move the line holds the null move and the value stays -FULL_WINDOW.
    pv.push_back(best_move);
    return best;
}
