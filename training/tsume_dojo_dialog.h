#pragma once
// CTsumeDojoDialog, "実戦詰将棋道場": the 1000 problems with their scores, the chosen problem's diagram after the
// revealed hint moves, hints, the answer of a solved problem, reset and trophies.
#include "records/kifu_tree.h"
#include "training/problem_list_dialog.h"
#include "training/tsume_dojo_records.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class CTsumeDojoDialog : public CProblemListDialog {
public:
    // Loads the progress (the user and program folders end with '/'); the display scale sizes the diagram.
    CTsumeDojoDialog(const std::string& user_folder, const std::string& program_folder, double scale,
                     QWidget* parent = nullptr);

    tsume_dojo_records& Records() { return m_records; }
    int UpdateResult(int problem, bool solved) { return m_records.UpdateResult(problem, solved); }
    // After OK: the problem position followed by the revealed hint moves.
    const kifu_tree& Problem() const { return m_tree; }
    // Whether the shown problem file was read.
    bool ProblemRead() const { return m_read; }

    void OnHint();
    void OnShowAnswer();
    void OnReset();
    void OnTrophies();

protected:
    void OnInitDialog() override;
    void OnSelectionChanged() override;
    void BeforeClose(int row) override;
    void accept() override;

private:
    // Reads the row's problem into the tree; false when the file is unreadable or has no moves.
    bool ReadProblem(int row);
    // The texts, the answer/hint text and the diagram of the selected row.
    void Refresh();

    tsume_dojo_records m_records;
    double m_scale;
    kifu_tree m_tree;
    bool m_read = false;
    bool m_answer = false;
    QLabel* m_diagram;
    QLabel* m_total;
    QLabel* m_next;
    QLabel* m_remaining;
    QPlainTextEdit* m_text;
    QPushButton* m_answer_button;
    QPushButton* m_trophies;
};

// A problem file that cannot be read: "挑戦" refuses naming it.
std::string UnreadableProblemText(const std::string& path);
