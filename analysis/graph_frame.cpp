#include "analysis/graph_frame.h"

#include "analysis/side_window_layout.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CGraphFrame::CGraphFrame(int kind, hwnd view)
    : side_window(nullptr, view, kind == 0 ? "形勢評価" : "棋譜解析結果", GraphFrameRect(kind)), m_kind(kind) {
    m_placement.rect = GraphFrameRect(kind);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionsClickable(false);
    if (kind == 0)
        m_list->setHeaderLabels(
            {QString::fromUtf8("指し手"), QString::fromUtf8("読み筋"), QString::fromUtf8("形勢判断 (評価値)")});
    else
        m_list->setHeaderLabels({QString::fromUtf8("棋譜"), QString::fromUtf8("コメント"),
                                 QString::fromUtf8("疾風の読み筋"), QString::fromUtf8("形勢判断 (評価値)")});
    m_list->setColumnWidth(0, m_list->fontMetrics().horizontalAdvance(QString::fromUtf8("100: △２二銀右引")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    SetRows({}, 0);
}

void CGraphFrame::SetRows(const std::vector<GraphRow>& rows, int start_value) {
    m_rows.clear();
    if (m_kind == 0)
        m_rows.push_back(GraphRow{"初期局面", {}, start_value, true});
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    m_current = m_rows.empty() ? 0 : static_cast<int>(m_rows.size()) - 1;
    FillList();
}

void CGraphFrame::SetSide(int side) {
    if (side == m_side)
        return;
    m_side = side;
    update();
}

void CGraphFrame::SetCurrentPly(int ply) {
    if (ply < 0 || ply >= static_cast<int>(m_rows.size()))
        return;
    m_current = ply;
    if (QTreeWidgetItem* item = m_list->topLevelItem(ply)) {
        QSignalBlocker quiet(m_list);
        m_list->setCurrentItem(item);
        m_list->scrollToItem(item);
    }
}

void CGraphFrame::Clear() {
    if (m_kind == 1)
        SetRows({GraphRow{"初期盤面", {}, 0, false}});
    else
        SetRows({});
}

void CGraphFrame::SetOffset(int dx, int dy) {
    if (m_placement.dx == 0 && m_placement.dy == 0) {
        m_placement.dx = dx;
        m_placement.dy = dy;
        MoveToPlacement();
        return;
    }
    m_placement.dx = dx;
    m_placement.dy = dy;
}

void CGraphFrame::OnWindowChanged(bool moved) {
    // A move counts only once a rectangle is remembered; a size change always.
    if (moved && m_placement.rect.empty())
        return;
    m_placement.rect = WindowRect().moved(-m_placement.dx, -m_placement.dy);
}

void CGraphFrame::OnCloseBox() {
    send_message(m_view, WM_COMMAND, m_kind == 0 ? 40098 : 40099);
}

void CGraphFrame::FillList() {
    QSignalBlocker quiet(m_list);
    m_list->clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const GraphRow& row = m_rows[i];
        QString text = QString::fromStdString(row.text);
        if (i > 0)
            text = QString("%1: ").arg(i) + text;
        QString line;
        for (const std::string& move : row.line)
            line += QString::fromStdString(move);
        QString value = row.has_value ? QString::number(row.value) : QString("----");
        QStringList columns = m_kind == 0 ? QStringList{text, line, value} : QStringList{text, QString(), line, value};
        m_list->addTopLevelItem(new QTreeWidgetItem(columns));
    }
    SetCurrentPly(m_current);
}
