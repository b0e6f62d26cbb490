#pragma once
// The master dojo's dialogs: the mate half (CMeijinDojoTsumeDialog), the next-move half (CMeijinDojoItteDialog)
// and the replay notice (CMeijinDojoSaigenDialog).
#include "records/kifu_tree.h"
#include "training/master_dojo_records.h"
#include "training/problem_list_dialog.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CMeijinDojoTsumeDialog : public CProblemListDialog {
public:
    CMeijinDojoTsumeDialog(const std::string& user_folder, const std::string& program_folder, double scale,
                           QWidget* parent = nullptr);
    meijin_dojo_tsume_records& Records() { return m_records; }
    void UpdateResult(int row, bool solved) { m_records.UpdateResult(row, solved); }
    // After OK: the problem (cut after its first move unless the commentary was asked for).
    const kifu_tree& Problem() const { return m_tree; }
    bool Commentary() const { return m_commentary; }
    void OnCommentary();
    void OnReset();

protected:
    void OnInitDialog() override;
    void OnSelectionChanged() override { Refresh(); }
    void BeforeClose(int row) override;
    void accept() override;

private:
    bool ReadProblem(int row);
    void Refresh();
    meijin_dojo_tsume_records m_records;
    std::string m_program_folder;
    double m_scale;
    kifu_tree m_tree;
    bool m_commentary = false;
    QLabel* m_diagram;
    QLabel* m_text;
    QPushButton* m_show;
};

class CMeijinDojoItteDialog : public CProblemListDialog {
public:
    CMeijinDojoItteDialog(const std::string& user_folder, const std::string& program_folder, double scale,
                          QWidget* parent = nullptr);
    meijin_dojo_itte_records& Records() { return m_records; }
    void UpdateResult(int row, int problem, bool right) { m_records.UpdateResult(row, problem, right); }
    // After OK: the game cut after the problem, its answer and explanation, the problem index and replay flag.
    const kifu_tree& Game() const { return m_tree; }
    move_word Answer() const { return m_answer; }
    const std::string& Explanation() const { return m_explanation; }
    int ProblemIndex() const { return m_records.problem; }
    bool Replay() const { return m_records.replay; }
    std::string VoiceKey() const;
    void ChooseProblem(int index);
    void OnReset();

protected:
    void OnInitDialog() override;
    void OnSelectionChanged() override { Refresh(); }
    void accept() override;

private:
    // Reads the chosen row's game and finds the chosen problem; false when there is none.
    bool FindProblem();
    void Refresh();
    void Fill();
    meijin_dojo_itte_records m_records;
    std::string m_program_folder;
    double m_scale;
    kifu_tree m_tree;
    move_word m_answer = 0;
    std::string m_explanation;
    QLabel* m_diagram;
    QLabel* m_text;
    QComboBox* m_problems;
    QCheckBox* m_replay;
};

// "手順再生中": modeless while the moves up to the problem are replayed; "再生スキップ" runs `skip` and closes it.
class CMeijinDojoSaigenDialog : public QDialog {
public:
    CMeijinDojoSaigenDialog(std::function<void()> skip, QWidget* parent);
};
