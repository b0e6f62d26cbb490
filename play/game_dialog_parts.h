#pragma once
// Controls the game dialogs share: a drop list sized to its texts, the start-position group (radios
// "初期局面"/"現在局面" 1023/1024 and the handicap list 1017) and the row of the buttons "対局開始" (1) and
// "キャンセル" (2).
class QBoxLayout;
class QComboBox;
class QDialog;
class QGroupBox;
class QPushButton;
class QRadioButton;

// A drop list with its dialog item number.
QComboBox* DropList(int id);

struct start_controls {
    QGroupBox* group = nullptr;
    QRadioButton* initial = nullptr;
    QRadioButton* current = nullptr;
    QComboBox* handicap = nullptr;

    // The group "開始局面" with the handicap list filled; owner keeps the radios' button group.
    static start_controls Make(QDialog* owner);
};

struct start_buttons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QBoxLayout* row = nullptr;

    // The two buttons right-aligned in a row, "対局開始" the default; they accept and reject the dialog.
    static start_buttons Make(QDialog* owner);
};
