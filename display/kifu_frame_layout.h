#pragma once
// Where the record window stands for each board size, relative to the main window, and how many comment
// lines it shows. Qt-free.
#include "platform/gui/window_rect.h"

// The record window's rectangle for board size 0..3 (size 0's for any other value).
layout_rect KifuFrameRect(int board_size);
// The comment pane's height in lines for board size 0..3.
int KifuCommentLines(int board_size);
