#include "training/tsume_machine_dialog.h"

#include "platform/gui/message_box.h"
#include "training/dialog_buttons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CTsumeMachineDialog::CTsumeMachineDialog(const std::string& user_folder, QWidget* parent)
    : CInitDialog(parent), m_records(user_folder) {
    setWindowTitle(qs("詰将棋生成"));
    m_rating = dialog_item(new QLabel(this), 1281);
    m_best = dialog_item(new QLabel(this), 1279);
    m_solved = dialog_item(new QLabel(this), 1280);
    m_ratio = dialog_item(new QLabel(this), 1283);
    m_creation = dialog_item(new QComboBox(this), 1269);
    for (const char* level : {"易しめ", "普通", "難しめ"})
        m_creation->addItem(qs(level));
    auto* reset = dialog_item(new QPushButton(qs("成績クリア"), this), 1206);
    auto [ok, cancel] = MakeOkCancel(this, "挑戦", "キャンセル");
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    auto* layout = new QGridLayout(this);
    const char* labels[] = {"現在のレーティング", "最高レーティング", "解答数", "正解率", "作成レベル"};
    QWidget* values[] = {m_rating, m_best, m_solved, m_ratio, m_creation};
    for (int i = 0; i < 5; ++i) {
        layout->addWidget(new QLabel(qs(labels[i]), this), i, 0);
        layout->addWidget(values[i], i, 1);
    }
    layout->addWidget(new QLabel(qs("※問題には駒余りや複数解答が生じる場合があります。"), this), 5, 0, 1, 3);
    layout->addWidget(reset, 0, 2);
    layout->addWidget(ok, 6, 1);
    layout->addWidget(cancel, 6, 2);
}

void CTsumeMachineDialog::Refresh() {
    const TsumeMachineStats& s = m_records.stats;
    m_creation->setCurrentIndex(s.creation_level);
    m_rating->setText(qs(TsumeMachineRatingText(s.rating)));
    m_best->setText(qs(TsumeMachineRatingText(s.best)));
    m_solved->setText(qs(std::to_string(s.solved) + "問"));
    m_ratio->setText(qs(TsumeMachineRatioText(s.solved, s.attempts)));
}

void CTsumeMachineDialog::OnReset() {
    const int strength = AskTsumeMachineStrength(this);
    if (strength < 0)
        return;
    m_records.Reset(strength);
    Refresh();
}

void CTsumeMachineDialog::accept() {
    m_records.stats.creation_level = m_creation->currentIndex();
    m_records.SaveRecords();
    CInitDialog::accept();
}

int AskTsumeMachineStrength(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(qs("初期設定"));
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(new QLabel(qs("あなたの詰将棋の棋力を申請してください"), &dialog), 0, 0, 1, 2);
    layout->addWidget(new QLabel(qs("棋力"), &dialog), 1, 0);
    auto* combo = dialog_item(new QComboBox(&dialog), 1231);
    for (const char* level : {"10級", "８級", "６級", "４級", "２級", "初段", "二段", "三段", "四段"})
        combo->addItem(qs(level));
    layout->addWidget(combo, 1, 1);
    auto* ok = new QPushButton(qs("OK"), &dialog);
    auto* cancel = new QPushButton(qs("キャンセル"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addWidget(ok, 2, 0);
    layout->addWidget(cancel, 2, 1);
    return dialog.exec() == QDialog::Accepted ? combo->currentIndex() : -1;
}
