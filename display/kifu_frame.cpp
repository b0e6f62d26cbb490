#include "display/kifu_frame.h"

#include "display/branch_frame.h"
#include "display/kifu_frame_layout.h"
#include "display/record_dialogs.h"
#include "display/record_files.h"
#include "platform/gui/message_box.h"
#include "records/kifu_tree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// WM_COMMAND id of the View menu's record-window toggle.
constexpr int cmd_kifu_window = 40013;

// The branch window stands 30 pixels right of the record window's left edge, its bottom 30 pixels above its top.
constexpr int branch_width = 130, branch_height = 100, branch_gap = 30;

QTreeWidgetItem* make_item(const kifu_row& row) {
    return new QTreeWidgetItem(QStringList{QString::fromUtf8(row.number.c_str()), QString::fromUtf8(row.move.c_str()),
                                           QString::fromUtf8(row.time.c_str())});
}

} // namespace

CKifuFrame::CKifuFrame(QWidget* owner, hwnd view) : side_window(owner, view, "棋譜", {0, 0, 200, 300}) {
    // No minimise or maximise box.
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_list = new QTreeWidget(m_splitter);
    m_list->setRootIsDecorated(false);
    // One line a row: a long record's list is laid out without measuring each row.
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QString::fromUtf8("手数"), QString::fromUtf8("指し手"), QString::fromUtf8("時間")});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_comment = new QPlainTextEdit(m_splitter);
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_splitter->setSizes({230, 20});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    ApplyFonts();
    SyncRows(0);

    m_row_menu = new QMenu(this);
    QAction* remove = m_row_menu->addAction(QString::fromUtf8("棋譜削除"));
    remove->setData(40134);
    connect(remove, &QAction::triggered, this, [this] { OnDeleteMoves(); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Only while the view is idle, on a move row.
        if (m_hooks.view_mode && m_hooks.view_mode() != ViewMode::idle) return;
        QTreeWidgetItem* item = m_list->itemAt(at);
        const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
        if (row <= 0 || row >= m_rows.Count()) return;
        m_right_clicked_row = row;
        m_row_menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { OnListSelection(); });
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing_comment) SetNodeComment(m_comment->toPlainText().toStdString());
    });
    m_list->installEventFilter(this);
    m_comment->installEventFilter(this);
    // The columns follow the list's own width: a pane's width may change without the window being resized.
    m_list->viewport()->installEventFilter(this);

    m_branch = new CBranchFrame(this);
    m_branch->on_selection = [this](int selection, bool by_click) { OnBranchSelection(selection, by_click); };
}

CKifuFrame::~CKifuFrame() {
    if (m_branch && m_branch->parent() != this)
        delete m_branch.data();
}

void CKifuFrame::SyncRows(int first) {
    const bool was = m_refilling;
    m_refilling = true;
    // The result row stands after the plies: it goes whenever a row before it changes.
    first = std::clamp(first, 0, std::min(m_list->topLevelItemCount(), m_rows.Count()));
    if (first == 0) m_list->clear();
    while (m_list->topLevelItemCount() > first) delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    // The rows go in at once: the list lays itself out once, not once a row (a long record has 200,000).
    QList<QTreeWidgetItem*> items;
    items.reserve(std::max(0, m_rows.ListCount() - first));
    for (int i = first; i < m_rows.Count(); ++i) items.append(make_item(m_rows.Row(i)));
    if (const kifu_row* result = m_rows.Result()) items.append(make_item(*result));
    m_list->addTopLevelItems(items);
    m_refilling = was;
}

void CKifuFrame::AddMoveRow(const kifu_node& node, bool select) {
    m_rows.Append(node);
    SyncRows(m_rows.Count() - 1);
    if (select) SelectPly(m_rows.Count() - 1);
}

void CKifuFrame::SelectPly(int row) {
    // The last row, when asked for, is the result row: it shows the last ply's position.
    const bool last = row < -1 || row >= m_rows.Count();
    row = m_rows.Clamp(row);
    const int shown = last && m_rows.Result() ? m_rows.Count() : row;
    QTreeWidgetItem* item = m_list->topLevelItem(shown);
    // The list reports the change itself (UM_GOTO_PLY when the row is a new one).
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
    m_current_row = row;
    ShowComment(shown);
    UpdateBranchList(shown);
}

void CKifuFrame::TruncateAfter(int row) {
    row = m_rows.Clamp(row);
    SelectPly(row);
    m_rows.TruncateAfter(row);
    SyncRows(row + 1);
    m_current_row = m_rows.Count() - 1;
    ShowComment(m_current_row);
    UpdateBranchList(m_current_row);
}

void CKifuFrame::Rebuild() {
    m_refilling = true;
    if (kifu_tree* record = Record()) m_rows.Rebuild(*record);
    else m_rows = kifu_row_model();
    SyncRows(0);
    m_current_row = 0;
    m_refilling = false;
    int row = 0;
    if (kifu_tree* record = Record(); record && m_hooks.current_node)
        row = std::max(0, record->ply_of(m_hooks.current_node()));
    SelectPly(row);
}

void CKifuFrame::RefillFrom(int row) {
    kifu_tree* record = Record();
    if (!record) return;
    m_refilling = true;
    m_rows.RefillFrom(*record, row);
    SyncRows(std::max(0, row));
    m_refilling = false;
}

void CKifuFrame::OnListSelection() {
    if (m_refilling) return;
    QTreeWidgetItem* item = m_list->currentItem();
    const int index = item ? m_list->indexOfTopLevelItem(item) : -1;
    if (index < 0) return;
    ShowComment(index);
    UpdateBranchList(index);
    // The result row shows the last ply.
    const int row = std::min(index, m_rows.Count() - 1);
    if (row == m_current_row) return;
    m_current_row = row;
    post_message(m_view, UM_GOTO_PLY, row, 0);
}

void CKifuFrame::ShowComment(int row) {
    const kifu_tree* record = Record();
    const kifu_node* node = record ? kifu_node_at_ply(*record, row) : nullptr;
    m_showing_comment = true;
    m_comment->setPlainText(QString::fromUtf8(node ? node->comment.c_str() : ""));
    m_showing_comment = false;
}

void CKifuFrame::SetNodeComment(const std::string& text) {
    QTreeWidgetItem* item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    kifu_tree* record = Record();
    kifu_node* node = record && row >= 0 ? kifu_node_at_ply(*record, row) : nullptr;
    if (!node) return;
    node->comment = text;
    if (m_hooks.record_changed) m_hooks.record_changed();
}

void CKifuFrame::PasteComment() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string text;
    if (ClipboardPlainText(text)) text = without_carriage_returns(text);
    if (!text.empty()) {
        // Appended at the end, wherever the caret stands.
        const std::string result = m_comment->toPlainText().toStdString() + text;
        m_showing_comment = true;
        m_comment->setPlainText(QString::fromUtf8(result.c_str()));
        m_comment->moveCursor(QTextCursor::End);
        m_showing_comment = false;
        SetNodeComment(result);
    }
    QApplication::restoreOverrideCursor();
}

void CKifuFrame::UpdateBranchList(int row) {
    std::vector<std::string> texts;
    int selected = -1;
    const kifu_tree* record = Record();
    if (record && kifu_branch_choices(*record, row, m_rows.ListCount(), texts, selected)) {
        m_branch->SetChoices(texts, selected);
        PlaceBranch();
        if (isVisible()) m_branch->show();
    } else {
        m_branch->hide();
    }
}

void CKifuFrame::OnBranchSelection(int selection, bool by_click) {
    if (selection != m_branch->LastSelected()) {
        const int r = m_current_row;
        if (r + 1 < m_rows.ListCount()) {
            if (m_hooks.select_variation) m_hooks.select_variation(r + 1, selection);
            RefillFrom(r + 1);
        }
        if (m_hooks.update_graphs) m_hooks.update_graphs();
        m_branch->SetLastSelected(selection);
    }
    // A click moves on to the first move of the chosen line; the arrow keys leave the row where it is.
    if (by_click) SelectPly(m_current_row + 1);
}

void CKifuFrame::OnDeleteMoves() {
    const int row = m_right_clicked_row;
    if (row <= 0 || row >= m_rows.Count()) return;
    char question[512];
    std::snprintf(question, sizeof question, "%d手目: %s以下を削除してよろしいですか？", row, m_rows.Row(row).move.c_str());
    if (message_box(question, "棋譜削除確認", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (m_hooks.record_changed) m_hooks.record_changed();
    if (m_hooks.delete_from_ply) m_hooks.delete_from_ply(row);
    RefillFrom(row - 1);
    SelectPly(row - 1);
}

void CKifuFrame::ApplyFonts() {
    const QFont font = record_font(m_font_points);
    m_list->setFont(font);
    m_comment->setFont(font);
    if (m_branch) m_branch->List()->setFont(font);
    FitColumns();
}

void CKifuFrame::FitColumns() {
    // The ply and time columns are as wide as their longest texts; the moves take the rest of the list's width
    // (no less than the longest move, a promotion declined), so that no column is cut at the narrow sizes.
    const QFontMetrics metrics(m_list->font());
    // Records run to five-digit plies, and a move may take an hour less a second.
    const int number = metrics.horizontalAdvance(QString::fromUtf8("99999:*")) + 8;
    const int time = metrics.horizontalAdvance(QString::fromUtf8("59:59")) + 10;
    const int least_move = metrics.horizontalAdvance(QString::fromUtf8("▲８八角不成")) + 8;
    const int room = m_list->viewport()->width();
    m_list->setColumnWidth(0, number);
    m_list->setColumnWidth(1, std::max(least_move, room - number - time));
    m_list->setColumnWidth(2, time);
}

void CKifuFrame::PlaceBranch() {
    // A branch list in a pane of the main window stands where the pane is.
    if (!m_branch->isWindow())
        return;
    // Below the record window when the screen has room there: above it stand the upper player's name and
    // clock, which the list must not hide.
    const layout_rect r = m_placement.screen_rect();
    const QScreen* screen = this->screen();
    const int screen_bottom = screen ? screen->geometry().bottom() : 0;
    const int below = r.bottom + branch_gap / 3;
    const int top = below + branch_height + branch_gap <= screen_bottom ? below : r.top - branch_gap - branch_height;
    m_branch->setGeometry(r.left + branch_gap, top, branch_width, branch_height);
}

void CKifuFrame::SetLayout(int board_size) {
    m_board_size = board_size;
    m_placement.rect = KifuFrameRect(board_size);
    MoveToPlacement();
    ApplyFonts();
    // The comment pane holds its lines of "将"; the list takes the rest.
    const int h = QFontMetrics(m_comment->font()).boundingRect(QString::fromUtf8("将")).height();
    const int comment = (h + 1) * KifuCommentLines(board_size);
    const int list = std::max(0, m_placement.rect.height() - comment - 10);
    // The editor's own least height would take half of the small sizes' window from the moves.
    m_comment->setMinimumHeight(comment);
    m_splitter->setSizes({list, comment});
    PlaceBranch();
}

void CKifuFrame::SetOffset(int dx, int dy) {
    side_window::SetOffset(dx, dy);
    PlaceBranch();
}

void CKifuFrame::OnWindowChanged(bool moved) {
    side_window::OnWindowChanged(moved);
    PlaceBranch();
    if (!moved)
        FitColumns();
}

bool CKifuFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        PasteComment();
        return true;
    }
    return side_window::eventFilter(watched, event);
}

void CKifuFrame::showEvent(QShowEvent* event) {
    side_window::showEvent(event);
    UpdateBranchList(m_current_row);
}

void CKifuFrame::hideEvent(QHideEvent* event) {
    side_window::hideEvent(event);
    m_branch->hide();
}

void CKifuFrame::OnCloseBox() {
    // The view's toggle hides the window and removes the menu mark.
    send_message(m_view, WM_COMMAND, cmd_kifu_window);
}
