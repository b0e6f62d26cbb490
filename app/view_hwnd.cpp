/*
 * Keeps one window handle for the whole program, hwnd::none until set.
 */
#include "app/view_hwnd.h"

namespace {
hwnd g_view_hwnd = hwnd::none;
} // namespace

hwnd GetViewHwnd() {
    return g_view_hwnd;
}

void SetViewHwnd(hwnd view) {
    g_view_hwnd = view;
}
