#include "training/problem_grid.h"

#include "game/user_ini.h"
#include "records/kifu_tree.h"

#include <algorithm>
#include <cstdio>

problem_grid_progress::problem_grid_progress(int problem_count, int cell_count)
    : problems(std::max(0, problem_count)), cells(cell_count), chapters((problems + cells - 1) / cells),
      solved(cells, false), touched(chapters, std::vector<int>(cells, 0)) {}

int problem_grid_progress::ChapterSize(int chapter) const {
    if (chapter < 0 || chapter >= chapters)
        return 0;
    return chapter == chapters - 1 && problems % cells != 0 ? problems % cells : cells;
}

void problem_grid_progress::MarkMissingSolved() {
    if (chapters > 0 && tlevel == chapters - 1)
        for (int n = ChapterSize(tlevel); n < cells; ++n)
            solved[n] = true;
}

void problem_grid_progress::Load(const std::string& ini, const std::string& section) {
    problem = ReadIniInt(section, "problem", kNone, ini);
    if (problem < 0 || problem >= cells)
        problem = kNone;
    tlevel = std::clamp(ReadIniInt(section, "tlevel", 0, ini), 0, std::max(0, chapters - 1));
    clevel = std::clamp(ReadIniInt(section, "clevel", 0, ini), 0, tlevel);
    const std::string s = ReadIniString(section, "solved", "", ini);
    for (int i = 0; i < cells; ++i)
        solved[i] = i < static_cast<int>(s.size()) && s[i] == '1';
    const std::string t = ReadIniString(section, "touched", "", ini);
    for (int i = 0; i < chapters * cells; ++i) {
        const char c = i < static_cast<int>(t.size()) ? t[i] : '0';
        touched[i / cells][i % cells] = c == '0' ? 0 : c == '1' ? 1 : -1;
    }
    MarkMissingSolved();
}

void problem_grid_progress::Save(const std::string& ini, const std::string& section) const {
    std::string s, t;
    for (bool b : solved)
        s += b ? '1' : '0';
    for (const auto& chapter : touched)
        for (int v : chapter)
            t += v == 0 ? '0' : v == 1 ? '1' : '9';
    WriteIniStrings(section, {{"problem", std::to_string(problem)},
                              {"clevel", std::to_string(clevel)},
                              {"tlevel", std::to_string(tlevel)},
                              {"solved", s},
                              {"touched", t}},
                    ini);
}

void problem_grid_progress::RecordSolved() {
    if (clevel != tlevel || !Chosen())
        return;
    solved[problem] = true;
    if (touched[clevel][problem] == 0)
        touched[clevel][problem] = 1;
    if (tlevel < chapters - 1 && std::all_of(solved.begin(), solved.end(), [](bool b) { return b; })) {
        ++tlevel;
        std::fill(solved.begin(), solved.end(), false);
        MarkMissingSolved();
    }
}

void problem_grid_progress::RecordFailure() {
    if (!Chosen())
        return;
    if (touched[clevel][problem] != 1)
        touched[clevel][problem] = -1;
}

void problem_grid_progress::Reset() {
    clevel = tlevel = 0;
    problem = kNone;
    std::fill(solved.begin(), solved.end(), false);
    for (auto& chapter : touched)
        std::fill(chapter.begin(), chapter.end(), 0);
    MarkMissingSolved();
}

std::string problem_grid_progress::ProgressText() const {
    const int b = ChapterSize(tlevel);
    const int i = static_cast<int>(std::count(solved.begin(), solved.begin() + b, true));
    const int done = tlevel * cells + i;
    const int remaining = problems - done;
    if (remaining <= 0)
        return "完全制覇おめでとうございます";
    int wins = 0, losses = 0;
    for (const auto& chapter : touched)
        for (int v : chapter) {
            wins += v == 1;
            losses += v == -1;
        }
    char text[256];
    std::snprintf(text, sizeof text, "完全制覇まであと %d 問\n達成率 %d問中%d問 %d%%\n勝率   %d勝%d敗 %d%%", remaining,
                  problems, done, done * 100 / problems, wins, losses, wins + losses ? wins * 100 / (wins + losses) : 0);
    return text;
}

std::string problem_grid_progress::InfoText() const {
    const int b = ChapterSize(clevel);
    const int i = static_cast<int>(std::count(solved.begin(), solved.begin() + std::max(0, b), true));
    return i == 0 && tlevel == clevel + 1 && clevel < chapters - 1 ? "おめでとうございます。\n次のレベルに挑戦できます。" : "";
}

int LineLength(const kifu_tree& record) {
    int n = 0;
    for (const kifu_node* node = record.root().next(); node && node->kind == node_move; node = node->next())
        ++n;
    return n;
}
