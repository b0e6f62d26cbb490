#pragma once
// The mate-problem rating's progress: rating, best rating, problems solved, the creation level (0 易しめ,
// 1 普通, 2 難しめ) and attempts, five lines of "tsumemachine.dat"; the rating rules. Qt-free. (The problems
// themselves come from the mate-problem generator.)
#include <atomic>
#include <string>
#include <vector>

#include "core/types.h"

struct TsumeMachineStats {
    int rating = 1000;
    int best = 1000;
    int solved = 0;
    int creation_level = 1;
    int attempts = 0;
};

class tsume_machine_records {
public:
    // Loads "tsumemachine.dat" of the user folder; a missing or unreadable file keeps the start values (the
    // file is written at the first change). Stored values are clamped: the creation level to 0..2, counts to
    // 0 and up.
    explicit tsume_machine_records(const std::string& user_folder);
    bool SaveRecords() const;
    // One problem of level value L: the change of rating (never 0), saved.
    int UpdateResult(double level_value, bool solved);
    // A fresh start at a declared strength 0..8 (10級 .. 四段): rating and best 600 + 200 x index.
    void Reset(int strength_index);
    TsumeMachineStats stats;
    std::string FilePath() const { return user_folder_ + "tsumemachine.dat"; }

private:
    std::string user_folder_;
};

// The level name of a rating: LevelName(trunc((R + 50) x 0.01)).
std::string RatingLevelName(int rating);
// The generator's target level for a rating and creation level, limited to 0..11.
double TsumeMachineTarget(int rating, int creation_level);
// The level value of a generated problem of achieved level lv: the multiple of 100 nearest lv x 200 + 600.
int TsumeMachineLevelValue(double lv);
// The dialog's texts: "%d点（%s）", "%d問" and "%d / %d = %5.3f".
std::string TsumeMachineRatingText(int rating);
std::string TsumeMachineRatioText(int solved, int attempts);

class kifu_tree;
class Searcher;

// A problem made by the mate-problem generator for a target level x (0..11): generated at x - 1 on a fresh
// board with the engine's tables (cleared first), so it may run on a worker thread while no search runs.
// Returns the achieved level + 1 with the problem's position (first player to move) in `problem` and, when
// `answer` is given, its shortest mate there; -2 when `cancel` was raised; -1 with `error` when three tries from
// successive seeds gave no problem.
double GenerateRatingProblem(Searcher& searcher, double x, unsigned seed, kifu_tree& problem,
                             const std::atomic<bool>* cancel, std::string& error,
                             std::vector<move_word>* answer = nullptr);
