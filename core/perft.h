#pragma once
// Perft: the number of legal move sequences of a given length, the published check of a move generator.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/shogiban.h"

// Leaf count at `depth` plies; the last ply is counted in bulk (the legal moves of each position at
// depth - 1). Legal: pseudo-legal, king not left attacked, no pawn-drop mate.
std::uint64_t perft(shogiban& board, int depth);
// The same split by first move, in generation order.
std::vector<std::pair<move_word, std::uint64_t>> perft_divide(shogiban& board, int depth);
