#include "app/window_layout.h"

#include "display/ban_layout.h"
#include "platform/string_utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

window_size BoardWindowSize(int size) {
    const BanRect& window = g_ban_layouts[size].window;
    return {window.Width(), window.Height()};
}

int BoardViewHeight(int size) {
    const BanLayout& l = g_ban_layouts[size];
    const BanPoint last = BanSquareCell(l, false, 1, 9);
    int bottom = last.y + l.square_height + l.square_width / 3; // the board's wooden edge
    bottom = std::max(bottom, l.hand_origin.y + l.hand_height);
    bottom = std::max(bottom, l.upper_hand_corner.y);
    for (const BanRect& panel : l.clock_panels)
        bottom = std::max(bottom, panel.Normalized().bottom);
    for (const BanRect& cell : l.box_cells)
        bottom = std::max(bottom, cell.Normalized().bottom);
    return std::min(l.window.Height(), bottom + 8);
}

layout_rect BoardWindowRect(int size) {
    if (size < 0 || size >= kBoardSizes)
        return {0, 0, 200, 200};
    window_size s = BoardWindowSize(size);
    return {0, 0, s.width, s.height};
}

int LargestFittingBoardSize(int screen_width, int screen_height) {
    for (int size = 3; size >= 1; --size)
        if (BoardWindowSize(size).width <= screen_width && BoardWindowSize(size).height <= screen_height)
            return size;
    return 0;
}

int PaneWidth(int size) {
    static constexpr int widths[kBoardSizes] = {220, 240, 280, 300};
    return widths[std::clamp(size, 0, kBoardSizes - 1)];
}

namespace {

bool moves_left(sizing_edge e) {
    return e == sizing_edge::left || e == sizing_edge::top_left || e == sizing_edge::bottom_left;
}
bool moves_top(sizing_edge e) {
    return e == sizing_edge::top || e == sizing_edge::top_left || e == sizing_edge::top_right;
}

} // namespace

sizing_result FrameSizing(sizing_edge edge, const layout_rect& proposed, int largest) {
    const long w2 = 2L * proposed.width();
    const long h2 = 2L * proposed.height();
    const bool by_width = edge != sizing_edge::top && edge != sizing_edge::bottom;
    const bool by_height = edge != sizing_edge::left && edge != sizing_edge::right;
    int d = 3;
    for (int k = 0; k < 3; ++k) {
        const window_size a = BoardWindowSize(k);
        const window_size b = BoardWindowSize(k + 1);
        if ((by_width && w2 < a.width + b.width) || (by_height && h2 < a.height + b.height)) {
            d = k;
            break;
        }
    }
    d = std::clamp(std::min(d, largest), 0, kBoardSizes - 1);
    layout_rect r = proposed;
    const window_size s = BoardWindowSize(d);
    if (moves_left(edge))
        r.left = r.right - s.width;
    else
        r.right = r.left + s.width;
    if (moves_top(edge))
        r.top = r.bottom - s.height;
    else
        r.bottom = r.top + s.height;
    return {d, r};
}

layout_rect KeepOnScreen(const layout_rect& rect, const layout_rect& screen) {
    int dx = std::min(0, screen.right - rect.right);
    int dy = std::min(0, screen.bottom - rect.bottom);
    dx = std::max(dx, screen.left - rect.left);
    dy = std::max(dy, screen.top - rect.top);
    return rect.moved(dx, dy);
}

namespace {

bool intersect(const layout_rect& a, const layout_rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The window on the screen `r` moved sideways off `board` within `area` (left and right edges): to the nearer
// side that has room, narrowed to no less than `min_width` when the room is short; with room on neither side
// the roomier one, covering as little as the area allows.
layout_rect beside_board_within(layout_rect r, const layout_rect& board, const layout_rect& area, int min_width) {
    const int w = r.width();
    const int room_right = area.right - board.right;
    const int room_left = board.left - area.left;
    const bool fits_right = room_right >= std::min(w, min_width);
    const bool fits_left = room_left >= std::min(w, min_width);
    // The nearer side: the one the window's centre is on.
    const bool right_nearer = (r.left + r.right) >= (board.left + board.right);
    bool right = fits_right && (right_nearer || !fits_left);
    if (!fits_right && !fits_left)
        right = room_right >= room_left;
    const int width = std::min(w, std::max(right ? room_right : room_left, std::min(w, min_width)));
    if (right) {
        r.left = std::min(board.right, area.right - width);
        r.right = r.left + width;
    } else {
        r.right = std::max(board.left, area.left + width);
        r.left = r.right - width;
    }
    return r;
}

} // namespace

layout_rect BesideBoard(const layout_rect& window, const layout_rect& board_itself, const layout_rect& frame,
                        const layout_rect& screen, int min_width) {
    // A few pixels clear of the board: a window manager may place a frame a pixel off the corner asked for.
    constexpr int gap = 3;
    const layout_rect board{board_itself.left - gap, board_itself.top, board_itself.right + gap, board_itself.bottom};
    const layout_rect r = KeepOnScreen(window, screen);
    if (!intersect(r, board))
        return r;
    const int w = r.width();
    // A window a little over the board's edge (a third of its width at most, as the record window in its
    // column) is pulled back beside the board inside the main window when it fits there.
    const int over = std::min(r.right, board.right) - std::max(r.left, board.left);
    if (over <= w / 3) {
        const layout_rect inside{std::max(screen.left, frame.left), screen.top, std::min(screen.right, frame.right),
                                 screen.bottom};
        const layout_rect in_frame = beside_board_within(r, board, inside, min_width);
        if (!intersect(in_frame, board))
            return in_frame;
    }
    // Else beside the main window when the screen has room there, narrowed to no less than `min_width`.
    const int least = std::min(w, min_width);
    // A gap from the screen's edge as well: the window manager's border may add a pixel.
    const int room_right = screen.right - gap - (frame.right + gap);
    const int room_left = frame.left - gap - (screen.left + gap);
    if (room_right >= least || room_left >= least) {
        // The nearer side when both have room for the whole window, else the roomier one.
        const bool both_whole = room_right >= w && room_left >= w;
        const bool right = both_whole ? (r.left + r.right) >= (frame.left + frame.right) : room_right >= room_left;
        const int width = std::min(w, right ? room_right : room_left);
        const int left = right ? frame.right + gap : frame.left - gap - width;
        return {left, r.top, left + width, r.bottom};
    }
    return beside_board_within(r, board, screen, min_width);
}

std::optional<sizing_edge> DraggedEdge(const layout_rect& before, const layout_rect& after) {
    // 0 no horizontal edge, 1 left, 2 right; likewise 0, 1 top, 2 bottom.
    int h = 0;
    int v = 0;
    if (after.left != before.left && after.right == before.right)
        h = 1;
    else if (after.right != before.right && after.left == before.left)
        h = 2;
    if (after.top != before.top && after.bottom == before.bottom)
        v = 1;
    else if (after.bottom != before.bottom && after.top == before.top)
        v = 2;
    static constexpr sizing_edge table[3][3] = {
        {sizing_edge::right, sizing_edge::top, sizing_edge::bottom},
        {sizing_edge::left, sizing_edge::top_left, sizing_edge::bottom_left},
        {sizing_edge::right, sizing_edge::top_right, sizing_edge::bottom_right},
    };
    if (h == 0 && v == 0)
        return std::nullopt;
    return table[h][v];
}

std::string FormatPlacement(const layout_rect& rect) {
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) + " " +
           std::to_string(rect.bottom);
}

std::optional<layout_rect> ParsePlacement(const std::string& text) {
    // Four integers as "%d %d %d %d" reads them: blanks before each, anything after the fourth ignored. A
    // number beyond int is refused rather than left to the C library's undefined conversion.
    int values[4];
    const char* p = text.c_str();
    for (int& value : values) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
            return std::nullopt;
        value = static_cast<int>(v);
        p = end;
    }
    return layout_rect{values[0], values[1], values[2], values[3]};
}

bool PlacementFitsScreen(const layout_rect& r, int screen_width, int screen_height) {
    return 0 <= r.left && r.left <= screen_width && 0 <= r.right && r.right <= screen_width && 0 <= r.top &&
           r.top <= screen_height && 0 <= r.bottom && r.bottom <= screen_height && r.left < r.right && r.top < r.bottom;
}

bool MainPlacementUsable(const layout_rect& r, int screen_width, int screen_height) {
    if (!PlacementFitsScreen(r, screen_width, screen_height))
        return false;
    for (int size = 0; size < kBoardSizes; ++size)
        if (r.width() == BoardWindowSize(size).width && r.height() == BoardWindowSize(size).height)
            return true;
    return false;
}

layout_rect ChoosePlacement(const std::string& stored, const layout_rect& fallback, bool main_window, int screen_width,
                            int screen_height) {
    std::optional<layout_rect> r = ParsePlacement(stored);
    if (!r)
        return fallback;
    bool usable = main_window ? MainPlacementUsable(*r, screen_width, screen_height)
                              : PlacementFitsScreen(*r, screen_width, screen_height);
    return usable ? *r : fallback;
}

std::optional<std::vector<int>> ParseColumnWidths(const std::string& text, int window_width) {
    std::vector<int> widths;
    ParseNumberList(text, widths);
    if (widths.size() != 7)
        return std::nullopt;
    for (int w : widths)
        if (w < 1 || w >= window_width)
            return std::nullopt;
    return widths;
}
