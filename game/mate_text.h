#pragma once
// The text of a found mate: the sequence's notation in a two-column table, the first player's moves on the
// left and the second player's on the right, one row per pair of moves.
#include <string>
#include <vector>

#include "core/types.h"

class shogiban;

// The record notation of each move of a mate sequence played from the board's position by the attacker (side
// word); a pass is made first when the attacker is not to move. The board is left as it was.
std::vector<std::string> mate_move_texts(shogiban& board, const std::vector<move_word>& line, int attacker);

// Lays the move texts out two to a row, the first of each row padded so the second lines up: a left cell of
// u 2-byte units (CP932) of which c are not "１".."９" or "　" gets 7 - u full-width and 7 - c half-width
// spaces; a right cell ends with a full-width space and a line feed. A second-player attacker's sequence starts
// in the right column after 7 times "　 " for the empty left cell.
std::string mate_text(const std::vector<std::string>& texts, int attacker);
