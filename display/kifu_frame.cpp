#include "display/kifu_frame.h"

#include "display/kifu_frame_layout.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// WM_COMMAND id of the View menu's record-window toggle.
constexpr int cmd_kifu_window = 40013;

} // namespace

CKifuFrame::CKifuFrame(QWidget* owner, hwnd view) : side_window(owner, view, "棋譜", {0, 0, 200, 300}) {
    // No minimise or maximise box.
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_list = new QTreeWidget(m_splitter);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QString::fromUtf8("手数"), QString::fromUtf8("指し手"), QString::fromUtf8("時間")});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionsClickable(false);
    m_list->setColumnWidth(0, 44);
    m_list->setColumnWidth(1, m_list->fontMetrics().horizontalAdvance(QString::fromUtf8("100: △２二銀右引")) + 15);
    m_list->setColumnWidth(2, 44);
    m_list->addTopLevelItem(new QTreeWidgetItem(
        QStringList{QString::fromUtf8("----"), QString::fromUtf8("初期局面"), QString::fromUtf8("----")}));
    m_comment = new QPlainTextEdit(m_splitter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
}

void CKifuFrame::SetLayout(int board_size) {
    m_board_size = board_size;
    m_placement.rect = KifuFrameRect(board_size);
    MoveToPlacement();
    // The comment pane holds its lines of text; the list takes the rest.
    int line = QFontMetrics(m_comment->font()).height() + 1;
    int comment = line * KifuCommentLines(board_size);
    int list = std::max(0, m_placement.rect.height() - comment - 10);
    m_splitter->setSizes({list, comment});
}

void CKifuFrame::SetOffset(int dx, int dy) {
    m_placement.dx = dx;
    m_placement.dy = dy;
    MoveToPlacement();
}

void CKifuFrame::OnCloseBox() {
    // The view's toggle hides the window and removes the menu mark.
    send_message(m_view, WM_COMMAND, cmd_kifu_window);
}
