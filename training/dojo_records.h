#pragma once
// The opening dojo's data: the index "dojo/index.txt" of strategies, openings, variations and their positions,
// the game keys and file names, kanji position names, the results file "dojo.dat" in the per-user folder, and
// the points and ranks. Qt-free.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct dojo_variation {
    std::string name;
    int positions = 0;
};
struct dojo_opening {
    std::string name;
    std::vector<dojo_variation> variations;
};
struct dojo_strategy {
    std::string name;
    std::string code;
    std::vector<dojo_opening> openings;
};

struct dojo_index {
    static constexpr int max_positions = 99;  // the kanji names go to 99
    std::vector<dojo_strategy> strategies;
    std::int64_t total = 0;  // Z: the positions of every entry below a strategy
};

// Parses the index text (UTF-8, LF or CR LF). Entries above their level's parent are skipped; position counts
// are clamped to 0..99.
void ParseDojoIndex(const std::string& text, dojo_index& index);
// Reads dojo_folder + "index.txt" (CP932); false when it does not open.
bool LoadDojoIndex(const std::string& dojo_folder, dojo_index& index);

// Position k (1..99) in kanji numerals: 一, 十, 十一, 二十, 二十一.
std::string DojoPositionName(int k);
// The game key: the strategy code and opening, variation and position, two digits each from 1 ("ya010203").
std::string DojoGameKey(const std::string& code, int opening, int variation, int position);

struct DojoRecord {
    std::string key;
    std::string date;  // "%m/%d"
    int side = 0;      // 0 the user played first, 1 second
    int level = 0;     // level index 0..34 (the engine played level index + 2)
    int result = 0;    // 0 win, 1 draw, 2 loss
};

inline constexpr int kDojoLevels = 35;

// The results of "dojo.dat" and the points they give.
class dojo_records {
public:
    explicit dojo_records(std::string user_folder);

    // Reads the file; false when it does not open (no results, no points). Malformed lines are skipped.
    bool Load();
    // Appends a result dated today (the progress clock) and writes the file; false when it cannot be written
    // (the file and the results then stay as they were).
    bool UpdateResult(const std::string& key, int side, int level, int result);
    // Empties the file and the results.
    bool Reset();

    const std::vector<DojoRecord>& records() const { return records_; }
    std::int64_t points() const { return points_; }
    // The best winning level index of a key as one side, -1 without a win.
    int BestWin(const std::string& key, int side) const;
    std::string path() const { return folder_ + "dojo.dat"; }

private:
    void Recount();
    std::string folder_;
    std::vector<DojoRecord> records_;
    std::map<std::pair<std::string, int>, int> best_;
    std::int64_t points_ = 0;
};

// Parses one "dojo.dat" line ("KEY MM/DD SIDE LEVEL RESULT"); false for a malformed one.
bool ParseDojoRecord(const std::string& line, DojoRecord& record);

// The rank 1..16 for a point total and the dojo total Z, with the points still needed for the next rank.
// Z <= 0 gives rank 1 and nothing needed.
struct dojo_rank {
    int rank = 1;
    std::int64_t needed = 0;
};
dojo_rank DojoRank(std::int64_t points, std::int64_t total);
const char* DojoRankName(int rank);

// The name of the engine's level for a level index (strength level index + 2).
std::string DojoLevelName(int level_index);
// The dialog's texts of a best win ("最高勝利レベル（先手）  ...") and of the rank.
std::string DojoBestWinText(int side, int best_level);
std::string DojoPointsText(std::int64_t points);
std::string DojoRankText(const dojo_rank& rank);
std::string DojoNeededText(const dojo_rank& rank);

// The user's result of a finished dojo game from the line's winner (1 first, 2 second, other: no winner).
int DojoGameResult(int winner, int user_side);
