#pragma once
// CPlayDialog, the normal game's dialog "対局": both sides' players, strengths, styles, names and time
// controls, the handicap and the start position, over the view's PlaySettings. The record is read from
// [normal] before the dialog is shown (LoadSettings) and written back whenever the dialog object ends, after
// "対局開始" and after a cancel alike.

#include <array>
#include <string>

#include "play/init_dialog.h"
#include "play/play_settings.h"
#include "play/time_controls.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPlayDialog : public CInitDialog {
public:
    // The dialog over the view's settings; ini_path is "user.ini".
    CPlayDialog(PlaySettings* settings, std::string ini_path, QWidget* parent = nullptr);
    // Writes the settings back (SaveSettings).
    ~CPlayDialog() override;

    // Reads section [normal] into the settings, their current values being the defaults.
    void LoadSettings();
    // Writes the settings to section [normal].
    void SaveSettings();

    // The name of a computer player (side 1 first player, 2 second player) from the controls as they are.
    std::string ComputerPlayerName(int side) const;

protected:
    // Shows the settings in the controls and applies the control rules.
    void OnInitDialog() override;
    // "対局開始": takes the controls into the settings; a main time that is not a number keeps the dialog open.
    void accept() override;

private:
    struct side_controls {
        QGroupBox* group;
        QComboBox* player;
        QComboBox* strength;
        QComboBox* style;
        QComboBox* opening;
        QPushButton* style_button;
        QLineEdit* name;
        time_controls clock;
    };

    QGroupBox* BuildSide(int side);
    void OnPlayerChanged(int side);
    void OnStyleChanged(int side);
    void OnHandicapChanged();
    void OnStartRadio();
    void OnNameKillFocus(int side);
    void OnNameEdited(int side);
    void OnStyleButton(int side);
    void ShowNameSlot(int side);
    bool IsComputer(int side) const;
    bool EvenHandicapShown() const;

    PlaySettings* m_settings;
    std::string m_ini_path;
    std::array<side_controls, 2> m_side{};
    QRadioButton* m_initial = nullptr;
    QRadioButton* m_current = nullptr;
    QComboBox* m_handicap = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
