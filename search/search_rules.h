#pragma once
// The value conventions of the game-tree search and its small shared rules: the check anchor of a child,
// the repetition test, the anchor key of a move and the df-pn node budget.
#include <cstdint>

#include "core/position_key.h"
#include "core/shogiban.h"

// Values, always from the side to move's view.
constexpr int FULL_WINDOW = 9999999;           // the full window; also what a stopped search_child returns (negated)
constexpr int NOT_EVALUATED = 10000000;        // an evaluation cell not yet filled
constexpr int PAWN_DROP_MATE = 200000;         // mated by a pawn drop: the dropping side loses
constexpr int KING_CAPTURE = 100000;           // 100000 - ply: the side to move can take the enemy king
constexpr int MATE_BASE = 100000;              // r + ply - 100000: mated r plies after the move at ply
constexpr int MATED_AT = 99999;                // ply - 99999: mated at ply; 99999 - ply stored for the parent
constexpr int MATE_IN_ONE = 99998;             // 99998 - ply
constexpr int MATE_IN_THREE = 99996;           // 99996 - ply
constexpr int NOT_LOSING = -99000;             // a value above it does not lose to a mate
constexpr int REPETITION_WIN = 50000;          // the opponent repeats with perpetual check or a worse hand
constexpr int LOSING_EVASION_COST = 999;       // cost field of a losing evasion in the frontier search

// The transposition table keeps a mate value counted from the node it belongs to, not from the search's root:
// a position reached at another ply, or in the next move's search, then reads its own distance. Every other
// value (the game history's marks among them) is kept as it is.
constexpr bool is_mate_distance(int v) { return (v > -NOT_LOSING && v <= MATED_AT) || (v < NOT_LOSING && v >= -MATED_AT); }
constexpr int value_to_table(int v, int ply) { return !is_mate_distance(v) ? v : v > 0 ? v + ply : v - ply; }
constexpr int value_from_table(int v, int ply) { return !is_mate_distance(v) ? v : v > 0 ? v - ply : v + ply; }

// The key no position has, given by key_after_move when the mover is not the checking side.
constexpr position_key NO_KEY = {0xffffffffu, 0xffffffffu, 0xffffffffu};

// The check anchor of a node's children: `anchor` is the node's, `ply` its ply.
constexpr int child_anchor(int anchor, int ply, bool in_check) {
    if (in_check) return (anchor >= 0 && (anchor & 1) != (ply & 1)) ? anchor : ply - 1;
    return (anchor >= 0 && (anchor & 1) == (ply & 1)) ? anchor : -1;
}
// True when the side to move at `ply` is the side giving an unbroken series of checks.
constexpr bool is_checking_side(int anchor, int ply) { return anchor >= 0 && (anchor & 1) == (ply & 1); }

// The key of the position at `ply` on the board's path (the current key for the current ply).
inline position_key key_at_ply(const shogiban& board, int ply) { return ply >= board.ply() ? board.key() : board.key_at(ply); }

// Repetition test 4, 6 and 8 plies back: -1 no repetition; 0 a draw; 50000 / -50000 a win / loss for the
// side to move (perpetual check by the anchor side, or the same board with a dominated hand).
int check_repetition(const shogiban& board, int ply, int anchor);
// The key of the anchor position with `move` applied, or NO_KEY when the side to move is not the checking
// side, or (unless `skip_hand_test`) when the move drops a kind the anchor position's first-player hand lacks.
position_key key_after_move(int skip_hand_test, const shogiban& board, int anchor, int ply, move_word move);
// Node budget of a df-pn call for a remaining depth in 1/100 ply: max(10, 100 x 1.6^(depth/100 - 6)).
int dfpn_budget(int depth);

// Nodes visited by the searches, counted per thread index 0..8 (for tools and benchmarks).
void count_node(int thread);
// The sum of the counts since the last reset.
long long searched_nodes();
// The count of one thread index 0..8.
long long searched_nodes_of(int thread);
// Sets every count to 0.
void reset_node_counts();
