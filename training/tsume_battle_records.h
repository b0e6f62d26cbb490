#pragma once
// The mate-problem battle's progress and problems: 24 levels of nine problems, the levels reached, the solved
// flags of the highest one and the first attempt at every problem, kept in [tsumebattle] of "user.ini"; the
// problem files "tsumebattle/L-P.kif" of the program folder. Qt-free.
#include "records/kifu_tree.h"

#include <array>
#include <string>

struct tsume_battle_progress {
    static constexpr int kLevels = 24;
    static constexpr int kProblems = 9;
    static constexpr int kNone = 999;

    int clevel = 0;
    int tlevel = 0;
    std::array<bool, kProblems> solved{};
    std::array<std::array<int, kProblems>, kLevels> touched{};  // 0 not tried, 1 solved first, -1 failed first
    int problem = kNone;

    // Reads [tsumebattle] of the ini file; stored levels are clamped to 0..23 (clevel to tlevel at most) and a
    // problem outside 0..8 reads as none chosen.
    void Load(const std::string& ini_path);
    // Writes the five keys: problem, clevel, tlevel, solved, touched.
    void Save(const std::string& ini_path) const;
    // A game won at (clevel, problem): recorded only at the highest level reached; nine solved open the next.
    void RecordSolved();
    // A game at (clevel, problem) ended: a first attempt not yet recorded counts as failed.
    void RecordFailure();
    void Reset();

    // The texts of controls 1042 (progress figures) and 1043 (congratulation line).
    std::string ProgressText() const;
    std::string InfoText() const;
    // Whether the cell of problem n shows its picture: a level below the highest, or a solved problem.
    bool Revealed(int n) const { return clevel != tlevel || solved[n]; }
    // Whether "挑戦" on the chosen problem asks between the solution and another try.
    bool OffersAnswer() const { return problem < kProblems && (clevel < tlevel || solved[problem]); }
};

// The problem file of a level 0..23 and problem 0..8 under the program folder (ending with '/').
std::string TsumeBattleProblemPath(const std::string& program_folder, int level, int problem);
// Reads a problem: the KIF record with the first first move whose comment holds "正解" as the line shown (when
// the start has several); an empty record when the file does not read.
kifu_tree LoadTsumeBattleProblem(const std::string& program_folder, int level, int problem);
// The ply of the last node of the record's line.
int TsumeBattleMateLength(const kifu_tree& record);
// The result text of a battle game: solved, past the mate length, or not mated.
std::string TsumeBattleResultText(bool first_player_won, int plies, int mate_length);
