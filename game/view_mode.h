#pragma once
// The board view's mode and the ココセ state. The view sets the mode, the painter and the think controller keep
// copies of it, and most commands test it first. The numbers are those that files and messages carry.

// What the board view is doing.
enum class ViewMode : int {
    idle = 0,
    game_running = 1,
    move_being_applied = 2,  // a move was made and its UM_MOVE_MADE handling has not yet ended
    replay = 3,
    board_edit = 4,
    book_edit = 5,
    printing = 6,
    next_move_hint = 7,
    record_analysis = 8,       // only as the hint's return mode: the hint is a step of record analysis
    consideration = 9,
    consideration_paused = 10, // a move made in consideration is being applied
    collection_analysis = 11,
    closing = 12,
    story = 13,                // the story program is in charge
    lesson = 14,
    game_viewing = 15,
};

// ココセ: after the command the user makes the own move, then the opponent's move, then the engine plays on.
enum class KokoseState : int {
    idle = 0,
    armed = 1,          // the command was given: the user plays both sides' next moves
    own_move_made = 2,  // the user's own move is made: the next move is the opponent's
};
