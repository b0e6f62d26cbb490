#pragma once
// The progress of the grid modes (the mate-problem battle and the problem books): chapters of a fixed number of
// problems shown as cells, the highest chapter reached, the solved problems of that chapter and the first
// attempt at every problem, kept as five keys of an ini section. Qt-free.
#include <string>
#include <vector>

class kifu_tree;

// The number of moves on a record's line (the ply of its last move).
int LineLength(const kifu_tree& record);

struct problem_grid_progress {
    static constexpr int kNone = 999;

    // `problems` in chapters of `cells`; a short last chapter counts its missing problems as solved.
    problem_grid_progress(int problems, int cells);

    int problems;
    int cells;
    int chapters;
    int clevel = 0;
    int tlevel = 0;
    int problem = kNone;
    std::vector<bool> solved;               // cells entries
    std::vector<std::vector<int>> touched;  // chapters x cells: 0 not tried, 1 solved first, -1 failed first

    // Reads the section of the ini file; stored chapters are clamped to those that exist (clevel to tlevel at
    // most), a problem outside the cells reads as none chosen, "touched" is read whole.
    void Load(const std::string& ini_path, const std::string& section);
    // Writes problem, clevel, tlevel, solved and touched.
    void Save(const std::string& ini_path, const std::string& section) const;
    // A game won at (clevel, problem): recorded only in the highest chapter reached; all solved open the next.
    void RecordSolved();
    // A game at (clevel, problem) ended: a first attempt not yet recorded counts as failed.
    void RecordFailure();
    void Reset();

    // The problems of chapter `chapter` (cells, or what is left in the last chapter).
    int ChapterSize(int chapter) const;
    // The texts of the progress figures and the congratulation line.
    std::string ProgressText() const;
    std::string InfoText() const;
    // Whether the cell of problem n shows its picture: a chapter below the highest, or a solved problem.
    bool Revealed(int n) const { return clevel != tlevel || solved[n]; }
    // Whether the chosen problem exists in chapter clevel.
    bool Chosen() const { return problem >= 0 && problem < ChapterSize(clevel); }
    // Whether "挑戦" on the chosen problem asks between the solution and another try (the battle's rule).
    bool OffersAnswer() const { return Chosen() && (clevel < tlevel || solved[problem]); }

private:
    void MarkMissingSolved();
};
