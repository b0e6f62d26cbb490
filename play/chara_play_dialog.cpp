#include "play/chara_play_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "game/levels.h"
#include "platform/text_encoding.h"
#include "play/game_dialog_parts.h"
#include "play/picture_frame.h"

namespace {

constexpr int kNameWidth = 20;                  // bytes of the stored (CP932) text
constexpr QSize kPictureSize(250, 381);

QComboBox* drop_list(int id) { return DropList(id); }

// The "時間" box of one player.
QGroupBox* time_box(const time_controls& c) {
    auto* box = new QGroupBox(qs("時間"));
    auto* grid = new QGridLayout(box);
    grid->addWidget(c.limit, 0, 0, 1, 3);
    const std::pair<const char*, QWidget*> rows[] = {{"持ち時間", c.mochi}, {"考慮時間", c.kouryo}, {"秒読み", c.byouyomi}};
    const char* units[] = {"分", "回", "秒"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(qs(rows[i].first)), i + 1, 0);
        grid->addWidget(rows[i].second, i + 1, 1);
        grid->addWidget(new QLabel(qs(units[i])), i + 1, 2);
    }
    grid->setColumnStretch(3, 1);
    return box;
}

}  // namespace

CCharaPlayDialog::CCharaPlayDialog(std::string ini_path, std::string program_folder, QWidget* parent)
    : CInitDialog(parent), m_ini_path(std::move(ini_path)), m_program_folder(std::move(program_folder)) {
    setWindowTitle(qs("対局"));
    m_picture = dialog_item(new PictureFrame(kPictureSize, PictureFrame::placement::top_centred), 1237);

    m_chara = drop_list(1238);
    for (const character_row& c : kCharacters) m_chara->addItem(qs(c.display));
    m_level = drop_list(1239);
    for (int row = 0; row < kStrengthRows; ++row)
        m_level->addItem(qs(std::string(LevelName(row + kStrengthLevelOffset))));
    m_time[1] = time_controls::Make(this, 1060, 1061, 1065, 1066);
    auto* opponent = new QGroupBox(qs("対局相手"));
    auto* og = new QGridLayout(opponent);
    og->addWidget(new QLabel(qs("名前")), 0, 0);
    og->addWidget(m_chara, 0, 1);
    og->addWidget(new QLabel(qs("強さ")), 1, 0);
    og->addWidget(m_level, 1, 1);
    og->addWidget(time_box(m_time[1]), 2, 0, 1, 3);
    og->setColumnStretch(2, 1);

    m_pname = dialog_item(new QLineEdit, 1240);
    m_pname->setMinimumWidth(m_pname->fontMetrics().horizontalAdvance(qs("あいうえおかきくけこ")) + 12);
    m_side = drop_list(1018);
    m_time[0] = time_controls::Make(this, 1056, 1058, 1062, 1063);
    auto* user = new QGroupBox(qs("あなた"));
    auto* ug = new QGridLayout(user);
    ug->addWidget(new QLabel(qs("名前")), 0, 0);
    ug->addWidget(m_pname, 0, 1);
    ug->addWidget(new QLabel(qs("あなたが")), 1, 0);
    ug->addWidget(m_side, 1, 1);
    ug->addWidget(time_box(m_time[0]), 2, 0, 1, 3);
    ug->setColumnStretch(2, 1);

    const start_controls start = start_controls::Make(this);
    m_initial = start.initial;
    m_current = start.current;
    m_handicap = start.handicap;
    const start_buttons buttons = start_buttons::Make(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    auto* right = new QVBoxLayout;
    right->addWidget(opponent);
    right->addWidget(user);
    right->addWidget(start.group);
    right->addStretch(1);
    right->addLayout(buttons.row);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_picture, 0, Qt::AlignTop);
    layout->addLayout(right);

    connect(m_chara, &QComboBox::activated, this, [this] { OnCharacterChanged(); });
    connect(m_handicap, &QComboBox::activated, this, [this] { OnHandicapChanged(); });
    connect(m_initial, &QRadioButton::clicked, this, [this] { OnStartRadio(); });
    connect(m_current, &QRadioButton::clicked, this, [this] { OnStartRadio(); });
    connect(m_pname, &QLineEdit::textEdited, this, [this] { OnNameEdited(); });
}

std::array<int, 4> CCharaPlayDialog::GetCharacterStyle() const {
    const character_row& c = Character(m_settings.chara);
    return {c.komadoku, c.hataraki, c.yose, c.nyugyoku};
}

void CCharaPlayDialog::OnInitDialog() {
    const CharaSettings& s = m_settings;
    m_chara->setCurrentIndex(s.chara);
    m_level->setCurrentIndex(s.level);
    m_pname->setText(qs(s.pname));
    m_side->addItem(qs("先手"));
    m_side->addItem(qs("後手"));
    m_side->setCurrentIndex(s.psengo);
    for (int i = 0; i < 2; ++i) m_time[i].Show(s.limit[i], s.mochi[i], s.kouryo[i], s.byouyomi[i]);
    m_handicap->setCurrentIndex(s.teai);
    (s.from_current == 1 ? m_current : m_initial)->setChecked(true);
    m_picture->SetPicture(CharacterPicturePath(m_program_folder, s.chara));
    m_labels_state = -1;
    OnHandicapChanged();
    for (time_controls& c : m_time) c.OnLimitCheck();
    OnStartRadio();
}

void CCharaPlayDialog::OnCharacterChanged() {
    const int chosen = m_chara->currentIndex();
    if (chosen == m_settings.chara) return;
    m_settings.chara = chosen;
    m_picture->SetPicture(CharacterPicturePath(m_program_folder, chosen));
}

void CCharaPlayDialog::OnHandicapChanged() {
    const int wanted = CharaHandicapLabels(m_handicap->currentIndex(), m_current->isChecked()) ? 1 : 0;
    if (wanted == m_labels_state) return;
    const int index = std::max(m_side->currentIndex(), 0);
    m_side->clear();
    m_side->addItem(qs(wanted ? "下手" : "先手"));
    m_side->addItem(qs(wanted ? "上手" : "後手"));
    m_side->setCurrentIndex(index);
    m_labels_state = wanted;
}

void CCharaPlayDialog::OnStartRadio() {
    m_handicap->setEnabled(m_initial->isChecked());
    OnHandicapChanged();
}

void CCharaPlayDialog::OnNameEdited() {
    LimitSjisWidth(m_pname, kNameWidth);
}

void CCharaPlayDialog::accept() {
    for (const time_controls& c : m_time)
        if (!c.CheckMinutes()) return;
    CharaSettings& s = m_settings;
    s.chara = m_chara->currentIndex();
    s.level = m_level->currentIndex();
    s.pname = m_pname->text().toStdString();
    s.psengo = m_side->currentIndex();
    for (int i = 0; i < 2; ++i) {
        const time_controls& c = m_time[i];
        s.limit[i] = c.limit->isChecked() ? 1 : 0;
        s.mochi[i] = std::clamp(*c.Minutes(), 0, 999);
        s.kouryo[i] = c.kouryo->currentIndex();
        s.byouyomi[i] = c.byouyomi->currentIndex();
    }
    s.teai = m_handicap->currentIndex();
    s.from_current = m_current->isChecked() ? 1 : 0;
    SaveSettings();
    QDialog::accept();
}
