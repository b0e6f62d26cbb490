#include "training/tsume_machine_records.h"

#include "game/levels.h"
#include "training/progress_file.h"
#include "records/csa_filter.h"
#include "records/kifu_tree.h"
#include "search/dfpn.h"

#include <random>

#include <algorithm>
#include <cmath>
#include <cstdio>

tsume_machine_records::tsume_machine_records(const std::string& user_folder) : user_folder_(user_folder) {
    std::vector<std::string> lines;
    if (!ReadProgressLines(FilePath(), lines))
        return;
    int* fields[] = {&stats.rating, &stats.best, &stats.solved, &stats.creation_level, &stats.attempts};
    TsumeMachineStats read = stats;
    int* into[] = {&read.rating, &read.best, &read.solved, &read.creation_level, &read.attempts};
    for (int i = 0; i < 5; ++i) {
        const std::vector<std::string> f = i < static_cast<int>(lines.size()) ? ProgressFields(lines[i]) : std::vector<std::string>{};
        if (f.size() != 1 || !ParseProgressInt(f[0], *into[i]))
            return;  // a damaged file: the start values
    }
    read.creation_level = std::clamp(read.creation_level, 0, 2);
    read.solved = std::max(0, read.solved);
    read.attempts = std::max(read.solved, read.attempts);
    for (int i = 0; i < 5; ++i)
        *fields[i] = *into[i];
}

bool tsume_machine_records::SaveRecords() const {
    return WriteProgressLines(FilePath(), {std::to_string(stats.rating), std::to_string(stats.best),
                                           std::to_string(stats.solved), std::to_string(stats.creation_level),
                                           std::to_string(stats.attempts)});
}

int tsume_machine_records::UpdateResult(double level_value, bool solved) {
    int change;
    if (solved) {
        ++stats.solved;
        change = static_cast<int>(std::max(1.0, (level_value - stats.rating) * 0.04 + 16));
    } else {
        change = -static_cast<int>(std::max(1.0, (stats.rating - level_value) * 0.04 + 16));
    }
    ++stats.attempts;
    stats.rating += change;
    stats.best = std::max(stats.best, stats.rating);
    SaveRecords();
    return change;
}

void tsume_machine_records::Reset(int strength_index) {
    stats.creation_level = 1;
    stats.solved = stats.attempts = 0;
    stats.rating = stats.best = 600 + 200 * std::clamp(strength_index, 0, 8);
    SaveRecords();
}

std::string RatingLevelName(int rating) {
    return std::string(LevelName(static_cast<int>(std::trunc((rating + 50) * 0.01))));
}

double TsumeMachineTarget(int rating, int creation_level) {
    return std::clamp((rating + 200.0 * (creation_level - 1) - 600) / 200.0, 0.0, 11.0);
}

int TsumeMachineLevelValue(double lv) { return static_cast<int>(std::trunc((lv * 200 + 600 + 50) / 100)) * 100; }

std::string TsumeMachineRatingText(int rating) { return std::to_string(rating) + "点（" + RatingLevelName(rating) + "）"; }

std::string TsumeMachineRatioText(int solved, int attempts) {
    char text[64];
    std::snprintf(text, sizeof text, "%d / %d = %5.3f", solved, attempts,
                  attempts < 1 ? 0.0 : static_cast<double>(solved) / attempts);
    return text;
}

double PickRatingProblem(const std::string& program_folder, double x, unsigned seed, kifu_tree& problem, int tries) {
    std::mt19937 rng(seed);
    mate_table table(1u << 16);
    double best_level = -1, best_distance = 1e9;
    for (int t = 0; t < tries; ++t) {
        char name[40];
        std::snprintf(name, sizeof name, "tsumedojo/%04d.csa", static_cast<int>(rng() % 1000) + 1);
        kifu_tree tree;
        kifu_node* shown = nullptr;
        csa_filter filter;
        if (!filter.read_file(program_folder + name, tree, shown))
            continue;
        shogiban board;
        if (!tree.set_up_board(board))
            continue;
        table.clear();
        move_list line(0);
        long long nodes = 0;
        if (dfpn(table, 0, 200000, board, position_key::from_board(board), board.side(), line, false, &nodes) < 0)
            continue;
        const double level = std::log2(std::max(8.0, static_cast<double>(nodes)) / 8.0);
        if (std::abs(level - (x - 1)) < best_distance) {
            best_distance = std::abs(level - (x - 1));
            best_level = level;
            problem = kifu_tree();
            problem.reset(tree.start().pieces(), tree.start().side());
        }
    }
    return best_level < 0 ? -1 : best_level + 1;
}
