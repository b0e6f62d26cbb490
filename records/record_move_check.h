#pragma once
// The test every move read from a record file passes before it is recorded: the move is one the position
// allows, does not leave the mover's king attacked and is not a pawn drop that mates.
#include <cstdint>

class kifu_position;

// Whether the engine move (from 0 or 1 for a drop, to-square, kind after the move, promotion bit 20) is legal
// for the side to move of the position. Returns false for a move of a piece the mover does not have where the
// move says, a step the piece cannot make, a capture of an own piece, a drop on an occupied square, a second
// pawn on a file, a piece left where it can never move, a promotion outside the zones, a move that leaves the
// mover's king attacked, and a pawn drop that mates.
bool record_move_is_legal(const kifu_position& before, std::uint32_t move);
