#include "search/root_search.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <optional>

#include "core/movegen.h"
#include "platform/debug_log.h"
#include "platform/program_rng.h"
#include "book/book_probe.h"
#include "search/mate_probe.h"
#include "search/move_order.h"
#include "search/move_text.h"
#include "search/node_search.h"
#include "search/search_rules.h"
#include "search/searcher.h"
#include "search/see.h"

namespace {

// The table of the search the calling thread works for.
trans_table& table() { return bound_search().table; }

// The most df-pn nodes of the mate probe before a root search: enough for the mates of up to about 15 plies
// that the engine let pass in its 0.5 s match games, at a few milliseconds when the probe fails.
constexpr int ROOT_MATE_PROBE_NODES = 4096;

// Whether Searcher::forbid_moves marked the position after the move: depth 9999, value 9999999, exact, the
// null move.
bool is_forbidden_move(const trans_table& table, shogiban& board, move_word move) {
    board.do_move(move_body(move));
    int depth = 0, value = 0, bound = 0;
    move_word m = 0;
    const bool marked = table.probe(board.key(), depth, value, bound, m) && depth == DEPTH_NOT_SEARCHED &&
                        value == FULL_WINDOW && bound == BOUND_EXACT && is_null_move(m);
    board.undo_move();
    return marked;
}

void to_list(const std::vector<move_word>& v, move_list& out) {
    out.clear();
    for (move_word m : v) out.push_back(m);
}
std::vector<move_word> to_vector(const move_list& l) {
    std::vector<move_word> v;
    for (const list_node& n : l) v.push_back(n.move);
    return v;
}

// Records the node's best move b in the reply tables (counter move of the last move, follow-up of the move
// two plies back) with priority remaining / 4.
void record_replies(const shogiban& board, int ply, move_word best, int remaining) {
    if (is_null_move(best)) return;
    const move_word entry = with_cost(best, std::clamp(remaining / 4, 0, 2047));
    const move_word last = ply > 0 ? board.move_at(ply - 1) : 0;
    const move_word prev2 = ply > 1 ? board.move_at(ply - 2) : 0;
    reply_tables& replies = bound_search().replies;
    if (!is_null_move(last) && move_to(best) != move_to(last))
        record_reply_move(replies.counter_moves, board.side(), last, entry);
    if (!is_null_move(prev2) && !is_null_move(last) && move_to(last) != move_to(best))
        record_reply_move(replies.followup_moves, board.side(), prev2, entry);
}

// The node's value and line handed back to its caller.
int finish(split_node& node, move_list& pv, int value) {
    to_list(node.line, pv);
    return value;
}

// The line is shown up to its first move that is not legal: the search's lines end in moves it judged without
// making them (the quiescence's static captures), which may leave the mover's king attacked.
void write_progress_line(const shogiban& b, int remaining, const std::vector<move_word>& line, int value, int bound = 0) {
    shogiban copy(b);
    const std::span<const move_word> legal(line.data(), legal_prefix_length(copy, line));
    GetDebugDialog() << progress_line(b.side(), remaining, legal, value, bound) << std::endl;
}

void killer_rule(split_node& node, move_word m, const move_list& child) {
    if (child.empty()) return;
    const move_word k = child.first()->move;
    std::lock_guard hold(node.lock);
    if (!is_null_move(k) && move_body(k) != move_body(node.killer1) && move_to(k) != move_to(m)) {
        node.killer2 = node.killer1;
        node.killer1 = k;
    }
}

void null_move_test(split_node& node, shogiban& b, int thread) {
    if (node.in_check || node.beta >= 30000 || node.ply == 0 || node.checking_side || node.excluded != NO_EXCLUDED_MOVE)
        return;
    const move_word last = b.move_at(node.ply - 1);
    const int e = evaluate_counted(b, thread);
    std::lock_guard hold(node.lock);
    if (is_null_move(last)) {
        if (e >= node.beta) {
            node.best = e;
            node.done = true;
        }
        return;
    }
    if (e < node.beta) return;
    const int beta = node.beta, alpha = node.alpha, remaining = node.remaining;
    node.lock.unlock();
    bool cut = false;
    if (remaining >= 500) {
        move_word null_move = with_cost(0, 100);
        int legal = 0, non_losing = 0;
        bool check = false;
        move_list child(thread);
        const int reduced_max = node.max - (e - beta) / 8 - (remaining - 500) / 3 - 200;
        const int v = search_child(node.kind, thread, nullptr, b, node.ply, node.used, reduced_max, beta - 1, beta,
                                   node.anchor, node.child_anchor, 0, 0, null_move, legal, non_losing, false, check, child);
        if (v >= beta) {
            if (beta - alpha < 2) {
                cut = true;
            } else {
                b.do_move(0);
                move_list line(thread);
                const int mate = probe_dfpn_mate(bound_search(), thread, b, dfpn_budget(remaining - 100), line);
                b.undo_move();
                cut = mate < 0;
            }
        }
    } else {
        b.do_move(0);
        int cell = NOT_EVALUATED;
        move_list child(thread);
        const int v = -quiesce(thread, b, node.ply + 1, -beta, 1 - beta, -1, cell, child);
        b.undo_move();
        cut = v >= beta;
    }
    node.lock.lock();
    if (cut) {
        node.best = beta;
        node.done = true;
    }
}

void shallow_search(split_node& node, shogiban& b, int thread) {
    if (node.remaining <= 0 || is_stop_requested()) return;
    move_list line(thread);
    int length = 0;
    const int max = node.max - (node.ply == 0 ? 100 : 200);
    const job_node shallow{.kind = node.kind, .shallow = true, .ply = node.ply, .used = node.used, .max = max,
                           .alpha = node.alpha, .beta = node.beta, .hint1 = node.hint1, .hint2 = node.hint2,
                           .anchor = node.anchor, .excluded = node.excluded, .line_length_out = &length};
    const int v = job_search(shallow, thread, b, line);
    move_word m = line.empty() ? 0 : line.first()->move;
    if (!is_null_move(m) && move_body(m) == move_body(node.excluded)) m = 0;
    if (!is_null_move(m) && !b.is_legal(m)) {
        GetDebugDialog() << "warning: shallow search has returned an illegal move " << move_to_csa(b.side(), m) << std::endl;
        m = 0;
    }
    if (!is_null_move(m)) {
        int cost = move_cost(m);
        if (node.ply > 0 && cost != 0 && move_to(m) == move_to(b.move_at(node.ply - 1)))
            cost = std::max(0, 100 - see(b, m, false) / 24);
        cost = std::min(cost, 100);
        if (node.in_check) cost = std::min(cost, 50);
        m = with_cost(m, cost);
    }
    std::lock_guard hold(node.lock);
    node.first_moves.clear();
    if (!is_null_move(m)) node.first_moves.push_back(m);
    for (move_word h : {node.hint1, node.hint2})
        if (!is_null_move(h) && move_body(h) != move_body(m) && b.is_legal(h) && !node.in_check)
            node.first_moves.push_back(with_cost(h, 100));
    node.first_moves.push_back(with_cost(0, 200));
    node.fallback_line = to_vector(line);
    node.fallback_value = v;
    node.first_move = m;
    node.first_line_length = length;
}

void mate_probe_task(split_node& node, shogiban& b, int thread) {
    if (node.excluded != NO_EXCLUDED_MOVE || node.remaining < 500) return;
    int budget = node.remaining;
    {
        std::lock_guard hold(node.lock);
        if (node.beta - node.alpha > 1) budget += static_cast<int>(std::min(200.0, std::max(0.0, -0.1 * node.best)));
    }
    move_list line(thread);
    const int n = probe_dfpn_mate(bound_search(), thread, b, dfpn_budget(budget), line);
    if (n < 0) return;
    std::lock_guard hold(node.lock);
    const int v = MATE_BASE - node.ply - n;
    if (v > node.best) {
        node.best = v;
        node.line = to_vector(line);
        node.done = true;
    }
}

// The reply-table entries order_moves reads for the node. Other threads' searches rewrite them, so an ordering
// made ahead of time is the one the owner would make only while they are unchanged.
std::pair<move_word, move_word> replies_read_by_ordering(const shogiban& b, int ply) {
    const search_state& s = bound_search();
    const move_word last = ply > 0 ? b.move_at(ply - 1) : s.settings.previous_move;
    const move_word prev2 = ply > 1 ? b.move_at(ply - 2) : 0;
    return {is_null_move(last) ? 0 : reply_move(s.replies.counter_moves, b.side(), last),
            is_null_move(prev2) ? 0 : reply_move(s.replies.followup_moves, b.side(), prev2)};
}

// The node's moves after its first moves, in the order they are searched.
void order_rest(split_node& node, shogiban& b, int thread, bool mate_threat, const std::vector<move_word>& threat_line,
                move_list& moves) {
    const int e = evaluate_for_side(b, thread);
    move_list searched(thread), threat(thread);
    for (move_word m : node.first_moves) searched.push_back(m);
    for (move_word m : threat_line) threat.push_back(m);
    const search_state& s = bound_search();
    order_moves(s.replies, s.settings, thread, b, node.ply, node.remaining, node.in_check, mate_threat, node.alpha - e,
                searched, threat, moves);
}

// What move_task added to its node's counts, and whether it searched the move at all.
struct move_counts {
    bool searched = false;
    int legal = 0;
    int non_losing = 0;
};
void move_task(split_node& node, move_word m, shogiban& b, int thread, int alpha_floor = -FULL_WINDOW,
               move_counts* counts = nullptr);

// No guess beyond it: a mate, a repetition or a won position is too far from the next iteration's value.
constexpr int GUESS_LIMIT = 20000;

// Searches the node's remaining moves from the back while its owner searches the first ones, until the owner
// closes them, with the guess as alpha (guessed_alpha: at the root the last iteration's value). A move that beats
// the guess gets its exact value (the node's beta is unbounded) and may raise the best at once; one that fails low
// is settled if the first moves reach the guess, and searched again otherwise.
void search_guessed_moves(split_node& node, shogiban& b, int thread);
// One of them, from the back; false when none is left to take.
bool search_guessed_move(split_node& node, shogiban& b, int thread);

// How many more workers the one that ordered the root's moves hands them to (idle ones at once, others as they
// go idle): while the owner searches the first moves, shared only below them, several workers sit idle, and one
// searching the moves from the back left most of them so. One more came out 4 % sooner at eight threads, two
// more 2.5 % (14 rounds each in turn with the one alone, quiet machine); two more against one more, 4.2 %
// sooner with 4.7 % fewer nodes (14 rounds, quiet machine, standard errors 2.2 and 2.3), and again one more
// against two 2.1 % later with 6.3 % more nodes (12 rounds, standard errors 3.2 and 3.0).
constexpr int ROOT_GUESSERS_ADDED = 2;

// Whether the node's remaining moves are searched beside its first ones with a guessed alpha, and the guess; the
// node's window is (alpha, beta). Only in a pool of more than four. At the root the guess is the last
// iteration's value. At the root's first move (the node below the root whose window is still full, while the
// root's own guessed moves run) it is minus the root's guess: that move is most of an iteration, and its first
// moves too are shared only below them. Eight threads, quiet machine, against the root's guess alone, with the
// guessed moves one task each (search_guessed): sooner in each of four series of 8 rounds in turn, alternating
// which build ran first (10.4, 4.1, 0.6 and 3.9 %, mean 4.8 %; bench/README), after one series 7.1 % sooner and
// the scaling rounds of the same day 3.1 % later.
bool guessed_alpha(split_node& node, split_node* parent, int alpha, int beta, int& guess) {
    if (bound_search().control.worker_count() <= split_point::FIRST_ALONE_MAX_WORKERS) return false;
    if (node.ply == 0) {
        guess = node.fallback_value;
        return std::abs(guess) < GUESS_LIMIT;
    }
    if (node.ply != 1 || parent == nullptr || parent->ply != 0 || alpha > -FULL_WINDOW || beta < FULL_WINDOW)
        return false;
    std::lock_guard hold(parent->lock);
    guess = -parent->guessed.alpha;
    return parent->guessed.open;
}

// Takes the root's remaining moves for the search with the guess and searches them with more workers.
void search_guessed(split_node& node, shogiban& b, int thread, const move_list& ordered) {
    std::size_t count;
    {
        std::lock_guard hold(node.lock);
        if (!node.guessed.open) return;
        for (const list_node& n : ordered) {
            bool first = is_null_move(n.move);
            for (move_word f : node.first_moves) first |= move_body(f) == move_body(n.move);
            if (!first) node.guessed.moves.push_back(n.move);
        }
        count = node.guessed.moves.size();
    }
    // Each move a task of its own: a helper leaves them between two moves for a node's moves waiting to be
    // shared below (help), as the root's back moves of a small pool do, and comes back for the rest when it goes
    // idle, the helpers at once never more than ROOT_GUESSERS_ADDED.
    tasks_ahead helpers(node, thread_context{&b, thread});
    if (ROOT_GUESSERS_ADDED > 0 && count > 0)
        helpers.start(std::vector<search_task>(count, {0, 1, TASK_GUESSED}), ROOT_GUESSERS_ADDED);
    search_guessed_moves(node, b, thread);
}

bool search_guessed_move(split_node& node, shogiban& b, int thread) {
    move_word m;
    int alpha;
    {
        std::lock_guard hold(node.lock);
        if (!node.guessed.open || node.done || node.guessed.moves.empty()) return false;
        m = node.guessed.moves.back();
        node.guessed.moves.pop_back();
        alpha = node.guessed.alpha;
    }
    move_counts counts;
    move_task(node, m, b, thread, alpha, &counts);
    if (counts.searched && !work_cut_off()) {
        std::lock_guard hold(node.lock);
        node.guessed.results.push_back({m, alpha, counts.legal, counts.non_losing});
    }
    return true;
}

void search_guessed_moves(split_node& node, shogiban& b, int thread) {
    while (search_guessed_move(node, b, thread)) {
    }
}

// Whether a root move searched beside the first moves needs no search now: it beat its guessed alpha (its value
// then counted at once) or failed low below the best the node has now. Else its counts are taken back, and it is
// searched again.
bool settled_by_guess(split_node& node, move_word m) {
    std::lock_guard hold(node.lock);
    for (const split_node::searched_ahead::result& r : node.guessed.results) {
        if (move_body(r.move) != move_body(m)) continue;
        if (node.best >= r.alpha) return true;
        node.legal -= r.legal;
        node.non_losing -= r.non_losing;
        return false;
    }
    return false;
}

// Orders the rest of a shared node's moves while its owner searches the first ones, with the mate threat known
// so far (the pass, searched last of the first moves, sets it only when it loses).
void order_rest_task(split_node& node, shogiban& b, int thread) {
    bool mate_threat;
    std::vector<move_word> threat_line;
    {
        std::lock_guard hold(node.lock);
        if (node.done) return;
        mate_threat = node.mate_threat;
        threat_line = node.threat_line;
    }
    const auto replies = replies_read_by_ordering(b, node.ply);
    move_list moves(thread);
    order_rest(node, b, thread, mate_threat, threat_line, moves);
    if (replies_read_by_ordering(b, node.ply) == replies) {  // else rewritten while it ordered
        std::lock_guard hold(node.lock);
        node.ahead = {true, mate_threat, std::move(threat_line), replies, to_vector(moves)};
    }
    search_guessed(node, b, thread, moves);
}

// The rest of the node's moves for its owner: the ordering made ahead when what it read is unchanged, else made
// now.
void ordered_rest(split_node& node, shogiban& b, int thread, move_list& moves) {
    bool mate_threat;
    std::vector<move_word> threat_line;
    {
        std::lock_guard hold(node.lock);
        mate_threat = node.mate_threat;
        threat_line = node.threat_line;
        const split_node::ordered_ahead& a = node.ahead;
        if (a.ready && a.mate_threat == mate_threat && a.threat_line == threat_line &&
            a.replies == replies_read_by_ordering(b, node.ply)) {
            to_list(a.moves, moves);
            return;
        }
    }
    order_rest(node, b, thread, mate_threat, threat_line, moves);
}

// Searches move m of the node with the node's best as alpha, or alpha_floor where that is higher, and adds
// what it found to the node.
void move_task(split_node& node, move_word m, shogiban& b, int thread, int alpha_floor, move_counts* counts) {
    int legal, non_losing, best, beta;
    move_word k1, k2;
    bool probe_first;
    {
        std::lock_guard hold(node.lock);
        if (node.done || move_body(m) == move_body(node.excluded) || work_cut_off()) return;
        legal = node.legal;
        non_losing = node.non_losing;
        best = std::max(node.best, alpha_floor);
        beta = node.beta;
        k1 = node.killer1;
        k2 = node.killer2;
        probe_first = node.mate_threat;
    }
    if (node.remaining < move_cost(m) && non_losing > 0 && !is_null_move(m)) return;
    const int legal_before = legal, non_losing_before = non_losing;
    bool check = false;
    move_list child(thread);
    const int v = search_child(node.kind, thread, &node, b, node.ply, node.used, node.max, best, beta, node.anchor,
                               node.child_anchor, k1, k2, m, legal, non_losing, probe_first, check, child);
    {
        std::lock_guard hold(node.lock);
        node.legal += legal - legal_before;
        node.non_losing += non_losing - non_losing_before;
    }
    if (counts != nullptr) *counts = {true, legal - legal_before, non_losing - non_losing_before};
    if (is_stop_requested()) {
        std::lock_guard hold(node.lock);
        if (node.line.empty()) {
            node.line = node.fallback_line;
            node.best = node.fallback_value;
        }
        node.done = true;
        return;
    }
    // Cut off above: the value may be unfinished, and the node's result is not wanted anyway.
    if (work_cut_off()) return;
    const bool root_null =
        is_null_move(m) && ((node.ply == 0 && bound_search().settings.root_option) || node.remaining >= 1000);
    if (v <= best || root_null) {
        if (is_null_move(m) && v < NOT_LOSING) {
            std::lock_guard hold(node.lock);
            node.mate_threat = true;
            node.threat_line = to_vector(child);
        }
        killer_rule(node, m, child);
        return;
    }
    bool improved = false;
    {
        std::lock_guard hold(node.lock);
        if (v > node.best) {
            improved = true;
            node.best = v;
            node.line.clear();
            node.line.push_back(m);
            for (const list_node& n : child) node.line.push_back(n.move);
            // Outside the root's window the value is only a bound: a cut-off above, or no better than the floor.
            if (node.ply == 0 && node.excluded == NO_EXCLUDED_MOVE)
                write_progress_line(b, node.remaining, node.line, v, v >= node.beta ? 1 : v <= node.alpha ? -1 : 0);
            if (v >= node.beta) {
                record_replies(b, node.ply, m, node.remaining);
                if (move_body(m) == move_body(node.first_move) && !is_null_move(m) && node.line_length_out != nullptr)
                    *node.line_length_out = node.first_line_length + 1;
                table().store_if_running(b.key(), node.remaining, value_to_table(v, node.ply), BOUND_LOWER, m);
                node.done = true;
            }
        }
    }
    if (!improved) killer_rule(node, m, child);
}

// Searches the root's remaining moves from the front until the two ends meet or the node is done, or one move
// from the back. Each move from the back is a task of its own, so that a helper leaves them between two moves
// for a node's moves waiting to be shared below (help).
void root_ends_task(split_node& node, bool from_back, shogiban& b, int thread) {
    do {
        move_word m;
        {
            std::lock_guard hold(node.lock);
            split_node::root_ends& e = node.ends;
            if (node.done || e.front >= e.back) return;
            m = from_back ? e.moves[--e.back] : e.moves[e.front++];
        }
        move_task(node, m, b, thread);
    } while (!from_back);
}

int root_job_search(shogiban& board, int thread, int depth_limit, move_list& pv) {
    return job_search({.max = depth_limit, .alpha = -FULL_WINDOW, .beta = FULL_WINDOW}, thread, board, pv);
}

}  // namespace

void split_node::run_task(const search_task& task, thread_context context, split_point& sp) {
    run_search_task(task, *this, context, sp);
}

void run_search_task(const search_task& task, split_node& node, thread_context context, split_point&) {
    shogiban& b = *context.board;
    switch (task.kind) {
        case TASK_NULL_MOVE: null_move_test(node, b, context.thread_index); break;
        case TASK_SHALLOW: shallow_search(node, b, context.thread_index); break;
        case TASK_MATE_PROBE: mate_probe_task(node, b, context.thread_index); break;
        case TASK_ORDER_REST: order_rest_task(node, b, context.thread_index); break;
        case TASK_MOVE: move_task(node, task.move, b, context.thread_index); break;
        case TASK_ROOT_ENDS: root_ends_task(node, task.flag != 0, b, context.thread_index); break;
        case TASK_GUESSED: search_guessed_move(node, b, context.thread_index); break;
        default: break;
    }
}

namespace {

// The node of a job_search call as its tasks read it: the caller's window and hints, the hash move.
void open_node(split_node& node, const job_node& at, int remaining, bool in_check, move_word hash_move) {
    node.parent = at.parent;
    node.kind = at.kind;
    node.used = at.used;
    node.max = at.max;
    node.remaining = remaining;
    node.ply = at.ply;
    node.anchor = at.anchor;
    node.child_anchor = child_anchor(at.anchor, at.ply, in_check);
    node.hint1 = at.hint1;
    node.hint2 = at.hint2;
    node.shallow = at.shallow;
    node.in_check = in_check;
    node.checking_side = is_checking_side(at.anchor, at.ply);
    node.alpha = at.alpha;
    node.beta = at.beta;
    node.excluded = at.excluded;
    node.hash_move = hash_move;
    node.best = NOT_EVALUATED;
    node.line_length_out = at.line_length_out;
    node.fallback_value = NOT_EVALUATED;
}

// The null-move test, the shallow search and the first moves, with the rest ordered meanwhile by an idle
// worker where they will be shared; true when these settled the node.
bool search_first_moves(split_node& node, const job_node& at, const thread_context& context) {
    split_point opening(node, context, false);
    run_task_now(opening, {0, 0, TASK_NULL_MOVE});
    if (node.is_done()) return true;
    run_task_now(opening, {0, 0, TASK_SHALLOW});
    if (node.is_done()) return true;
    {
        std::lock_guard hold(node.lock);
        if (at.excluded != NO_EXCLUDED_MOVE) node.legal = node.non_losing = 1;
        node.best = at.alpha;
    }
    // Where the node's moves will be shared, an idle worker orders the rest of them meanwhile: the owner
    // would otherwise order them alone between its first moves and the rest, with every worker waiting for
    // the node idle. (The mate probe handed out so too came out slower: at nodes that a first move cuts off
    // its work is lost, and it keeps a worker from the moves.)
    //
    // In a pool of more than four, the worker that orders the root's moves goes on to search them from the
    // back, with the last iteration's value as alpha, and hands them to more workers: while the owner searches
    // the first moves, shared only below them, some of the workers would otherwise sit idle. The root's first
    // move does the same with its own moves (guessed_alpha).
    tasks_ahead ahead(node, context);
    if (int guess; guessed_alpha(node, at.parent, at.alpha, at.beta, guess)) {
        std::lock_guard hold(node.lock);
        node.guessed.open = true;
        node.guessed.alpha = guess;
    }
    ahead.start({{0, 0, TASK_ORDER_REST}});
    for (move_word m : node.first_moves) {
        run_task_now(opening, {m, 0, TASK_MOVE});
        if (node.is_done()) break;
    }
    {
        std::lock_guard hold(node.lock);
        node.guessed.open = false;
    }
    ahead.finish();
    return node.is_done();
}

// The node's other moves: shared among the workers, or at the root of a small pool taken from both ends of
// their list; the mate probe beside them.
void search_other_moves(split_node& node, const job_node& at, shogiban& b, int thread, const thread_context& context) {
    // In a pool of up to four, the root's remaining moves are taken from the two ends of their list: the
    // root's owner searches them in order from the front, as one worker would, and the others, when they
    // have nothing to help with below, from the back (the moves ordered last, which least often become the
    // best). Shared as at other nodes, a root move searched beside an elder brother that then raised the best
    // came back with another value (the reduced and null-move searches below depend on the window), the root
    // settled on another move, and the next iterations searched a different, often larger tree. Eight
    // workers keep sharing: there the root's moves are much of what keeps them busy, and the two ends
    // measured no better (bench/README). A move from the back is taken one at a time, and a helper goes to a
    // node's moves waiting below rather than take the next: every move the front reaches first is searched
    // with one worker's alpha (two threads about 2 % fewer nodes in four series on the 120 positions and
    // 3.7 % sooner on the 30 of the quiet machine, bench/README).
    constexpr int ROOT_ENDS_MAX_WORKERS = 4;
    const int workers = bound_search().control.worker_count();
    const bool two_ends = at.ply == 0 && workers > 1 && workers <= ROOT_ENDS_MAX_WORKERS;
    split_point rest(node, context, !two_ends);
    std::optional<tasks_ahead> from_back;
    move_list moves(thread);
    ordered_rest(node, b, thread, moves);
    for (const list_node& n : moves) {
        if (!is_null_move(node.first_move) && move_body(n.move) == move_body(node.first_move)) continue;
        if (node.is_done()) break;
        if (!node.guessed.results.empty() && settled_by_guess(node, n.move)) continue;
        if (two_ends) node.ends.moves.push_back(n.move);
        else add_task(rest, {n.move, 0, TASK_MOVE});
    }
    if (two_ends) {
        node.ends.back = node.ends.moves.size();
        from_back.emplace(node, context).start(std::vector<search_task>(node.ends.moves.size(), {0, 1, TASK_ROOT_ENDS}));
        add_task(rest, {0, 0, TASK_ROOT_ENDS});
    }
    if (!node.is_done()) add_task_early(rest, {0, 0, TASK_MATE_PROBE});
    dispatch_and_wait(rest);
    if (from_back) from_back->finish();
}

// The value of a node whose moves are all searched (mated, or a pawn-drop mate), stored in the table with the
// reply moves; its line is left in the node.
int settle_node(split_node& node, const job_node& at, shogiban& b, int remaining, bool in_check) {
    int v = node.best;
    const move_word last = at.ply > 0 ? b.move_at(at.ply - 1) : 0;
    if (in_check && node.legal == 0)
        v = (!is_null_move(last) && is_drop(last) && move_kind(last) == PAWN) ? PAWN_DROP_MATE : at.ply - MATED_AT;
    if (node.non_losing == 1 && !node.line.empty() && !is_null_move(node.line.front()))
        node.line.front() = move_body(node.line.front());
    const move_word best_move = node.line.empty() ? 0 : node.line.front();
    if (!is_stop_requested() && !work_cut_off() && at.excluded == NO_EXCLUDED_MOVE) {
        if (v > at.alpha) {
            table().store_if_running(b.key(), remaining, value_to_table(v, at.ply), BOUND_EXACT, best_move);
            record_replies(b, at.ply, best_move, remaining);
            if (at.ply == 1 && in_check && v >= 20001 && !is_null_move(best_move) && move_to(best_move) == move_to(last))
                v = KING_CAPTURE;
        } else {
            table().store_if_running(b.key(), remaining, value_to_table(v, at.ply), BOUND_UPPER, with_cost(0, 100));
        }
    }
    if (!is_null_move(best_move) && move_body(best_move) == move_body(node.first_move) && at.line_length_out != nullptr)
        *at.line_length_out = node.first_line_length + 1;
    return v;
}

}  // namespace

int job_search(const job_node& at, int thread, shogiban& b, move_list& pv) {
    count_node(thread);
    if (at.line_length_out != nullptr) *at.line_length_out = 0;
    // A cut-off above has made this subtree useless: leave at once (the caller drops the value).
    if (work_cut_off()) return at.alpha;
    const int remaining = at.max - at.used;
    if (at.alpha >= at.beta) return at.beta;
    if (at.alpha > 90000) return at.alpha;
    if (remaining < 300) return search_frontier(thread, b, at.ply, at.alpha, at.beta, at.hint1, at.anchor, pv, 1);
    if (at.ply > 1 && is_null_move(b.move_at(at.ply - 1)) && is_null_move(b.move_at(at.ply - 2)))
        return evaluate_counted(b, thread);
    const bool in_check = b.in_check();
    if (at.beta < -40000 && !in_check) return at.beta;
    {
        const int king = b.king_square(~b.side());
        if (king != 0 && b.count_attackers(king, b.side()) > 0) return KING_CAPTURE - at.ply;
    }
    const int rep = check_repetition(b, at.ply, at.anchor);
    if (rep != -1) return rep;
    const position_key& avoided = bound_search().settings.avoided;
    if (at.ply == 2 && (avoided.low | avoided.high | avoided.hand) != 0 && b.key().low == avoided.low &&
        b.key().high == avoided.high && b.key().hand != avoided.hand && !is_null_move(b.move_at(0)) &&
        !is_null_move(b.move_at(1)) && b.key().compare_hand(avoided) == ~b.side())
        return -REPETITION_WIN;
    move_word hash_move = 0;
    if (at.excluded == NO_EXCLUDED_MOVE) {
        int v;
        move_word m = 0;
        if (hash_cutoff(table(), b, at.ply, remaining, at.alpha, at.beta, v, m) && !(at.ply == 0 && is_null_move(m))) {
            pv.clear();
            pv.push_back(m);
            return v;
        }
        if (!is_null_move(m) && b.is_legal(m)) hash_move = m;
    }

    split_node node;
    open_node(node, at, remaining, in_check, hash_move);
    const thread_context context{&b, thread};
    if (search_first_moves(node, at, context)) return finish(node, pv, node.best);
    search_other_moves(node, at, b, thread, context);
    if (node.is_done()) return finish(node, pv, node.best);
    return finish(node, pv, settle_node(node, at, b, remaining, in_check));
}

int threaded_root_search(const search_state& state, const shogiban& board, int max, move_list& pv) {
    root_job job(max, root_job_search);
    const int value = run_root_job(state, board, job);
    pv.assign(job.pv);
    return value;
}

bool probe_book_move(const search_state& state, shogiban& board, std::uint32_t book_mask, move_word& chosen) {
    chosen = 0;
    ::joseki_file& book = state.book;
    if (!book.is_open()) return false;
    auto forbidden = [&](std::uint32_t move) { return is_forbidden_move(state.table, board, move); };
    return choose_book_move(book, board, book_mask, forbidden, program_rng(), chosen);
}

bool root_probe(const search_state& state, shogiban& board, move_list& pv, std::uint32_t book_mask, int& value) {
    move_word chosen = 0;
    if (!probe_book_move(state, board, book_mask, chosen)) return false;
    pv.clear();
    pv.push_back(chosen);
    pv.push_back(BOOK_MARKER);
    // The worth of the pieces out of play (neither on the board nor in a hand).
    value = 0;
    for (int i = 0; i < 40; ++i)
        if (board.pieces[i].square < 0) value += piece_value[board.pieces[i].kind];
    return true;
}

void extract_pv(shogiban& b, move_list& list) {
    int made = 0;
    for (;;) {
        int depth, value, bound;
        move_word m = 0;
        if (!table().probe(b.key(), depth, value, bound, m) || bound != BOUND_EXACT || !b.is_legal(m)) break;
        // A pass ends the line: the table's pass is a search device (the null-move test), not a move to show.
        if (is_null_move(m)) break;
        bool repeated = false;
        for (int i = 0; i < b.ply() && !repeated; ++i) repeated = b.key_at(i) == b.key();
        if (repeated || b.ply() >= shogiban::MAX_PLY - 1) break;
        list.push_back(m);
        b.do_move(m);
        ++made;
    }
    for (; made > 0; --made) b.undo_move();
}

int search_by_budget(const search_state& state, shogiban& b, int max, move_list& pv) {
    const search_binding bound(state);
    pv.clear();
    if (max <= 0) return evaluate_for_side(b, 0);
    if (max <= 100) return search_one_ply(0, b, pv);
    if (max <= 200) return search_frontier(0, b, 0, -FULL_WINDOW, FULL_WINDOW, 0, -1, pv, 1);
    if (b.in_check()) {
        move_list evasions;
        generate_evasions(b, evasions);
        if (evasions.size() == 1) max = std::min(max, 800);
    } else {
        // The root's own mate probe runs after every move of a level, so a search stopped by the clock often
        // ends before the level whose probe would prove a mate df-pn finds in a few thousand nodes; the probe
        // runs once here with the share of the full budget, capped, so that it costs little when no mate is.
        // A forbidden first move (the analysis's next candidates, the repetition guard) is left to the search.
        move_list line;
        const int n = probe_dfpn_mate(state, 0, b, std::min(dfpn_budget(max), ROOT_MATE_PROBE_NODES), line);
        if (n >= 0 && !line.empty() && !is_forbidden_move(state.table, b, line.first()->move)) {
            pv.assign(line);
            write_progress_line(b, max, to_vector(line), MATE_BASE - n);
            return MATE_BASE - n;
        }
    }
    const int value = threaded_root_search(state, b, max, pv);
    move_list from_table;
    extract_pv(b, from_table);
    if (from_table.size() > pv.size()) {
        if (!pv.empty() && move_body(from_table.first()->move) == move_body(pv.first()->move)) {
            const move_word first = pv.first()->move;
            pv.assign(from_table);
            pv.first()->move = first;
        } else {
            // A search diagnostic: the thinking log's, not the terminal's.
            GetDebugDialog() << "warning: best_ml != best_ml2" << std::endl
                             << "  best_ml = " << line_to_csa(b.side(), pv) << std::endl
                             << "  best_ml2 = " << line_to_csa(b.side(), from_table) << std::endl;
        }
    }
    // The line ends at its first pass after the move chosen: a pass in a line is the null-move test's device,
    // not a move the opponent can play, and what follows it is no continuation of the game.
    if (!pv.empty()) {
        list_node* n = pv.first()->next;
        while (n != pv.sentinel() && !is_null_move(n->move)) n = n->next;
        while (n != pv.sentinel()) n = pv.erase(n);
    }
    return value;
}

move_word threat_move(int thread, const shogiban& board) {
    if (board.in_check()) return 0;
    // The search reads the moves before it by ply: a copy at ply 0 makes the null move ply 0's.
    shogiban copy(board);
    move_list line(thread);
    copy.do_move(0);
    job_search({.ply = 1, .max = 300, .alpha = -FULL_WINDOW, .beta = FULL_WINDOW}, thread, copy, line);
    copy.undo_move();
    if (line.empty()) return 0;
    const move_word t = move_body(line.first()->move);
    if (is_null_move(t)) return 0;
    // A threatening piece that can be taken with profit is no threat to answer.
    const int from = move_from(t);
    if (!is_drop(t) && board.count_attackers(from, board.side()) > 0 &&
        see_sequence(board, from, board.side(), {}, false) > 0)
        return 0;
    return t;
}
