#pragma once
// CRokudanDialog, "七段を倒せ！実戦編": 1000 positions from engine games in ten levels, the chosen one's diagram,
// the grade texts, reset and trophies.
#include "records/kifu_tree.h"
#include "training/problem_list_dialog.h"
#include "training/rokudan_records.h"

class QLabel;
class QPushButton;

class CRokudanDialog : public CProblemListDialog {
public:
    CRokudanDialog(const std::string& user_folder, const std::string& program_folder, double scale,
                   QWidget* parent = nullptr);

    rokudan_records& Records() { return m_records; }
    int UpdateResult(int problem, bool won) { return m_records.UpdateResult(problem, won); }
    // After OK: the chosen position (no moves).
    const kifu_tree& Problem() const { return m_tree; }

    void OnReset();
    void OnTrophies();

protected:
    void OnInitDialog() override;
    void OnSelectionChanged() override { Refresh(); }
    void BeforeClose(int row) override;
    void accept() override;

private:
    bool ReadProblem(int row);
    void Refresh();

    rokudan_records m_records;
    std::string m_program_folder;
    double m_scale;
    kifu_tree m_tree;
    QLabel* m_diagram;
    QLabel* m_total;
    QLabel* m_next;
    QLabel* m_remaining;
    QPushButton* m_trophies;
};
