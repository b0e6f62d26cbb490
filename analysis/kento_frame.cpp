#include "analysis/kento_frame.h"

#include "analysis/side_window_layout.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int cmd_suspend = 40037;

QComboBox* panel_combo(QWidget* panel, int y, const QStringList& items) {
    auto* combo = new QComboBox(panel);
    combo->addItems(items);
    combo->setGeometry(100, y, 60, combo->sizeHint().height());
    return combo;
}

} // namespace

CKentoFrame::CKentoFrame(QWidget* owner, hwnd view) : side_window(owner, view, "検討", {0, 0, 200, 300}) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* panel = new QWidget(splitter);
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, QColor(190, 255, 255));
    panel->setPalette(colours);
    panel->setMinimumHeight(120);
    QStringList counts;
    for (int n = 1; n <= 9; ++n)
        counts << QString::fromUtf8("%1手").arg(QChar(0xFF10 + n));
    counts << QString::fromUtf8("10手");
    m_count = panel_combo(panel, 55, counts);
    m_accumulation = panel_combo(panel, 75, {QString::fromUtf8("活用"), QString::fromUtf8("無視")});
    m_book_use = panel_combo(panel, 95, {QString::fromUtf8("無し"), QString::fromUtf8("有り")});

    m_list = new QTreeWidget(splitter);
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionsClickable(false);
    m_list->setHeaderLabels({QString::fromUtf8("順位"), QString::fromUtf8("候補手"), QString::fromUtf8("プロ間"),
                             QString::fromUtf8("最近10年"), QString::fromUtf8("疾風定跡"), QString::fromUtf8("読み筋"),
                             QString::fromUtf8("形勢 (評価値)")});
    const int widths[kColumns] = {45, m_list->fontMetrics().horizontalAdvance(QString::fromUtf8("△２二銀右引")), 60,
                                  70, 60, 100, 115};
    for (int i = 0; i < kColumns; ++i)
        m_list->setColumnWidth(i, widths[i]);
    splitter->setSizes({120, 400});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

void CKentoFrame::SetLayout(int board_size) {
    m_placement.rect = KentoFrameRect(board_size);
    MoveToPlacement();
}

void CKentoFrame::SetOffset(int dx, int dy) {
    m_placement.dx = dx;
    m_placement.dy = dy;
    MoveToPlacement();
}

void CKentoFrame::SetCandidateCount(int count) {
    if (count >= 1 && count <= m_count->count())
        m_count->setCurrentIndex(count - 1);
}

int CKentoFrame::CandidateCount() const {
    return m_count->currentIndex() + 1;
}

int CKentoFrame::GetColumnWidth(int column) const {
    return column >= 0 && column < kColumns ? m_list->columnWidth(column) : 0;
}

void CKentoFrame::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < kColumns)
        m_list->setColumnWidth(column, width);
}

int CKentoFrame::Accumulation() const {
    return m_accumulation->currentIndex();
}

void CKentoFrame::SetAccumulation(int index) {
    if (index >= 0 && index < m_accumulation->count())
        m_accumulation->setCurrentIndex(index);
}

int CKentoFrame::BookUse() const {
    return m_book_use->currentIndex();
}

void CKentoFrame::SetBookUse(int index) {
    if (index >= 0 && index < m_book_use->count())
        m_book_use->setCurrentIndex(index);
}

void CKentoFrame::OnCloseBox() {
    // Closing ends consideration mode; the view hides the window.
    post_message(m_view, WM_COMMAND, cmd_suspend);
}
