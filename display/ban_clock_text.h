#pragma once
// The texts of the board window's two clock panels: the running game's clock, or the times stored in the record.
#include <array>
#include <string>

class GameClock;
class kifu_tree;

// First and second line of a side's panel in a running game: "時間無制限" and the totals when untimed, else the
// main time left with the considerations left, and the byo-yomi count. Wide forms for the larger windows.
std::array<std::string, 2> BanGameClockLines(const GameClock& clock, bool wide);

// The second line of a side's panel on an idle board: the time of the side's last move up to the shown ply and
// the sum of its moves' times. to_move: the side is to move at that ply (its last move is the ply before).
std::string BanRecordClockLine(const kifu_tree& record, int ply, bool to_move, bool wide);
