/*
 * Sends each box to the installed handler, or prints it to standard error and answers with its
 * default button. The handler pointer is atomic, so it can be replaced while other threads show
 * boxes.
 */
#include "platform/gui/message_box.h"

#include <atomic>
#include <cstdio>

namespace {

int print_message_box(const message_box_request& request) {
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return default_answer(request.flags);
}

std::atomic<message_box_handler> g_handler{nullptr};

} // namespace

int default_answer(unsigned flags) {
    unsigned buttons = flags & 0xF;
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: buttons is 4, which is 1, and the answer is IDNO.
    unsigned which = (flags >> 8) & 0xF; // 0 first, 1 second, 2 third
    switch (buttons) {
    case MB_OKCANCEL:
        return which == 0 ? IDOK : IDCANCEL;
    case MB_YESNOCANCEL:
        return which == 0 ? IDYES : which == 1 ? IDNO : IDCANCEL;
    case MB_YESNO:
        return which == 0 ? IDYES : IDNO;
    default:
        return IDOK;
    }
}

int message_box(const std::string& text, const std::string& caption, unsigned flags, hwnd owner) {
    message_box_handler handler = g_handler.load();
    message_box_request request{owner, text, caption, flags};
    return handler ? handler(request) : print_message_box(request);
}

void set_message_box_handler(message_box_handler handler) {
    g_handler.store(handler);
}
