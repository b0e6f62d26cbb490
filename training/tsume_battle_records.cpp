#include "training/tsume_battle_records.h"

#include "game/user_ini.h"
#include "records/kaki_kifu_filter.h"

#include <algorithm>
#include <cstdio>

void tsume_battle_progress::Load(const std::string& ini) {
    *this = tsume_battle_progress{};
    problem = ReadIniInt("tsumebattle", "problem", kNone, ini);
    if (problem < 0 || problem >= kProblems)
        problem = kNone;
    tlevel = std::clamp(ReadIniInt("tsumebattle", "tlevel", 0, ini), 0, kLevels - 1);
    clevel = std::clamp(ReadIniInt("tsumebattle", "clevel", 0, ini), 0, tlevel);
    const std::string s = ReadIniString("tsumebattle", "solved", "", ini);
    for (int i = 0; i < kProblems; ++i)
        solved[i] = i < static_cast<int>(s.size()) && s[i] == '1';
    // Read whole: 216 characters, whatever the length of other keys.
    const std::string t = ReadIniString("tsumebattle", "touched", "", ini);
    for (int i = 0; i < kLevels * kProblems; ++i) {
        const char c = i < static_cast<int>(t.size()) ? t[i] : '0';
        touched[i / kProblems][i % kProblems] = c == '0' ? 0 : c == '1' ? 1 : -1;
    }
}

void tsume_battle_progress::Save(const std::string& ini) const {
    std::string s, t;
    for (bool b : solved)
        s += b ? '1' : '0';
    for (const auto& level : touched)
        for (int v : level)
            t += v == 0 ? '0' : v == 1 ? '1' : '9';
    WriteIniStrings("tsumebattle", {{"problem", std::to_string(problem)},
                                    {"clevel", std::to_string(clevel)},
                                    {"tlevel", std::to_string(tlevel)},
                                    {"solved", s},
                                    {"touched", t}},
                    ini);
}

void tsume_battle_progress::RecordSolved() {
    if (clevel != tlevel || problem >= kProblems)
        return;
    solved[problem] = true;
    if (touched[clevel][problem] == 0)
        touched[clevel][problem] = 1;
    if (tlevel < kLevels - 1 && std::all_of(solved.begin(), solved.end(), [](bool b) { return b; })) {
        ++tlevel;
        solved.fill(false);
    }
}

void tsume_battle_progress::RecordFailure() {
    if (problem >= kProblems)
        return;
    if (touched[clevel][problem] != 1)
        touched[clevel][problem] = -1;
}

void tsume_battle_progress::Reset() {
    const int keep_problem = kNone;
    *this = tsume_battle_progress{};
    problem = keep_problem;
}

std::string tsume_battle_progress::ProgressText() const {
    const int unsolved = static_cast<int>(std::count(solved.begin(), solved.end(), false));
    const int remaining = unsolved + kProblems * (kLevels - 1 - tlevel);
    if (remaining <= 0)
        return "完全制覇おめでとうございます";
    int wins = 0, losses = 0;
    for (const auto& level : touched)
        for (int v : level) {
            wins += v == 1;
            losses += v == -1;
        }
    const int total = kLevels * kProblems, done = total - remaining;
    char text[256];
    std::snprintf(text, sizeof text, "完全制覇まであと %d 問\n達成率 %d問中%d問 %d%%\n勝率   %d勝%d敗 %d%%", remaining,
                  total, done, done * 100 / total, wins, losses, wins + losses ? wins * 100 / (wins + losses) : 0);
    return text;
}

std::string tsume_battle_progress::InfoText() const {
    const int unsolved = static_cast<int>(std::count(solved.begin(), solved.end(), false));
    return unsolved == kProblems && tlevel == clevel + 1 && clevel < kLevels - 1
               ? "おめでとうございます。\n次のレベルに挑戦できます。"
               : "";
}

std::string TsumeBattleProblemPath(const std::string& program_folder, int level, int problem) {
    char name[48];
    std::snprintf(name, sizeof name, "tsumebattle/%d-%d.kif", level + 1, problem + 1);
    return program_folder + name;
}

kifu_tree LoadTsumeBattleProblem(const std::string& program_folder, int level, int problem) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    if (!filter.read_file(TsumeBattleProblemPath(program_folder, level, problem), tree, shown))
        return kifu_tree();
    const auto& firsts = tree.root().children();
    if (firsts.size() > 1)
        for (kifu_node* child : firsts)
            if (child->comment.find("正解") != std::string::npos) {
                tree.select_line(child);
                break;
            }
    return tree;
}

int TsumeBattleMateLength(const kifu_tree& record) {
    int n = 0;
    for (const kifu_node* node = record.root().next(); node && node->kind == node_move; node = node->next())
        ++n;
    return n;
}

std::string TsumeBattleResultText(bool first_player_won, int plies, int mate_length) {
    if (first_player_won)
        return "正解です！";
    return plies > mate_length ? "最短手数で詰みませんでした" : "詰みませんでした";
}
