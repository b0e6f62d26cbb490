#include "play/game_dialog_parts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "play/init_dialog.h"
#include "play/play_settings.h"

QComboBox* DropList(int id) {
    auto* combo = dialog_item(new QComboBox, id);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

start_controls start_controls::Make(QDialog* owner) {
    start_controls c;
    c.group = new QGroupBox(qs("開始局面"));
    c.initial = dialog_item(new QRadioButton(qs("初期局面")), 1023);
    c.current = dialog_item(new QRadioButton(qs("現在局面")), 1024);
    auto* radios = new QButtonGroup(owner);
    radios->addButton(c.initial, 0);
    radios->addButton(c.current, 1);
    c.handicap = DropList(1017);
    for (const char* handicap : kHandicapNames) c.handicap->addItem(qs(handicap));
    auto* grid = new QGridLayout(c.group);
    grid->addWidget(c.initial, 0, 0);
    grid->addWidget(c.current, 1, 0);
    grid->addWidget(new QLabel(qs("手合い")), 0, 1);
    grid->addWidget(c.handicap, 0, 2);
    grid->setColumnStretch(3, 1);
    return c;
}

start_buttons start_buttons::Make(QDialog* owner) {
    start_buttons b;
    b.ok = dialog_item(new QPushButton(qs("対局開始")), 1);
    b.ok->setDefault(true);
    b.cancel = dialog_item(new QPushButton(qs("キャンセル")), 2);
    b.row = new QHBoxLayout;
    b.row->addStretch(1);
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    QObject::connect(b.ok, &QPushButton::clicked, owner, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, owner, &QDialog::reject);
    return b;
}
