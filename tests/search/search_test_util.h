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

#include <vector>

// Plays the USI moves (separated by spaces) from the start position with full moves; fails the current test
// on a move that is not pseudo-legal. The board keeps the moves in its history.
std::unique_ptr<shogiban> replay(const std::string& moves);
// Reads the lines of a file of tests/data ("" lines and lines starting with '#' skipped).
std::vector<std::string> data_lines(const std::string& name);
// A random game of `plies` legal moves from the start position (captures and promotions preferred), as USI
// text; shorter when a side has no legal move.
std::string random_game(unsigned seed, int plies);
