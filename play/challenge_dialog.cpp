/*
 * Lets the user choose an opponent and a handicap for a seven-game match, shows the score so far,
 * and starts, gives up or resets matches. m_state holds the records: it is loaded from the ini
 * file at construction and again in OnInitDialog, and written back by the destructor. Refresh is
 * the one place that copies the selections into m_state and redraws the score from it, so the
 * handlers that change either end there. RecordGameResult uses none of this: it loads and saves
 * records of its own and then offers the reward picture.
 */
#include "play/challenge_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

#include "display/record_dialogs.h"
#include "platform/gui/message_box.h"
#include "platform/program_rng.h"
#include "platform/scramble.h"

namespace {

// The score picture's room at the top-left corner of the dialog.
constexpr int kPictureWidth = 200;
// Also places the two text lines, which start just below the picture.
constexpr int kPictureHeight = 260;

// Holds the function that stands in for the save dialog in tests; while it is empty,
// RecordGameResult opens the real dialog.
std::function<bool(std::string&)>& wallpaper_answer() {
    static std::function<bool(std::string&)> answer;
    return answer;
}

QLabel* label_at(QWidget* parent, const char* text, int x, int y, int w, int h = 20) {
    auto* label = new QLabel(qs(text), parent);
    label->setGeometry(x, y, w, h);
    return label;
}

}  // namespace

CChallengeDialog::CChallengeDialog(std::string ini_path, std::string program_folder, QWidget* parent)
    : CInitDialog(parent), m_ini_path(std::move(ini_path)), m_program_folder(std::move(program_folder)) {
    setWindowTitle(qs("女流と七番勝負"));
    setFixedSize(520, 330);

    const int x = kPictureWidth + 15;
    const char* labels[] = {"棋士", "手合い", "読み上げ", "秒読み"};
    // Addresses of the members, so the loop can fill them. The order has to match labels, and it
    // decides which combo box gets which number from 1159 to 1162.
    QComboBox** combos[] = {&m_player, &m_handicap, &m_read_aloud, &m_byoyomi};
    for (int i = 0; i < 4; ++i) {
        label_at(this, labels[i], x, 12 + 30 * i, 70);
        *combos[i] = dialog_item(new QComboBox(this), 1159 + i);
        (*combos[i])->setGeometry(x + 75, 10 + 30 * i, 210, 24);
    }
    auto* group = new QGroupBox(qs("成績"), this);
    group->setGeometry(x, 135, 290, 95);
    m_matches = dialog_item(label_at(group, "", 12, 20, 260), 1168);
    m_won = dialog_item(label_at(group, "", 12, 44, 260), 1167);
    m_rate = dialog_item(label_at(group, "", 12, 68, 260), 1169);
    m_marks = dialog_item(label_at(this, "今回　○●", 10, kPictureHeight + 8, 500), 1165);
    m_line = dialog_item(label_at(this, "", 10, kPictureHeight + 34, 500), 1166);

    auto* ok = dialog_item(new QPushButton(qs("挑戦(&C)"), this), 1);
    auto* give_up = dialog_item(new QPushButton(qs("棄権(&G)"), this), 1163);
    auto* reset = dialog_item(new QPushButton(qs("リセット(&R)"), this), 1164);
    auto* quit = dialog_item(new QPushButton(qs("終了(&Q)"), this), 2);
    QPushButton* buttons[] = {ok, give_up, reset, quit};
    // Four buttons 68 wide at steps of 74 span 290, the width of the group box above them.
    for (int i = 0; i < 4; ++i) buttons[i]->setGeometry(x + 74 * i, 238, 68, 26);
    ok->setDefault(true);

    connect(ok, &QPushButton::clicked, this, &CChallengeDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(give_up, &QPushButton::clicked, this, [this] { OnGiveUp(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnResetRecords(); });
    // activated is sent only when the user picks an entry, not by setCurrentIndex, so filling the
    // boxes in code does not run these handlers.
    connect(m_player, &QComboBox::activated, this, [this] { OnSelectPlayer(); });
    connect(m_handicap, &QComboBox::activated, this, [this] { OnSelectHandicap(); });
    LoadState();
}

// Saving here covers every way of closing the dialog: a changed selection, a match given up or a
// reset is kept even after the quit button.
CChallengeDialog::~CChallengeDialog() { SaveState(); }

void CChallengeDialog::LoadState() { m_state.Load(m_ini_path); }

void CChallengeDialog::SaveState() { m_state.Save(m_ini_path); }

// The list leaves out the chosen opponent, so its row is not an index into
// kChallengeProfessionals; the key vector filled beside it translates. Empty when nothing is
// selected.
std::string CChallengeDialog::ReadAloudKey() const {
    const int i = m_read_aloud->currentIndex();
    return i >= 0 && i < static_cast<int>(m_read_aloud_keys.size()) ? m_read_aloud_keys[i] : std::string();
}

std::string CChallengeDialog::ByoyomiKey() const {
    const int i = m_byoyomi->currentIndex();
    return i >= 0 && i < static_cast<int>(m_byoyomi_keys.size()) ? m_byoyomi_keys[i] : std::string();
}

void CChallengeDialog::OnInitDialog() {
    for (const ChallengeProfessional& p : kChallengeProfessionals) m_player->addItem(qs(p.name));
    // Has to follow the filling: a combo box cannot select a row it does not have yet.
    m_player->setCurrentIndex(m_state.professional);
    for (const ChallengeHandicap& h : kChallengeHandicaps) m_handicap->addItem(qs(h.text));
    m_handicap->setCurrentIndex(m_state.handicap);
    // The file is read a second time here, so both selections are set again from m_state below.
    LoadState();
    m_player->setCurrentIndex(m_state.professional);
    m_handicap->setCurrentIndex(m_state.handicap);
    // Called by hand because the selections above send no activated signal; it fills the voice
    // lists and ends in Refresh.
    OnSelectPlayer();
}

// Rebuilds both voice lists without the chosen opponent and draws new voices at random, so a voice
// picked earlier is lost when the opponent changes. Items and keys are cleared and filled together
// to keep their rows equal.
void CChallengeDialog::OnSelectPlayer() {
    const int chosen = m_player->currentIndex();
    m_read_aloud->clear();
    m_byoyomi->clear();
    m_read_aloud_keys.clear();
    m_byoyomi_keys.clear();
    for (int i = 0; i < kChallengeProfessionalCount; ++i) {
        if (i == chosen) continue;
        m_read_aloud->addItem(qs(kChallengeProfessionals[i].name));
        m_byoyomi->addItem(qs(kChallengeProfessionals[i].name));
        m_read_aloud_keys.push_back(kChallengeProfessionals[i].key);
        m_byoyomi_keys.push_back(kChallengeProfessionals[i].key);
    }
    const int count = m_read_aloud->count();
    if (count > 0) {
        m_read_aloud->setCurrentIndex(program_rand() % count);
        // With more than one entry the two voices differ.
        const int e = count < 3 ? 1 : 1 + (program_rand() & 1);
        // e is smaller than count whenever there are two or more entries, so the sum cannot come
        // round to the same row. With 4 entries, row 3 and e = 2 give 5 % 4 = 1.
        m_byoyomi->setCurrentIndex((e + m_read_aloud->currentIndex()) % count);
    }
    Refresh();
}

void CChallengeDialog::OnSelectHandicap() { Refresh(); }

void CChallengeDialog::Refresh() {
    // An empty combo box reports -1; the value in m_state then stays as it was.
    if (m_player->currentIndex() >= 0) m_state.professional = m_player->currentIndex();
    if (m_handicap->currentIndex() >= 0) m_state.handicap = m_handicap->currentIndex();
    // Taken after both selections are stored, so that Current() works from the new ones.
    const ChallengeMatch& m = m_state.Current();
    const std::string key = ChallengeScoreKey(m.results);
    const char* professional = kChallengeProfessionals[m_state.professional].key;
    m_line->setText(qs(ChallengeChatLine(professional, key)));
    m_marks->setText(qs(ChallengeMarks(m.results)));
    char text[64];
    std::snprintf(text, sizeof text, "挑戦回数　%d回", m.matches);
    m_matches->setText(qs(text));
    std::snprintf(text, sizeof text, "勝利回数　%d回", m.won);
    m_won->setText(qs(text));
    // Before the first match there is nothing to divide by, and the rate shows as 0.000; 3 won of
    // 7 shows 0.429.
    std::snprintf(text, sizeof text, "勝率　　　　%5.3f", m.matches < 1 ? 0.0 : static_cast<double>(m.won) / m.matches);
    m_rate->setText(qs(text));
    // A missing picture leaves the corner empty.
    m_picture = QImage(qs(ChallengePicturePath(m_program_folder, professional, key)));
    // The picture is no widget of its own, so the dialog has to be asked to repaint for paintEvent
    // to draw the new one.
    update();
}

void CChallengeDialog::paintEvent(QPaintEvent* event) {
    // The base class paints first; drawn earlier, the picture could be covered by it.
    CInitDialog::paintEvent(event);
    if (m_picture.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void CChallengeDialog::accept() {
    // Brings m_state in line with the boxes before it is asked whether this match may be played. A
    // refusal returns without closing the dialog, so another choice can be made.
    Refresh();
    const std::string locked = m_state.LockedText();
    if (!locked.empty()) {
        message_box(locked);
        return;
    }
    // Done before the dialog closes; the change reaches the file through the destructor.
    m_state.BeginIfFinished();
    CInitDialog::accept();
}

void CChallengeDialog::OnGiveUp() {
    // Asked before the confirmation, so the user does not confirm something that is then refused.
    const std::string refusal = m_state.GiveUpRefusal();
    if (!refusal.empty()) {
        message_box(refusal);
        return;
    }
    if (message_box("今回の七番勝負を棄権します\nよろしいですか？", "選択", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    m_state.GiveUp();
    Refresh();
}

void CChallengeDialog::OnResetRecords() {
    if (message_box("全ての成績を初期化します\nよろしいですか？", "選択", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Changes only the records in memory; the file follows when the dialog is destroyed.
    m_state.ResetAll();
    Refresh();
}

// An empty function brings the real save dialog back.
void CChallengeDialog::SetWallpaperPathForTest(std::function<bool(std::string&)> answer) {
    wallpaper_answer() = std::move(answer);
}

void CChallengeDialog::RecordGameResult(const std::string& ini_path, const std::string& program_folder,
                                        int professional, int handicap, int winner, int user_side, QWidget* parent) {
    ChallengeRecords records;
    records.Load(ini_path);
    const ChallengeGameOutcome outcome = records.RecordGameResult(professional, handicap, winner, user_side);
    // The count is kept before the reward's dialogs, so a crash there loses no result.
    records.Save(ini_path);
    if (!outcome.user_won_match) return;
    const ChallengeProfessional& p = kChallengeProfessionals[professional];
    message_box(std::string(p.name) + "棋士の壁紙を手に入れました！　保存先を指定してください。");
    std::string path;
    const bool chosen = wallpaper_answer()
                            ? wallpaper_answer()(path)
                            : RecordSaveDialog(parent, p.key + std::to_string(handicap), "jpg", "画像 (*.jpg)|*.jpg||",
                                               std::string(), path);
    if (!chosen) return;
    // program_folder has to end in a slash. For a key "abc" and handicap 2 the source is
    // "bmp/abc/wp2.dat" under it, and the name offered above is "abc2".
    const std::string source = program_folder + "bmp/" + p.key + "/wp" + std::to_string(handicap) + ".dat";
    message_box(ScrambleCopyFile(source, path) ? "保存しました" : "保存に失敗しました");
}
