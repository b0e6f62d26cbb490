#include "training/kaisetsu_dialogs.h"

#include "platform/gui/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <random>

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

std::array<int, 3> ShuffleOrder(unsigned seed) {
    std::mt19937 rng(seed);
    std::array<int, 3> order{0, 1, 2};
    for (int k = 1; k <= 2; ++k) {
        const int j = std::uniform_int_distribution<int>(0, k)(rng);
        if (j != k)
            std::swap(order[k], order[j]);
    }
    return order;
}

CQuizQuestionDialog::CQuizQuestionDialog(QWidget* parent) : CInitDialog(parent) {
    setWindowTitle(qs("女流棋士クイズ"));
    auto* layout = new QVBoxLayout(this);
    auto* question = dialog_item(new QLabel(this), 1250);
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    layout->addWidget(question);
    for (int i = 0; i < 3; ++i) {
        auto* button = dialog_item(new QPushButton(qs("Ans" + std::to_string(i + 1)), this), 1206 + i);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_right = i == m_right_index;
            accept();
        });
    }
}

void CQuizQuestionDialog::SetQuestion(const QuizQuestion& q, const std::array<int, 3>& order) {
    m_question = q.question;
    for (int i = 0; i < 3; ++i) {
        m_answers[i] = q.answers[order[i]];
        if (order[i] == 0)
            m_right_index = i;
    }
}

void CQuizQuestionDialog::OnInitDialog() {
    static_cast<QLabel*>(Item(1250))->setText(qs(m_question));
    for (int i = 0; i < 3; ++i)
        static_cast<QPushButton*>(Item(1206 + i))->setText(qs(m_answers[i]));
}

CQuizAnsDialog::CQuizAnsDialog(bool right, std::string text, QWidget* parent)
    : CInitDialog(parent), m_right(right), m_text(std::move(text)) {
    setWindowTitle(qs("女流棋士クイズ"));
    auto* layout = new QVBoxLayout(this);
    auto* verdict = dialog_item(new QLabel(this), 1251);
    verdict->setAlignment(Qt::AlignCenter);
    layout->addWidget(verdict);
    auto* edit = dialog_item(new QPlainTextEdit(this), 1252);
    edit->setReadOnly(true);
    layout->addWidget(edit);
    auto* close = dialog_item(new QPushButton(qs("閉じる"), this), IDOK);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
}

void CQuizAnsDialog::OnInitDialog() {
    static_cast<QLabel*>(Item(1251))->setText(qs(m_right ? "正解！" : "不正解"));
    static_cast<QPlainTextEdit*>(Item(1252))->setPlainText(qs(m_text));
}
