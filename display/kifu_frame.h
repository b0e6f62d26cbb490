#pragma once
// CKifuFrame, the record window "棋譜": the moves of the current line with their times above, the comment of
// the selected move below, and the small window "分岐" with the alternatives to the next move. Row i stands for
// ply i of the record's current line; choosing a row asks the view to show that ply (UM_GOTO_PLY). A result row
// (投了 ...) after the last ply shows the last ply's position; CurrentRow() is then that ply. It stands
// beside the main window, follows it when it moves and is only ever shown or hidden; its close box sends
// command 40013 to the view.
#include "display/branch_frame.h"
#include "display/kifu_rows.h"
#include "game/view_mode.h"
#include "platform/gui/side_window.h"

#include <QPointer>

#include <functional>
#include <string>

class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;
class kifu_node;
class kifu_tree;

class CKifuFrame final : public side_window {
public:
    // What the window reaches of the view, the painter and the application.
    struct Hooks {
        std::function<kifu_tree*()> record;                 // the controller's record (null: only row 0)
        std::function<kifu_node*()> current_node;           // the controller's current node
        std::function<ViewMode()> view_mode;                    // the view mode (deleting only when idle)
        std::function<bool(int ply)> delete_from_ply;       // removes the node at the ply with what follows
        std::function<bool(int ply, int child)> select_variation;  // chooses the child of the node before ply
        std::function<void()> update_graphs;                // refills both graphs from the record
        std::function<void()> record_changed;               // raises the ask-to-save flag
    };

    // Created hidden, owned by `owner`, at its first rectangle; `view` gets its commands and UM_GOTO_PLY.
    CKifuFrame(QWidget* owner, hwnd view);
    ~CKifuFrame() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Appends the row of a node; with `select` the new row is selected.
    void AddMoveRow(const kifu_node& node, bool select);
    // Selects, focuses and shows a row (below -1, or past the end: the last row, the result row when there is
    // one), makes it the current row, shows its comment and updates the branch window.
    void SelectPly(int row);
    // Selects the row and deletes every row after it.
    void TruncateAfter(int row);
    // Row 0 and a row for every move of the current line; the controller's current node is selected.
    void Rebuild();
    // Deletes the rows from `row` on without reporting a selection, then lists the node at that ply and every
    // following move of the current line.
    void RefillFrom(int row);

    // Places the window for board size 0..3 (relative to the offset), sizes the comment pane by the height of
    // "将" and renews the fonts at the point size the record-font setting chose (SetFontPointSize).
    void SetLayout(int board_size);
    void SetFontPointSize(int points) { m_font_points = points; }
    // Keeps the main window's position as the offset and moves the window along.
    void SetOffset(int dx, int dy);

    // Command 40134 on the right-clicked row: the question, then the deletion.
    void OnDeleteMoves();
    // Paste into the comment box (command 57637 while this window is active): the clipboard's text without
    // carriage returns is appended at the end and stored.
    void PasteComment();

    int CurrentRow() const { return m_current_row; }
    int RowCount() const { return m_rows.Count(); }
    const kifu_row_model& Rows() const { return m_rows; }
    QTreeWidget* MoveList() const { return m_list; }
    QPlainTextEdit* CommentBox() const { return m_comment; }
    CBranchFrame* BranchFrame() const { return m_branch; }
    QMenu* RowMenu() const { return m_row_menu; }
    int RightClickedRow() const { return m_right_clicked_row; }

protected:
    void OnCloseBox() override;
    void OnWindowChanged(bool moved) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The branch window shows and hides with the record window.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    kifu_tree* Record() const { return m_hooks.record ? m_hooks.record() : nullptr; }
    // Makes the list show the model's rows from `first` on.
    void SyncRows(int first);
    void OnListSelection();
    void ShowComment(int row);
    void UpdateBranchList(int row);
    void SetNodeComment(const std::string& text);
    void OnBranchSelection(int selection, bool by_click);
    void ApplyFonts();
    // Shares the list's width among the ply, move and time columns.
    void FitColumns();
    void PlaceBranch();

    QSplitter* m_splitter;
    int m_current_row = -1;
    QTreeWidget* m_list;
    QPlainTextEdit* m_comment;
    // The branch list may be taken into a pane of its own: it is deleted with this window all the same.
    QPointer<CBranchFrame> m_branch;
    kifu_row_model m_rows;
    QMenu* m_row_menu;
    int m_right_clicked_row = -1;
    bool m_refilling = false;
    bool m_showing_comment = false;
    int m_board_size = 0;
    int m_font_points = 9;
    Hooks m_hooks;
};
