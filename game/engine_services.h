#pragma once
// The engine services the engine turn calls that are still being finished elsewhere (the book probe and
// positive budgets inside Searcher::search, the check-reply solver, the learning store). Each is one function
// under the name the turn uses; when the engine's own version lands, its body becomes a single call.
#include <cstdint>
#include <vector>

#include "core/pool.h"
#include "core/position_key.h"
#include "core/types.h"

class Searcher;
class shogiban;

// Searcher::search as the turn calls it: the book move for the position when probe_book is set and the book
// in use has one (line = [move, book marker]); otherwise the search to `budget` (1/100 ply) with the style
// weights (null: 64 each) and the previous move. Returns the value from the first player's side; the board is
// unchanged. Engine exceptions (l_thread_error, alloc_error) pass through.
int SearchForTurn(Searcher& searcher, const shogiban& board, int budget, move_list& line, std::uint32_t book_mask,
                  bool probe_book, const int* style_weights, move_word previous_move);

// solve_check_reply with a node limit: 0 when the side to move is checkmated; otherwise -1 with one legal
// reply in `line` (the solver's "unsettled, here is a fallback"). The board comes back unchanged.
int SolveCheckReply(shogiban& board, long long node_limit, std::vector<move_word>& line);

// One learning-store entry: a position, its value from the side to move and the move chosen there.
struct learn_entry {
    position_key key;
    int value = 0;
    move_word move = 0;
};
// learn::add, learn::to_trans_table, learn::load and learn::save: the learning store is not built yet, so
// these keep nothing and load nothing.
void LearnAdd(int level, const learn_entry& entry);
void LearnToTransTable(const position_key& current, int level);
void LearnLoad();
void LearnSave();
