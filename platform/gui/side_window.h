#pragma once
// A side window beside the main window: a tool window owned by the main window (the window manager keeps it
// above its owner and hides it with it) that keeps its remembered rectangle relative to the main window
// (side_placement), is never destroyed by its close box and tells its owner instead. The record,
// consideration, graph, lesson and book windows derive from it.
#include "platform/gui/window_messages.h"
#include "platform/gui/window_rect.h"

#include <QFont>
#include <QWidget>

// The window rectangle of a top-level widget, the window manager's frame (title bar and borders) included, and
// the move and sizing of the whole frame to one. Before a window manager has framed the window the two are its
// geometry.
layout_rect window_rect_of(const QWidget* widget);
void move_window_to(QWidget* widget, const layout_rect& rect);

// Moves a top-level window (a dialog, the help window) so that it stands centred on `owner`'s window and lies
// on that window's screen, title bar first.
void centre_on_owner(QWidget* window, const QWidget* owner);

// Makes `window` a tool window owned by `owner`'s top-level window: the window manager keeps it above that
// window. For windows made before their owner.
void own_tool_window(QWidget* window, QWidget* owner);

// The record windows' font ("ＭＳ ゴシック", here IPAGothic) at a point size.
QFont record_font(int points);

class side_window : public QWidget {
public:
    // A tool window owned by `owner`'s top-level window (so it stays above it), titled `title`, at `first`, hidden.
    // `view` receives the messages the window sends.
    side_window(QWidget* owner, hwnd view, const char* title, const layout_rect& first);

    layout_rect WindowRect() const { return window_rect_of(this); }
    // Moves and sizes the window as the user would: the remembered rectangle follows. (A hidden window gets
    // no move events until it is shown, so the placement is taken here.)
    void MoveWindow(const layout_rect& rect);
    const side_placement& Placement() const { return m_placement; }
    // Keeps the main window's offset and moves to the remembered rectangle shifted by it: the window moves
    // with its owner.
    void SetOffset(int dx, int dy);
    // Held in a pane of the main window (no longer a window of its own), the size of its layout rectangle.
    QSize sizeHint() const override;

protected:
    // The user moved or sized the window (also called after our own moves, which change nothing then).
    virtual void OnWindowChanged(bool moved);
    // The close box: the window is not closed; the owner decides (default: it hides itself).
    virtual void OnCloseBox();
    // Moves the window to the remembered rectangle shifted by the offset.
    void MoveToPlacement();

    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    side_placement m_placement;
    hwnd m_view;
};
