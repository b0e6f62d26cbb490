#include "core/eval_state.h"

// Placeholders until the evaluation is built: the board calls these at fixed points of a full move.
void evaluate_full(shogiban&) {}
void evaluate_on_move(const move_word&, shogiban&) {}
void evaluate_after_king_move(shogiban&) {}
void evaluate_on_undo(shogiban&) {}
