#include "training/tsume_machine_records.h"

#include "game/levels.h"
#include "training/progress_file.h"
#include "records/kifu_tree.h"
#include "search/searcher.h"
#include "search/engine_tsume.h"

#include <random>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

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

double GenerateRatingProblem(Searcher& searcher, double x, unsigned seed, kifu_tree& problem,
                             const std::atomic<bool>* cancel, std::string& error, std::vector<move_word>* answer) {
    for (unsigned attempt = 0; attempt < 3; ++attempt) {
        std::mt19937 random(seed + attempt);
        shogiban board;
        tsume_problem made;
        try {
            if (!generate_tsume_problem(searcher, board, x - 1, random, made, cancel))
                return -2;
        } catch (const std::runtime_error& e) {
            error = e.what();
            continue;
        }
        // A level that is not a number gives no rating; the next seed tries again.
        if (!std::isfinite(made.level)) {
            error = "the generated problem has no level";
            continue;
        }
        piece_list list;
        board.get_position(list);
        problem = kifu_tree();
        problem.reset(list, FIRST);
        if (answer)
            *answer = made.line;
        return made.level + 1;
    }
    return -1;
}
