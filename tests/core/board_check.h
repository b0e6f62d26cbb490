#pragma once
// Test helpers: compare a board with a fresh set-up of the same position, and checksum its words.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "core/shogiban.h"

// Empty when every attack list, count, chain, piece list, hand, pawn slot, pin, board move count (when kept) and
// the key of `board` equal those of a fresh set_position of its position (entries of equal keys may differ in order);
// else a description of the first difference.
std::string compare_with_fresh(const shogiban& board, bool check_pins = true);
// A checksum over every long-lived word of the board and every live attack entry (the cached
// promotion class excluded).
std::uint64_t board_checksum(const shogiban& board);

// A board set to an SFEN position (fails the current test on bad text).
std::unique_ptr<shogiban> board_from(const char* sfen);
// Square of file and rank, 1..9 each.
inline int sq(int file, int rank) { return make_square(file, rank); }
// A random placement of the 40 pieces: most on the board (any owner, promoted at random), some in
// hand, a few absent, both kings on the board, never two unpromoted pawns of a side in one file.
piece_list random_position(std::mt19937& rng);
