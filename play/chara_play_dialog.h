#pragma once
// CCharaPlayDialog, 「対局」 of a character game: the opponent character and its strength and time, the user's
// name, side and time, the start position and the handicap, with the chosen character's picture on the left.
// The record is section [chara]; a change of character is stored at once, so a cancel keeps it.
#include <array>
#include <string>

#include "play/characters.h"
#include "play/init_dialog.h"
#include "play/time_controls.h"

class PictureFrame;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CCharaPlayDialog : public CInitDialog {
public:
    // ini_path: "user.ini"; program_folder (ends with '/') holds the pictures.
    CCharaPlayDialog(std::string ini_path, std::string program_folder, QWidget* parent = nullptr);

    CharaSettings& Settings() { return m_settings; }
    // Reads section [chara] over its fixed defaults; writes it back.
    void LoadSettings() { m_settings.LoadSettings(m_ini_path); }
    bool SaveSettings() const { return m_settings.SaveSettings(m_ini_path); }

    // The chosen character's four style offsets (komadoku, hataraki, yose, nyugyoku).
    std::array<int, 4> GetCharacterStyle() const;
    PictureFrame* Picture() const { return m_picture; }

protected:
    void OnInitDialog() override;
    // "対局開始": takes the controls into the record and saves it; a main time that is no integer keeps the
    // dialog open.
    void accept() override;

private:
    void OnCharacterChanged();
    void OnHandicapChanged();
    void OnStartRadio();
    void OnNameEdited();

    CharaSettings m_settings;
    std::string m_ini_path;
    std::string m_program_folder;
    int m_labels_state = -1;  // which labels list 1018 holds: -1 none yet, 0 先手/後手, 1 下手/上手
    PictureFrame* m_picture = nullptr;
    QComboBox* m_chara = nullptr;
    QComboBox* m_level = nullptr;
    QLineEdit* m_pname = nullptr;
    QComboBox* m_side = nullptr;
    std::array<time_controls, 2> m_time{};  // 0 the user's, 1 the character's
    QRadioButton* m_initial = nullptr;
    QRadioButton* m_current = nullptr;
    QComboBox* m_handicap = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
