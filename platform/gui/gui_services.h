#pragma once
// The GUI half of the platform layer: the Qt message box, Japanese Qt dialog buttons, the clipboard, the wait
// cursor and the synchronous repaint. Qt-free declarations; the Qt implementation is in gui_services.cpp.
#include "platform/gui/window_messages.h"

#include <string>

// Installs the Qt message box and the Japanese translation of Qt's own dialog texts ("qtbase_ja"). Call once
// after the QApplication exists. When HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES is set in the environment, every box is
// also written to standard error and closes itself with its default button (window tests use this).
void install_gui_services();

// Puts plain text (UTF-8) on the clipboard; returns false when there is no clipboard.
bool set_clipboard_text(const std::string& text);
// The clipboard's plain text as UTF-8; empty when it holds none.
std::string clipboard_text();

// Repaints the window and its children now, without running other queued messages: the program's "dispatch only
// the paint messages" step. Posted messages stay queued, none is dropped. Returns false for an unknown handle.
bool repaint_now(hwnd window);

// Whether a mouse button is held anywhere on the display (while the window manager drags a frame's edge, the
// program gets no button events of its own). False without an X display.
bool pointer_button_held();

// The program's quit: marks the program as ending, then asks Qt to quit, which asks every shown top-level window
// to close; a window that only hides on its close box lets the quit through once quitting() is true. Nothing
// happens outside an event loop.
void quit_program();
bool quitting();

// Shows the wait cursor for its lifetime (nestable).
class wait_cursor {
public:
    wait_cursor();
    ~wait_cursor();
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;
};
