#pragma once
// The mate-problem battle's progress and problems: 24 levels of nine problems, the levels reached, the solved
// flags of the highest one and the first attempt at every problem, kept in [tsumebattle] of "user.ini"; the
// problem files "tsumebattle/L-P.kif" of the program folder. Qt-free.
#include "records/kifu_tree.h"
#include "training/problem_grid.h"

#include <string>

// The battle's progress: 24 levels of nine problems in [tsumebattle] of "user.ini".
struct tsume_battle_progress : problem_grid_progress {
    static constexpr int kLevels = 24;
    static constexpr int kProblems = 9;
    tsume_battle_progress() : problem_grid_progress(kLevels * kProblems, kProblems) {}
    void Load(const std::string& ini_path) { problem_grid_progress::Load(ini_path, "tsumebattle"); }
    void Save(const std::string& ini_path) const { problem_grid_progress::Save(ini_path, "tsumebattle"); }
};

// The problem file of a level 0..23 and problem 0..8 under the program folder (ending with '/').
std::string TsumeBattleProblemPath(const std::string& program_folder, int level, int problem);
// Reads a problem: the KIF record with the first first move whose comment holds "正解" as the line shown (when
// the start has several); an empty record when the file does not read.
kifu_tree LoadTsumeBattleProblem(const std::string& program_folder, int level, int problem);
// The ply of the last node of the record's line.

// The result text of a battle game: solved, past the mate length, or not mated.
std::string TsumeBattleResultText(bool first_player_won, int plies, int mate_length);
