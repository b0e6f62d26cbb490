#include "training/kaisetsu_dialogs.h"

#include "platform/gui/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSelectABDialog::CSelectABDialog(std::string caption, std::string line1, std::string line2, std::string a,
                                 std::string b, QWidget* parent)
    : CInitDialog(parent), m_texts{std::move(caption), std::move(line1), std::move(line2), std::move(a), std::move(b)} {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialog_item(new QLabel(this), 1245));
    layout->addWidget(dialog_item(new QLabel(this), 1246));
    auto* buttons = new QHBoxLayout;
    auto* button_a = dialog_item(new QPushButton(this), 1243);
    auto* button_b = dialog_item(new QPushButton(this), 1244);
    button_a->setDefault(true);
    buttons->addWidget(button_a);
    buttons->addWidget(button_b);
    layout->addLayout(buttons);
    connect(button_a, &QPushButton::clicked, this, [this] { m_choice = 0; accept(); });
    connect(button_b, &QPushButton::clicked, this, [this] { m_choice = 1; accept(); });
}

void CSelectABDialog::OnInitDialog() {
    setWindowTitle(qs(m_texts[0]));
    static_cast<QLabel*>(Item(1245))->setText(qs(m_texts[1]));
    static_cast<QLabel*>(Item(1246))->setText(qs(m_texts[2]));
    static_cast<QPushButton*>(Item(1243))->setText(qs(m_texts[3]));
    static_cast<QPushButton*>(Item(1244))->setText(qs(m_texts[4]));
}

CKaisetsuDispDialog::CKaisetsuDispDialog(QWidget* parent) : CInitDialog(parent) {
    setWindowTitle(qs("解説"));
    auto* layout = new QVBoxLayout(this);
    auto* edit = dialog_item(new QPlainTextEdit(this), 1248);
    edit->setReadOnly(true);
    edit->setMinimumSize(360, 200);
    layout->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    auto* replay = dialog_item(new QPushButton(qs("手順再生"), this), IDOK);
    auto* close = dialog_item(new QPushButton(qs("閉じる"), this), IDCANCEL);
    replay->setDefault(true);
    buttons->addWidget(replay);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(replay, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CKaisetsuDispDialog::OnInitDialog() { static_cast<QPlainTextEdit*>(Item(1248))->setPlainText(qs(m_text)); }
