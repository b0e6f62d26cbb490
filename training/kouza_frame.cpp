#include "training/kouza_frame.h"

#include "display/kifu_frame_layout.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

CKouzaFrame::CKouzaFrame(QWidget* owner, hwnd view, ThinkController* controller)
    : side_window(owner, view, "棋譜", {0, 0, 300, 500}), m_controller(controller) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_comment = new QPlainTextEdit(m_splitter);
    m_moves = new QTreeWidget(m_splitter);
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
    // The lesson window stands where the record window would.
    m_placement.rect = KifuFrameRect(board_size);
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

void CKouzaFrame::OnCloseBox() {
    send_message(m_view, UM_LESSON_END);
}
