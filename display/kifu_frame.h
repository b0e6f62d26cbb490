#pragma once
// CKifuFrame, the record window "棋譜": the moves of the current line with their times above, the comment of
// the selected move below. It stands beside the main window, follows it when it moves and is only ever shown
// or hidden; its close box sends command 40013 to the view.
#include "platform/gui/side_window.h"

class QPlainTextEdit;
class QSplitter;
class QTreeWidget;

class CKifuFrame final : public side_window {
public:
    // Created hidden, owned by `owner`, at its first rectangle; `view` gets its commands.
    CKifuFrame(QWidget* owner, hwnd view);

    // Places the window for board size 0..3 (relative to the offset) and sizes the comment pane.
    void SetLayout(int board_size);
    // Keeps the main window's position as the offset and moves the window along.
    void SetOffset(int dx, int dy);

    QTreeWidget* MoveList() const { return m_list; }
    QPlainTextEdit* CommentBox() const { return m_comment; }

protected:
    void OnCloseBox() override;

private:
    QSplitter* m_splitter;
    QTreeWidget* m_list;
    QPlainTextEdit* m_comment;
    int m_board_size = 0;
};
