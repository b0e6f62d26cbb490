#pragma once
// The evaluation terms that every board keeps incrementally through full moves: material, progress, the
// piece-king distance sum, piece values, piece pairs and the king-relative and king-pair sums. The board calls
// the hooks below at fixed points of a full move and undo; board-only moves leave the state alone.
#include <algorithm>
#include <array>
#include <vector>

#include "core/types.h"

class shogiban;

// The sums and small fields of the state; a full move saves them whole and its undo puts them back.
struct eval_sums {
    int distance_sum = 0;           // sum of the per-piece distance terms
    int material = 0;               // board and hand values, first player's side positive
    int progress = 0;               // how far the game has gone; 0 in the start position
    int king_square[2] = {90, 90};  // by side index; 90 (5五) for an absent king
    double piece_value_sum[2] = {0, 0};  // early, late
    double pair_sum[2] = {0, 0};         // early, late: sum of pp_table over all pairs j <= i
    double king_relative_sum = 0;
    double king_pair_sum = 0;
    int king_pair_offset[2] = {0, 0};  // for the first player's (and absent) pieces, for the second player's

    bool operator==(const eval_sums&) const = default;
};

// What undoing one full move needs besides the saved sums: the old term and key of the (at most two)
// pieces it changed, and whether it saved the whole term array (a king move changes every term).
struct eval_undo {
    eval_sums sums;
    int piece[2];  // piece indexes, -1 for none
    int term[2];
    int key[2];
    bool all_terms;
};

// The state a board carries. `progress`, `material` and `distance_sum` are read directly by the search.
struct eval_state : eval_sums {
    // Empty history; builds the key mirrors the pair keys rely on.
    eval_state();

    // Zeroes every term and empties the history.
    void reset();
    // Empties the history only (the board is about to be set again).
    void clear_history() {
        history.clear();
        saved_terms.clear();
    }

    // The game phase 0..127 that mixes early and late weights.
    int phase() const { return std::min(progress / 2, 127); }

    std::array<int, 40> terms{};  // eval_delta_by_kind of each piece on the board, 0 in hand or absent
    std::array<int, 40> keys{};   // piece_pair_key of each piece
    std::vector<eval_undo> history;                 // one entry per full move since the last set-up
    std::vector<std::array<int, 40>> saved_terms;   // the term arrays replaced by king moves
};

// Recomputes the whole state from the board (set-up with the full flag).
void evaluate_full(shogiban& board);
// Updates the state for a full move; called before the board changes.
void evaluate_on_move(const move_word& move, shogiban& board);
// Recomputes the king-pair offsets and sum after a full king move; called after the board changed.
void evaluate_after_king_move(shogiban& board);
// Restores the state of before the last full move; called after the board and side word are restored.
void evaluate_on_undo(shogiban& board);
