#include "training/hundred_levels_records.h"

#include "game/levels.h"
#include "training/progress_file.h"

hundred_levels_records::hundred_levels_records(const std::string& user_folder) : user_folder_(user_folder) {
    LoadRecords();
}

bool hundred_levels_records::LoadRecords() {
    auto parse = [](const std::string& line, HundredLevelsEntry& e) {
        const std::vector<std::string> f = ProgressFields(line);
        return f.size() == 3 && ParseProgressInt(f[0], e.wins) && ParseProgressInt(f[1], e.losses) &&
               ParseProgressInt(f[2], e.draws) && e.wins >= 0 && e.losses >= 0 && e.draws >= 0;
    };
    if (LoadProgressEntries(FilePath(), kLevels, entries_, parse, [](int) { return HundredLevelsEntry{}; }))
        return true;
    SaveRecords();
    return false;
}

bool hundred_levels_records::SaveRecords() const {
    std::vector<std::string> lines;
    for (const HundredLevelsEntry& e : entries_)
        lines.push_back(std::to_string(e.wins) + " " + std::to_string(e.losses) + " " + std::to_string(e.draws));
    return WriteProgressLines(FilePath(), lines);
}

int hundred_levels_records::UpdateResult(int level, int outcome) {
    if (level < 1 || level > kLevels)
        return 0;
    HundredLevelsEntry& e = entries_[level - 1];
    (outcome > 0 ? e.wins : outcome < 0 ? e.losses : e.draws) += 1;
    SaveRecords();
    return 0;
}

void hundred_levels_records::Reset() {
    entries_.assign(kLevels, HundredLevelsEntry{});
    SaveRecords();
}

int hundred_levels_records::HighestWon() const {
    for (int level = kLevels; level >= 1; --level)
        if (entries_[level - 1].wins > 0)
            return level;
    return 0;
}

int HundredLevelsStrength(int level) {
    const int low = LevelRating(2), high = LevelRating(27);
    return (level - 1) * (high - low) / 99 + low;
}

std::string HundredLevelsNumber(int level) {
    const char* blanks = level < 10 ? "  " : level < 100 ? " " : "";
    return blanks + std::to_string(level);
}

std::string HundredLevelsRowLabel(int level) { return "　　" + HundredLevelsNumber(level); }

std::string HundredLevelsScore(const HundredLevelsEntry& e) {
    return std::to_string(e.wins) + "勝 " + std::to_string(e.losses) + "敗 " + std::to_string(e.draws) + "分";
}

std::string HundredLevelsHighestText(int level) { return level > 0 ? HundredLevelsNumber(level) : "なし"; }

int HundredLevelsOutcome(int winner, int human_side) {
    if (winner != 1 && winner != 2)
        return 0;
    const int winner_side = winner == 1 ? 0 : -1;
    return winner_side == human_side ? 1 : -1;
}
