#pragma once
// Board editing's rules without a window: the layout code of each entry command, who moves after an edit by
// the kings on the board, the king entries put in order, and the menu commands editing switches.
#include "core/types.h"

#include <span>

// The layout code of a command that starts board editing (0..9 handicaps, 10 the shown position, 11 the mate
// problem, 12 every piece in the box); -1 for any other command.
int BoardEditLayoutCode(int command);
// The command of a layout code 0..12; 0 for any other code.
int BoardEditCommand(int code);

// Who moves after an edit, by the kings on the board: both kings leave the choice to the user
// (BOARD_EDIT_ASK); only the first player's king gives the second player the move; only the second player's
// king, or none, the first player.
constexpr int BOARD_EDIT_ASK = 1;
int BoardEditSideToMove(bool first_king, bool second_king);

// Whether the table begins with the two kings.
bool BeginsWithKings(const piece_list& pieces);
// Puts the first player's king first: when the first entry is a second player's king off the box, or the
// second a first player's king off the box, the two entries exchange square and owner. The position stays.
void NormaliseKings(piece_list& pieces);

// The commands editing enables while it runs (and greys at its end): the layouts, 先後反転 and 編集終了.
std::span<const int> BoardEditOnlyCommands();
// The commands greyed while editing runs and enabled at its end: the mate checks and the book and collection
// commands. Game commands (中断, 投了, 持将棋, 再開) are greyed on entry only.
std::span<const int> BoardEditGreyedCommands();
std::span<const int> BoardEditGameCommands();
