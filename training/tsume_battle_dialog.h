#pragma once
// CTsumeBattleDialog, "詰棋バトル": the level list, the 3 x 3 panel over the level's picture (a problem's cell
// shows its part of the picture once solved), the progress figures, reset, and the choice of a problem.
#include "play/init_dialog.h"
#include "training/tsume_battle_records.h"

#include <QImage>

class QComboBox;
class QLabel;

class CTsumeBattleDialog : public CInitDialog {
public:
    CTsumeBattleDialog(const std::string& program_folder, const std::string& ini_path, QWidget* parent = nullptr);

    tsume_battle_progress& Progress() { return m_progress; }
    // The post-game updates on a fresh object, saved at once.
    void RecordSolved();
    void RecordFailure();

    // After OK: the problem as shown or played, its untouched copy, its length, and whether its solution is
    // to be shown.
    const kifu_tree& ProblemRecord() const { return m_problem; }
    const kifu_tree& AnswerRecord() const { return m_answer; }
    int MateLength() const { return m_mate_length; }
    bool ShowAnswer() const { return m_answer_flag; }

    // A click at panel coordinates chooses the cell under it.
    void ClickPanel(int x, int y);
    void OnLevelChange(int index);
    void OnReset();
    QWidget* Panel() const { return m_panel; }
    // Paints the panel (its cells over the level's picture) into `target` of the panel's size.
    void PaintPanel(QPainter& p, int width, int height) const;

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    void FillLevelList();
    void LoadPanel();
    void Refresh();

    std::string m_program_folder;
    std::string m_ini;
    tsume_battle_progress m_progress;
    kifu_tree m_problem;
    kifu_tree m_answer;
    int m_mate_length = 0;
    bool m_answer_flag = false;
    QImage m_picture;
    QComboBox* m_levels;
    QWidget* m_panel;
    QLabel* m_figures;
    QLabel* m_info;
    QLabel* m_hint;
};
