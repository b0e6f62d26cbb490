#include "game/kento_table.h"

#include <algorithm>
#include <memory>

#include "core/types.h"

void kento_table::request_restart(bool can_analyse) {
    std::lock_guard<std::mutex> guard(lock);
    changed = true;
    analysable = can_analyse;
}

int kento_table::candidate_count() const {
    return std::clamp(wanted_count.load(std::memory_order_relaxed), 1, MAX_CANDIDATES);
}

kento_table& kento_table::instance() {
    static kento_table table;
    return table;
}

std::int32_t& mate_status(analysis_record& record, int side) {
    return side_index(side) == 0 ? record.tail1 : record.tail2;
}

std::array<int, 2> restore_analysis(kento_table& table, const analysis_cache& cache, const position_key& key,
                                    int side) {
    std::lock_guard<std::mutex> guard(table.lock);
    table.done = false;
    analysis_record& r = table.record;
    r.side = side;
    r.header2 = 0;
    r.header3 = 0;
    r.line_count = 0;
    r.tail1 = MATE_STATUS_NONE;
    r.tail2 = MATE_STATUS_NONE;
    cache.contains(key, r);
    r.line_count = std::min(r.line_count, table.candidate_count());
    table.shown_depth = r.header3 == 0 ? r.header2 - 2 : r.header2;
    table.changed = true;
    return {r.tail1, r.tail2};
}

std::optional<int> begin_depth(kento_table& table, int d) {
    std::lock_guard<std::mutex> guard(table.lock);
    analysis_record& r = table.record;
    if (d > r.header2) {
        r.header2 = d;
        r.header3 = 0;
        return 0;
    }
    if (d == r.header2) return r.header3;
    return std::nullopt;
}

namespace {
// True when value a is worse than b for the side to move (the first player wants larger values).
bool worse_for(int side, std::int32_t a, std::int32_t b) { return side == FIRST ? a < b : a > b; }
}  // namespace

void insert_candidate(analysis_record& record, const kento_candidate& entry, int n, int side, int wanted) {
    auto& lines = record.lines;
    const int cap = analysis_record::MAX_LINES;
    int listed = std::clamp(record.line_count, n - 1, cap);
    // Make room at n - 1; the old entries below move down one (the tenth falls off).
    const int last = std::min(listed, cap - 1);
    for (int i = last; i > n - 1; --i) lines[i] = lines[i - 1];
    lines[n - 1] = entry;
    listed = std::min(listed + 1, cap);
    for (int i = n - 1; i > 0 && worse_for(side, lines[i - 1].value, lines[i].value); --i) std::swap(lines[i - 1], lines[i]);
    // The same move left from the previous depth is now listed among the done ones.
    for (int i = n; i < listed; ++i) {
        if (!is_null_move(entry.move) && move_body(lines[i].move) == move_body(entry.move)) {
            for (int k = i; k + 1 < listed; ++k) lines[k] = lines[k + 1];
            lines[listed - 1] = kento_candidate{};
            --listed;
            break;
        }
    }
    record.header3 = n;
    record.line_count = std::max(n, std::min(listed, std::clamp(wanted, 1, cap)));
}

std::string candidate_move_text(const std::string& move_text, int mark) {
    static const char* const marks[] = {"", "詰めろ逃れ", "詰めろ", "詰めろ逃れの詰めろ"};
    if (mark <= 0 || mark > 3) return move_text;
    return move_text + "(" + marks[mark] + ")";
}

std::string candidate_line_text(const std::vector<std::string>& texts,
                                const std::function<std::optional<std::pair<std::string, std::string>>(std::size_t)>& cached) {
    if (texts.size() <= 1) return "---";
    if (texts[1] == "定跡手") return "----";
    std::string out;
    for (std::size_t i = 1; i < texts.size(); ++i) {
        if (texts[i] == "▲パス" || texts[i] == "△パス") break;
        out += texts[i];
        if (cached) {
            if (auto found = cached(i)) {
                out += found->first;
                out += found->second;
                break;
            }
        }
    }
    // A pass right after the candidate leaves no line to show: the same as a one-move line.
    return out.empty() ? "---" : out;
}

std::function<std::optional<std::pair<std::string, std::string>>(std::size_t)> cached_line_lookup(
    const shogiban& board, const std::vector<move_word>& line, const analysis_cache& cache) {
    // The walk goes on from where the last call left it: candidate_line_text asks for i = 1, 2, ... in turn.
    auto walk = std::make_shared<shogiban>(board);
    auto played = std::make_shared<std::size_t>(0);
    return [walk, played, line, &cache](std::size_t i) -> std::optional<std::pair<std::string, std::string>> {
        if (i < *played) return std::nullopt;
        for (; *played <= i && *played < line.size(); ++*played) {
            if (!walk->is_legal(line[*played])) return std::nullopt;
            walk->do_move(line[*played]);
        }
        analysis_record seen;
        if (*played <= i || !cache.contains(walk->key(), seen) || seen.line_count == 0) return std::nullopt;
        return std::pair{seen.lines[0].text1, seen.lines[0].text2};
    };
}

int drop_shallow_ancestors(analysis_cache& cache, const shogiban& board) {
    int dropped = 0;
    analysis_record record;
    for (int ply = board.ply() - 1; ply >= 0; --ply) {
        const position_key key = board.key_at(ply);
        if (cache.contains(key, record) && record.header2 < 2 * (board.ply() - ply) && cache.remove(key)) ++dropped;
    }
    return dropped;
}
