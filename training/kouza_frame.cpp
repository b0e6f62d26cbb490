#include "training/kouza_frame.h"

#include "display/kifu_frame_layout.h"
#include "game/think_controller.h"
#include "training/lesson_library.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The move list takes a press itself: on a row it selects that row and reports it, below the rows it only
// clears the selection.
class CKouzaTeListCtrl final : public QTreeWidget {
public:
    CKouzaTeListCtrl(QWidget* parent, CKouzaFrame* frame) : QTreeWidget(parent), m_frame(frame) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        QTreeWidgetItem* item = itemAt(QPoint(3, event->position().toPoint().y()));
        m_frame->ChooseRow(item ? indexOfTopLevelItem(item) : -1);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    CKouzaFrame* m_frame;
};

} // namespace

CKouzaFrame::CKouzaFrame(QWidget* owner, hwnd view, ThinkController* controller)
    : side_window(owner, view, "棋譜", {0, 0, 300, 500}), m_controller(controller) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_comment = new QPlainTextEdit(m_splitter);
    m_comment->setReadOnly(true);
    m_moves = new CKouzaTeListCtrl(m_splitter, this);
    m_moves->setSelectionMode(QAbstractItemView::SingleSelection);
    m_moves->setRootIsDecorated(false);
    m_moves->header()->setSectionsClickable(false);
    m_moves->setHeaderLabels({QString::fromUtf8("指し手"), QString::fromUtf8("種類")});
    m_moves->setColumnWidth(0, m_moves->fontMetrics().horizontalAdvance(QString::fromUtf8("100: △２二銀右引")) + 15);
    m_moves->setColumnWidth(1, 44);
    m_moves->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(" [１手戻る]")}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
}

void CKouzaFrame::LayoutPanes(int board_size) {
    m_placement.rect = LessonFrameRect(board_size);
    MoveToPlacement();
    m_comment->setFont(record_font(m_font_points));
    m_moves->setFont(record_font(m_font_points));
    // Four lines of moves below, the comment above.
    int h = QFontMetrics(m_moves->font()).height();
    int moves = 4 * h + 4;
    m_splitter->setSizes({std::max(0, m_placement.rect.height() - moves - 10), moves});
}

void CKouzaFrame::SetLessonTitle(const std::string& label) {
    setWindowTitle(QString::fromStdString(label.empty() ? std::string("定跡講座") : label));
}

void CKouzaFrame::RefreshMoveList() {
    m_moves->clear();
    const kifu_node* node = m_controller ? m_controller->current_node() : nullptr;
    if (!node) {
        m_moves->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(" [１手戻る]")}));
        m_comment->clear();
        return;
    }
    // The title names the section the shown move stands in, as the explanation below it moves on.
    SetLessonTitle(LessonSectionAt(m_controller->record(), node));
    for (const lesson_move_row& row : LessonMoveRows(*node))
        m_moves->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QString::fromStdString(row.move), QString::fromStdString(row.kind)}));
    m_comment->setPlainText(QString::fromStdString(LessonCommentText(*node)));
}

void CKouzaFrame::ChooseRow(int row) {
    QTreeWidgetItem* item = row >= 0 ? m_moves->topLevelItem(row) : nullptr;
    if (!item) {
        m_moves->clearSelection();
        m_moves->setCurrentItem(nullptr);
        return;
    }
    m_moves->setCurrentItem(item);
    m_moves->scrollToItem(item);
    if (row == 0) {
        post_message(m_view, UM_LESSON_LIST_CLICK, 1, 1);
        return;
    }
    const kifu_node* node = m_controller ? m_controller->current_node() : nullptr;
    const kifu_node* child = node ? node->child_at(row - 1) : nullptr;
    if (!child)
        return;
    m_chosen = child->engine_move();
    post_message(m_view, UM_LESSON_LIST_CLICK, 0, 1);
}

std::vector<std::string> CKouzaFrame::RowTexts() const {
    std::vector<std::string> rows;
    for (int i = 0; i < m_moves->topLevelItemCount(); ++i)
        rows.push_back((m_moves->topLevelItem(i)->text(0) + "\t" + m_moves->topLevelItem(i)->text(1)).toStdString());
    return rows;
}

std::string CKouzaFrame::CommentText() const { return m_comment->toPlainText().toStdString(); }

void CKouzaFrame::OnCloseBox() {
    send_message(m_view, UM_LESSON_END);
}
