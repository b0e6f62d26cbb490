#pragma once
// The test every move read from a record file passes before it is recorded: the move is one the position
// allows, does not leave the mover's king attacked and is not a pawn drop that mates.
#include <cstdint>

class kifu_position;

// Whether the engine move is legal for the side to move of the position, by the engine's rules: pseudo-legal
// (shogiban::is_legal), the mover's king not left attacked, not a pawn drop that mates. False also for a
// position that is not the standard set of 40 pieces. Safe on several threads (one engine board each).
bool record_move_is_legal(const kifu_position& before, std::uint32_t move);
