/*
 * Plays games of the engine against itself, opening each with random legal moves, and scores each
 * engine move before it is played. Scoring runs the exchange and mate tests first, then sets the
 * move's value against the value of a search that forbids it, and finally repeats the search at
 * smaller and larger budgets. One best score runs through all games, so later positions must beat
 * it. Within the scoring, new_game separates searches that forbid the move from those that allow
 * it.
 */
#include "search/tsugi_gen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/movegen.h"
#include "mate/dfpn.h"
#include "search/searcher.h"
#include "search/see.h"

namespace {

constexpr int MATE_CHECK_NODES = 10000;

struct candidate {
    tsugi_scores scores;
    // Set only when scoring raised the best, which needs a strictly higher score, so a verified
    // score is above 0.
    bool verified;
    int side;
    move_word move;
    piece_list position;
};

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

int mover_view(const shogiban& board, int value) { return board.side() == FIRST ? value : -value; }

// Difference in winning chances in thousandths, truncated. The curve flattens far from 0: 500
// against 0 gives 231, but 3000 against 2500 gives only 4, so choices in won positions score low.
int score_of(int v0, int v1) {
    return static_cast<int>((tsugi_win_probability(v0) - tsugi_win_probability(v1)) * 1000);
}

// The search's value (first player's view) and its line's first move, null when the line is empty.
move_word search_move(Searcher& searcher, const shogiban& board, int budget, int& value) {
    move_list pv;
    value = searcher.search(board, budget, pv);
    return pv.empty() ? 0 : move_body(pv.first()->move);
}

// The value of the best move other than `move`, after clearing the tables.
int value_without(Searcher& searcher, shogiban& board, move_word move, int budget) {
    // Cleared before the ban, so that results of searches that still allowed the move cannot
    // answer this one.
    searcher.new_game();
    move_list forbidden;
    forbidden.push_back(move);
    searcher.forbid_moves(board, forbidden);
    int value = 0;
    search_move(searcher, board, budget, value);
    return value;
}

}  // namespace

double tsugi_win_probability(int value) { return 1.0 / (1.0 + std::exp(-value / 500.0)); }

int score_tsugi_position(Searcher& searcher, int& best, shogiban& board, const tsugi_settings& settings, int value,
                         move_word move, tsugi_scores* scores, std::FILE* log) {
    if (scores) *scores = {};
    if (board.in_check() || value == 0) return 0;
    const int from = move_from(move), to = move_to(move);
    const bool capture = board.occupant(to) != OCC_EMPTY;
    const int exchange = see(board, move, true);
    // A capture passes only when it loses more than 200 in the exchange; a quiet move passes when
    // it wins nothing.
    if (capture ? exchange >= -200 : exchange > 0) return 0;
    const int opponent = ~board.side();
    // A piece the opponent could profitably take where it stands makes the move a likely escape.
    // Drops have no origin square to test.
    if (!is_drop(move) && board.count_attackers(from, opponent) > 0 &&
        see_sequence(board, from, opponent, {}, true) > 0)
        return 0;
    {
        mate_table& table = searcher.mate_table();
        table.clear();
        move_list line;
        if (dfpn(table, 0, MATE_CHECK_NODES, board, board.key(), board.side(), line, false) > 0) return 0;
    }

    const int mlogp = settings.mlogp;
    int v0 = mover_view(board, value);
    int v1 = mover_view(board, value_without(searcher, board, move, mlogp));
    if (v0 < -500) return 0;
    int score = score_of(v0, v1);
    if (scores) *scores = {score, v0, v1};
    if (log) std::fprintf(log, "v0 = %d v1 = %d\n", v0, v1);
    // Ties stop here too, before the costly repeated searches.
    if (score <= best) return score;

    if (log) std::fprintf(log, "current_best = %d\n", best);
    searcher.new_game();
    int ignored = 0;
    // With mlogp 500 the budgets are 200 and 300; below 400 the loop does not run.
    for (int b = 200; b <= mlogp - 200; b += 100)
        if (search_move(searcher, board, b, ignored) == move_body(move)) return 0;  // found too easily

    // Falls from 254 at progress 0 to 0 from progress 254 on, so early positions are searched
    // deeper.
    const int bonus = 2 * (127 - std::min(board.eval.progress / 2, 127));
    for (int c = mlogp + 100; c <= settings.deep_limit; c += 100) {
        const int q = c + bonus;
        int deep = 0;
        if (search_move(searcher, board, q, deep) != move_body(move)) return 0;
        // Up to budget 1200 both values are measured again and the score must still beat the best;
        // beyond that only the move has to hold.
        if (c < 1300) {
            v0 = mover_view(board, deep);
            v1 = mover_view(board, value_without(searcher, board, move, q));
            score = score_of(v0, v1);
            if (scores) *scores = {score, v0, v1};
            if (score <= best) return score;
            searcher.new_game();
        }
    }
    searcher.new_game();
    best = score;
    return score;
}

move_word generate_tsugi_problem(Searcher& searcher, shogiban& board, const tsugi_settings& settings,
                                 std::mt19937& random, tsugi_scores* scores, const std::atomic<bool>* cancel,
                                 const std::function<void(int)>& progress, std::FILE* log) {
    std::vector<candidate> found;
    int best = 0;
    int played = 0;
    // A position counts only once it passed the whole verification; a later one that merely ties the best
    // score did not.
    while ((played < settings.games || best <= 0) && played < std::max(settings.games, settings.max_games)) {
        ++played;
        board.set_position(start_position(), FIRST, true);
        searcher.new_game();
        // With random_plies 6 this gives 2 to 6 plies; the max keeps the divisor from reaching 0.
        const int opening = 2 + static_cast<int>(random() % std::max(1, settings.random_plies - 1));
        for (int j = 0; j < settings.max_plies; ++j) {
            // Polled once a ply, so a search or scoring under way finishes first.
            if (cancelled(cancel)) return 0;
            if (progress) progress(j * 100 / settings.max_plies);
            move_word move = 0;
            if (j < opening) {
                move_list legal;
                generate_legal_moves(board, legal);
                std::vector<move_word> v;
                for (const list_node& n : legal) v.push_back(move_body(n.move));
                if (v.empty()) break;
                move = v[random() % v.size()];
            } else {
                searcher.new_search();
                int value = 0;
                move = search_move(searcher, board, settings.mlogp, value);
                if (move == 0 || !is_fully_legal(board, move)) break;
                const int before = best;
                tsugi_scores s;
                score_tsugi_position(searcher, best, board, settings, value, move, &s, log);
                candidate c{s, best != before, board.side(), move, {}};
                // Taken before do_move, so the candidate holds the position in which its move is
                // the answer.
                board.get_position(c.position);
                found.push_back(c);
            }
            board.do_move(move);
        }
    }
    const candidate* chosen = nullptr;
    for (const candidate& c : found)
        if (c.verified && (!chosen || c.scores.score > chosen->scores.score)) chosen = &c;
    if (log) {
        std::fprintf(log, "-----------------------\nmlogp = %d\nngames = %d\nbest score = %d\n", settings.mlogp,
                     settings.games, chosen ? chosen->scores.score : 0);
    }
    if (!chosen) return 0;
    board.set_position(chosen->position, chosen->side, true);
    if (scores) *scores = chosen->scores;
    return chosen->move;
}
