#pragma once
// The dialogs of the next-move battle (CIttebattleInitDialog, CItteBattleDialog), the opening next-move quiz
// (CJosekiTsuginoItteDialog, CJosekiTsuginoItteResultDialog) and the next-move machine's settings
// (CTsugiMachineDialog).
#include "play/init_dialog.h"
#include "records/kifu_tree.h"
#include "training/itte_battle.h"
#include "training/joseki_tsugi.h"
#include "training/tsugi_machine_stats.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// "次の一手バトル　初期設定": the course of a first battle; -1 when cancelled.
int AskItteBattleCourse(QWidget* parent);

class CItteBattleDialog : public CInitDialog {
public:
    CItteBattleDialog(ItteBattleState& state, QWidget* parent = nullptr);
    void UpdateView();
    // "解答を見る" closed the dialog: the problem file to show.
    bool ShowAnswer() const { return m_show_answer; }
    const std::string& AnswerFile() const { return m_answer_file; }
    void SelectRow(int row);

protected:
    void OnInitDialog() override;

private:
    void OnCourseChanged(int index);
    void OnClear();
    void OnRowSelected();
    void OnShowAnswer();
    int SelectedRow() const;

    ItteBattleState& m_state;
    bool m_show_answer = false;
    std::string m_answer_file;
    QTreeWidget* m_list;
    QLabel* m_rating;
    QLabel* m_best;
    QLabel* m_totals;
    QLabel* m_achievement;
    QLabel* m_next;
    QComboBox* m_course;
    QPushButton* m_ok;
    QPushButton* m_answer;
};

class CJosekiTsuginoItteDialog : public CInitDialog {
public:
    CJosekiTsuginoItteDialog(const std::string& program_folder, const std::string& user_folder, QWidget* parent = nullptr);
    joseki_tsugi_book& Book() { return m_book; }
    int UpdateResult(int index, bool right) { return m_book.UpdateResult(index, right); }
    void CountAttempt(int index) { m_book.CountAttempt(index); }
    void FormatStats();
    // After "挑戦": the chosen strategy, the question record, its answer and explanation.
    int Chosen() const { return m_chosen; }
    const kifu_tree& Question() const { return m_question; }
    move_word Answer() const { return m_answer; }
    const std::string& Explanation() const { return m_explanation; }
    // The other right moves of the question with their texts.
    const std::vector<std::pair<move_word, std::string>>& Others() const { return m_others; }
    void SelectStrategyRow(int row);

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    void FillClassCombo(int klass);
    void OnReset();

    joseki_tsugi_book m_book;
    int m_type = 1;
    int m_class = 1;
    int m_first_shown = -1;
    int m_chosen = -1;
    kifu_tree m_question;
    move_word m_answer = 0;
    std::string m_explanation;
    std::vector<std::pair<move_word, std::string>> m_others;
    QComboBox* m_types;
    QComboBox* m_classes;
    QTreeWidget* m_list;
    QLabel* m_totals;
};

// "判定" of a right quiz answer: "正解！" and the explanation, OK only.
class CJosekiTsuginoItteResultDialog : public QDialog {
public:
    explicit CJosekiTsuginoItteResultDialog(QWidget* parent = nullptr);
    void SetResult(bool right, const std::string& text);

private:
    QLabel* m_head;
    QLabel* m_text;
};

class CTsugiMachineDialog : public CInitDialog {
public:
    CTsugiMachineDialog(const std::string& user_folder, QWidget* parent = nullptr);
    tsugi_machine_records& Records() { return m_records; }
    int UpdateResult(bool right) { return m_records.UpdateResult(right); }
    void OnReset();
    // The chosen level and thinking time (0..2 each).
    int Level() const;
    int Time() const;

protected:
    void OnInitDialog() override { Refresh(); }
    void accept() override;

private:
    void Refresh();
    tsugi_machine_records m_records;
    QComboBox* m_level;
    QComboBox* m_time;
    QLabel* m_asked;
    QLabel* m_right;
    QLabel* m_rate;
};
