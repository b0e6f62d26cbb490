#include "training/joseki_tsugi.h"

#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"
#include "training/progress_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

joseki_tsugi_book::joseki_tsugi_book(std::string program_folder, std::string user_folder)
    : program_folder_(std::move(program_folder)), user_folder_(std::move(user_folder)) {}

namespace {

int leading_int(const std::string& text, int missing) {
    if (text.empty())
        return missing;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

bool joseki_tsugi_book::LoadIndex() {
    type_names.clear();
    type_folders.clear();
    class_names.clear();
    strategy_names_.clear();
    index_records_.clear();
    records.clear();
    std::vector<std::string> lines;
    if (!ReadProgressLines(program_folder_ + "josekitsugi/index.txt", lines))
        return false;
    int klass = 0, strategy = 0;
    for (const std::string& line : lines) {
        std::size_t level = 0;
        while (level < line.size() && line[level] == '-')
            ++level;
        if (level >= 3 || level == line.size())
            continue;
        const std::size_t tab = line.find('\t', level);
        const std::string name = line.substr(level, tab == std::string::npos ? std::string::npos : tab - level);
        std::string value;
        bool has_value = tab != std::string::npos;
        if (has_value) {
            const std::size_t last = line.rfind('\t');
            value = last > tab ? line.substr(tab + 1, last - tab - 1) : line.substr(tab + 1);
        }
        if (level == 0) {
            std::string folder = value;
            for (char& c : folder)
                if (c == '\\')
                    c = '/';
            if (!folder.empty() && folder.back() != '/')
                folder += '/';
            type_names.push_back(name);
            type_folders.push_back(folder);
            class_names.emplace_back();
            klass = strategy = 0;
        } else if (type_names.empty()) {
            continue;  // a class or strategy before any type belongs nowhere
        } else if (level == 1) {
            class_names.back().push_back(name);
            ++klass;
            strategy = 0;
        } else if (klass > 0) {
            ++strategy;
            const int type = static_cast<int>(type_names.size());
            strategy_names_.push_back({type, klass, strategy, name});
            JosekiTsugiRecord r;
            r.type = type;
            r.klass = klass;
            r.strategy = strategy;
            r.problems = has_value ? leading_int(value, -1) : -1;
            index_records_.push_back(r);
        }
    }
    records = index_records_;
    return true;
}

bool joseki_tsugi_book::LoadRecords() {
    std::vector<std::string> lines;
    if (!ReadProgressLines(FilePath(), lines)) {
        SaveRecords();
        return false;
    }
    records.clear();
    for (const std::string& line : lines) {
        JosekiTsugiRecord r;
        if (std::sscanf(line.c_str(), "%d/%2d/%2d %d %d %d", &r.type, &r.klass, &r.strategy, &r.right, &r.attempts,
                        &r.problems) == 6)
            records.push_back(r);
    }
    return true;
}

bool joseki_tsugi_book::SaveRecords() const {
    std::vector<std::string> lines;
    for (const JosekiTsugiRecord& r : records) {
        char text[96];
        std::snprintf(text, sizeof text, "%d/%02d/%02d %d %d %d", r.type, r.klass, r.strategy, r.right, r.attempts,
                      r.problems);
        lines.push_back(text);
    }
    return WriteProgressLines(FilePath(), lines);
}

int joseki_tsugi_book::UpdateResult(int index, bool right) {
    if (index < 0 || index >= static_cast<int>(records.size()))
        return 0;
    if (right)
        ++records[index].right;
    SaveRecords();
    return right ? 1 : 0;
}

void joseki_tsugi_book::CountAttempt(int index) {
    if (index < 0 || index >= static_cast<int>(records.size()))
        return;
    ++records[index].attempts;
    SaveRecords();
}

void joseki_tsugi_book::ResetRecords() {
    std::error_code ec;
    std::filesystem::remove(FilePath(), ec);
    LoadIndex();
    SaveRecords();
    LoadRecords();
}

std::string joseki_tsugi_book::ProblemPath(int index) const {
    if (index < 0 || index >= static_cast<int>(records.size()))
        return {};
    const JosekiTsugiRecord& r = records[index];
    const std::string folder = r.type >= 1 && r.type <= static_cast<int>(type_folders.size()) ? type_folders[r.type - 1] : "";
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d.kif", r.klass, r.strategy, r.right + 1);
    return program_folder_ + "josekitsugi/" + folder + name;
}

std::string joseki_tsugi_book::StrategyName(const JosekiTsugiRecord& r) const {
    for (const named& n : strategy_names_)
        if (n.type == r.type && n.klass == r.klass && n.strategy == r.strategy)
            return n.name;
    return {};
}

namespace {

// right x 100 / problems in single precision, truncated; 0 for a strategy without problems.
int percent(int right, int problems) {
    return problems <= 0 ? 0 : static_cast<int>(static_cast<float>(right) * 100.0f / static_cast<float>(problems));
}

} // namespace

std::vector<JosekiTsugiRow> joseki_tsugi_book::Rows(int type, int klass, int& first_shown) const {
    std::vector<JosekiTsugiRow> rows;
    first_shown = -1;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const JosekiTsugiRecord& r = records[i];
        if (r.type != type || r.klass != klass)
            continue;
        if (first_shown < 0)
            first_shown = i;
        rows.push_back({StrategyName(r), std::to_string(r.problems), std::to_string(r.right),
                        std::to_string(percent(r.right, r.problems)) + "%"});
    }
    return rows;
}

std::string joseki_tsugi_book::TotalsText() const {
    int problems = 0, right = 0;
    for (const JosekiTsugiRecord& r : records) {
        problems += r.problems;
        right += r.right;
    }
    const float rate = problems <= 0 ? 0.0f : static_cast<float>(right) * 100.0f / static_cast<float>(problems);
    char text[128];
    std::snprintf(text, sizeof text, "問題数: %d / 正解数: %d / 達成率: %.2f%%", problems, right, static_cast<double>(rate));
    return text;
}

bool ReadJosekiTsugiQuestion(const std::string& path, kifu_tree& question, move_word& answer, std::string& explanation,
                             std::vector<std::pair<move_word, std::string>>* others) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    if (!filter.read_file(path, tree, shown))
        return false;
    kifu_node* last = &tree.root();
    while (last->next() && last->next()->kind == node_move)
        last = last->next();
    if (last == &tree.root())
        return false;
    answer = last->engine_move() & 0x1fffff;
    explanation = last->comment;
    if (others) {
        others->clear();
        for (const kifu_node* n : last->prev()->children())
            if (n != last && n->kind == node_move)
                others->emplace_back(n->engine_move() & 0x1fffff, n->comment);
    }
    tree.cut_after(last->prev());
    question = tree;
    return true;
}
