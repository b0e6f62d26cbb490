#pragma once
// The rokudan challenge's progress: 1000 positions in ten levels of 100 with the last date and the score (0 or
// 10) in "rokudan.dat" of the per-user folder; the grade texts. Qt-free.
#include <string>
#include <vector>

struct RokudanEntry {
    int level = 0;
    std::string date = ".";
    int score = 0;
};

class rokudan_records {
public:
    static constexpr int kProblems = 1000;

    // Loads "rokudan.dat" of the user folder (ending with '/'); a missing file gives the entries
    // {(problem - 1) / 100, ".", 0} written at once, a malformed line that entry.
    explicit rokudan_records(const std::string& user_folder);

    bool LoadRecords();
    bool SaveRecords() const;
    // One game of problem 0..999: today's date; the score becomes 10 on a win and stays otherwise. Returns the
    // gain (10 for a first win, else 0).
    int UpdateResult(int problem, bool won);
    void Reset();
    int Total() const;
    int Won() const;
    const std::vector<RokudanEntry>& entries() const { return entries_; }
    std::vector<RokudanEntry>& entries() { return entries_; }
    std::string FilePath() const { return user_folder_ + "rokudan.dat"; }

private:
    std::string user_folder_;
    std::vector<RokudanEntry> entries_;
};

// The problem file of problem 0..999 under the program folder: "rokudan/%04d.csa".
std::string RokudanProblemPath(const std::string& program_folder, int problem);
// The list's level name (LevelName(level + 13)) and the dialog's texts.
std::string RokudanLevelName(int level);
std::string RokudanGradeText(int total);
std::string RokudanNextGradeText(int total);
