#pragma once
// What the application object gives every other part: the board view and its window, the idle status text and
// the screen size taken at start-up. The two folders come from platform/folders.h.
#include "app/view_hwnd.h"
#include "platform/gui/window_messages.h"

#include <string>

class CHayaView;

struct screen_size {
    int width = 0;
    int height = 0;
};
// The primary screen's size in pixels, taken once at start-up; stored window placements are tested against it.
extern screen_size g_screen_size;

// The board view; null before the frame exists.
CHayaView* GetView();
// Records the board view (and its window) for the accessors above; the frame calls it when it builds the view
// and with null when it goes.
void SetView(CHayaView* view);
// Replaces the text that comes back in the status bar whenever the program is idle with an empty status bar.
void SetIdleStatusText(const std::string& text);
