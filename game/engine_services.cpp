#include "game/engine_services.h"

#include "core/movegen.h"
#include "core/shogiban.h"
#include "platform/program_rng.h"
#include "search/book_probe.h"
#include "search/root_search.h"
#include "search/searcher.h"
#include "search/see.h"

namespace {

// The value Searcher::forbid_moves stores for the position after a forbidden move.
constexpr int kForbiddenValue = 9999999;

// The root probe's book half: a book move of the position drawn by weight from the program's generator,
// skipping moves into forbidden positions. The value is the root probe's: the worth of the pieces out of play.
bool draw_book_move(shogiban& board, std::uint32_t mask, move_list& line, int& value) {
    const auto forbidden = [&board](std::uint32_t move) {
        board.do_move(move_body(move));
        int depth = 0, stored = 0, bound = 0;
        move_word best = 0;
        const bool hit = Searcher::trans_table().probe(board.key(), depth, stored, bound, best);
        board.undo_move();
        return hit && depth == DEPTH_NOT_SEARCHED && stored == kForbiddenValue;
    };
    std::uint32_t chosen = 0;
    if (!choose_book_move(Searcher::joseki_file(), board, mask, forbidden, program_rng(), chosen)) return false;
    line.clear();
    line.push_back(move_body(chosen));
    line.push_back(BOOK_MARKER);
    value = 0;
    for (int i = 0; i < 40; ++i)
        if (board.pieces[i].square < 0) value += piece_value[board.pieces[i].kind];
    return true;
}

}  // namespace

int SearchForTurn(Searcher& searcher, const shogiban& board, int budget, move_list& line, std::uint32_t book_mask,
                  bool probe_book, const int* style_weights, move_word previous_move) {
    line.clear();
    shogiban copy(board);
    int value = 0;
    if (probe_book && draw_book_move(copy, book_mask, line, value)) return board.side() == FIRST ? value : -value;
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
