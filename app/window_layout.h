#pragma once
// The main window's four board sizes and the rules that place windows: snapping a resized frame to a board
// size, the size a first start chooses, and the checks a stored placement must pass before it is used.
// Qt-free, so the rules are tested without a window.
#include "platform/gui/window_rect.h"

#include <optional>
#include <string>
#include <vector>

struct window_size {
    int width;
    int height;
};

// The number of board sizes.
inline constexpr int kBoardSizes = 4;
// The main window of board size 0..3 (the board layout's window).
window_size BoardWindowSize(int size);

// The board view's height at a board size: the board, the stands, the piece box and the clock panels with a
// small margin below. The rest of the board window's height is the room the menu bar, toolbar, status bar and
// title bar take, so that a frame of the board window's size shows the whole board.
int BoardViewHeight(int size);

// The window rectangle {0, 0, W, H} of a board size; {0, 0, 200, 200} for any other value.
layout_rect BoardWindowRect(int size);

// The largest of the sizes 1, 2 and 3 whose window fits the screen, else 0.
int LargestFittingBoardSize(int screen_width, int screen_height);

// The edge of a frame the user drags, numbered as the system's sizing messages number them.
enum class sizing_edge {
    left = 1,
    right = 2,
    top = 3,
    top_left = 4,
    top_right = 5,
    bottom = 6,
    bottom_left = 7,
    bottom_right = 8,
};

struct sizing_result {
    int size;         // the board size chosen, 0..3
    layout_rect rect; // the proposed rectangle made that size, the edges not dragged kept
};

// Snaps a proposed frame rectangle to the nearest board size: the midpoint between two neighbouring sizes
// goes to the larger one; a side edge decides by width, the top or bottom edge by height, a corner by either.
// No size above `largest` is chosen (the largest whose frame fits the screen).
sizing_result FrameSizing(sizing_edge edge, const layout_rect& proposed, int largest = kBoardSizes - 1);

// The width of a pane beside the board at a board size: its lists and graphs readable, and the board with a
// column of panes on each side within a 1920-pixel screen at the largest size.
int PaneWidth(int size);

// The rectangle moved the least so that it lies on the screen, its top-left corner (the title bar) first.
layout_rect KeepOnScreen(const layout_rect& rect, const layout_rect& screen);

// Where a side window stands so that it does not cover the board: a window clear of the board stays. One a
// little over the board's edge (a third of its width at most) moves beside the board within `frame` (the main
// window) when it fits there, narrowed to no less than `min_width`. Any other, or one that does not fit,
// moves beside the main window, so that the stands, names and clocks stay in view: to the nearer side when
// both have room for its whole width, else to the roomier side, narrowed to no less than `min_width`. Without
// such room it moves beside the board on the screen, to the nearer side with room, narrowed likewise; with
// room on neither side it goes to the roomier one and covers as little of the board as the screen allows. It
// keeps a gap of a few pixels. The result always lies on the screen.
layout_rect BesideBoard(const layout_rect& window, const layout_rect& board, const layout_rect& frame,
                        const layout_rect& screen, int min_width);

// The edge that moved between two rectangles of a resize: the sides whose coordinate changed (left or right,
// top or bottom); nullopt when neither changed. A side whose opposite side also moved counts as not dragged
// unless the other one stayed.
std::optional<sizing_edge> DraggedEdge(const layout_rect& before, const layout_rect& after);

// "%d %d %d %d" of a rectangle, and the rectangle of such a text: nullopt unless it starts with four integers.
std::string FormatPlacement(const layout_rect& rect);
std::optional<layout_rect> ParsePlacement(const std::string& text);

// Whether a stored side-window rectangle may be used: every edge within the screen, left < right, top < bottom.
bool PlacementFitsScreen(const layout_rect& rect, int screen_width, int screen_height);
// The same for the main window, which must also have the window size of one of the four board sizes.
bool MainPlacementUsable(const layout_rect& rect, int screen_width, int screen_height);

// The stored placement text if it passes `usable`, else the default.
layout_rect ChoosePlacement(const std::string& stored, const layout_rect& fallback, bool main_window, int screen_width,
                            int screen_height);

// The seven column widths of the consideration list stored as blank-separated numbers: used only when there
// are exactly seven, each at least 1 and below the window width.
std::optional<std::vector<int>> ParseColumnWidths(const std::string& text, int window_width);
