#pragma once
// The mate-problem dojo's progress: 1000 problems with their difficulty, hints used, last date and best score,
// kept in "tsumedojo.dat" of the per-user folder; the points, grades and hint rules. Qt-free.
#include <optional>
#include <string>
#include <vector>

#include "training/trophies.h"

class kifu_tree;

struct TsumeDojoEntry {
    int difficulty = 0;
    int hints = 0;
    std::string date = ".";
    int score = 0;
};

class tsume_dojo_records {
public:
    static constexpr int kProblems = 1000;

    // The progress file under the user folder and the problem folder "tsumedojo/" under the program folder
    // (both end with '/'). Loads at once: a missing file gives entries from the problems' first lines, written
    // at once; a malformed line gives that problem never tried.
    tsume_dojo_records(const std::string& user_folder, const std::string& program_folder);

    bool LoadRecords();
    // Writes all entries; false when the file could not be written (the entries stay valid).
    bool SaveRecords() const;
    // One game's outcome for problem 0..999: the date becomes today's, the score the better of the old one and
    // this game's points; saved. Returns the gain (new score - old score).
    int UpdateResult(int problem, bool solved);
    // Every entry back to never tried (the difficulty stays), saved.
    void Reset();
    // A hint for a problem whose answer has `plies` moves: granted (hints + 1, saved) while 2 x hints < plies - 3.
    bool GrantHint(int problem, int plies);

    int Total() const;
    int Solved() const;
    const std::vector<TsumeDojoEntry>& entries() const { return entries_; }
    std::vector<TsumeDojoEntry>& entries() { return entries_; }
    // The problem file of problem 0..999: "<program>tsumedojo/%04d.csa".
    std::string ProblemPath(int problem) const;
    std::string FilePath() const { return user_folder_ + "tsumedojo.dat"; }

private:
    std::string user_folder_;
    std::string program_folder_;
    std::vector<TsumeDojoEntry> entries_;
};

// Points of a solve with `hints` hints: 10 halved once per hint, at least 1.
int TsumeDojoPoints(int hints);
// The difficulty of a problem file: the number of its first line ("%s %d") minus 4; 0 when unreadable.
int ReadTsumeDojoDifficulty(const std::string& path);
// The dialog's three texts for a total of points and a solved count.
std::string TsumeDojoGradeText(int total);
std::string TsumeDojoNextGradeText(int total);
std::string RemainingProblemsText(int solved, int problems);
// The endgame grade name of a total (index total / 500).
const char* TsumeDojoGradeName(int total);

// Texts of the dojo.
inline constexpr const char* kHintRefusedText = "あと少しです。自力でがんばりましょう！";
inline constexpr const char* kAnswerRefusedText = "正解前は解答は表示できません";

// Whether the game on `record`'s line solved the problem: the first player won and every first-player move
// (the 2nd, 4th ... node back from the line's end) gave check.
bool TsumeDojoSolved(const kifu_tree& record);

struct tsume_dojo_outcome {
    std::string text;                     // "正解です！（+10点）", "不正解です"
    std::optional<trophy_award> trophy;   // the award to show after the result
};
// Records the game of `problem` in a fresh progress object and returns the result text and trophy.
tsume_dojo_outcome TsumeDojoGameOver(const kifu_tree& record, int problem, const std::string& user_folder,
                                     const std::string& program_folder);
