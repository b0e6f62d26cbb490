#pragma once
// Mate-problem generator. Difficulty is the work df-pn needs to prove the mate: level x asks for about
// 8 x 2^x solver nodes. A problem grows by random play from the start position until the first player has
// a mate of about that size, then loses pieces the mate does not need; of ten such problems the one closest
// to the target with the fewest pieces is kept.
#include <atomic>
#include <cstdio>
#include <random>
#include <vector>

#include "core/shogiban.h"
#include "mate/mate_table.h"

// Node counts of one level: target = trunc(2^x x 8); a mate fits when lower <= nodes < upper.
struct tsume_window {
    long long target, lower, upper;
};
tsume_window tsume_window_of(double x);

// A generated problem: the first player (attacker) to move on the board the generator leaves.
struct tsume_problem {
    double level = 0;             // log2(nodes / 8)
    long long nodes = 0;          // df-pn nodes of the proof that chose it
    std::vector<move_word> line;  // shortest mate with the longest defence, attacker's move first
};

// Builds a problem of level x on `board`, using `table` for every proof and `random` for every random
// choice (the same seed gives the same problem). Returns false, the board holding an unfinished position,
// when `cancel` is raised; throws std::runtime_error when none of the ten tries gave a problem.
// Progress goes to `log` when given (one value a line).
bool generate_tsume_problem(mate_table& table, shogiban& board, double x, std::mt19937& random, tsume_problem& out,
                            const std::atomic<bool>* cancel = nullptr, std::FILE* log = nullptr);

// Plays random legal moves from the start position until the first player, to move and not in check, has
// a mate that fits [lower, upper); restarts after 300 plies. False when cancelled.
bool make_mate_position(mate_table& table, shogiban& board, long long lower, long long upper, std::mt19937& random,
                        const std::atomic<bool>* cancel = nullptr);
// Takes one piece off (a king to the box, any other piece unpromoted to the second player's hand) while the
// mate still fits and the position stays legal; `nodes` gets the proof's nodes. False, the board unchanged,
// when no piece can go.
bool remove_spare_piece(mate_table& table, shogiban& board, long long lower, long long upper, long long& nodes, std::mt19937& random);
// Proves the first player's mate on the board with at most `upper` df-pn nodes on `table`, cleared first; the
// nodes used, or -1 when no mate was proved.
long long tsume_proof_nodes(mate_table& table, shogiban& board, long long upper);
