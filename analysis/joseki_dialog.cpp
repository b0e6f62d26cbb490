#include "analysis/joseki_dialog.h"

#include "analysis/side_window_layout.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int cmd_book_edit_end = 40017;

} // namespace

CJosekiDialog::CJosekiDialog(QWidget* owner, hwnd view, joseki_file& book)
    : side_window(owner, view, "定跡", {0, 0, 204, 300}), m_book(book) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionsClickable(false);
    m_list->setHeaderLabels({QString::fromUtf8("定跡手"), QString::fromUtf8("種類"), QString::fromUtf8("頻度"),
                             QString::fromUtf8("居飛車"), QString::fromUtf8("振り飛車")});
    // The two style columns stay hidden until the details are switched on.
    const int widths[] = {105, 40, 50, 0, 0};
    for (int i = 0; i < 5; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->setColumnHidden(3, true);
    m_list->setColumnHidden(4, true);
    m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(" [１手戻る]")}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // A window's first move comes with its creation: it sets the place, the window itself stays.
    OnWindowChanged(true);
}

void CJosekiDialog::SetOffset(int dx, int dy) {
    m_placement.dx = dx;
    m_placement.dy = dy;
    MoveToPlacement();
}

bool CJosekiDialog::AskCommit() {
    return true;
}

void CJosekiDialog::OnWindowChanged(bool moved) {
    if (m_placement.rect.empty()) {
        // The first move sets the place (204 wide, 240 down) without moving the window; sizing waits for it.
        if (moved)
            m_placement.rect = JosekiFirstRect(WindowRect().height());
        return;
    }
    m_placement.rect = WindowRect().moved(-m_placement.dx, -m_placement.dy);
}

void CJosekiDialog::OnCloseBox() {
    send_message(m_view, WM_COMMAND, cmd_book_edit_end);
}
