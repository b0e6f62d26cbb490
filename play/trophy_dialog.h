#pragma once
// CTrophyDialog, 「表彰」: the trophy just earned for a hundred problems solved, with every earlier one of the
// ladder to look through; each one's picture drawn at the screen's resolution. Nothing is stored.
#include <string>

#include "play/init_dialog.h"

class PictureFrame;
class QComboBox;
class QLabel;
class QPushButton;

class CTrophyDialog : public CInitDialog {
public:
    // level: the highest earned (kept in 1..10); program_folder (ends with '/') holds the pictures.
    CTrophyDialog(int level, std::string award_text, std::string program_folder, QWidget* parent = nullptr);

    int Level() const { return m_level; }
    PictureFrame* Picture() const { return m_picture; }

protected:
    void OnInitDialog() override;

private:
    void ShowSelected();

    int m_level;
    std::string m_text;
    std::string m_program_folder;
    PictureFrame* m_picture = nullptr;
    QLabel* m_award = nullptr;
    QComboBox* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};
