#pragma once
// C100LevelsDialog, "100段階チャレンジ": wins, losses and draws per level, the highest level won, reset.
#include "training/hundred_levels_records.h"
#include "training/problem_list_dialog.h"

class QLabel;

class C100LevelsDialog : public CProblemListDialog {
public:
    C100LevelsDialog(const std::string& user_folder, QWidget* parent = nullptr);

    hundred_levels_records& Records() { return m_records; }
    int UpdateResult(int level, int outcome) { return m_records.UpdateResult(level, outcome); }
    void OnReset();

protected:
    void OnInitDialog() override;

private:
    void Refresh();
    hundred_levels_records m_records;
    QLabel* m_highest;
};
