#pragma once
// The 100 levels challenge's progress: wins, losses and draws per level 1..100 in "100levels.dat" of the
// per-user folder; the engine strength of each level and the list's texts. Qt-free.
#include <string>
#include <vector>

struct HundredLevelsEntry {
    int wins = 0;
    int losses = 0;
    int draws = 0;
};

class hundred_levels_records {
public:
    static constexpr int kLevels = 100;

    // Loads "100levels.dat" of the user folder (ending with '/'); a missing file gives 100 empty entries written
    // at once, a malformed line an empty entry.
    explicit hundred_levels_records(const std::string& user_folder);

    bool LoadRecords();
    bool SaveRecords() const;
    // One game at level 1..100: outcome 1 win, -1 loss, 0 draw; saved. Returns 0.
    int UpdateResult(int level, int outcome);
    void Reset();
    // The highest level with a win, 0 when none.
    int HighestWon() const;
    const std::vector<HundredLevelsEntry>& entries() const { return entries_; }
    std::string FilePath() const { return user_folder_ + "100levels.dat"; }

private:
    std::string user_folder_;
    std::vector<HundredLevelsEntry> entries_;
};

// The engine's strength at level 1..100, evenly from LevelRating(2) (level 1) to LevelRating(27) (level 100).
int HundredLevelsStrength(int level);
// A level number right-aligned by ASCII blanks ("  9", " 10", "100").
std::string HundredLevelsNumber(int level);
// The list's cells: "　　" + the number, and "%d勝 %d敗 %d分".
std::string HundredLevelsRowLabel(int level);
std::string HundredLevelsScore(const HundredLevelsEntry& e);
// The highest-level text: the number, or "なし".
std::string HundredLevelsHighestText(int level);
// The outcome of a game for the human on side word `human_side` (0 or -1) from the line's result_winner:
// 1 won, -1 lost, 0 anything else.
int HundredLevelsOutcome(int winner, int human_side);
