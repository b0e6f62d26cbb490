#include "learn/frontier_leaf.h"

#include <memory>

#include "core/shogiban.h"
#include "search/node_search.h"
#include "search/search_rules.h"
#include "search/search_state.h"

namespace {

// A board set afresh keeps the search's ply numbers small, whatever the game's length; one a thread, since
// building a board costs far more than setting it.
shogiban& fresh_board(const shogiban& board) {
    thread_local const std::unique_ptr<shogiban> b = std::make_unique<shogiban>();
    piece_list position;
    board.get_position(position);
    b->set_position(position, board.side(), true);
    return *b;
}

// The quiescence of b's position, its leaf split into the evaluation and the rest.
int value_here(shogiban& b, frontier_leaf& leaf) {
    b.get_position(leaf.position);
    leaf.side = b.side();
    move_list pv(0);
    int cell = NOT_EVALUATED;
    const int q = quiesce(0, b, b.ply(), -FULL_WINDOW, FULL_WINDOW, -1, cell, pv);
    leaf.fixed = q > -NOT_LOSING || q < NOT_LOSING;
    // With the full window no cut depends on the evaluation, so what the quiescence adds to it is the
    // exchange's gain alone.
    leaf.gain = leaf.fixed ? q : q - (cell != NOT_EVALUATED ? cell : evaluate_for_side(b, 0));
    return q;
}

}  // namespace

int frontier_here(shogiban& board, frontier_leaf& leaf) { return value_here(board, leaf); }

int frontier_position(const search_state& state, const shogiban& board, frontier_leaf& leaf) {
    const search_binding bound(state);
    return value_here(fresh_board(board), leaf);
}

int frontier_move(const search_state& state, const shogiban& board, move_word move, frontier_leaf& leaf) {
    const search_binding bound(state);
    shogiban& b = fresh_board(board);
    b.do_move(move);
    return -value_here(b, leaf);
}

double frontier_features(const frontier_leaf& leaf, std::vector<eval_feature>& out) {
    if (!leaf.fixed) {
        thread_local const std::unique_ptr<shogiban> b = std::make_unique<shogiban>();
        b->set_position(leaf.position, leaf.side, true);
        list_eval_features(*b, out);
    }
    return leaf.constant();
}

double frontier_value(const frontier_leaf& leaf, const double* w) {
    thread_local std::vector<eval_feature> f;
    f.clear();
    double v = frontier_features(leaf, f);
    for (const eval_feature& e : f) v += e.coefficient * w[e.index];
    return v;
}

int frontier_search_value(const frontier_leaf& leaf, const double* w) {
    if (leaf.fixed) return leaf.gain;
    // As evaluate_for_side: toward zero, held below the mate values.
    constexpr double limit = MATE_BASE / 2;
    const double d = frontier_value(leaf, w) - leaf.constant();
    const int e = d >= limit ? int(limit) : d <= -limit ? -int(limit) : d == d ? static_cast<int>(d) : 0;
    return (leaf.side == FIRST ? e : -e) + leaf.gain;
}
