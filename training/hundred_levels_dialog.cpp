#include "training/hundred_levels_dialog.h"

#include "platform/gui/message_box.h"
#include "training/dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

C100LevelsDialog::C100LevelsDialog(const std::string& user_folder, QWidget* parent)
    : CProblemListDialog("100levels", 1284, parent), m_records(user_folder) {
    setWindowTitle(qs("100段階チャレンジ"));
    m_highest = dialog_item(new QLabel(this), 1285);
    auto* reset = dialog_item(new QPushButton(qs("リセット"), this), 1206);
    auto [ok, cancel] = MakeOkCancel(this, "挑戦", "キャンセル");
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    auto* layout = new QGridLayout(this);
    List()->setMinimumSize(220, 320);
    layout->addWidget(List(), 0, 0, 1, 3);
    layout->addWidget(new QLabel(qs("最高勝利レベル"), this), 1, 0);
    layout->addWidget(m_highest, 1, 1);
    layout->addWidget(reset, 1, 2);
    layout->addWidget(ok, 2, 1);
    layout->addWidget(cancel, 2, 2);
}

void C100LevelsDialog::OnInitDialog() {
    std::vector<std::vector<std::string>> rows;
    for (int level = 1; level <= hundred_levels_records::kLevels; ++level)
        rows.push_back({HundredLevelsRowLabel(level), HundredLevelsScore(m_records.entries()[level - 1])});
    FillList({{"　レベル", 60, Qt::AlignLeft}, {"勝 　敗", 130, Qt::AlignHCenter}}, rows);
    Refresh();
}

void C100LevelsDialog::Refresh() { m_highest->setText(qs(HundredLevelsHighestText(m_records.HighestWon()))); }

void C100LevelsDialog::OnReset() {
    if (!AskReset())
        return;
    m_records.Reset();
    for (int row = 0; row < hundred_levels_records::kLevels; ++row)
        SetCell(row, 1, HundredLevelsScore(HundredLevelsEntry{}));
    Refresh();
}
