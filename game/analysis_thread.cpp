// The consideration analysis: the engine ranks up to ten candidate moves of the shown position, deepening two
// plies at a time, and writes them into the consideration table for the window.
#include <algorithm>

#include "game/kento_table.h"
#include "game/think_controller.h"
#include "platform/threads.h"

namespace {

constexpr int kFirstDepth = 4;
constexpr int kLastDepth = 34;

}  // namespace

bool ThinkController::StartAnalysis() {
    if (busy_) return false;
    busy_ = true;
    stop_flag.clear();
    resign_ = false;
    turn_ = side_index(board_.side());
    line_.assign(1, 0);
    value_ = 0;
    ponder_ = true;  // so that OnOpponentMove also stops this thread
    result_known_ = false;
    if (!StartWorker(true, &ThinkController::AnalysisMain)) {
        busy_ = false;
        return false;
    }
    return true;
}

bool ThinkController::StopAnalysis() {
    if (!busy_) return false;
    JoinWorker();
    busy_ = false;
    return true;
}

void ThinkController::ClearPositionTable() { analyses_ = std::make_unique<analysis_cache>(); }

void ThinkController::AnalysisMain() {
    kento_table& table = kento_table::instance();
    shogiban b(board_);
    const int w = b.side();
    const position_key key = b.key();
    restore_analysis(table, *analyses_, key, w);
    searcher_.new_game();
    move_list found;
    int best_value = 0;
    std::vector<move_word> best_line;
    bool stopped = false;
    for (int d = kFirstDepth; d <= kLastDepth && !stopped; d += 2) {
        const std::optional<int> resume = begin_depth(table, d);
        if (!resume) continue;
        const bool probe = table.book_use.load() != 0;
        int n = 0;
        for (int j = 0; j < table.candidate_count(); ++j) {
            if (j < *resume) {
                // Already listed at this depth by an earlier run on this position.
                std::lock_guard<std::mutex> guard(table.lock);
                found.push_back(table.record.lines[j].move);
                best_value = table.record.lines[0].value;
                ++n;
                continue;
            }
            Searcher::trans_table().remove(key);
            searcher_.forbid_moves(b, found);
            move_list line;
            const int v = searcher_.search(b, d * 100, line, 0, 0, 0, 0xffffffffu, probe, true, nullptr, 0);
            if (line.empty()) break;
            const move_word m = line.first()->move;
            found.push_back(m);
            if (stop_flag.is_raised()) {
                stopped = true;
                break;
            }
            std::vector<move_word> pv;
            for (const auto* p = line.first(); p != line.sentinel(); p = p->next) pv.push_back(p->move);
            if (j == 0) {
                best_value = v;
                best_line = pv;
            }
            b.move(m, true);
            const bool safe = b.king_unattacked();
            b.undo(true);
            if (!safe) continue;  // never listed; it stays forbidden
            ++n;
            std::vector<std::string> texts;
            BuildPV(pv, texts);
            if (texts.empty()) continue;
            const std::string line_text = candidate_line_text(texts, nullptr);
            if (n > kento_table::MAX_CANDIDATES) continue;
            kento_candidate entry;
            analysis_record_from_book(entry, candidate_move_text(texts[0], 0), line_text, v, m, key, archive_, GetBook());
            std::lock_guard<std::mutex> guard(table.lock);
            insert_candidate(table.record, entry, n, w, table.candidate_count());
            table.shown_depth = d;
            table.changed = true;
        }
        if (stopped) break;
        // Each depth searches its candidates afresh: the positions after them leave the table.
        for (const auto* p = found.first(); p != found.sentinel(); p = p->next) {
            if (!b.is_legal(p->move)) continue;
            b.do_move(p->move);
            Searcher::trans_table().remove(b.key());
            b.undo_move();
        }
        found.clear();
    }
    if (!stopped) {
        line_ = best_line.empty() ? std::vector<move_word>{0} : best_line;
        value_ = best_value;
    }
    std::lock_guard<std::mutex> guard(table.lock);
    analyses_->insert(key, table.record);
    table.done = true;
    table.changed = true;
}
