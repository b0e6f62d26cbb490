/*
 * Turns a level into a range of proof sizes and plays at random until a position's mate falls
 * within it. Each try then takes pieces off one by one while the mate can still be proved within a
 * wider range. The try with the lowest penalty is set up again and solved once more for its answer
 * line. The board, table and random source are shared by these steps, and the table is cleared
 * before each proof, so its earlier contents are lost.
 */
#include "mate/tsume_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/movegen.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"

namespace {

constexpr int RANDOM_PLIES = 300;
constexpr int TRIES = 10;
// The answer line's solver gets this many nodes; df-pn's extracted line serves when it runs out.
constexpr long long LINE_NODES = 20'000'000;

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

bool fits(long long nodes, long long lower, long long upper) { return nodes >= lower && nodes < upper; }

// A position the attacker may start from: the defender's king is not already attacked.
bool defender_safe(const shogiban& board) {
    const int king = board.king_square(SECOND);
    return king == 0 || board.count_attackers(king, FIRST) == 0;
}

int pieces_on_board(const piece_list& list) {
    // Starts at one for the defender's king in slot 1; slot 0 is left out because a king there is
    // penalised separately. Squares 0 and 1 mean the box and a hand.
    int n = 1;
    for (int s = 2; s < SLOT_END; ++s)
        if (list[s].square > 1) ++n;
    return n;
}

}  // namespace

tsume_window tsume_window_of(double x) {
    // For x = 3 the target is 64, lower is 45 (from 45.7) and upper is 89 (from 89.6), so 45 to 88
    // nodes fit.
    const long long target = static_cast<long long>(std::pow(2.0, x) * 8);
    return {target, static_cast<long long>(target / 1.4), static_cast<long long>(target * 1.4)};
}

long long tsume_proof_nodes(mate_table& table, shogiban& board, long long upper) {
    // A fresh table each time: the count then measures this problem alone, whatever was solved before.
    table.clear();
    move_list line;
    long long nodes = 0;
    const int r = dfpn(table, 0, upper, board, board.key(), FIRST, line, false, &nodes);
    // A search that ran out of nodes and one that found no mate both give -1, which fits() rejects
    // for a lower bound of zero or more.
    return r > 0 ? nodes : -1;
}

bool make_mate_position(mate_table& table, shogiban& board, long long lower, long long upper, std::mt19937& random,
                        const std::atomic<bool>* cancel) {
    for (;;) {
        board.set_position(start_position(), FIRST, true);
        for (int ply = 0; ply < RANDOM_PLIES; ++ply) {
            if (cancelled(cancel)) return false;
            // The cheap tests come first because the proof may cost up to `upper` nodes at every
            // ply that reaches it.
            if (board.side() == FIRST && !board.in_check() && fits(tsume_proof_nodes(table, board, upper), lower, upper))
                return true;
            move_list moves;
            generate_legal_moves(board, moves);
            std::vector<move_word> v;
            for (const list_node& n : moves) v.push_back(n.move);
            if (v.empty()) break;
            board.do_move(v[random() % v.size()]);
        }
    }
}

bool remove_spare_piece(mate_table& table, shogiban& board, long long lower, long long upper, long long& nodes, std::mt19937& random) {
    piece_list p;
    board.get_position(p);
    const int defender_king = p[1].square;
    std::vector<int> candidates;
    for (int s = 0; s < SLOT_END; ++s) {
        // Slot 1 is the defender's king, which must stay; pieces in the box or the second player's
        // hand are already off the board.
        if (s == 1 || p[s].square == 0) continue;
        if (p[s].owner == SECOND && p[s].square == 1) continue;
        if (p[s].owner == SECOND && p[s].square > 1 && defender_king > 1 &&
            is_near_square(p[s].square - defender_king))
            continue;
        candidates.push_back(s);
    }
    std::shuffle(candidates.begin(), candidates.end(), random);
    for (int s : candidates) {
        piece_list q = p;
        // The defender gains this piece in hand and may drop it in defence, so the mate has to be
        // proved afresh.
        if (q[s].kind == KING) q[s] = {KING, 0, ABSENT_OWNER};
        else q[s] = {unpromoted_kind(q[s].kind), 1, SECOND};
        board.set_position(q, FIRST, true);
        // Taking away a piece that stood between the attacker and the defender's king would leave it in
        // check with the attacker to move: not a problem.
        if (!defender_safe(board)) continue;
        const long long n = tsume_proof_nodes(table, board, upper);
        if (n > 0 && fits(n, lower, upper)) {
            nodes = n;
            return true;
        }
    }
    // The board still holds the last rejected attempt at this point.
    board.set_position(p, FIRST, true);
    return false;
}

bool generate_tsume_problem(mate_table& table, shogiban& board, double x, std::mt19937& random, tsume_problem& out,
                            const std::atomic<bool>* cancel, std::FILE* log) {
    const tsume_window w = tsume_window_of(x);
    if (log) std::fprintf(log, "target_n = %lld\n", w.target);
    double best_penalty = 9999;
    long long best_nodes = -1;
    int best_try = -1;
    piece_list best_list{};
    for (int i = 0; i < TRIES; ++i) {
        if (!make_mate_position(table, board, w.lower, w.upper, random, cancel)) return false;
        long long count = -1, nodes = 0;
        // For target 64, proofs of 1 to 127 nodes are accepted here. Each success moves a piece to
        // where it is no longer a candidate, so the loop ends, and count belongs to the last
        // success.
        while (remove_spare_piece(table, board, 0, 2 * w.target, nodes, random)) {
            count = nodes;
            if (cancelled(cancel)) return false;
        }
        piece_list list;
        board.get_position(list);
        // The log ratio treats half and double alike: 32 or 128 nodes for a target of 64 both cost
        // about 0.69.
        double penalty = count == -1 ? 999 : std::abs(std::log(static_cast<double>(w.target) / count));
        if (log) std::fprintf(log, "\n%d\nnum_nodes = %lld\npenalty = %g\n", i, count, penalty);
        if (list[0].square > 1) penalty += 10;
        penalty += std::max(0, pieces_on_board(list) - 12);
        // A try whose position could not lose a single piece is no problem (its count is unknown).
        if (count > 0 && penalty < best_penalty) {
            best_penalty = penalty;
            best_nodes = count;
            best_try = i;
            best_list = list;
        }
    }
    if (best_try < 0) throw std::runtime_error("no try gave a mate problem");
    if (log) std::fprintf(log, "best_i = %d\nsmallest_penalty = %g\n", best_try, best_penalty);
    board.set_position(best_list, FIRST, true);
    out.level = std::log(best_nodes * 0.125) / std::log(2.0);
    out.nodes = best_nodes;
    if (log) std::fprintf(log, "lv = %g\n", out.level);

    out.line.clear();
    move_list line;
    table.clear();
    if (solve_mate(table, 0, board, FIRST, line, LINE_NODES) <= 0) {
        line.clear();
        table.clear();
        // The chosen proof took fewer than 2 * target nodes from a cleared table, so the same
        // budget is given again.
        if (dfpn(table, 0, 2 * w.target, board, board.key(), FIRST, line, false, nullptr, true, nullptr, true) <= 0)
            throw std::runtime_error("the chosen problem's mating line was not found");
    }
    for (const list_node& n : line) out.line.push_back(move_body(n.move));
    return true;
}
