#include "training/dojo_records.h"

#include "game/levels.h"
#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "training/progress_file.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMaxRank = 16;

// The field between the first and the last TAB, or after the only one.
std::string tab_field(const std::string& rest, bool& has_tab) {
    const std::size_t first = rest.find('\t');
    has_tab = first != std::string::npos;
    if (!has_tab)
        return {};
    const std::size_t last = rest.rfind('\t');
    return last == first ? rest.substr(first + 1) : rest.substr(first + 1, last - first - 1);
}

// A leading decimal number as the C library reads one (blanks, sign, digits); 0 without digits.
int leading_count(const std::string& text) {
    long value = 0;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000)
        value = value * 10 + (text[i++] - '0');
    return static_cast<int>(negative ? -value : value);
}

} // namespace

void ParseDojoIndex(const std::string& text, dojo_index& index) {
    index = {};
    for (const std::string& line : SplitTextLines(text)) {
        if (line.empty())
            continue;
        std::size_t dashes = 0;
        while (dashes < line.size() && line[dashes] == '-')
            ++dashes;
        const std::string rest = line.substr(dashes);
        const std::string name = rest.substr(0, rest.find('\t'));
        bool has_tab = false;
        const std::string field = tab_field(rest, has_tab);
        const int count = std::clamp(has_tab ? leading_count(field) : 0, 0, dojo_index::max_positions);
        if (dashes == 0) {
            index.strategies.push_back({name, field, {}});
            continue;
        }
        if (index.strategies.empty())
            continue;
        index.total += count;
        dojo_strategy& s = index.strategies.back();
        if (dashes == 1)
            s.openings.push_back({name, {}});
        else if (dashes == 2 && !s.openings.empty())
            s.openings.back().variations.push_back({name, count});
    }
}

bool LoadDojoIndex(const std::string& dojo_folder, dojo_index& index) {
    std::string bytes;
    if (!read_whole_file(dojo_folder + "index.txt", bytes)) {
        index = {};
        return false;
    }
    ParseDojoIndex(cp932_to_utf8(bytes), index);
    return true;
}

std::string DojoPositionName(int k) {
    static const char* const digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (k < 1 || k > 99)
        return std::to_string(k);
    const int t = k / 10, u = k % 10;
    std::string name;
    if (t >= 2)
        name += digits[t];
    if (t >= 1)
        name += "十";
    if (u >= 1)
        name += digits[u];
    return name;
}

std::string DojoGameKey(const std::string& code, int opening, int variation, int position) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02d%02d%02d", opening, variation, position);
    return code + digits;
}

bool ParseDojoRecord(const std::string& line, DojoRecord& record) {
    const std::vector<std::string> f = ProgressFields(line);
    if (f.size() < 5)
        return false;
    DojoRecord r;
    r.key = f[0];
    r.date = f[1];
    if (!ParseProgressInt(f[2], r.side) || !ParseProgressInt(f[3], r.level) || !ParseProgressInt(f[4], r.result))
        return false;
    // A level past the table would make its points overflow; such a line is not one of ours.
    if (r.side < 0 || r.side > 1 || r.level < 0 || r.level >= kDojoLevels || r.result < 0 || r.result > 2)
        return false;
    record = std::move(r);
    return true;
}

dojo_records::dojo_records(std::string user_folder) : folder_(std::move(user_folder)) { Load(); }

bool dojo_records::Load() {
    records_.clear();
    std::vector<std::string> lines;
    const bool read = ReadProgressLines(path(), lines);
    for (const std::string& line : lines) {
        DojoRecord r;
        if (ParseDojoRecord(line, r))
            records_.push_back(std::move(r));
    }
    Recount();
    return read;
}

void dojo_records::Recount() {
    best_.clear();
    points_ = 0;
    for (const DojoRecord& r : records_)
        if (r.result == 0) {
            auto [it, added] = best_.try_emplace({r.key, r.side}, r.level);
            if (!added)
                it->second = std::max(it->second, r.level);
        }
    for (const auto& [key, level] : best_)
        points_ += std::int64_t{1} << level;
}

bool dojo_records::UpdateResult(const std::string& key, int side, int level, int result) {
    DojoRecord r{key, ProgressDate(), side != 0 ? 1 : 0, std::clamp(level, 0, kDojoLevels - 1),
                 std::clamp(result, 0, 2)};
    std::vector<std::string> lines;
    for (const DojoRecord& x : records_)
        lines.push_back(x.key + " " + x.date + " " + std::to_string(x.side) + " " + std::to_string(x.level) + " " +
                        std::to_string(x.result));
    lines.push_back(r.key + " " + r.date + " " + std::to_string(r.side) + " " + std::to_string(r.level) + " " +
                    std::to_string(r.result));
    if (!WriteProgressLines(path(), lines))
        return false;
    records_.push_back(std::move(r));
    Recount();
    return true;
}

bool dojo_records::Reset() {
    if (!WriteProgressLines(path(), {}))
        return false;
    records_.clear();
    Recount();
    return true;
}

int dojo_records::BestWin(const std::string& key, int side) const {
    const auto it = best_.find({key, side});
    return it == best_.end() ? -1 : it->second;
}

dojo_rank DojoRank(std::int64_t points, std::int64_t total) {
    dojo_rank r;
    if (total <= 0)
        return r;
    // 2^j * Z grows past any 64-bit point total long before j reaches 62 unless Z is huge; stop before overflow.
    for (int j = 1; j < 62; ++j) {
        if (total > (INT64_MAX >> j))
            return {std::min(j, kMaxRank), 0};
        const std::int64_t threshold = total << j;
        if (threshold > points)
            return {std::min(j, kMaxRank), threshold - points};
    }
    return {kMaxRank, 0};
}

const char* DojoRankName(int rank) {
    static const char* const names[kMaxRank] = {"よちよち", "ひよっこ", "入門", "初級者", "中級者", "上級者",
                                                "有段者", "高段者", "師範代", "県代表", "トップアマ", "アマ名人",
                                                "プロ", "プロ+", "トッププロ", "名人"};
    return names[std::clamp(rank, 1, kMaxRank) - 1];
}

std::string DojoLevelName(int level_index) { return std::string(LevelName(level_index + 2)); }

std::string DojoBestWinText(int side, int best_level) {
    const std::string head = side == 0 ? "最高勝利レベル（先手）  " : "最高勝利レベル（後手）  ";
    if (best_level < 0)
        return head + "なし";
    return head + DojoLevelName(best_level) + "　（" + std::to_string(std::int64_t{1} << best_level) + "点）";
}

std::string DojoPointsText(std::int64_t points) { return "通算ポイント " + std::to_string(points) + "点"; }

std::string DojoRankText(const dojo_rank& rank) {
    return std::string("あなたの定跡レベルは　「") + DojoRankName(rank.rank) + "」　です。";
}

std::string DojoNeededText(const dojo_rank& rank) {
    return rank.rank < 12 ? "（昇格まであと " + std::to_string(rank.needed) + "点）" : std::string();
}

int DojoGameResult(int winner, int user_side) {
    if (winner == 1 || winner == 2)
        return winner - 1 == user_side ? 0 : 2;
    return 1;
}
