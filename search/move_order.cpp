/*
 * Turns the classified candidates of a node into its final move list. order_moves adds the counter
 * move from the reply tables, shifts the costs by history and nearness, sorts, removes duplicates
 * and prunes; with a budget of 800 or more a loaded model then replaces those costs. The cost
 * fills the top bits of a move word, so sorting plain words sorts by cost. Reading and recording
 * replies both go through reply_slot, so a change to the slot formula reaches both sides at once.
 */
#include "search/move_order.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/movegen.h"
#include "search/move_classes.h"
#include "search/move_model.h"
#include "search/see.h"

namespace {

// Ranks from the middle, positive toward the side's own camp: rank 8 gives 3 for FIRST and -3 for
// SECOND.
int rank_offset(int sq, int side) { return side == FIRST ? rank_of(sq) - 5 : 5 - rank_of(sq); }
bool in_zone(int sq, int side) { return side == FIRST ? rank_of(sq) <= 3 : rank_of(sq) >= 7; }

}  // namespace

// Packs destination, side, moved kind and drop flag into one number. A FIRST move of kind 14 to
// file 7, rank 6 has q = 9 x 5 + 6 = 51 and slot (51 x 16 + 14) x 2 = 1660; the same move as a
// drop gets 1661.
int reply_slot(int side, move_word p) {
    const int to = move_to(p);
    const int q = 9 * (rank_of(to) - 1) + (file_of(to) - 1);
    return ((q + (side == SECOND ? 81 : 0)) * 16 + move_kind(p)) * 2 + (is_drop(p) ? 1 : 0);
}

void record_reply_move(reply_table& table, int side, move_word previous, move_word entry) {
    const int slot = reply_slot(side, previous);
    // Equal priority overwrites, so among equals the latest reply stays.
    if (move_cost(entry) >= move_cost(table.get(slot))) table.set(slot, entry);
}

move_word reply_move(const reply_table& table, int side, move_word previous) {
    // The stored priority occupies the cost bits, so it must be replaced before the word is used
    // as a move.
    return with_cost(table.get(reply_slot(side, previous)), 100);
}

bool predict_move_costs(const maxent_float_model* model, int thread, shogiban& b, move_list& list,
                        move_word last_move) {
    // Without a (complete) model the class costs stand.
    if (!move_model_loaded(model)) return false;
    move_context context;
    context.build(thread, b);
    // The list is copied in order and written back by position, so the nodes keep their places and
    // only their words change.
    std::vector<move_word> moves;
    for (const list_node& n : list) moves.push_back(n.move);
    predict_moves(thread, b, context, moves, last_move, *model);
    std::size_t i = 0;
    for (list_node& n : list) n.move = moves[i++];
    return true;
}

void order_moves(const reply_tables& replies, const search_settings& settings, int thread, shogiban& b, int ply,
                 int remaining, bool in_check, bool threatened, int alpha_minus_eval, const move_list& searched,
                 const move_list& threat_line, move_list& out) {
    const int side = b.side();
    const int o = 1 - side_index(side);
    // At the root the board has no earlier move of this search, so the settings supply it.
    const move_word last = ply > 0 ? b.move_at(ply - 1) : settings.previous_move;
    const move_word prev2 = ply > 1 ? b.move_at(ply - 2) : 0;

    move_list l(thread);
    classify_moves(thread, b, last, ply, settings.root_option, remaining, in_check, threatened, alpha_minus_eval,
                   threat_line, l);
    // The follow-up only discounts a move already in the list, so unlike the counter move it needs
    // no legality test.
    const move_word follow = is_null_move(prev2) ? 0 : reply_move(replies.followup_moves, side, prev2);
    if (!is_null_move(last)) {
        const move_word counter = reply_move(replies.counter_moves, side, last);
        if (!is_null_move(counter) && b.is_legal(counter)) l.push_back(counter);
    }

    const int enemy_king = b.king_square(o);
    // The thread's buffer keeps its capacity from node to node (order_moves does not re-enter itself).
    thread_local std::vector<move_word> pairs;
    pairs.clear();
    for (const list_node& n : l) {
        const move_word m = n.move;
        const int to = move_to(m);
        // Moves that take a piece off a line are dropped; the attack count comes first because a
        // piece no enemy line reaches cannot be pinned.
        if (!is_drop(m) && b.count_attack_entries(move_from(m), o) != 0 && is_pin_or_line(b, b.piece_at(move_from(m)), to))
            continue;
        int cost = move_cost(m);
        // Cuts 100 from the follow-up but not below 100: 350 becomes 250, 150 becomes 100.
        if (!is_null_move(follow) && move_body(m) == move_body(follow) && cost > 100) cost = cost < 200 ? 100 : cost - 100;
        if (!is_null_move(last)) {
            // Distance 0, a recapture, gets no discount here. A move of cost 250 beside the last
            // move's target and onto the square it left falls to 250 - 60 - 3 = 187.
            const int d = square_distance(to, move_to(last));
            cost -= d == 1 ? 60 : d == 2 ? 40 : d == 3 ? 1 : 0;
            if (!is_drop(last)) {
                const int e = square_distance(move_from(last), to);
                cost -= e == 0 ? 3 : e == 1 ? 2 : e == 2 ? 1 : 0;
            }
            cost = std::max(cost, 0);
        }
        // A lance dropped farther back is cheaper: for FIRST rank 8 takes 3 off and rank 2 adds 3.
        if (is_drop(m) && move_kind(m) == LANCE) cost = std::max(0, cost - rank_offset(to, side));
        if (is_drop(m) && move_kind(m) == ROOK && b.hand_count(~side, H_GOLD) > 0 && enemy_king != 0) {
            const int toward_king = file_of(enemy_king) > file_of(to) ? 1 : file_of(enemy_king) < file_of(to) ? -1 : 0;
            if (b.squares[to + toward_king].count[o] > 0) cost += 1;
        }
        // One extra point puts a non-promoting move behind its promoting twin of equal cost.
        if (!is_drop(m) && !move_promotes(m) && in_zone(to, side)) {
            const int k = move_kind(m);
            if (k == ROOK || k == BISHOP || k == SILVER || k == KNIGHT || k == LANCE || k == PAWN) cost += 1;
        }
        pairs.push_back(with_cost(m, std::clamp(cost, 0, 2047)));
    }
    // Cost first, then the move word: an unsigned sort of the whole words.
    std::sort(pairs.begin(), pairs.end());
    l.clear();
    for (move_word m : pairs) l.push_back(m);
    // This relies on the sort above: the first copy of a move is its cheapest.
    filter_duplicate_moves(l);
    prune_quiet_moves(b, l, side);

    // From here the model's costs replace the adjusted ones, which have by then decided the
    // duplicates and the pruning. The moves in `searched` are left out in this branch only.
    if (remaining >= 800 && predict_move_costs(settings.model, thread, b, l, last)) {
        pairs.clear();
        for (const list_node& n : l) pairs.push_back(n.move);
        std::sort(pairs.begin(), pairs.end());
        l.clear();
        for (move_word m : pairs) {
            bool done = false;
            for (const list_node& s : searched) done |= move_body(s.move) == move_body(m);
            if (done) continue;
            int cost = std::max(100, move_cost(m));
            const int captured = is_drop(m) ? 0 : b.kind_at(move_to(m));
            // Promotions to TOKIN and captures of more than a pawn cost at most 300, so a
            // predicted 900 becomes 300. The move keeps its place in the predicted order, since no
            // sort follows.
            if ((move_promotes(m) && move_kind(m) == TOKIN) || (captured != 0 && captured != PAWN)) cost = std::min(cost, 300);
            l.push_back(with_cost(m, cost));
        }
    }
    for (const list_node& n : l) {
        move_word m = n.move;
        // At the root a cost above the budget is lowered to it, so the cost alone does not put the
        // move out of reach.
        if (ply == 0 && move_cost(m) > remaining) m = with_cost(m, std::max(remaining, 0));
        out.push_back(m);
    }
}
