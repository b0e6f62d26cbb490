#include "search/searcher.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/evaluate.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "search/move_model.h"
#include "search/node_search.h"
#include "search/root_search.h"

namespace {

// Memory assumed when the installed memory cannot be read.
constexpr int DEFAULT_MEMORY_MIB = 4096;

// Entries that are not search results: forbidden moves and game positions.
constexpr int FORBIDDEN_VALUE = 9999999;
constexpr int FLAGGED_HISTORY_VALUE = 100000;
constexpr int ALTERNATE_HISTORY_VALUE = 5000;
constexpr int MAX_HISTORY_RECORDS = 20;

// Cuts the line at its first move that cannot be played in a game there: the search's lines end in moves it
// judged without making them (the quiescence's static captures), which may leave the mover's king attacked. A
// line that opens with a pass, the answer "no move", stays as it is.
void cut_at_illegal_move(shogiban& board, move_list& line) {
    if (line.empty() || is_null_move(line.first()->move)) return;
    std::vector<move_word> moves;
    for (const list_node& n : line) moves.push_back(n.move);
    std::size_t keep = legal_prefix_length(board, moves);
    list_node* n = line.first();
    for (; keep > 0; --keep) n = n->next;
    while (n != line.sentinel()) n = line.erase(n);
}

}  // namespace

int installed_memory_mib(const std::string& meminfo_path) {
    std::ifstream in(meminfo_path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        std::istringstream fields(line.substr(9));
        unsigned long long kib = 0;
        std::string unit;
        if (!(fields >> kib >> unit) || unit != "kB" || kib == 0) return -1;
        // Total bytes shifted right by 20, kept as a 32-bit number.
        return static_cast<int>(static_cast<std::uint32_t>(kib >> 10) & 0x7fffffff);
    }
    return -1;
}

std::uint32_t table_entries_for_memory(int mib) {
    const double x = std::min(static_cast<double>(static_cast<std::uint32_t>(mib)) * 0.1, 1600.0);
    return static_cast<std::uint32_t>(std::trunc(x)) * 10000u;
}

int round_max_logp(int max_logp, std::uint32_t key_low) {
    if (max_logp >= 600 || max_logp % 100 == 0) return max_logp;
    const int d = max_logp / 100 * 100;
    const int r = max_logp - d;
    const int rounded = static_cast<int>(key_low % 100u) < r ? d + 100 : d;
    // A positive budget rounded to nothing would search nothing: the engine would find no move and resign, as
    // the weakest levels (budgets below 100) did in about a third of the positions out of the book.
    return max_logp > 0 ? std::max(rounded, 100) : rounded;
}

int cap_single_evasion(shogiban& board, int max_logp) {
    if (!board.in_check()) return max_logp;
    move_list evasions(0);
    if (generate_evasions(board, evasions) != 1) return max_logp;
    return std::min(max_logp, 800);
}

std::uint32_t Searcher::prepare(std::uint32_t table_entries) {
    evalmodel::load(GetProgramFolder() + "kifuu/default.evm");
    if (table_entries != 0) return table_entries;
    int mib = installed_memory_mib();
    if (mib < 0) {
        GetDebugDialog() << "搭載メモリ容量の取得に失敗しました。";
        mib = DEFAULT_MEMORY_MIB;
    }
    return table_entries_for_memory(mib);
}

Searcher::Searcher(std::uint32_t table_entries)
    : entries_(prepare(table_entries)),
      table_(std::make_unique<::trans_table>(entries_)),
      mates_(std::make_unique<::mate_table>(entries_)),
      book_(std::make_unique<::joseki_file>()) {
    table_->obey(&control_.stop);
    mates_->obey(&control_.stop);
    const std::string model_path = GetProgramFolder() + "kifuu/default.pm";
    if (model_.load(model_path)) {
        std::cerr << "loaded: " << model_path << std::endl;
        check_move_model_size(model_);
    } else {
        std::cerr << "warning: cannot open " << model_path << std::endl;
    }
    settings_.model = &model_;
}

Searcher::~Searcher() = default;

void Searcher::new_game() {
    table_->clear();
    mates_->clear();
    replies_.clear();
}

void Searcher::new_search() {
    table_->next_generation();
    mates_->clear();
    replies_.clear();
}

int Searcher::search(const shogiban& board, int max_logp, move_list& pv, std::uint32_t avoid_low,
                     std::uint32_t avoid_high, hand_word avoid_hand, std::uint32_t book_mask, bool probe_root,
                     bool root_option, const int* style_scales, move_word previous_move) {
    clear_eval_cache();
    if (max_logp < 600 && max_logp % 100 != 0) {
        max_logp = round_max_logp(max_logp, board.key().low);
        if (!rounding_reported_.exchange(true, std::memory_order_relaxed))
            std::cerr << "warning: max_logp has been rounded to " << max_logp << std::endl;
    }
    settings_.previous_move = previous_move;
    settings_.root_option = root_option;
    settings_.model = &model_;
    if (style_scales != nullptr) std::copy(style_scales, style_scales + 4, settings_.style_scales.begin());
    else settings_.style_scales = {64, 64, 64, 64};
    set_style_scales(settings_.style_scales.data());
    settings_.avoided = position_key{avoid_low, avoid_high, avoid_hand};
    const search_binding bound(state_);

    shogiban copy(board);
    pv.clear();
    int v = 0;
    // A book, forced or mate move from the root probe comes with its own value, already from the first player's side.
    if (probe_root && root_probe(state_, copy, pv, book_mask, v)) return v;
    v = search_by_budget(state_, copy, max_logp, pv);
    // A stop that comes before the root has any answer (a short move time on a busy machine) leaves no move;
    // a one-ply search gives a sound quick one, so that the engine never resigns for want of time.
    if (control_.stop_requested() && (pv.empty() || is_null_move(pv.first()->move))) {
        move_list quick;
        const int q = search_one_ply(0, copy, quick);
        if (!quick.empty() && !is_null_move(quick.first()->move)) {
            pv.assign(quick);
            v = q;
        }
    }
    cut_at_illegal_move(copy, pv);
    return copy.side() == FIRST ? v : -v;
}

void Searcher::forbid_moves(shogiban& board, const move_list& moves) {
    ::trans_table& table = *table_;
    // Room first, for every move, so that the stores below cannot fail for lack of a slot.
    for (const auto& node : moves) {
        if (!board.is_legal(node.move)) continue;
        board.do_move(node.move);
        table.free_slot_for(board.key());
        board.undo_move();
    }
    for (const auto& node : moves) {
        if (!board.is_legal(node.move)) continue;
        board.do_move(node.move);
        table.store(board.key(), DEPTH_NOT_SEARCHED, FORBIDDEN_VALUE, BOUND_EXACT, 0);
        board.undo_move();
    }
}

void Searcher::allow_moves(shogiban& board, const move_list& moves) {
    for (const auto& node : moves) {
        if (!board.is_legal(node.move)) continue;
        board.do_move(node.move);
        int depth = 0, value = 0, bound = 0;
        move_word m = 0;
        if (table_->probe(board.key(), depth, value, bound, m) && depth == DEPTH_NOT_SEARCHED &&
            value == FORBIDDEN_VALUE && bound == BOUND_EXACT && is_null_move(m))
            table_->remove(board.key());
        board.undo_move();
    }
}

void Searcher::store_game_history(int side, const std::vector<game_position_record>& positions, bool alternate) {
    ::trans_table& table = *table_;
    int age = 0;  // 0 for the newest record
    for (auto it = positions.rbegin(); it != positions.rend() && age < MAX_HISTORY_RECORDS; ++it, ++age) {
        const position_key key{it->key_low, it->key_high, it->hand};
        int value = 0;
        if (it->flag != 0) {
            // A disproof of any mate by `side` there.
            mates_->store(key, side, mate_table::PROOF_INFINITY, 0, 0, 0, 0xffffffffu);
            value = FLAGGED_HISTORY_VALUE;
        }
        else if (alternate && age > 0) value = age % 2 == 1 ? -ALTERNATE_HISTORY_VALUE : ALTERNATE_HISTORY_VALUE;
        // The newest record is the current position itself: only the mate table hears of it.
        if (age > 0) table.store(key, DEPTH_NOT_SEARCHED, value, BOUND_EXACT, 0);
    }
}
