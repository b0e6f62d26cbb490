#pragma once
// A move given in USI text ("7g7f", "P*5e") read back as one of the board's legal moves.
#include <string>

#include "core/types.h"

class shogiban;

// The legal move of `board` whose USI text is `usi`, as its move word; 0 when none matches.
move_word legal_usi_move(shogiban& board, const std::string& usi);
