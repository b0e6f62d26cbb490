#include "viewing/kifu_kansyo_dialog.h"

#include "game/think_controller.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* comment_box(QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    return box;
}

QString current_comment(ThinkController* controller) {
    if (!controller || !controller->current_node())
        return QString();
    return QString::fromStdString(controller->current_node()->comment);
}

} // namespace

CKifuKansyoDialog::CKifuKansyoDialog(QWidget* owner, hwnd view, ThinkController* controller)
    : side_window(owner, view, "棋譜鑑賞", {100, 100, 420, 500}), m_controller(controller) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_name[0] = new QLabel(this);
    m_name[1] = new QLabel(this);
    m_comment = comment_box(this);
    // The second player on the left, the first on the right, as across the board.
    auto* names = new QHBoxLayout;
    names->addWidget(m_name[1]);
    names->addStretch();
    names->addWidget(m_name[0]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addWidget(m_comment, 1);
}

void CKifuKansyoDialog::SetGame(const std::string& picture_first, const std::string& picture_second,
                                const std::string& name_first, const std::string& name_second, int index) {
    m_picture[0] = picture_first;
    m_picture[1] = picture_second;
    m_name[0]->setText(QString::fromStdString(name_first));
    m_name[1]->setText(QString::fromStdString(name_second));
    m_index = index;
}

void CKifuKansyoDialog::ShowComment() {
    m_comment->setPlainText(current_comment(m_controller));
}

void CKifuKansyoDialog::OnCloseBox() {
    hide();
    send_message(m_view, UM_VIEWING_NEXT, m_index);
}

CKifuKansyoJuniDialog::CKifuKansyoJuniDialog(QWidget* owner, hwnd view, ThinkController* controller)
    : side_window(owner, view, "棋譜鑑賞", {100, 100, 420, 500}), m_controller(controller) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_class = new QLabel(QString::fromUtf8("対局情報"), this);
    m_date = new QLabel(this);
    m_name[0] = new QLabel(this);
    m_name[1] = new QLabel(this);
    m_comment = comment_box(this);
    m_challenge = new QPushButton(QString::fromUtf8("投了局面からチャレンジ"), this);
    auto* back = new QPushButton(QString::fromUtf8("棋譜検索に戻る"), this);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("対局日"), m_date);
    form->addRow(QString::fromUtf8("先手"), m_name[0]);
    form->addRow(QString::fromUtf8("後手"), m_name[1]);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_challenge);
    buttons->addWidget(back);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_class);
    layout->addLayout(form);
    layout->addWidget(m_comment, 1);
    layout->addLayout(buttons);
    connect(back, &QPushButton::clicked, this, [this] { OnCloseBox(); });
    connect(m_challenge, &QPushButton::clicked, this, [this] {
        hide();
        send_message(m_view, UM_RESIGN_CHALLENGE);
    });
}

void CKifuKansyoJuniDialog::SetGame(const std::string& class_text, const std::string& date,
                                    const std::string& name_first, const std::string& name_second, bool challenge) {
    m_class->setText(QString::fromStdString(class_text));
    m_date->setText(QString::fromStdString(date));
    m_name[0]->setText(QString::fromStdString(name_first));
    m_name[1]->setText(QString::fromStdString(name_second));
    m_challenge->setEnabled(challenge);
}

void CKifuKansyoJuniDialog::ShowComment() {
    m_comment->setPlainText(current_comment(m_controller));
}

void CKifuKansyoJuniDialog::OnCloseBox() {
    hide();
    send_message(m_view, UM_VIEWING_NEXT, 0);
}
