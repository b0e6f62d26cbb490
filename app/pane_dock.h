#pragma once
// A pane of the main window: a dock around one of the side windows (record, branch, thinking, consideration,
// the two graphs, lesson). The window keeps its class, title and contents and is shown and hidden as before:
// its own show and hide show and hide the pane, the pane's close box closes the window (which tells the view),
// and the pane's title follows the window's. The user may float, move and tabify the pane; a floating pane is
// kept on the screen.
#include <QDockWidget>
#include <QPointer>

#include <functional>

class QMainWindow;

class CPaneDock final : public QDockWidget {
public:
    // Takes `content` (a side window made as a top-level window) into a pane of `frame` named `name` (the name
    // its place is stored under), shown as the window was. `closable`: the pane has a close box.
    CPaneDock(QWidget* content, const char* name, QMainWindow* frame, bool closable);
    // A window that lives longer than the main window (the thinking window) is handed back hidden, as a
    // top-level window of its own.
    ~CPaneDock() override;

    QWidget* Content() const { return m_content; }
    // Whether the window asked to be shown (the pane may still be a tab behind another).
    bool Wanted() const { return m_wanted; }
    // Shows or hides the pane as its window asked (after the stored arrangement was restored). `restored`: the
    // arrangement was the user's own, and a pane the user shows and hides (see SetOnWanted) comes back as it
    // was left there, its window with it.
    void Sync(bool restored);
    // Calls `changed` with the window's wish each time the window is shown or hidden: the pane is one the user
    // shows and hides with a 表示 toggle, whose check mark follows.
    void SetOnWanted(std::function<void(bool)> changed);
    // Whether the pane takes room beside the board: shown and docked, and not a tab behind another one (Qt keeps
    // those shown but moves them off the window, at the size they last had or were made with).
    bool InColumn() const;
    // Moves a floating pane back onto the screen it is on, title bar first.
    void KeepOnScreen();
    // Set for a window that must outlive the main window.
    void SetBorrowed(bool borrowed) { m_borrowed = borrowed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QPointer<QWidget> m_content;
    bool m_wanted = false;
    bool m_syncing = false;
    bool m_borrowed = false;
    std::function<void(bool)> m_on_wanted;
};
