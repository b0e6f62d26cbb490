#pragma once
// CCreateComDialog, "棋風設定": the editor of one side's stored play style (PlayStyle, sections [kifuu1] and
// [kifuu2]): the opening-book choice, four preference sliders and the style model file, whose controls exist
// but stay hidden since nothing in the game reads the model.

#include <functional>
#include <string>

#include "game/play_style.h"
#include "play/init_dialog.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class CCreateComDialog : public CInitDialog {
public:
    // The dialog of a side (side word 0 or -1) with the side's stored style loaded from ini_path.
    CCreateComDialog(int side_word, std::string ini_path, QWidget* parent = nullptr);

    // The style as edited (after OK) or as loaded.
    PlayStyle& Style() { return m_style; }
    // Reads or writes the side's section. Callers save explicitly; OK alone does not.
    void LoadSettings() { m_style.LoadSettings(m_ini_path); }
    bool SaveSettings() const { return m_style.SaveSettings(m_ini_path); }

    // Asks the user for a file: filter in the "name (*.ext)|*.ext||" form, default extension.
    // Returns the chosen path, empty when cancelled. Tests replace it.
    std::function<std::string(const std::string& filter, const std::string& extension)> choose_file;

protected:
    void OnInitDialog() override;
    // OK: the sliders, the check box and the style file edit go into the style.
    void accept() override;

private:
    void OnBookChoice();
    void OnBrowseBook();
    void OnStyleFileCheck();
    void OnBrowseStyleFile();
    void OnDefaults();
    void UpdateValueLabels();

    PlayStyle m_style;
    std::string m_ini_path;
    QComboBox* m_book = nullptr;
    QLineEdit* m_book_file = nullptr;
    QPushButton* m_book_browse = nullptr;
    QSlider* m_sliders[4] = {};
    QLabel* m_labels[4] = {};
    QCheckBox* m_use_style_file = nullptr;
    QLineEdit* m_style_file = nullptr;
    QPushButton* m_style_browse = nullptr;
};

// The Qt filter of a file dialog from the "name (*.ext)|*.ext||" form of the string table.
QString FileDialogFilter(const std::string& filter);
