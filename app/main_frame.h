#pragma once
// CMainFrame: the program's one top-level window with the menu bar, the toolbar, the status bar, the board
// view in the middle and the side windows as panes around it. It routes commands to the view first, then to
// itself, then to the application; it holds no game state.
#include "app/frame_bars.h"
#include "platform/gui/qt_window.h"
#include "platform/gui/window_rect.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <map>
#include <optional>
#include <string>
#include <vector>

class CHayaView;
class CPaneDock;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

class CMainFrame final : public QMainWindow {
public:
    // Builds the frame, its view, menus, toolbar and status bar (the frame's creation).
    CMainFrame();
    ~CMainFrame() override;

    CHayaView* View() const { return m_view; }
    // False when the view could not be created (memory ran out; the view has said so).
    bool Created() const { return m_created; }
    hwnd handle() const { return m_binding.handle(); }

    // Runs a command: the view, then the frame, then the application. Returns false when nobody handles it.
    bool OnCommand(int id);
    // Whether some part handles the command now; an unhandled command stays grey whatever the modes ask.
    bool HandlesCommand(int id) const;

    // A second copy's request (kinds 0 and 1 go to the view); returns the answer.
    lresult_t OnCopyData(const copy_data_message* data);

    // The menu items, toolbar buttons and status panes (see FrameBars); the frame's own calls go there.
    FrameBars& Bars() { return m_bars; }
    void EnableCommand(int id, bool enabled) { m_bars.EnableCommand(id, enabled); }
    bool IsCommandEnabled(int id) const { return m_bars.IsCommandEnabled(id); }
    void CheckCommand(int id, bool checked) { m_bars.CheckCommand(id, checked); }
    bool IsCommandChecked(int id) const { return m_bars.IsCommandChecked(id); }
    void SetButtonIndeterminate(int id, bool indeterminate) { m_bars.SetButtonIndeterminate(id, indeterminate); }
    bool IsButtonIndeterminate(int id) const { return m_bars.IsButtonIndeterminate(id); }
    void SetMessageText(const std::string& text) { m_bars.SetMessageText(text); }
    std::string MessageText() const { return m_bars.MessageText(); }
    void SetPaneText(int pane_id, const std::string& text) { m_bars.SetPaneText(pane_id, text); }
    std::string PaneText(int pane_id) const { return m_bars.PaneText(pane_id); }

    // Files dropped on the frame: the first local one is opened as a record; false when there is none.
    bool OnDropFiles(const QList<QUrl>& files);

    QToolBar* ToolBar() const { return m_toolbar; }
    // The menu-bar action of a command (null when it has no menu item).
    QAction* MenuAction(int id) const { return m_bars.MenuAction(id); }

    // The screen position of the board view's top-left corner. The side windows that follow the main window
    // are placed relative to it.
    QPoint ClientOrigin() const;

    // The frame as the board sizes measure it: the top-left corner of the whole frame (title bar included) on
    // the screen and the board view's size. The stored main placement and the snapping use it.
    layout_rect BoardRect() const;
    // Moves the frame's corner there and sizes the frame so that the view gets that rectangle's size.
    void SetBoardRect(const layout_rect& rect);
    // The frame's place as saveGeometry stores it (base64): the client area's, which a window manager keeps
    // exactly whether or not it has framed the window yet, so a restart neither creeps nor leaves the screen.
    std::string Geometry() const;
    // Places the frame before it is first shown: sized for `board` (a board size's rectangle; its corner is
    // not used), at the place a stored Geometry() gives, else at `frame_corner` once the window manager has
    // framed the window, else where the window manager chooses.
    void RestorePlacement(const std::string& geometry, const std::optional<QPoint>& frame_corner,
                          const layout_rect& board);
    // What the frame adds around the view: the window manager's decorations, menu bar, toolbar, status bar.
    QSize Chrome() const;
    // The screen the windows are kept on.
    static layout_rect ScreenArea();
    // The largest board size whose whole frame fits the screen (0 when none does).
    int LargestSizeOnScreen() const;
    // Moves the frame back onto the screen's free area, title bar first, when part of it is off.
    void KeepOnScreen();

    // The user resized the frame and let go: the edge that moved since the last snap is inferred and the view
    // snaps the frame to a board size. Tests call it directly.
    void SnapToBoardSize();

    // Takes a side window into a pane named `name` in `area`, shown as the window was (see CPaneDock).
    // `toggle`: the 表示 command that shows and hides it, whose check mark then follows the window, and whose
    // pane is shown at start-up as the user left it.
    CPaneDock* AddPane(QWidget* content, const char* name, Qt::DockWidgetArea area, bool closable = true,
                       int toggle = 0);
    const std::vector<CPaneDock*>& Panes() const { return m_pane_docks; }
    // Each floating pane's own place and size ("name=geometry;..."): the arrangement's floating rectangles
    // come back smaller and elsewhere under a window manager that frames the panes after they are placed.
    std::string FloatingPlaces() const;
    // Puts the floating panes back at the places FloatingPlaces gave (after RestorePaneState); others stay.
    void RestoreFloatingPlaces(const std::string& text);
    // The panes' arrangement (QMainWindow state) as base64 text, and its restoring: the panes are then shown
    // or hidden as their windows ask. False (nothing changed) for text that is not an arrangement.
    std::string PaneState() const;
    bool RestorePaneState(const std::string& text);
    // Gives every shown pane its width and the board its size: the frame grows or shrinks around the board
    // by what the panes need, within the screen. Runs by itself shortly after a pane is shown, hidden or moved.
    void FitPanes();
    // Moves a pane just floated beside the main window when it stands over the board.
    void PlaceFloatedPane(CPaneDock* pane);
    // FitPanes shortly, once the frame's last change has settled.
    void RefitPanes();
    // True while a snap or a fitting is pending or under way: the view's size is still passing through
    // steps of its own.
    bool Settling() const;

protected:
    QMenu* createPopupMenu() override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The arrow keys step the record as in the record window: left and up one move back, right and down one
    // move forward (the commands 一手戻る and 一手進む, when they are enabled).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The version saveState writes: a stored arrangement of another version is not restored.
    static constexpr int kPaneStateVersion = 1;

    // Sizes the frame so that the view gets the rectangle's size; the check marks follow the board size.
    void SizeForBoard(const layout_rect& rect);

    void BuildMenus();
    void HideSeasonsWithoutGames();
    void BuildToolBar();
    void BuildStatusBar();
    // The fitting's second half: the panes get their widths in the frame's new size.
    void GivePanesTheirWidths();
    lresult_t OnMessage(unsigned msg, wparam_t wparam, lparam_t lparam);

    CHayaView* m_view = nullptr;
    bool m_panes_remapped = false;  // the floating panes shown again once the main window was framed
    bool m_created = false;
    // A frame corner to move to once the window manager has framed the window.
    std::optional<QPoint> m_pending_corner;
    // The panes' arrangement taken as a close began, before the close put panes away.
    std::string m_state_at_close;
    // The frame's rectangle after the last snap (the start of a resize), and the pause that ends a resize.
    layout_rect m_settled;
    QRect m_snapped_from;   // the frame's geometry the last snap started from
    layout_rect m_snapped_to; // and the rectangle it asked for, asked once more when put back
    bool m_snap_retried = false;
    QTimer* m_snap_timer = nullptr;
    // The panes, and the pause after their change before the frame fits them.
    std::vector<CPaneDock*> m_pane_docks;
    QTimer* m_fit_timer = nullptr;
    bool m_fitting = false;
    bool m_fit_due = false; // a fitting is asked for and has not begun
    int m_fit_passes = 0; // fittings in a row that did not settle
    // The fitting under way: the widths its panes get once the frame has the size it asked for.
    QList<QPointer<QDockWidget>> m_fit_docks;
    QList<int> m_fit_widths;
    bool m_fit_waiting = false;
    int m_fit_count = 0; // the fittings begun, so that a late timer does not end a later one
    QToolBar* m_toolbar = nullptr;
    FrameBars m_bars;
    qt_window_binding m_binding;
};
