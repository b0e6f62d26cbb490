#include "play/play_dialog.h"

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
#include <optional>

#include "game/levels.h"
#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"
#include "play/create_com_dialog.h"
#include "play/game_dialog_parts.h"

namespace {

// The dialog item numbers of the two sides' controls.
struct side_ids {
    int group, player, strength, style, opening, style_button, name, limit, mochi, kouryo, byouyomi;
};
constexpr side_ids kIds[2] = {
    {1005, 1002, 1003, 1007, 1008, 1119, 1011, 1056, 1058, 1062, 1063},
    {1012, 1004, 1006, 1025, 1022, 1120, 1016, 1060, 1061, 1065, 1066},
};
constexpr int kNameWidth = 20;  // bytes of the stored (CP932) text

QComboBox* drop_list(int id) { return DropList(id); }

}  // namespace

CPlayDialog::CPlayDialog(PlaySettings* settings, std::string ini_path, QWidget* parent)
    : CInitDialog(parent), m_settings(settings), m_ini_path(std::move(ini_path)) {
    setWindowTitle(qs("対局"));
    auto* sides = new QHBoxLayout;
    sides->addWidget(BuildSide(0));
    sides->addWidget(BuildSide(1));

    const start_controls start = start_controls::Make(this);
    m_initial = start.initial;
    m_current = start.current;
    m_handicap = start.handicap;
    const start_buttons buttons = start_buttons::Make(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addWidget(start.group);
    layout->addLayout(buttons.row);

    connect(m_handicap, &QComboBox::activated, this, [this] { OnHandicapChanged(); });
    connect(m_initial, &QRadioButton::clicked, this, [this] { OnStartRadio(); });
    connect(m_current, &QRadioButton::clicked, this, [this] { OnStartRadio(); });
}

CPlayDialog::~CPlayDialog() { SaveSettings(); }

QGroupBox* CPlayDialog::BuildSide(int side) {
    const side_ids& id = kIds[side];
    side_controls& c = m_side[side];
    c.group = dialog_item(new QGroupBox(qs(side == 0 ? "先手" : "後手")), id.group);
    c.player = drop_list(id.player);
    c.strength = drop_list(id.strength);
    c.style = drop_list(id.style);
    c.opening = drop_list(id.opening);
    c.style_button = dialog_item(new QPushButton(qs(side == 0 ? "棋風(&S)..." : "棋風(&G)...")), id.style_button);
    c.style_button->setAutoDefault(false);
    c.name = dialog_item(new QLineEdit, id.name);
    c.clock = time_controls::Make(this, id.limit, id.mochi, id.kouryo, id.byouyomi);

    // The lists are fixed: they are filled here so that the layout sizes them to their texts.
    for (const char* kind : kPlayerKindNames) c.player->addItem(qs(kind));
    for (int row = 0; row < kStrengthRows; ++row)
        c.strength->addItem(qs(std::string(LevelName(row + kStrengthLevelOffset))));
    for (const char* opening : kOpeningStyleNames) c.opening->addItem(qs(opening));
    for (const play_style_row& style : kPlayStyles) c.style->addItem(qs(style.display));
    // Twenty bytes are ten full-width characters.
    c.name->setMinimumWidth(c.name->fontMetrics().horizontalAdvance(qs("疾風<清瀬沙耶> Pro+10")) + 12);

    auto* grid = new QGridLayout(c.group);
    int row = 0;
    const auto add_row = [&](const char* label, QWidget* field, QWidget* after) {
        grid->addWidget(new QLabel(qs(label)), row, 0);
        grid->addWidget(field, row, 1);
        if (after) grid->addWidget(after, row, 2);
        ++row;
    };
    add_row("対局者", c.player, nullptr);
    add_row("強さ", c.strength, nullptr);
    add_row("棋風", c.style, c.style_button);
    add_row("戦型", c.opening, nullptr);
    add_row("名前", c.name, nullptr);
    grid->addWidget(c.clock.limit, row++, 0, 1, 3);
    add_row("持ち時間", c.clock.mochi, new QLabel(qs("分")));
    add_row("考慮時間", c.clock.kouryo, new QLabel(qs("回")));
    add_row("秒読み", c.clock.byouyomi, new QLabel(qs("秒")));
    grid->setColumnStretch(2, 1);

    connect(c.player, &QComboBox::activated, this, [this, side] { OnPlayerChanged(side); });
    connect(c.strength, &QComboBox::activated, this, [this, side] { OnPlayerChanged(side); });
    connect(c.opening, &QComboBox::activated, this, [this, side] { OnPlayerChanged(side); });
    connect(c.style, &QComboBox::activated, this, [this, side] { OnStyleChanged(side); });
    connect(c.style_button, &QPushButton::clicked, this, [this, side] { OnStyleButton(side); });
    connect(c.name, &QLineEdit::textEdited, this, [this, side] { OnNameEdited(side); });
    connect(c.name, &QLineEdit::editingFinished, this, [this, side] { OnNameKillFocus(side); });
    return c.group;
}

void CPlayDialog::LoadSettings() { m_settings->LoadSettings(m_ini_path); }

void CPlayDialog::SaveSettings() { m_settings->SaveSettings(m_ini_path); }

void CPlayDialog::OnInitDialog() {
    PlaySettings& s = *m_settings;
    for (int side = 0; side < 2; ++side) {
        side_controls& c = m_side[side];
        c.player->setCurrentIndex(s.player[side]);
        c.style->setCurrentIndex(s.kifuu[side]);
        c.strength->setCurrentIndex(s.level[side]);
        c.name->setText(qs(s.name[side]));
        c.clock.Show(s.limit[side], s.mochi[side], s.kouryo[side], s.byouyomi[side]);
        c.opening->setCurrentIndex(s.senkei[side]);
    }
    m_handicap->setCurrentIndex(s.teai);
    (s.from_current == 1 ? m_current : m_initial)->setChecked(true);

    OnHandicapChanged();
    OnStyleChanged(0);
    OnStyleChanged(1);
    OnPlayerChanged(0);
    OnPlayerChanged(1);
    for (int side = 0; side < 2; ++side) {
        ShowNameSlot(side);
        m_side[side].clock.OnLimitCheck();
    }
    OnStartRadio();
}

bool CPlayDialog::IsComputer(int side) const { return m_side[side].player->currentIndex() == GameSetup::kComputer; }

bool CPlayDialog::EvenHandicapShown() const { return m_handicap->currentIndex() == 0; }

void CPlayDialog::ShowNameSlot(int side) {
    const int kind = m_side[side].player->currentIndex() == GameSetup::kHuman ? 1 : 0;
    m_side[side].name->setText(qs(m_settings->tmp_name[kind]));
}

std::string CPlayDialog::ComputerPlayerName(int side) const {
    const side_controls& c = m_side[side == 2 ? 1 : 0];
    return ::ComputerPlayerName(c.opening->currentIndex(), c.style->currentIndex(), c.strength->currentIndex());
}

void CPlayDialog::OnPlayerChanged(int side) {
    side_controls& c = m_side[side];
    if (!IsComputer(side)) {
        c.strength->setEnabled(false);
        c.opening->setEnabled(false);
        c.style->setEnabled(false);
        c.style_button->setEnabled(false);
    } else {
        c.strength->setEnabled(true);
        c.style->setEnabled(true);
        OnStyleChanged(side);
    }
    ShowNameSlot(side);
}

void CPlayDialog::OnStyleChanged(int side) {
    side_controls& c = m_side[side];
    if (c.style->currentIndex() != 0) {
        c.style_button->setEnabled(false);
        c.opening->setEnabled(false);
    } else {
        c.style_button->setEnabled(true);
        c.opening->setEnabled(EvenHandicapShown());
    }
    if (IsComputer(side)) m_settings->tmp_name[0] = ComputerPlayerName(side + 1);
    ShowNameSlot(side);
}

void CPlayDialog::OnHandicapChanged() {
    const bool even = EvenHandicapShown() || m_current->isChecked();
    m_side[0].group->setTitle(qs(even ? "先手" : "下手"));
    m_side[1].group->setTitle(qs(even ? "後手" : "上手"));
    for (int side = 0; side < 2; ++side) {
        if (!IsComputer(side)) continue;
        if (!even)
            m_side[side].opening->setEnabled(false);
        else if (m_side[side].style->currentIndex() == 0)
            m_side[side].opening->setEnabled(true);
    }
}

void CPlayDialog::OnStartRadio() {
    m_handicap->setEnabled(m_initial->isChecked());
    OnHandicapChanged();
}

void CPlayDialog::OnNameEdited(int side) {
    LimitSjisWidth(m_side[side].name, kNameWidth);
}

void CPlayDialog::OnNameKillFocus(int side) {
    const int kind = m_side[side].player->currentIndex() == GameSetup::kHuman ? 1 : 0;
    m_settings->tmp_name[kind] = m_side[side].name->text().toStdString();
}

void CPlayDialog::OnStyleButton(int side) {
    CCreateComDialog dialog(side == 0 ? 0 : -1, m_ini_path, this);
    if (dialog.exec() == QDialog::Accepted) dialog.SaveSettings();
}

void CPlayDialog::accept() {
    // Every field is checked before any is taken, so a refused start leaves the settings as they were.
    for (int side = 0; side < 2; ++side) {
        if (!m_side[side].clock.CheckMinutes()) return;
    }
    PlaySettings& s = *m_settings;
    for (int side = 0; side < 2; ++side) {
        const side_controls& c = m_side[side];
        s.player[side] = c.player->currentIndex();
        s.kifuu[side] = c.style->currentIndex();
        s.level[side] = c.strength->currentIndex();
        s.name[side] = c.name->text().toStdString();
        s.mochi[side] = std::clamp(*c.clock.Minutes(), 0, 999);
        s.kouryo[side] = c.clock.kouryo->currentIndex();
        s.byouyomi[side] = c.clock.byouyomi->currentIndex();
        s.senkei[side] = c.opening->currentIndex();
        s.limit[side] = c.clock.limit->isChecked() ? 1 : 0;
    }
    s.teai = m_handicap->currentIndex();
    s.from_current = m_current->isChecked() ? 1 : 0;
    QDialog::accept();
}
