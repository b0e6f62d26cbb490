#pragma once
// One player's time controls in a game dialog - the check box "時間制限をする", the main-time edit (minutes),
// the consideration list "0".."10" and the byo-yomi list "0".."60" - with the rules that keep a timed side
// from having neither main time nor byo-yomi. The normal game's and the character game's dialogs share them.
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

struct time_controls {
    QCheckBox* limit = nullptr;
    QLineEdit* mochi = nullptr;
    QComboBox* kouryo = nullptr;
    QComboBox* byouyomi = nullptr;

    // Builds the four controls with their dialog item numbers, filled, and connects their rules to `owner`.
    static time_controls Make(QWidget* owner, int limit_id, int mochi_id, int kouryo_id, int byouyomi_id);

    // Shows the stored values (limit 0/1, minutes, list rows).
    void Show(int limit_on, int minutes, int kouryo_row, int byouyomi_row);
    // The main time typed; none when the edit holds no integer.
    std::optional<int> Minutes() const;
    // True when the main time holds an integer; else the standard prompt, the edit selected, and false.
    bool CheckMinutes() const;

    // The rules: the check box enables the other three; a consideration count needs byo-yomi (0 becomes 10 s);
    // byo-yomi 0 clears the count and makes a main time of 0 one minute; a typed main time is kept in 0..999
    // (negative becomes 1) and 0 minutes without byo-yomi gets 10 s.
    void OnLimitCheck();
    void OnConsiderationChanged();
    void OnByoyomiChanged();
    void OnMainTimeChanged();
};
