#include "training/tsume_dojo_dialog.h"

#include "platform/gui/message_box.h"
#include "training/dialog_buttons.h"
#include "records/csa_filter.h"
#include "training/board_diagram.h"
#include "training/problem_grid.h"
#include "training/trophies.h"
#include "training/trophy_hook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

std::string line_texts(const kifu_tree& tree, int plies) {
    std::string text;
    int n = 0;
    for (const kifu_node* node = tree.root().next(); node && node->kind == node_move && n < plies; node = node->next(), ++n)
        text += node->notation;
    return text;
}

} // namespace

std::string UnreadableProblemText(const std::string& path) { return "問題ファイルを読み込めません。\n" + path; }

CTsumeDojoDialog::CTsumeDojoDialog(const std::string& user_folder, const std::string& program_folder, double scale,
                                   QWidget* parent)
    : CProblemListDialog("tsumedojo", 1223, parent), m_records(user_folder, program_folder), m_scale(scale) {
    setWindowTitle(qs("実戦詰将棋道場"));
    m_diagram = dialog_item(new QLabel(this), 1222);
    m_diagram->setFixedSize(static_cast<int>(314 * scale) + 2, static_cast<int>(306 * scale) + 2);
    m_diagram->setFrameShape(QFrame::Box);
    m_total = dialog_item(new QLabel(this), 1040);
    m_next = dialog_item(new QLabel(this), 1228);
    m_remaining = dialog_item(new QLabel(this), 1265);
    m_text = dialog_item(new QPlainTextEdit(this), 1226);
    m_text->setReadOnly(true);
    m_text->setFixedHeight(60);
    auto* hint = dialog_item(new QPushButton(qs("ヒント"), this), 1206);
    m_answer_button = dialog_item(new QPushButton(qs("解答例"), this), 1207);
    auto* reset = dialog_item(new QPushButton(qs("リセット"), this), 1227);
    m_trophies = dialog_item(new QPushButton(qs("獲得トロフィー"), this), 1264);
    auto [ok, cancel] = MakeOkCancel(this, "挑戦", "キャンセル");
    connect(hint, &QPushButton::clicked, this, [this] { OnHint(); });
    connect(m_answer_button, &QPushButton::clicked, this, [this] { OnShowAnswer(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_trophies, &QPushButton::clicked, this, [this] { OnTrophies(); });

    auto* right = new QVBoxLayout;
    right->addWidget(m_total);
    right->addWidget(m_next);
    right->addWidget(m_remaining);
    right->addWidget(m_diagram);
    right->addWidget(m_text);
    auto* buttons = new QGridLayout;
    buttons->addWidget(hint, 0, 0);
    buttons->addWidget(m_answer_button, 0, 1);
    buttons->addWidget(reset, 0, 2);
    buttons->addWidget(m_trophies, 1, 0);
    buttons->addWidget(ok, 1, 1);
    buttons->addWidget(cancel, 1, 2);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    List()->setMinimumWidth(300);
    layout->addWidget(List());
    layout->addLayout(right);
}

void CTsumeDojoDialog::OnInitDialog() {
    std::vector<std::vector<std::string>> rows;
    const auto& entries = m_records.entries();
    rows.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TsumeDojoEntry& e = entries[i];
        const bool tried = e.date != ".";
        rows.push_back({"  第" + std::to_string(i + 1) + "問", std::to_string(e.difficulty), std::to_string(e.hints),
                        tried ? e.date : std::string(), tried ? std::to_string(e.score) : std::string()});
    }
    FillList({{"　問題", 70, Qt::AlignRight},
              {"難易度", 55, Qt::AlignRight},
              {"ヒント", 50, Qt::AlignRight},
              {"挑戦日", 55, Qt::AlignHCenter},
              {"得点", 44, Qt::AlignRight}},
             rows);
    m_trophies->setEnabled(m_records.Solved() >= 100);
    m_answer_button->setEnabled(false);
    m_answer = false;
    Refresh();
}

void CTsumeDojoDialog::OnSelectionChanged() {
    m_answer = false;
    Refresh();
}

bool CTsumeDojoDialog::ReadProblem(int row) {
    m_tree = kifu_tree();
    kifu_node* shown = nullptr;
    csa_filter filter;
    m_read = row >= 0 && filter.read_file(m_records.ProblemPath(row), m_tree, shown) && LineLength(m_tree) > 0;
    return m_read;
}

void CTsumeDojoDialog::Refresh() {
    const int total = m_records.Total();
    const int solved = m_records.Solved();
    m_total->setText(qs(TsumeDojoGradeText(total)));
    m_next->setText(qs(TsumeDojoNextGradeText(total)));
    m_remaining->setText(qs(RemainingProblemsText(solved, tsume_dojo_records::kProblems)));
    const int row = SelectedRow();
    if (row < 0) {
        m_text->clear();
        m_diagram->clear();
        m_answer_button->setEnabled(false);
        return;
    }
    const TsumeDojoEntry& e = m_records.entries()[row];
    m_answer_button->setEnabled(e.score > 0);
    if (!ReadProblem(row)) {
        m_text->setPlainText(qs(UnreadableProblemText(m_records.ProblemPath(row))));
        m_diagram->clear();
        return;
    }
    if (m_answer)
        m_text->setPlainText(qs("[解答例] " + line_texts(m_tree, LineLength(m_tree))));
    else if (e.hints > 0)
        m_text->setPlainText(qs("[ヒント] " + line_texts(m_tree, 2 * e.hints)));
    else
        m_text->clear();
    const int shown_plies = std::min(2 * e.hints, LineLength(m_tree));
    const kifu_node* node = shown_plies > 0 ? m_tree.step(&m_tree.root(), shown_plies) : nullptr;
    kifu_position position(m_tree);
    if (node)
        m_tree.set_position_at(node, position);
    m_diagram->setPixmap(QPixmap::fromImage(DrawBoardDiagram(m_scale, position, node, nullptr,
                                                             kifu_tree::handicap_code(position) != 0)));
}

void CTsumeDojoDialog::OnHint() {
    const int row = SelectedRow();
    if (row < 0 || !ReadProblem(row))
        return;
    m_answer = false;
    if (m_records.GrantHint(row, LineLength(m_tree))) {
        SetCell(row, 2, std::to_string(m_records.entries()[row].hints));
        Refresh();
    } else {
        message_box(kHintRefusedText);
    }
}

void CTsumeDojoDialog::OnShowAnswer() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (m_records.entries()[row].score == 0) {
        message_box(kAnswerRefusedText);
        return;
    }
    m_answer = true;
    Refresh();
}

void CTsumeDojoDialog::OnReset() {
    if (!AskReset())
        return;
    m_records.Reset();
    for (int row = 0; row < tsume_dojo_records::kProblems; ++row) {
        SetCell(row, 2, "0");
        SetCell(row, 3, "");
        SetCell(row, 4, "");
    }
    m_answer = false;
    Refresh();
}

void CTsumeDojoDialog::OnTrophies() {
    if (const std::optional<trophy_award> held = TrophiesHeld(m_records.Solved()))
        ShowTrophies(held->count, held->text, this);
    else
        message_box(kNoTrophyText);
}

void CTsumeDojoDialog::accept() {
    const int row = SelectedRow();
    if (row >= 0 && !ReadProblem(row)) {
        message_box(UnreadableProblemText(m_records.ProblemPath(row)));
        return;
    }
    CProblemListDialog::accept();
}

void CTsumeDojoDialog::BeforeClose(int row) {
    // The game starts after the revealed hint moves.
    const int hints = m_records.entries()[row].hints;
    if (kifu_node* node = m_tree.step(&m_tree.root(), std::min(2 * hints, LineLength(m_tree))))
        m_tree.cut_after(node);
    else
        m_tree.cut_after(&m_tree.root());
}
