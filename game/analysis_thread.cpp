// The consideration analysis: the engine ranks up to ten candidate moves of the shown position, deepening two
// plies at a time, and writes them into the consideration table for the window.
#include <algorithm>
#include <array>

#include "game/kento_table.h"
#include "game/think_controller.h"
#include "platform/threads.h"
#include "mate/dfpn.h"
#include "mate/mate_table.h"
#include "search/trans_table.h"

namespace {

constexpr int kFirstDepth = 4;
constexpr int kLastDepth = 34;
constexpr long long kMarkDfpnNodes = 3000;

// Feeds the analyses of the other cached positions to the search as exact results of their depth.
void feed_cached_analyses(trans_table& tt, const analysis_cache& cache, const position_key& skip) {
    analysis_summary summary;
    analysis_record record;
    for (std::size_t i = 0; cache.entry_at(i, summary); ++i) {
        const position_key key{summary.key_low, summary.key_high, summary.hand};
        if (key == skip || !cache.contains(key, record) || record.line_count == 0) continue;
        tt.store(key, record.header2 * 100, record.lines[0].value, BOUND_EXACT, record.lines[0].move);
    }
}

position_key after_pass(const shogiban& b) {
    position_key key = b.key();
    key.update(b, 0);
    return key;
}

// True when the mate table holds a proof that `attacker` mates in the position of `key`.
bool proven_mate(mate_table& mates, const position_key& key, int attacker) {
    std::uint32_t pn = 1, dn = 1, length = 0;
    hand_word hand = 0;
    return mates.lookup_dfpn(key, attacker, pn, dn, length, hand, nullptr) && pn == 0;
}

// True when side s is in check at each of its turns while the legal part of the line is played on b (b
// comes back unchanged); false at once when s is to move and not in check.
bool checked_along(shogiban& b, const std::vector<move_word>& line, int s) {
    if (b.side() == s && !b.in_check()) return false;
    std::size_t played = 0;
    bool checked = true;
    for (; played < line.size() && b.is_legal(line[played]); ++played) {
        b.do_move(line[played]);
        if (b.side() == s && !b.in_check()) {
            checked = false;
            ++played;
            break;
        }
    }
    while (played-- > 0) b.undo_move();
    return checked;
}

// Whether `attacker` mates in b's position: a proof in the mate table (under `key`, the key the search stores
// it by) or a short df-pn search.
bool finds_mate(mate_table& mates, shogiban& b, const position_key& key, int attacker) {
    if (proven_mate(mates, key, attacker)) return true;
    move_list line;
    return dfpn(mates, 0, kMarkDfpnNodes, b, b.key(), attacker, line, false) >= 0;
}

}  // namespace

bool ThinkController::StartAnalysis() {
    if (busy_) return false;
    busy_ = true;
    searcher_.control().stop.clear();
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

// Cleared in place: the GUI thread may be reading the table through position_table().
void ThinkController::ClearPositionTable() { analyses_->clear(); }

void ThinkController::AnalysisMain() {
    kento_table& table = kento_table::instance();
    shogiban b(board_);
    const int w = b.side();
    const position_key key = b.key();
    std::array<int, 2> statuses = restore_analysis(table, *analyses_, key, w);
    int& mine = statuses[side_index(w)];
    int& theirs = statuses[side_index(~w)];
    mate_table& mates = searcher_.mate_table();
    searcher_.new_game();
    move_list found;
    int best_value = 0;
    std::vector<move_word> best_line;
    bool stopped = false;
    int deepest = 0;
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
            if (table.accumulation.load() == 0) feed_cached_analyses(searcher_.trans_table(), *analyses_, key);
            searcher_.trans_table().remove(key);
            searcher_.forbid_moves(b, found);
            move_list line;
            const int v = searcher_.search(b, d * 100, line, 0, 0, 0, 0xffffffffu, probe, true, nullptr, 0);
            if (line.empty()) break;
            const move_word m = line.first()->move;
            // With every other move forbidden the search falls back on a found one: the moves have run out.
            bool repeated = false;
            for (const auto* p = found.first(); p != found.sentinel(); p = p->next)
                repeated = repeated || move_body(p->move) == move_body(m);
            if (repeated) break;
            found.push_back(m);
            if (searcher_.control().stop.is_raised()) {
                stopped = true;
                break;
            }
            std::vector<move_word> pv;
            for (const auto* p = line.first(); p != line.sentinel(); p = p->next) pv.push_back(p->move);
            if (j == 0) {
                best_value = v;
                best_line = pv;
                deepest = std::max(deepest, d);
            }
            b.move(m, true);
            const bool safe = b.king_unattacked();
            b.undo(true);
            if (!safe) continue;  // never listed; it stays forbidden
            ++n;
            // The root's mate statuses, from the proofs the searches left in the mate table.
            if (theirs != MATE_STATUS_PROVEN && checked_along(b, pv, ~w) && proven_mate(mates, key, w))
                theirs = MATE_STATUS_PROVEN;
            if (mine != MATE_STATUS_PROVEN && checked_along(b, pv, w)) {
                if (proven_mate(mates, key, ~w)) mine = MATE_STATUS_PROVEN;
            } else if (mine == MATE_STATUS_NONE && !b.in_check() && proven_mate(mates, after_pass(b), ~w)) {
                mine = MATE_STATUS_THREAT;
            }
            {
                std::lock_guard<std::mutex> guard(table.lock);
                mate_status(table.record, FIRST) = statuses[0];
                mate_status(table.record, ~FIRST) = statuses[1];
                table.shown_depth = d;
                table.changed = true;
            }
            int mark = 0;
            b.do_move(m);
            if (!b.in_check()) {
                if (mine == MATE_STATUS_THREAT && !finds_mate(mates, b, b.key(), ~w)) mark |= MARK_ESCAPE;
                if (finds_mate(mates, b, after_pass(b), w)) {
                    mark |= MARK_THREAT;
                    analysis_record after;
                    if (analyses_->contains(b.key(), after) && mate_status(after, ~w) == MATE_STATUS_NONE) {
                        mate_status(after, ~w) = MATE_STATUS_THREAT;
                        analyses_->insert(b.key(), after);
                    }
                }
            }
            b.undo_move();
            std::vector<std::string> texts;
            BuildPV(pv, texts);
            if (texts.empty()) continue;
            // A position of the line analysed before lends its first candidate and ends the line text.
            const std::string line_text = candidate_line_text(texts, cached_line_lookup(b, pv, *analyses_));
            if (n > kento_table::MAX_CANDIDATES) continue;
            kento_candidate entry;
            analysis_record_from_book(entry, candidate_move_text(texts[0], mark), line_text, v, m, key, archive_, GetBook());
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
            searcher_.trans_table().remove(b.key());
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
    if (table.accumulation.load() == 0 && deepest > 0) drop_shallow_ancestors(*analyses_, b);
    table.done = true;
    table.changed = true;
}
