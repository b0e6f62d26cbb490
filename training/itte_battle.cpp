#include "training/itte_battle.h"

#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/program_rng.h"
#include "platform/folders.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"
#include "training/progress_file.h"

#include <algorithm>
#include <cstdio>
#include <random>

const ItteBattleLevel kItteBattleLevels[20] = {
    {"八段", 2900}, {"七段", 2750}, {"六段", 2600}, {"五段", 2450}, {"四段", 2300}, {"三段", 2050}, {"二段", 1900},
    {"初段", 1750}, {"１級", 1600}, {"２級", 1500}, {"３級", 1400}, {"４級", 1300}, {"５級", 1200}, {"６級", 1100},
    {"７級", 1000}, {"８級", 900},  {"９級", 800},  {"１０級", 700}, {"１１級", 600}, {"１２級", 500},
};

std::string ItteBattleLevelName(int rating) {
    const char* name = kItteBattleLevels[0].name;
    for (int i = 19; i >= 0; --i)
        if (rating >= kItteBattleLevels[i].rating)
            name = kItteBattleLevels[i].name;
    return name;
}

// ---- the problem table ----

void ItteBattleProblems::BuildTable(const std::string& program_folder) {
    if (built_ && folder_ == program_folder + "ittebattle/")
        return;
    built_ = true;
    folder_ = program_folder + "ittebattle/";
    for (ItteBattleProblemSlot& slot : slots_)
        slot = ItteBattleProblemSlot{};
    int k = 0;
    // More than 320 files: the table keeps the first 320 in order.
    for (int g = 0; g <= 9 && k < kSlots; ++g)
        for (int n = 1; n <= 40 && k < kSlots; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "%02d%02d.kif", g, n);
            if (!FileExists(folder_ + name))
                continue;
            slots_[k].level = 12 - g;
            slots_[k].file = name;
            ++k;
        }
}

std::string ItteBattleProblems::FilePath(int slot) const {
    return Filled(slot) ? folder_ + slots_[slot].file : std::string();
}

move_word ItteBattleProblems::Load(int slot) {
    if (slot < 0 || slot >= kSlots)
        return 0;
    ItteBattleProblemSlot& s = slots_[slot];
    if (s.answer != 0 || s.file.empty())
        return s.answer;
    kifu_tree tree;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    if (!filter.read_file(folder_ + s.file, tree, shown))
        return 0;
    const kifu_node* first = tree.root().next();
    if (!first || first->kind != node_move)
        return 0;
    s.answer = first->engine_move() & 0x1fffff;
    s.explanation = first->comment;
    for (const kifu_node* n : tree.root().children())
        if (n != first && n->kind == node_move)
            s.wrong.emplace_back(n->engine_move() & 0x1fffff, n->comment);
    return s.answer;
}

std::string ItteBattleProblems::GetExplanation(int slot) {
    Load(slot);
    return slot >= 0 && slot < kSlots ? slots_[slot].explanation : std::string();
}

std::vector<std::pair<move_word, std::string>> ItteBattleProblems::GetWrongTexts(int slot) {
    Load(slot);
    return slot >= 0 && slot < kSlots ? slots_[slot].wrong : std::vector<std::pair<move_word, std::string>>{};
}

ItteBattleProblems& ItteBattleProblemTable() {
    static ItteBattleProblems table;
    return table;
}

// ---- a course ----

bool ItteBattle::Suits(const ItteBattleProblems& table, int slot) const {
    // A slot without a file never qualifies: it could only ever be judged wrong.
    if (!table.Filled(slot))
        return false;
    const int level = table.slot(slot).level;
    return course == 0 ? level >= 8 : level <= 7;
}

std::string ItteBattle::FilePath(const std::string& user_folder, int course) {
    return user_folder + "ItteBattle" + std::to_string(course) + ".txt";
}

namespace {

bool parse_ints(const std::string& line, std::vector<int>& out, std::size_t count) {
    const std::vector<std::string> fields = ProgressFields(line);
    if (fields.size() != count)
        return false;
    out.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        if (!ParseProgressInt(fields[i], out[i]))
            return false;
    return true;
}

std::string entry_line(const ItteBattleEntry& e) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", e.rating, e.problem, e.result, e.date);
    return text;
}

bool parse_entry(const std::string& line, ItteBattleEntry& e) {
    std::vector<int> v;
    if (!parse_ints(line, v, 4))
        return false;
    e = {v[0], v[2], v[3], v[1]};
    return true;
}

} // namespace

bool ItteBattle::Load(const std::string& path) {
    std::vector<std::string> lines;
    if (!ReadProgressLines(path, lines))
        return false;
    std::vector<int> r, counts;
    ItteBattleEntry now;
    // A file whose first three lines are damaged counts as missing: the course starts afresh on first use.
    if (lines.size() < 3 || !parse_ints(lines[0], r, 1) || !parse_ints(lines[1], counts, 3) || !parse_entry(lines[2], now))
        return false;
    rating = r[0];
    wins = counts[0];
    draws = counts[1];
    losses = counts[2];
    current = now;
    finished = current.problem < 0;
    history.clear();
    for (std::size_t i = 3; i < lines.size(); ++i) {
        ItteBattleEntry e;
        if (parse_entry(lines[i], e) && e.problem >= 0 && e.problem < ItteBattleProblems::kSlots)
            history.push_back(e);
    }
    loaded = true;
    return true;
}

bool ItteBattle::Save(const std::string& path) const {
    std::vector<std::string> lines{std::to_string(rating),
                                   std::to_string(wins) + " " + std::to_string(draws) + " " + std::to_string(losses),
                                   entry_line(current)};
    for (const ItteBattleEntry& e : history)
        lines.push_back(entry_line(e));
    if (WriteProgressLines(path, lines))
        return true;
    GetDebugDialog() << "ItteBattle::cannot open file" << std::endl;
    return false;
}

void ItteBattle::Reset(const ItteBattleProblems& table, unsigned seed) {
    finished = false;
    rating = StartRating(course);
    history.clear();
    loaded = true;
    SelectNextProblem(table, seed);
}

bool ItteBattle::SelectNextProblem(const ItteBattleProblems& table, unsigned seed) {
    if (finished) {
        current.problem = -1;
        return true;
    }
    bool used[ItteBattleProblems::kSlots] = {};
    for (const ItteBattleEntry& e : history)
        if (e.problem >= 0 && e.problem < ItteBattleProblems::kSlots)
            used[e.problem] = true;
    std::vector<int> order(ItteBattleProblems::kSlots);
    for (int i = 0; i < ItteBattleProblems::kSlots; ++i)
        order[i] = i;
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    // A problem near the rating first: the window of 400 either side widens from 100 only when nothing is left
    // nearer, so a 5級 is not offered a 2級 problem while 5級 problems remain.
    for (const int window : {100, 200, 400})
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const int k = *it;
            if (used[k] || !Suits(table, k))
                continue;
            const int p = table.Rating(k);
            if (rating - window <= p && p <= rating + window) {
                current = {rating, 0, 0, k};
                return true;
            }
        }
    finished = true;
    current = {rating, 0, 0, -1};
    wins = draws = losses = 0;
    for (const ItteBattleEntry& e : history) {
        wins += e.result == 1;
        draws += e.result == 0;
        losses += e.result == -1;
    }
    for (int k = 0; k < ItteBattleProblems::kSlots; ++k)
        if (!used[k] && Suits(table, k))
            history.push_back({rating, 2, 0, k});
    return false;
}

int ItteBattleRatingChange(int result, int r, int p) {
    const double raw = result > 0 ? (p - r) * 0.03 + 12 : (r - p) * 0.03 + 12;
    return std::max(1, static_cast<int>(raw));
}

int ItteBattle::UpdateRating(const ItteBattleProblems& table, int result, int month_day) {
    current.result = result;
    current.date = month_day;
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (it->problem == current.problem) {
            *it = current;
            return 0;
        }
    history.push_back(current);
    if (result != 1 && result != -1)
        return 0;
    const int d = ItteBattleRatingChange(result, rating, table.Rating(current.problem));
    rating += result > 0 ? d : -d;
    return d;
}

// ---- the view's state ----

ItteBattleState::ItteBattleState(std::string user_folder, std::string program_folder, std::string ini_path)
    : user_folder_(std::move(user_folder)), program_folder_(std::move(program_folder)), ini_path_(std::move(ini_path)) {
    course = ReadIniInt("ittebattle", "cmode", -1, ini_path_);
    if (course != 0 && course != 1)
        course = -1;
    for (int i = 0; i < 2; ++i) {
        courses[i].course = i;
        courses[i].Load(ItteBattle::FilePath(user_folder_, i));
    }
}

ItteBattleProblems& ItteBattleState::Table() {
    ItteBattleProblems& table = table_ ? *table_ : ItteBattleProblemTable();
    table.BuildTable(program_folder_);
    return table;
}

unsigned ItteBattleState::Seed() const { return seed_source_ ? seed_source_() : program_rng()(); }

void ItteBattleState::SaveCourse(int index) {
    course = index != 0 ? 1 : 0;
    WriteIniInt("ittebattle", "cmode", course, ini_path_);
}

void ItteBattleState::ResetCourse(int index) {
    SaveCourse(index);
    ItteBattle& b = Chosen();
    b.course = course;
    b.Reset(Table(), Seed());
    b.Save(ItteBattle::FilePath(user_folder_, course));
}

void ItteBattleState::SaveChosen() { Chosen().Save(ItteBattle::FilePath(user_folder_, Chosen().course)); }

bool ItteBattleState::IsAnswer(move_word move) {
    const move_word answer = Table().Load(Chosen().current.problem);
    return answer != 0 && (move & 0x1fffff) == (answer & 0x1fffff);
}

std::string ItteBattleState::GetExplanation() { return Table().GetExplanation(Chosen().current.problem); }

std::vector<std::pair<move_word, std::string>> ItteBattleState::GetWrongTexts() {
    return Table().GetWrongTexts(Chosen().current.problem);
}

std::string ItteBattleState::ProblemFileName(const ItteBattleEntry& entry) {
    return Table().Filled(entry.problem) ? Table().slot(entry.problem).file : std::string();
}

std::string ItteBattleState::RecordResult(int result, std::string& finished_text) {
    ItteBattle& b = Chosen();
    std::string text;
    const int d = b.UpdateRating(Table(), result, ProgressMonthDay());
    char buffer[160];
    if (result == 1 && d != 0) {
        std::snprintf(buffer, sizeof buffer, "レーティング点が%d(+%d)点に上がりました", b.rating, d);
        text = buffer;
    } else if (result == -1 && d != 0) {
        std::snprintf(buffer, sizeof buffer, "レーティング点が%d(-%d)点に下がりました", b.rating, d);
        text = buffer;
    }
    finished_text.clear();
    if (!b.SelectNextProblem(Table(), Seed()) && (result == 1 || result == -1)) {
        std::snprintf(buffer, sizeof buffer, "挑戦できる問題がなくなりました。\nあなたの最終レーティングは %d です。",
                      b.rating);
        finished_text = buffer;
    }
    SaveChosen();
    return text;
}

// ---- the dialog's texts ----

ItteBattleView MakeItteBattleView(const ItteBattle& b, const ItteBattleProblems& table) {
    ItteBattleView v;
    char text[200];
    auto problem_text = [&](int slot) {
        const int p = table.Filled(slot) ? table.Rating(slot) : kItteBattleLevels[table.slot(slot).level].rating;
        std::snprintf(text, sizeof text, "%d点（%s）", p, ItteBattleLevelName(p).c_str());
        return std::string(text);
    };
    std::snprintf(text, sizeof text, "現在のレーティング　%d点（%s）", b.rating, ItteBattleLevelName(b.rating).c_str());
    v.rating = text;
    if (b.current.problem < 0 || b.current.problem >= ItteBattleProblems::kSlots) {
        v.next = "問題を選択してください";
    } else {
        v.next = "次の問題　" + std::to_string(b.current.problem + 1) + "番： " + problem_text(b.current.problem);
        v.can_start = true;
    }
    int wins = 0, draws = 0, losses = 0, best = b.rating;
    for (const ItteBattleEntry& e : b.history) {
        std::string date = "－";
        if (e.date != 0)
            date = std::to_string(e.date / 100) + "/" + std::to_string(e.date % 100);
        const char* mark = e.result == 1 ? "○" : e.result == 0 ? "△" : e.result == -1 ? "●" : "－";
        v.rows.push_back({date, std::to_string(e.rating), std::to_string(e.problem + 1), problem_text(e.problem), mark});
        wins += e.result == 1;
        draws += e.result == 0;
        losses += e.result == -1;
        best = std::max(best, e.rating);
    }
    std::snprintf(text, sizeof text, "達成率　　　 %d%%", 2 * wins);
    v.achievement = text;
    if (b.finished) {
        wins = b.wins;
        draws = b.draws;
        losses = b.losses;
    }
    const double rate = wins + losses < 1 ? 0.0 : static_cast<double>(wins) / (wins + losses);
    std::snprintf(text, sizeof text, "対局結果　　%d勝 %d敗 %d分 (勝率 %5.3f)", wins, losses, draws, rate);
    v.totals = text;
    std::snprintf(text, sizeof text, "最高レーティング 　　%d点（%s）", best, ItteBattleLevelName(best).c_str());
    v.best = text;
    return v;
}
