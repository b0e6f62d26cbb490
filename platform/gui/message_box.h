#pragma once
// Message boxes with the program's captions and texts. Qt-free: the GUI installs the real box at start-up
// (install_gui_services, gui_services.h); without it a box is written to standard error and answers with its
// default button, which is what command-line tools and engine tests want.
#include "platform/gui/window_messages.h"

#include <string>

// Buttons (low 4 bits), icon (next 4 bits) and default button (bits 8..11), as the tables of texts give them.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The application title: the caption of every box shown without a caption of its own.
inline constexpr const char* app_title = "疾風";

struct message_box_request {
    hwnd owner;
    std::string text;    // UTF-8
    std::string caption; // UTF-8
    unsigned flags;
};

// Shows a modal box and returns the button pressed (IDOK, IDCANCEL, IDYES or IDNO); closing the box answers
// IDCANCEL when it has a Cancel button, else IDOK (OK boxes) or IDNO (Yes/No boxes). From a thread other than
// the GUI thread an OK box is shown later and IDOK comes back at once; a question waits for the GUI thread.
int message_box(const std::string& text, const std::string& caption = app_title, unsigned flags = MB_OK,
                hwnd owner = hwnd::none);

// The answer a box gives when nobody presses a button: its default button.
int default_answer(unsigned flags);

// Replaces the function that shows boxes (the GUI installs its own); nullptr restores the standard-error one.
using message_box_handler = int (*)(const message_box_request& request);
void set_message_box_handler(message_box_handler handler);
