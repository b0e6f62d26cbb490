#pragma once
// The board's evaluation state and the hooks `shogiban` calls around full moves. This is the
// placeholder the evaluation replaces: the state is empty and every hook does nothing.
#include "core/types.h"

class shogiban;

struct eval_state {
    // Zeroes the incremental terms and empties every stack.
    void reset() {}
    // Empties the undo journal and the progress stack only (before `shogiban::refresh` sets the board again).
    void clear_history() {}
};

// Recomputes the whole state from the board; called by set_position when `full` is set.
void evaluate_full(shogiban& board);
// Updates the state for a full move; called before the board changes.
void evaluate_on_move(const move_word& move, shogiban& board);
// Recomputes the king-dependent sums after a full king move; called after the board changed.
void evaluate_after_king_move(shogiban& board);
// Restores the state of before the last full move; called after the board and side word are restored.
void evaluate_on_undo(shogiban& board);
