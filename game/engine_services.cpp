/*
 * Runs one engine turn's search on its own copy of the board, trying the book before it searches.
 * Values from the book and from positive budgets are turned from the side to move to the first
 * player's side. The check reply comes straight from move generation, and the learning-store
 * functions have empty bodies.
 */
#include "game/engine_services.h"

#include "core/movegen.h"
#include "core/shogiban.h"
#include "search/root_search.h"
#include "search/searcher.h"

int SearchForTurn(Searcher& searcher, const shogiban& board, int budget, move_list& line, std::uint32_t book_mask,
                  bool probe_book, const int* style_weights, move_word previous_move) {
    line.clear();
    shogiban copy(board);
    int value = 0;
    if (probe_book && root_probe(copy, line, book_mask, value)) return board.side() == FIRST ? value : -value;
    // Only a budget below 600 with a fraction of a ply changes: 550 goes through round_max_logp,
    // 500 and 650 stay. This comes before the sign test, so the rounded budget chooses the search
    // path.
    if (budget < 600 && budget % 100 != 0) budget = round_max_logp(budget, board.key().low);
    if (budget <= 0)
        return searcher.search(board, budget, line, 0, 0, 0, book_mask, false, true, style_weights, previous_move);
    // The settings Searcher::search writes before its workers start.
    current_search.previous_move = previous_move;
    current_search.root_option = true;
    current_search.model = &pred_move_model;
    if (style_weights != nullptr) std::copy(style_weights, style_weights + 4, current_search.style_scales.begin());
    else current_search.style_scales = {64, 64, 64, 64};
    current_search.avoided = position_key{};
    value = search_by_budget(copy, budget, line);
    return board.side() == FIRST ? value : -value;
}

int SolveCheckReply(shogiban& board, long long node_limit, std::vector<move_word>& line) {
    (void)node_limit;
    line.clear();
    move_list moves;
    generate_legal_moves(board, moves);
    if (moves.empty()) return 0;
    line.push_back(moves.first()->move);
    return -1;
}

void LearnAdd(int, const learn_entry&) {}
void LearnToTransTable(const position_key&, int) {}
void LearnLoad() {}
void LearnSave() {}
