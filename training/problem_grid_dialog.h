#pragma once
// The grid dialogs of the mate-problem battle and the problem books: a chapter list, a panel of numbered cells
// over the chapter's picture (a problem's cell shows its part of the picture once solved), the progress figures,
// reset, and the choice of a problem that the view then shows or plays.
#include "play/init_dialog.h"
#include "training/problem_grid.h"
#include "records/kifu_tree.h"

#include <QImage>

#include <memory>

class QComboBox;
class QLabel;
class QPainter;

class CProblemGridDialog : public CInitDialog {
public:
    // `progress` (chapters, cells) is loaded by the caller; `side` cells a row; `stretch` lays the picture over the
    // whole panel (the books) instead of centring it (the battle).
    CProblemGridDialog(std::unique_ptr<problem_grid_progress> progress, int side, bool stretch, QSize panel,
                       QWidget* parent);

    problem_grid_progress& Progress() { return *m_progress; }
    const problem_grid_progress& Progress() const { return *m_progress; }
    // The post-game updates, saved at once.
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
    void OnChapterChange(int index);
    void OnReset();
    QWidget* Panel() const { return m_panel; }
    void PaintPanel(QPainter& p, int width, int height) const;

protected:
    void OnInitDialog() override;
    // The mode's parts: its progress file, a problem, a chapter's list text and picture.
    virtual void SaveProgress() = 0;
    virtual kifu_tree LoadProblem(int chapter, int number) const = 0;
    virtual std::string ChapterLabel(int chapter) const = 0;
    virtual std::string PicturePath(int chapter) const = 0;
    // Texts and buttons that follow the choice.
    virtual void Refresh();
    // Takes the chosen problem (with its solution to be shown or not), stores the choice and closes with OK.
    void Start(bool answer);
    void FillChapterList();

    QComboBox* m_chapters;
    QWidget* m_panel;
    QLabel* m_figures;
    QLabel* m_info;
    QLabel* m_hint;

private:
    void LoadPanel();

    std::unique_ptr<problem_grid_progress> m_progress;
    int m_side;
    bool m_stretch;
    kifu_tree m_problem;
    kifu_tree m_answer;
    int m_mate_length = 0;
    bool m_answer_flag = false;
    QImage m_picture;
};
