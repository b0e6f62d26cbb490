#pragma once
// CSA move text for the search's progress lines and tools ("+7776FU", "-0055KA" for a drop).
#include <string>

#include "core/pool.h"
#include "core/types.h"

// The CSA text of a move of side `side` (0 / -1); "%PASS" for the null move.
std::string move_to_csa(int side, move_word move);
// The moves of a line in CSA text separated by spaces, sides alternating from `side`.
std::string line_to_csa(int side, const move_list& line);
