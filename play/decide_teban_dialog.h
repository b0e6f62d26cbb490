#pragma once
// CDecideTebanDialog, "手番": board editing asks which side is to move in the edited position.
#include <QDialog>

class QPushButton;

class CDecideTebanDialog : public QDialog {
public:
    // handicap_labels: the buttons read "下手番" / "上手番" (pieces remain in the piece box).
    explicit CDecideTebanDialog(bool handicap_labels = false, QWidget* parent = nullptr);

    // The side word chosen: 0 first player, -1 second player (meaningful after Accepted).
    int Result() const { return m_result; }
    // The control of a dialog item number (1, 1064, 2), for tests.
    QPushButton* Button(int id) const;

private:
    void Choose(int side_word);

    int m_result = 0;
    QPushButton* m_first;
    QPushButton* m_second;
    QPushButton* m_cancel;
};
