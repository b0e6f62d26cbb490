#pragma once
// SFEN text for tools and tests (published perft positions, fixtures). The engine itself takes the
// 40-piece list; nothing in the engine reads SFEN.
#include <string>

#include "core/types.h"

class shogiban;

// Parses "board side hands [move number]" or "startpos" into a piece list in slot order and a side
// word. Returns false with a reason in `error` for bad text or more pieces of a kind than slots.
bool parse_sfen(const std::string& text, piece_list& list, int& side, std::string* error = nullptr);
// parse_sfen for a position given from outside: also false for text after the position (beyond one move
// number) and for a placement no game can reach (two unpromoted pawns of a side on a file, a pawn or lance on
// its last rank, a knight on its last two).
bool parse_position_sfen(const std::string& text, piece_list& list, int& side, std::string* error = nullptr);
// The board's position as SFEN with move number 1.
std::string to_sfen(const shogiban& board);
// A move in USI notation ("7g7f", "2b3a+", "P*5e"); "none" for the null move.
std::string move_to_usi(move_word move);
