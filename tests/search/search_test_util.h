#pragma once
// Helpers of the search tests: boards from SFEN text and moves from USI text.
#include <memory>
#include <string>

#include "core/shogiban.h"

// A board set to an SFEN position (fails the current test on bad text).
std::unique_ptr<shogiban> sfen_board(const std::string& sfen);
// The move word of a USI move ("7g7f", "2b3a+", "P*5e") in the board's position; 0 for bad text.
move_word usi(const shogiban& board, const std::string& text);
// Square of file and rank, 1..9 each.
inline int square(int file, int rank) { return make_square(file, rank); }
