#include "training/tsume_dojo_records.h"

#include "platform/file_io.h"
#include "records/kifu_tree.h"
#include "training/progress_file.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

constexpr const char* kGradeNames[] = {"10級", "９級", "８級", "７級", "６級", "５級", "４級", "３級",
                                       "２級", "１級", "初段", "初段半", "二段", "二段半", "三段", "三段半",
                                       "四段", "四段半", "五段", "五段半", "六段", "プロ級"};

bool parse_entry(const std::string& line, TsumeDojoEntry& e) {
    const std::vector<std::string> f = ProgressFields(line);
    return f.size() == 4 && ParseProgressInt(f[0], e.difficulty) && ParseProgressInt(f[1], e.hints) &&
           e.hints >= 0 && IsProgressDate(f[2]) && (e.date = f[2], true) && ParseProgressInt(f[3], e.score) &&
           e.score >= 0 && e.score <= 10;
}

} // namespace

tsume_dojo_records::tsume_dojo_records(const std::string& user_folder, const std::string& program_folder)
    : user_folder_(user_folder), program_folder_(program_folder) {
    LoadRecords();
}

std::string tsume_dojo_records::ProblemPath(int problem) const {
    char name[32];
    std::snprintf(name, sizeof name, "tsumedojo/%04d.csa", problem + 1);
    return program_folder_ + name;
}

bool tsume_dojo_records::LoadRecords() {
    auto fresh = [&](int k) { return TsumeDojoEntry{ReadTsumeDojoDifficulty(ProblemPath(k)), 0, ".", 0}; };
    if (LoadProgressEntries(FilePath(), kProblems, entries_, parse_entry, fresh))
        return true;
    SaveRecords();
    return false;
}

bool tsume_dojo_records::SaveRecords() const {
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    for (const TsumeDojoEntry& e : entries_)
        lines.push_back(std::to_string(e.difficulty) + " " + std::to_string(e.hints) + " " + e.date + " " +
                        std::to_string(e.score));
    return WriteProgressLines(FilePath(), lines);
}

int tsume_dojo_records::UpdateResult(int problem, bool solved) {
    if (problem < 0 || problem >= kProblems)
        return 0;
    TsumeDojoEntry& e = entries_[problem];
    e.date = ProgressDate();
    const int old = e.score;
    e.score = std::max(old, solved ? TsumeDojoPoints(e.hints) : 0);
    SaveRecords();
    return e.score - old;
}

void tsume_dojo_records::Reset() {
    for (TsumeDojoEntry& e : entries_) {
        e.hints = 0;
        e.date = ".";
        e.score = 0;
    }
    SaveRecords();
}

bool tsume_dojo_records::GrantHint(int problem, int plies) {
    if (problem < 0 || problem >= kProblems || 2 * entries_[problem].hints >= plies - 3)
        return false;
    ++entries_[problem].hints;
    SaveRecords();
    return true;
}

int tsume_dojo_records::Total() const {
    int total = 0;
    for (const TsumeDojoEntry& e : entries_)
        total += e.score;
    return total;
}

int tsume_dojo_records::Solved() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const TsumeDojoEntry& e) { return e.score > 0; }));
}

int TsumeDojoPoints(int hints) {
    int points = 10;
    for (int i = 0; i < hints && points > 0; ++i)
        points /= 2;
    return std::max(points, 1);
}

int ReadTsumeDojoDifficulty(const std::string& path) {
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return 0;
    std::istringstream in(bytes.substr(0, bytes.find('\n')));
    std::string word;
    int number = 0;
    if (!(in >> word >> number))
        return 0;
    return number - 4;
}

const char* TsumeDojoGradeName(int total) {
    const int index = std::clamp(total / 500, 0, 21);
    return kGradeNames[index];
}

std::string TsumeDojoGradeText(int total) {
    return std::string("あなたの終盤力は ") + TsumeDojoGradeName(total) + " （" + std::to_string(total) + "点） です。";
}

std::string TsumeDojoNextGradeText(int total) {
    if (total >= 10000)
        return "☆★☆　完全クリア　☆★☆";
    return "昇級まであと " + std::to_string(500 * (total / 500 + 1) - total) + "点。";
}

std::string RemainingProblemsText(int solved, int problems) {
    return "完全制覇まであと " + std::to_string(problems - solved) + " 問。";
}

bool TsumeDojoSolved(const kifu_tree& record) {
    const kifu_node* end = const_cast<kifu_tree&>(record).root().line_end();
    if (!end || end->result_winner() != 1)
        return false;
    int back = 1;
    for (const kifu_node* node = end; node && node != &record.root(); node = node->prev(), ++back)
        if (back % 2 == 0 && (node->kind != node_move || !node->check))
            return false;
    return true;
}

tsume_dojo_outcome TsumeDojoGameOver(const kifu_tree& record, int problem, const std::string& user_folder,
                                     const std::string& program_folder) {
    tsume_dojo_records records(user_folder, program_folder);
    tsume_dojo_outcome out;
    if (!TsumeDojoSolved(record)) {
        records.UpdateResult(problem, false);
        out.text = "不正解です";
        return out;
    }
    const int gain = records.UpdateResult(problem, true);
    out.text = "正解です！";
    if (gain > 0) {
        out.text += "（+" + std::to_string(gain) + "点）";
        out.trophy = TrophyAfterGame(gain, records.Solved());
    }
    return out;
}
