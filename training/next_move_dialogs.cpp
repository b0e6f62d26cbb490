#include "training/next_move_dialogs.h"

#include "game/user_ini.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "training/dialog_buttons.h"
#include "training/tsume_dojo_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QTreeWidget* make_list(QWidget* parent, int id) {
    auto* list = dialog_item(new QTreeWidget(parent), id);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformRowHeights(true);
    return list;
}

int selected_row(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
}

void select_row(QTreeWidget* list, int row) {
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        item->setSelected(true);
        list->setCurrentItem(item);
        list->scrollToItem(item);
    }
}

const char* const kCourseNames[] = {"級位者コース", "有段者コース"};

} // namespace

// ---- the next-move battle ----

int AskItteBattleCourse(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(qs("次の一手バトル　初期設定"));
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(new QLabel(qs("コースを選択してください"), &dialog), 0, 0, 1, 2);
    auto* combo = dialog_item(new QComboBox(&dialog), 1254);
    for (const char* name : kCourseNames)
        combo->addItem(qs(name));
    layout->addWidget(combo, 1, 0, 1, 2);
    auto [ok, cancel] = MakeOkCancel(&dialog, "OK", "キャンセル");
    layout->addWidget(ok, 2, 0);
    layout->addWidget(cancel, 2, 1);
    // Wide enough for its title beside the window manager's buttons: the short box would cut it.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160);
    return dialog.exec() == QDialog::Accepted ? combo->currentIndex() : -1;
}

CItteBattleDialog::CItteBattleDialog(ItteBattleState& state, QWidget* parent) : CInitDialog(parent), m_state(state) {
    setWindowTitle(qs("次の一手バトル"));
    m_list = make_list(this, 1033);
    m_list->setMinimumSize(460, 300);
    m_rating = dialog_item(new QLabel(this), 1034);
    m_best = dialog_item(new QLabel(this), 1242);
    m_totals = dialog_item(new QLabel(this), 1038);
    m_achievement = dialog_item(new QLabel(this), 1247);
    m_next = dialog_item(new QLabel(this), 1241);
    m_course = dialog_item(new QComboBox(this), 1254);
    auto* clear = dialog_item(new QPushButton(qs("成績クリア"), this), 1036);
    m_answer = dialog_item(new QPushButton(qs("解答を見る"), this), 1206);
    auto [ok, cancel] = MakeOkCancel(this, "対局開始", "キャンセル");
    m_ok = ok;
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_answer, &QPushButton::clicked, this, [this] { OnShowAnswer(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnRowSelected(); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_course, 0, 0);
    layout->addWidget(m_rating, 1, 0);
    layout->addWidget(m_best, 2, 0);
    layout->addWidget(m_totals, 3, 0);
    layout->addWidget(m_achievement, 4, 0);
    layout->addWidget(m_list, 5, 0, 1, 3);
    layout->addWidget(m_next, 6, 0);
    layout->addWidget(clear, 0, 2);
    layout->addWidget(m_answer, 6, 1);
    layout->addWidget(ok, 7, 1);
    layout->addWidget(cancel, 7, 2);
}

void CItteBattleDialog::OnInitDialog() {
    for (const char* name : kCourseNames)
        m_course->addItem(qs(name));
    m_course->setCurrentIndex(m_state.course == 1 ? 1 : 0);
    connect(m_course, &QComboBox::currentIndexChanged, this, [this](int index) { OnCourseChanged(index); });
    m_state.Table();
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({qs("対局日"), qs("点数"), qs("問題番号"), qs("問題レベル"), qs("勝敗")});
    const int widths[] = {70, 65, 80, 170, 65};
    for (int c = 0; c < 5; ++c)
        m_list->setColumnWidth(c, widths[c]);
    UpdateView();
}

void CItteBattleDialog::UpdateView() {
    const ItteBattle& b = m_state.Chosen();
    const ItteBattleView v = MakeItteBattleView(b, m_state.Table());
    m_rating->setText(qs(v.rating));
    m_next->setText(qs(v.next));
    m_ok->setEnabled(v.can_start);
    m_answer->setEnabled(false);
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (const std::vector<std::string>& row : v.rows) {
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < 5; ++c)
            item->setText(c, qs(row[c]));
        items << item;
    }
    m_list->addTopLevelItems(items);
    m_achievement->setText(qs(v.achievement));
    m_totals->setText(qs(v.totals));
    m_best->setText(qs(v.best));
    if (!b.finished && !items.isEmpty())
        m_list->scrollToItem(items.back());
}

int CItteBattleDialog::SelectedRow() const { return selected_row(m_list); }
void CItteBattleDialog::SelectRow(int row) { select_row(m_list, row); }

void CItteBattleDialog::OnCourseChanged(int index) {
    m_state.SaveCourse(index);
    UpdateView();
}

void CItteBattleDialog::OnClear() {
    if (message_box("これまでの結果がすべて消去されます。\nよろしいですか？", "成績クリア", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    m_state.ResetCourse(m_state.course);
    UpdateView();
}

void CItteBattleDialog::OnRowSelected() {
    const int row = SelectedRow();
    ItteBattle& b = m_state.Chosen();
    if (row < 0 || row >= static_cast<int>(b.history.size()))
        return;
    m_ok->setEnabled(true);
    m_answer->setEnabled(true);
    // A finished course plays any of its rows again.
    if (b.finished)
        b.current = {b.rating, 0, 0, b.history[row].problem};
}

void CItteBattleDialog::OnShowAnswer() {
    const int row = SelectedRow();
    ItteBattle& b = m_state.Chosen();
    if (row < 0 || row >= static_cast<int>(b.history.size())) {
        message_box("問題を選択してください");
        return;
    }
    m_answer_file = m_state.ProblemFileName(b.history[row]);
    m_show_answer = true;
    accept();
}

// ---- the opening next-move quiz ----

CJosekiTsuginoItteDialog::CJosekiTsuginoItteDialog(const std::string& program_folder, const std::string& user_folder,
                                                   QWidget* parent)
    : CInitDialog(parent), m_book(program_folder, user_folder) {
    setWindowTitle(qs("定跡次の一手"));
    m_book.LoadIndex();
    {
        wait_cursor busy;
        m_book.LoadRecords();
    }
    m_types = dialog_item(new QComboBox(this), 1231);
    m_classes = dialog_item(new QComboBox(this), 1232);
    m_list = make_list(this, 1109);
    m_list->setMinimumSize(460, 240);
    m_totals = dialog_item(new QLabel(this), 1286);
    auto* reset = dialog_item(new QPushButton(qs("成績リセット"), this), 1206);
    auto [ok, cancel] = MakeOkCancel(this, "挑戦", "キャンセル");
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(qs("戦法を選んで「挑戦」ボタンを押してください"), this), 0, 0, 1, 4);
    layout->addWidget(new QLabel(qs("戦型"), this), 1, 0);
    layout->addWidget(m_types, 1, 1);
    layout->addWidget(new QLabel(qs("大分類"), this), 1, 2);
    layout->addWidget(m_classes, 1, 3);
    layout->addWidget(m_list, 2, 0, 1, 4);
    layout->addWidget(new QLabel(qs("総合成績"), this), 3, 0);
    layout->addWidget(m_totals, 3, 1, 1, 3);
    layout->addWidget(reset, 4, 0);
    layout->addWidget(ok, 4, 2);
    layout->addWidget(cancel, 4, 3);
}

void CJosekiTsuginoItteDialog::OnInitDialog() {
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({qs("戦法名"), qs("問題数"), qs("正解数"), qs("達成率")});
    m_list->setColumnWidth(0, std::max(80, m_list->viewport()->width() - 252));
    for (int c = 1; c < 4; ++c)
        m_list->setColumnWidth(c, 75);
    const int category = m_book.CategoryIndex(ReadIniInt("joseki_tsugino_itte", "category", 0));
    int klass = -1;
    if (category < static_cast<int>(m_book.records.size())) {
        m_type = m_book.records[category].type;
        klass = m_book.records[category].klass;
    }
    {
        const QSignalBlocker quiet(m_types);
        for (const std::string& name : m_book.type_names)
            m_types->addItem(qs(name));
        m_types->setCurrentIndex(m_type - 1);
    }
    connect(m_types, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_type = index + 1;
        FillClassCombo(-1);
        FormatStats();
    });
    connect(m_classes, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_class = index + 1;
        FormatStats();
    });
    FillClassCombo(klass);
    FormatStats();
}

void CJosekiTsuginoItteDialog::FillClassCombo(int klass) {
    const QSignalBlocker quiet(m_classes);
    m_classes->clear();
    if (m_type >= 1 && m_type <= static_cast<int>(m_book.class_names.size()))
        for (const std::string& name : m_book.class_names[m_type - 1])
            m_classes->addItem(qs(name));
    m_class = klass < 1 ? 1 : klass;
    m_classes->setCurrentIndex(m_class - 1);
}

void CJosekiTsuginoItteDialog::FormatStats() {
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    const std::vector<JosekiTsugiRow> rows = m_book.Rows(m_type, m_class, m_first_shown);
    for (const JosekiTsugiRow& r : rows) {
        auto* item = new QTreeWidgetItem({qs(r.name), qs(r.problems), qs(r.right), qs(r.rate)});
        item->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        m_list->addTopLevelItem(item);
    }
    m_totals->setText(qs(m_book.TotalsText()));
    const int category = m_book.CategoryIndex(ReadIniInt("joseki_tsugino_itte", "category", 0));
    select_row(m_list, category - m_first_shown);
}

void CJosekiTsuginoItteDialog::SelectStrategyRow(int row) { select_row(m_list, row); }

void CJosekiTsuginoItteDialog::accept() {
    const int row = selected_row(m_list);
    if (row < 0 || m_first_shown < 0) {
        message_box("戦法を選択してください。", "");
        return;
    }
    const int index = m_first_shown + row;
    JosekiTsugiRecord& r = m_book.records[index];
    if (r.right >= r.problems) {
        message_box("すでに全問正解しています。", "");
        return;
    }
    const std::string path = m_book.ProblemPath(index);
    // An unreadable problem starts nothing and changes nothing.
    if (!ReadJosekiTsugiQuestion(path, m_question, m_answer, m_explanation, &m_others)) {
        message_box(UnreadableProblemText(path));
        return;
    }
    m_chosen = index;
    WriteIniInt("joseki_tsugino_itte", "category", index);
    m_book.CountAttempt(index);
    CInitDialog::accept();
}

void CJosekiTsuginoItteDialog::OnReset() {
    if (message_box("全ての記録を初期化します\nよろしいですか？", "選択", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_book.ResetRecords();
    FormatStats();
}

CJosekiTsuginoItteResultDialog::CJosekiTsuginoItteResultDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(qs("判定"));
    m_head = dialog_item(new QLabel(this), 1251);
    m_text = dialog_item(new QLabel(this), 1252);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(320);
    auto [ok, cancel] = MakeOkCancel(this, "OK", "キャンセル");
    cancel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_head);
    layout->addWidget(m_text);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

void CJosekiTsuginoItteResultDialog::SetResult(bool right, const std::string& text) {
    m_head->setText(qs(right ? "正解！" : "不正解"));
    m_text->setText(qs(text));
}

// ---- the next-move machine ----

CTsugiMachineDialog::CTsugiMachineDialog(const std::string& user_folder, QWidget* parent)
    : CInitDialog(parent), m_records(user_folder) {
    setWindowTitle(qs("実戦次の一手"));
    m_level = dialog_item(new QComboBox(this), 1269);
    for (const char* level : {"初級", "中級", "上級"})
        m_level->addItem(qs(level));
    m_time = dialog_item(new QComboBox(this), 1232);
    for (const char* time : {"短い", "普通", "長い"})
        m_time->addItem(qs(time));
    m_asked = dialog_item(new QLabel(this), 1287);
    m_right = dialog_item(new QLabel(this), 1288);
    m_rate = dialog_item(new QLabel(this), 1289);
    auto* reset = dialog_item(new QPushButton(qs("成績クリア"), this), 1206);
    auto [ok, cancel] = MakeOkCancel(this, "挑戦", "キャンセル");
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(qs("疾風が作成する実戦的な次の一手問題に挑戦します。"), this), 0, 0, 1, 3);
    layout->addWidget(new QLabel(qs("出題レベル"), this), 1, 0);
    layout->addWidget(m_level, 1, 1);
    layout->addWidget(new QLabel(qs("計算時間"), this), 2, 0);
    layout->addWidget(m_time, 2, 1);
    layout->addWidget(m_asked, 3, 0);
    layout->addWidget(m_right, 3, 1);
    layout->addWidget(m_rate, 3, 2);
    layout->addWidget(reset, 4, 0);
    layout->addWidget(new QLabel(qs("※問題作成には時間がかかる場合があります"), this), 5, 0, 1, 3);
    layout->addWidget(ok, 6, 1);
    layout->addWidget(cancel, 6, 2);
}

int CTsugiMachineDialog::Level() const { return m_level->currentIndex(); }
int CTsugiMachineDialog::Time() const { return m_time->currentIndex(); }

void CTsugiMachineDialog::Refresh() {
    const TsugiMachineStats& s = m_records.stats;
    m_level->setCurrentIndex(s.level);
    m_time->setCurrentIndex(s.time);
    m_asked->setText(qs(TsugiMachineAskedText(s)));
    m_right->setText(qs(TsugiMachineRightText(s)));
    m_rate->setText(qs(TsugiMachineRateText(s)));
}

void CTsugiMachineDialog::OnReset() {
    if (message_box("全ての記録を初期化します\nよろしいですか？", "選択", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_records.Reset();
    Refresh();
}

void CTsugiMachineDialog::accept() {
    m_records.stats.level = Level();
    m_records.stats.time = Time();
    CInitDialog::accept();
    m_records.SaveRecords();
}
