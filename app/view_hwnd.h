#pragma once
// The board view's window handle, for the parts that only send it messages (the thinking window's close).
#include "platform/gui/window_messages.h"

// The target of every private message; hwnd::none before the frame exists and after it goes.
hwnd GetViewHwnd();
// Set with the board view (SetView) and cleared as it goes.
void SetViewHwnd(hwnd view);
