#include "training/master_dojo_dialogs.h"

#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "training/board_diagram.h"
#include "training/dialog_buttons.h"
#include "training/tsume_dojo_dialog.h"
#include "game/user_ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel* make_panel(QWidget* parent, int id, double scale) {
    auto* panel = dialog_item(new QLabel(parent), id);
    panel->setFixedSize(static_cast<int>(314 * scale) + 2, static_cast<int>(306 * scale) + 2);
    panel->setFrameShape(QFrame::Box);
    return panel;
}

// The diagram of the position at `node` with the record's names cut to two characters.
QPixmap diagram_at(const kifu_tree& tree, const kifu_node* node, double scale) {
    kifu_position position(tree);
    tree.set_position_at(node, position);
    const std::array<std::string, 2> names{sjis_truncate(tree.first_name, 4), sjis_truncate(tree.second_name, 4)};
    return QPixmap::fromImage(DrawBoardDiagram(scale, position, node == &tree.root() ? nullptr : node, &names, false));
}

bool read_kif(const std::string& path, kifu_tree& tree) {
    kifu_tree read;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    if (!filter.read_file(path, read, shown))
        return false;
    tree = read;
    return true;
}

} // namespace

// ---- the mate half ----

CMeijinDojoTsumeDialog::CMeijinDojoTsumeDialog(const std::string& user_folder, const std::string& program_folder,
                                               double scale, QWidget* parent)
    : CProblemListDialog("meijindojo_tsume", 1273, parent), m_records(user_folder, UserIniPath()),
      m_program_folder(program_folder), m_scale(scale) {
    setWindowTitle(qs("名人戦道場　詰将棋編"));
    m_diagram = make_panel(this, 1272, scale);
    m_text = dialog_item(new QLabel(this), 1252);
    m_text->setWordWrap(true);
    auto* reset = dialog_item(new QPushButton(qs("リセット"), this), 1206);
    m_show = dialog_item(new QPushButton(qs("解説を見る"), this), 1264);
    auto [ok, cancel] = MakeOkCancel(this, "開始", "キャンセル");
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_show, &QPushButton::clicked, this, [this] { OnCommentary(); });
    auto* right = new QVBoxLayout;
    right->addWidget(m_diagram);
    right->addWidget(m_text);
    auto* buttons = new QGridLayout;
    buttons->addWidget(reset, 0, 0);
    buttons->addWidget(m_show, 0, 1);
    buttons->addWidget(ok, 1, 0);
    buttons->addWidget(cancel, 1, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    List()->setMinimumWidth(250);
    layout->addWidget(List());
    layout->addLayout(right);
}

void CMeijinDojoTsumeDialog::OnInitDialog() {
    std::vector<std::vector<std::string>> rows;
    for (const MeijinDojoTsumeRecord& r : m_records.records)
        rows.push_back({r.title, std::to_string(r.attempts), r.date == "." ? std::string() : r.date});
    List()->clear();
    FillList({{"問題", 125, Qt::AlignLeft}, {"挑戦回数", 60, Qt::AlignRight}, {"解答日", 50, Qt::AlignHCenter}}, rows);
    Refresh();
}

bool CMeijinDojoTsumeDialog::ReadProblem(int row) {
    return row >= 0 && row < static_cast<int>(m_records.records.size()) &&
           read_kif(MeijinDojoTsumePath(m_program_folder, m_records.records[row].key), m_tree) &&
           m_tree.root().next() != nullptr;
}

void CMeijinDojoTsumeDialog::Refresh() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_show->setEnabled(m_records.records[row].date != ".");
    // An unreadable record leaves the panel and text as they were.
    if (!ReadProblem(row))
        return;
    const kifu_node* problem = m_tree.root().next();
    m_text->setText(qs(problem->comment));
    m_diagram->setPixmap(diagram_at(m_tree, problem, m_scale));
}

void CMeijinDojoTsumeDialog::OnCommentary() {
    m_commentary = true;
    accept();
    if (result() != QDialog::Accepted)
        m_commentary = false;
}

void CMeijinDojoTsumeDialog::accept() {
    const int row = SelectedRow();
    if (row >= 0 && !ReadProblem(row)) {
        message_box(UnreadableProblemText(MeijinDojoTsumePath(m_program_folder, m_records.records[row].key)));
        return;
    }
    CProblemListDialog::accept();
}

void CMeijinDojoTsumeDialog::BeforeClose(int row) {
    m_records.row = row;
    m_records.SaveRecords();
    if (!m_commentary)
        m_tree.cut_after(m_tree.root().next());
}

void CMeijinDojoTsumeDialog::OnReset() {
    if (!AskReset())
        return;
    {
        wait_cursor busy;
        m_records.Reset();
    }
    OnInitDialog();
}

// ---- the next-move half ----

CMeijinDojoItteDialog::CMeijinDojoItteDialog(const std::string& user_folder, const std::string& program_folder,
                                             double scale, QWidget* parent)
    : CProblemListDialog("meijindojo_itte", 1274, parent, "kif"),
      m_records(user_folder, program_folder, UserIniPath()), m_program_folder(program_folder), m_scale(scale) {
    setWindowTitle(qs("名人戦道場　次の一手編"));
    m_diagram = make_panel(this, 1276, scale);
    m_text = dialog_item(new QLabel(this), 1252);
    m_text->setWordWrap(true);
    m_problems = dialog_item(new QComboBox(this), 1231);
    m_replay = dialog_item(new QCheckBox(qs("手順再生"), this), 1278);
    m_replay->setChecked(m_records.replay);
    auto* reset = dialog_item(new QPushButton(qs("リセット"), this), 1206);
    auto [ok, cancel] = MakeOkCancel(this, "開始", "キャンセル");
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    auto* right = new QVBoxLayout;
    auto* problem_row = new QHBoxLayout;
    problem_row->addWidget(new QLabel(qs("問題"), this));
    problem_row->addWidget(m_problems);
    problem_row->addWidget(m_replay);
    right->addLayout(problem_row);
    right->addWidget(m_diagram);
    right->addWidget(m_text);
    auto* buttons = new QGridLayout;
    buttons->addWidget(reset, 0, 0);
    buttons->addWidget(ok, 1, 0);
    buttons->addWidget(cancel, 1, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    List()->setMinimumWidth(220);
    layout->addWidget(List());
    layout->addLayout(right);
}

void CMeijinDojoItteDialog::OnInitDialog() {
    Fill();
    connect(m_problems, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            ChooseProblem(index);
    });
}

void CMeijinDojoItteDialog::Fill() {
    std::vector<std::vector<std::string>> rows;
    for (const MeijinDojoItteRecord& r : m_records.records)
        rows.push_back({r.title, std::to_string(r.solved)});
    List()->clear();
    FillList({{"対局", 135, Qt::AlignLeft}, {"正解数", 55, Qt::AlignRight}}, rows);
    Refresh();
}

void CMeijinDojoItteDialog::ChooseProblem(int index) {
    m_records.problem = index;
    Refresh();
}

bool CMeijinDojoItteDialog::FindProblem() {
    const int row = SelectedRow();
    if (row < 0 || !read_kif(m_records.GamePath(row), m_tree))
        return false;
    kifu_node* node = FindMeijinDojoProblem(m_tree, m_records.problem, &m_answer, &m_explanation);
    if (!node)
        return false;
    m_tree.cut_after(node);
    return true;
}

void CMeijinDojoItteDialog::Refresh() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    const MeijinDojoItteRecord& r = m_records.records[row];
    {
        const QSignalBlocker quiet(m_problems);
        m_problems->clear();
        const int entries = MeijinDojoComboEntries(r.solved, r.problems);
        for (int k = 1; k <= entries; ++k)
            m_problems->addItem(qs("第" + std::to_string(k) + "問"));
        if (m_records.problem >= entries)
            m_records.problem = entries - 1;
        m_problems->setCurrentIndex(m_records.problem);
    }
    if (!FindProblem())
        return;
    const kifu_node* node = m_tree.root().line_end();
    m_text->setText(qs(node->comment));
    m_diagram->setPixmap(diagram_at(m_tree, node, m_scale));
}

void CMeijinDojoItteDialog::accept() {
    const int row = SelectedRow();
    // A problem needs its answer move; an entry past the game's problems starts nothing.
    if (row >= 0 && !FindProblem()) {
        message_box(UnreadableProblemText(m_records.GamePath(row)));
        return;
    }
    if (row >= 0) {
        m_records.row = row;
        m_records.SaveRecords();
        m_records.replay = m_replay->isChecked();
        m_records.SaveReplay(m_records.replay);
    }
    CProblemListDialog::accept();
}

std::string CMeijinDojoItteDialog::VoiceKey() const {
    const int row = m_records.row;
    return row >= 0 && row < static_cast<int>(m_records.records.size()) ? MeijinDojoVoiceKey(m_records.records[row].title)
                                                                        : std::string();
}

void CMeijinDojoItteDialog::OnReset() {
    if (!AskReset())
        return;
    {
        wait_cursor busy;
        m_records.Reset();
    }
    Fill();
}

CMeijinDojoSaigenDialog::CMeijinDojoSaigenDialog(std::function<void()> skip, QWidget* parent) : QDialog(parent) {
    setWindowTitle(qs("手順再生中"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(qs("問題局面までの手順を再生しています。"), this));
    auto* button = new QPushButton(qs("再生スキップ"), this);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, skip] {
        if (skip)
            skip();
        close();
    });
}
