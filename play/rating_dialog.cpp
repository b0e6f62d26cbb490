#include "play/rating_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "game/levels.h"
#include "play/rating_store.h"
#include "play/user_perf_dialog.h"

namespace {

int (*g_init_answer)() = nullptr;
void (*g_skill_hook)(QDialog&) = nullptr;

QLabel* label_at(QWidget* parent, const char* text, int x, int y, int w, int h = 20) {
    auto* label = new QLabel(qs(text), parent);
    label->setGeometry(x, y, w, h);
    return label;
}

template <class List>
List* make_list(QWidget* parent, int id, const std::vector<std::pair<const char*, int>>& columns) {
    auto* list = dialog_item(new List(parent), id);
    list->setRootIsDecorated(false);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        titles << qs(columns[i].first);
        list->setColumnWidth(static_cast<int>(i), columns[i].second);
    }
    list->setHeaderLabels(titles);
    list->header()->setVisible(!titles.front().isEmpty());
    return list;
}

void fill_pairs(QTreeWidget* list, const std::vector<std::array<std::string, 2>>& rows) {
    list->clear();
    for (const auto& row : rows) new QTreeWidgetItem(list, QStringList{qs(row[0]), qs(row[1])});
}

}  // namespace

CRatingInitDialog::CRatingInitDialog(QWidget* parent) : CInitDialog(parent) {
    setWindowTitle(qs("レーティング戦　初期設定"));
    setFixedSize(300, 130);
    label_at(this, "あなたの棋力を申請してください", 20, 12, 260);
    label_at(this, "棋力", 20, 48, 50);
    m_level = dialog_item(new QComboBox(this), 1037);
    m_level->setGeometry(80, 45, 150, 24);
    auto* ok = dialog_item(new QPushButton(qs("OK"), this), 1);
    auto* cancel = dialog_item(new QPushButton(qs("キャンセル"), this), 2);
    ok->setGeometry(60, 90, 80, 26);
    cancel->setGeometry(160, 90, 80, 26);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_level, &QComboBox::activated, this, [this] { OnSelectLevel(); });
}

void CRatingInitDialog::OnInitDialog() {
    for (int level = 2; level <= 24; level += 2) m_level->addItem(qs(std::string(LevelName(level))));
    m_level->setCurrentIndex(0);
    m_index = 0;
}

void CRatingInitDialog::OnSelectLevel() { m_index = std::max(0, m_level->currentIndex()); }

int AskInitialRating(QWidget* parent) {
    if (g_init_answer) return g_init_answer();
    CRatingInitDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.Value() : -1;
}

void SetUpAllRatingProfiles(Rating& rating, int value) {
    for (int p = 0; p < kRatingProfileCount; ++p) rating.SetUpProfile(p, value);
    rating.current = 0;
    rating.Save();
}

CRatingDialog::CRatingDialog(Rating& rating, QWidget* parent) : CInitDialog(parent), m_rating(rating) {
    setWindowTitle(qs("レーティング戦"));
    setFixedSize(640, 520);

    label_at(this, "持ち時間設定", 12, 14, 90);
    m_time = dialog_item(new QComboBox(this), 1175);
    m_time->setGeometry(105, 10, 220, 24);
    label_at(this, "現在のレーティング", 12, 46, 120);
    m_current = dialog_item(label_at(this, "", 135, 46, 200), 1034);
    label_at(this, "最高レーティング", 345, 46, 110);
    m_best = dialog_item(label_at(this, "", 460, 46, 170), 1087);
    m_win_streak = dialog_item(label_at(this, "", 345, 70, 280), 1088);
    m_loss_streak = dialog_item(label_at(this, "", 345, 94, 280), 1090);
    m_results = dialog_item(label_at(this, "", 12, 94, 330), 1038);
    label_at(this, "次の対戦相手", 12, 70, 120);
    m_next = dialog_item(label_at(this, "", 135, 70, 200), 1035);

    m_games = make_list<CRatingListCtrl>(
        this, 1033, {{"対局日", 70}, {"点数", 65}, {"戦型", 80}, {"対戦相手", 170}, {"相手点数", 65}, {"勝敗", 50}});
    m_games->setGeometry(12, 122, 616, 180);
    const int wide = logicalDpiX() > 100 ? 210 : 175;
    auto* by_opening = new QGroupBox(qs("戦型別"), this);
    by_opening->setGeometry(12, 308, 306, 160);
    m_by_opening = make_list<CRatingSenkeiListCtrl>(by_opening, 1112, {{"", 70}, {"", wide}});
    m_by_opening->setGeometry(6, 20, 294, 134);
    auto* by_opponent = new QGroupBox(qs("対戦相手別"), this);
    by_opponent->setGeometry(322, 308, 306, 160);
    m_by_opponent = make_list<CRatingOponentListCtrl>(by_opponent, 1113, {{"", 70}, {"", wide}});
    m_by_opponent->setGeometry(6, 20, 294, 134);

    auto* clear = dialog_item(new QPushButton(qs("成績クリア"), this), 1036);
    auto* skills = dialog_item(new QPushButton(qs("棋力分析"), this), 1037);
    auto* start = dialog_item(new QPushButton(qs("対局開始"), this), 1);
    auto* cancel = dialog_item(new QPushButton(qs("キャンセル"), this), 2);
    QPushButton* buttons[] = {clear, skills, start, cancel};
    for (int i = 0; i < 4; ++i) buttons[i]->setGeometry(12 + 156 * i, 480, 148, 28);
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] { OnClearRecords(); });
    connect(skills, &QPushButton::clicked, this, [this] { OnSkillAnalysis(); });
    connect(m_time, &QComboBox::activated, this, [this] { OnSelectTimeControl(); });
}

void CRatingDialog::OnInitDialog() {
    for (const RatingTimeControl& t : kRatingTimeControls) m_time->addItem(qs(t.text));
    m_time->setCurrentIndex(m_rating.current);
    Refresh();
}

void CRatingDialog::Refresh() {
    const RatingDialogTexts t = BuildRatingDialogTexts(m_rating);
    m_current->setText(qs(t.current));
    m_next->setText(qs(t.next));
    m_best->setText(qs(t.best));
    m_results->setText(qs(t.results));
    m_win_streak->setText(qs(t.win_streak));
    m_loss_streak->setText(qs(t.loss_streak));
    m_games->clear();
    QTreeWidgetItem* last = nullptr;
    for (const auto& row : t.games) {
        QStringList cells;
        for (const std::string& cell : row) cells << qs(cell);
        last = new QTreeWidgetItem(m_games, cells);
    }
    if (last) m_games->scrollToItem(last);
    fill_pairs(m_by_opening, t.by_opening);
    fill_pairs(m_by_opponent, t.by_opponent);
}

void CRatingDialog::OnSelectTimeControl() {
    if (m_time->currentIndex() >= 0) m_rating.current = m_time->currentIndex();
    Refresh();
}

void CRatingDialog::OnClearRecords() {
    const int value = AskInitialRating(this);
    if (value < 0) return;
    SetUpAllRatingProfiles(m_rating, value);
    m_time->setCurrentIndex(0);
    Refresh();
}

void CRatingDialog::OnSkillAnalysis() {
    CUserPerfDialog dialog(m_rating, this);
    if (g_skill_hook) {
        g_skill_hook(dialog);
        return;
    }
    dialog.exec();
}

void CRatingDialog::SetInitAnswerForTest(int (*answer)()) { g_init_answer = answer; }

void CRatingDialog::SetSkillDialogHookForTest(void (*hook)(QDialog&)) { g_skill_hook = hook; }
