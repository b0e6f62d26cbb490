#pragma once
// Window rectangles in screen pixels and the place of a side window relative to the main window. Qt-free.

// A window rectangle (left, top, right, bottom), right and bottom exclusive.
struct layout_rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // All four zero: a rectangle not set yet.
    bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    layout_rect moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const layout_rect&) const = default;
};

// A side window's remembered rectangle, kept relative to the main window's offset so that the window can
// follow the main window: its screen rectangle is rect moved by (dx, dy).
struct side_placement {
    layout_rect rect;
    int dx = 0;
    int dy = 0;

    layout_rect screen_rect() const { return rect.moved(dx, dy); }
    // The user moved or sized the window: it keeps that place relative to the main window (not while no
    // rectangle has been set).
    void window_changed(const layout_rect& window) {
        if (!rect.empty())
            rect = window.moved(-dx, -dy);
    }
};
