#include "display/branch_frame.h"

#include <QMouseEvent>
#include <QVBoxLayout>

CBranchListBox::CBranchListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CBranchListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) clicked = true;
    QListWidget::mousePressEvent(event);
}

CBranchFrame::CBranchFrame(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_list(new CBranchListBox(this)) {
    setWindowTitle(QString::fromUtf8("分岐"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    resize(130, 100);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0) return;
        const bool by_click = m_list->clicked;
        m_list->clicked = false;
        if (on_selection) on_selection(row, by_click);
    });
    // A click on the row already chosen changes no selection but still moves the record window on.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!m_list->clicked || m_filling) return;
        m_list->clicked = false;
        if (on_selection) on_selection(m_list->row(item), true);
    });
}

void CBranchFrame::SetChoices(const std::vector<std::string>& texts, int selected) {
    m_filling = true;
    m_list->clear();
    for (const std::string& t : texts) m_list->addItem(QString::fromUtf8(t.c_str()));
    if (selected >= 0 && selected < m_list->count()) m_list->setCurrentRow(selected);
    m_last_selected = selected;
    m_filling = false;
}
