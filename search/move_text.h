#pragma once
// CSA move text for the search's progress lines and tools ("+7776FU", "-0055KA" for a drop), and the progress
// lines themselves.
#include <span>
#include <string>

#include "core/pool.h"
#include "core/types.h"

// The CSA text of a move of side `side` (0 / -1); "%PASS" for the null move.
std::string move_to_csa(int side, move_word move);
// The moves of a line in CSA text separated by spaces, sides alternating from `side`.
std::string line_to_csa(int side, const move_list& line);

// Writes the moves of a line, the first by `side`.
using line_writer = std::string (*)(std::span<const move_word> line, int side);
// Chooses how the progress lines write their moves: CSA text unless the program sets another writer (the
// thinking window sets the record notation, which the engine code cannot reach). Any thread may read it.
void set_progress_line_writer(line_writer writer);
// A progress line: "[%2d](%5d) " with the remaining plies and the value from the first player's view, then the
// line by `side` up to its first null move, which ends what can be shown of it. `bound` says what the value is
// for `side`: 0 exact, 1 a lower bound (the move is at least this good), -1 an upper bound; a bound is marked
// after the value as the first player reads it, "以上" or "以下", so that a line cut off early reads as such.
std::string progress_line(int side, int remaining, std::span<const move_word> line, int value, int bound = 0);
