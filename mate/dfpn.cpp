// The solve: a first proof, the searches for a shorter mate, the line and, where superior repetitions opened
// the solve, the solve again without them.
#include "mate/dfpn.h"

#include <algorithm>
#include <cstdio>

#include "mate/dfpn_solver.h"

using namespace dfpn_detail;

namespace {

// The nodes the searches for a shorter mate may take, however quick the first proof was (within the budget).
constexpr long long SHORTEN_MIN_NODES = 1'000'000;

// A search of the root (key `key`) by `solver` as set, unbounded but for the plies a line may take (`room`): the mate's
// length with its first moves in `line`, or MATE_NOT_SETTLED.
int prove_within(dfpn_solver& solver, shogiban& board, const position_key& key, int room, move_list& line) {
    for (const bool bounded : {false, true}) {
        solver.reset_path(board, 0);
        if (bounded) solver.limit_plies(room);
        std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
        hand_word h = 0;
        line.clear();
        const int r = solver.search_or(0, p, d, key, board, h, line);
        if (r >= 0 && r < room && !line.empty() && board.is_legal(line.first()->move)) return r;
        // Proofs found on different paths may add up to a mate longer than a line may be: bounded once more.
        if (r < room || solver.out_of_time_or_nodes()) break;
    }
    line.clear();
    return MATE_NOT_SETTLED;
}

// What a line of `result` plies from a proof of `proved` plies tells of the mate's length, as dfpn says;
// `none_shorter` when a search found no mate below the proof, `guessed` when a proof took a superior repetition.
mate_length length_known(int result, int proved, bool none_shorter, bool guessed) {
    if (guessed || result < proved) return mate_length::line_only;
    return none_shorter && result == proved ? mate_length::shortest : mate_length::at_most;
}

// One solve of the attacker to move on `board` (key `key`) by `solver`, as dfpn describes, its first search
// within `first_budget` nodes (the rest within `budget`), its search nodes in `used`. `guessed` tells whether the
// first search took a superior repetition (its lengths guesses); with `stop_on_guess`, one that did and proved a
// mate ends the solve there, its line extracted into `guess_line` (its length in `guess_length`) where that is
// given: a solve bounded in time keeps it for where the solve without the rule runs out of time. `known` as dfpn
// says.
int solve_root(dfpn_solver& solver, mate_table& table, int thread, long long budget, long long first_budget,
               shogiban& board, const position_key& key, int attacker, move_list& line, bool extract,
               const std::vector<position_key>* exclusion, bool first_proof, bool stop_on_guess, bool& guessed,
               long long& used, mate_length& known, int& bound, move_list* guess_line = nullptr,
               int* guess_length = nullptr) {
    known = mate_length::line_only;
    bound = MATE_NOT_SETTLED;
    // Every phase takes its nodes from what the phases before it left of `budget`: the first search, the first
    // line's extraction, the proof counting interpositions and its shortening, the line and its mending. A search
    // leaves a sixteenth of the budget for each line still to be extracted after it, so that a mate proved is given
    // with its line.
    long long spent = 0;
    const long long reserve = extract ? budget / 16 : 0;
    const auto left = [&](int lines_after = 0) { return std::max(budget - spent - lines_after * reserve, 0LL); };
    // What a phase given `given` nodes spent: the counter as it left it (one below zero where the last node went
    // past the budget; where the time stopped it, the count then).
    const auto spent_since = [&](long long given) { spent += given - solver.counter_left(); };
    first_budget = std::min(first_budget, left(first_proof ? 1 : 2));
    // Bounded in time, the searches after the first proof take what the time leaves, not a share of its nodes.
    const bool timed = solver.time_limited();
    // Callers rule the positions out before the call too; a solve from a cleared table needs it here.
    if (exclusion != nullptr)
        for (const position_key& x : *exclusion) solver.store_ruled_out(x);
    solver.counter = first_budget;
    solver.reset_path(board, 0);
    // The plies a line may take: the ply limit, or less where the board's history leaves less room.
    const int room = solver.ply_limit();
    line.clear();
    std::uint32_t pn = NUMBER_INFINITY, dn = NUMBER_INFINITY;
    hand_word hand = 0;
    solver.stop_at_soft_limit(true);
    // The first search is the first proof's, whatever follows it: a solve that goes on to the shortest mate finds
    // its first mate as soon.
    solver.collect_to_settled(true);
    int result = solver.search_or(0, pn, dn, key, board, hand, line);
    solver.collect_to_settled(false);
    spent_since(first_budget);
    guessed = solver.took_superior_repetition();
    if (guessed && stop_on_guess && result >= 0) {
        used = spent;
        if (guess_line != nullptr) {
            solver.stop_at_soft_limit(false);
            guess_line->assign(line);
            const long long given = left();
            *guess_length = extract_line(solver, table, thread, given, board, key, attacker, room, result, false,
                                         exclusion, *guess_line, false);
            spent_since(given);
            used = spent;
        }
        return result;
    }
    // A first search that met no superior repetition searched as one without the rule: the rest goes on so.
    if (!guessed) solver.take_superior_repetitions(false);
    if (result >= room && extract) {
        // Proofs found on different paths add up to a mate longer than a line may be. The search goes on in
        // the same table with the plies bounded, where a proof whose line would pass the limit is not taken.
        solver.reset_path(board, 0);
        solver.limit_plies(room);
        line.clear();
        pn = dn = NUMBER_INFINITY;
        const long long given = std::max(first_budget - spent, 0LL);
        solver.counter = given;
        result = solver.search_or(0, pn, dn, key, board, hand, line);
        // The first search proved a mate: no answer of this one says there is none.
        if (result < 0) result = MATE_NOT_SETTLED;
        spent_since(given);
    }
    const long long first_spent = spent;
    // A root refuted only through its paths has no mate (a mating line never needs to repeat a position),
    // unless the ply limit cut a line short: then nothing is known.
    if (result == PATH_DEPENDENT) result = solver.cut_by_ply_limit() ? MATE_NOT_SETTLED : MATE_NONE;
    if (result >= 0 && !line.empty() && !board.is_legal(line.first()->move)) {
        std::fprintf(stderr, "warning: dfpn returning an illegal move\n");
        result = MATE_NOT_SETTLED;
    }
    const bool shorten = result >= 0 && extract && !first_proof;
    const position_key search_key = shorten ? in_counting_space(key) : key;
    // Past the time limit the proved mate's line is still extracted.
    solver.stop_at_soft_limit(false);
    // The first proof's line is extracted before the searches below start, while its proofs are in hand: it is
    // given, with what its proof shows, where they give less.
    move_list first_line(thread);
    int first_length = MATE_NOT_SETTLED;
    const int first_mate = result;
    // Whether a search bounded below the mate found none there.
    bool none_shorter = result == 1;
    if (shorten && result > 1) {
        first_line.assign(line);
        const long long given = left(1);
        first_length = extract_line(solver, table, thread, given, board, key, attacker, room, result, false,
                                    exclusion, first_line, false);
        spent_since(given);
    }
    // The first proof's answer, as a solve that stops there gives it: its line, a mate of at most its proof's
    // length (the line may be shorter, its defender not resisting longest).
    const auto first_answer = [&] {
        line.assign(first_line);
        known = length_known(first_length, first_mate, false, solver.took_superior_repetition());
        bound = solver.took_superior_repetition() ? MATE_NOT_SETTLED : first_mate;
        used = spent;
        return first_length;
    };
    if (shorten) {
        // df-pn proves some mate, not the shortest: searches bounded below the length found look for a shorter
        // one until none is found. A bounded search proves a mate only where every defence ends within the
        // bound, so the length it settles on is the attacker's fastest mate against the longest defence. They
        // take up to eight times the first search's nodes and at least a million, within what the budget leaves:
        // a search that finds no mate within the bound cuts its lines at the bound and stores no disproof for
        // them, and may take far more than the first proof did.
        // They leave a quarter of the budget for the mending of the line, and its extraction's share.
        const long long for_shorter = std::max(left(1) - budget / 4, 0LL);
        const long long start =
            timed ? for_shorter : std::min(for_shorter, std::max(8 * first_spent, SHORTEN_MIN_NODES));
        solver.counter = start;
        solver.stop_at_soft_limit(true);
        // The length and line count interpositions as tsume composers do: the mate is proved again so, in its own
        // part of the table, and shortened from there. Where that proof does not come, the first proof's answer is
        // given, a mate whose length the pass-and-capture test alone judged.
        solver.count_interpositions(true);
        if (result > 1) {
            if (exclusion != nullptr)
                for (const position_key& x : *exclusion) solver.store_ruled_out(x);
            line.clear();
            result = prove_within(solver, board, search_key, room, line);
        }
        // The table keeps what the searches before found (unless the first line's extraction cleared it): a
        // bounded search takes no proof whose line would pass its bound, and a search that finds nothing
        // shorter leaves the proofs of the mate found for the line.
        while (result > 1 && solver.counter > 0 && !table.stop_requested() && !solver.past_soft_limit()) {
            if (exclusion != nullptr)
                for (const position_key& x : *exclusion) solver.store_ruled_out(x);
            solver.reset_path(board, 0);
            solver.limit_plies(result - 1);
            solver.clear_uncertain();
            move_list shorter(thread);
            std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
            hand_word h = 0;
            const int r = solver.search_or(0, p, d, search_key, board, h, shorter);
            if (r < 0 || r >= result || shorter.empty() || !board.is_legal(shorter.first()->move)) {
                // No mate below the bound (none, or every line cut by it), or the nodes ran out.
                none_shorter = (r == MATE_NONE || r == PATH_DEPENDENT) && solver.counter >= 0 &&
                               !table.stop_requested() && !solver.uncertain();
                break;
            }
            result = r;
            line.assign(shorter);
        }
        spent_since(start);
        solver.stop_at_soft_limit(false);
    }
    // The mate counting interpositions was not proved: the first proof's answer is given, a mate all the same.
    if (shorten && result < 0) return first_answer();
    if (result >= 0 && extract) {
        const int mate = result;
        int line_proved = mate;  // the proof of the line given
        const long long given = left();
        result = extract_line(solver, table, thread, given, board, search_key, attacker, room, result, shorten,
                              exclusion, line, false);
        spent_since(given);
        if (shorten) {
            // A line shorter than its proof has its defender's choices mended, within a quarter of the budget.
            long long mend_nodes = std::min(budget / 4, left());
            const long long mend_start = mend_nodes;
            const bool mend = !solver.past_soft_limit();
            if (mend && result >= 0 && result < mate) {
                // Within the time, a mending cut short leaves the line as it was.
                solver.stop_at_soft_limit(timed);
                mend_defence(solver, table, thread, board, search_key, attacker, room, mate, exclusion, line,
                             mend_nodes);
                solver.stop_at_soft_limit(false);
                result = static_cast<int>(line.size());
            }
            spent += mend_start - mend_nodes;
            // Where the mate counting interpositions has no line, the first proof's answer is given.
            if (first_length >= 0 && result < 0) return first_answer();
        }
        known = length_known(result, line_proved, none_shorter, solver.took_superior_repetition());
        // A line shorter than its proof still has that proof's length as a bound.
        if (!solver.took_superior_repetition() && result >= 0) bound = line_proved;
        // Never less than the first proof shows: a line whose length bounds nothing where that proof bounds it.
        if (shorten && first_length >= 0 && known == mate_length::line_only && claim_of(result, known, bound).kind ==
                                                                                  mate_length::line_only)
            return first_answer();
    } else {
        known = length_known(result, result, result == 1, solver.took_superior_repetition());
        if (known != mate_length::line_only) bound = result;
    }
    used = spent;
    return result;
}

}  // namespace

int dfpn(mate_table& table, int thread, long long budget, shogiban& board, const position_key& root_key, int attacker,
         move_list& line, bool prune, long long* nodes_used, bool extract, const std::vector<position_key>* exclusion,
         bool first_proof, bool superior_repetitions, const dfpn_time_limit* time_limit, mate_length* known,
         int* proved) {
    path_lease path;
    position_key key = root_key;
    const bool pass = board.side() != attacker;
    if (pass) {
        key.update(board, 0);
        board.do_move_fast(0);
    }
    superior_repetitions = superior_repetitions && extract;
    // For the shortest mate, superior repetitions only decide whether there is one: a proof that took one has
    // lengths that are guesses, by which no defender may choose its reply. The solve without the rule then gives
    // the mate and its line, within four times the first search's nodes (it took up to half as many again on the
    // long problems that both prove); where it runs out, the rule's own first proof and its line are given, a
    // real mate that need not be the shortest.
    const bool trial = superior_repetitions && !first_proof;
    bool guessed = false;
    mate_length length = mate_length::line_only;
    int bound = MATE_NOT_SETTLED;
    long long used = 0;
    int result;
    // Within a time limit the rule's first proof is not searched again: its line is kept at once.
    move_list guess_line(thread);
    int guess_length = MATE_NOT_SETTLED;
    const bool keep_guess = trial && time_limit != nullptr;
    {
        dfpn_solver solver(table, thread, attacker, prune, path.memory());
        solver.obey_time_limit(time_limit);
        solver.take_superior_repetitions(superior_repetitions);
        result = solve_root(solver, table, thread, budget, budget, board, key, attacker, line, extract, exclusion,
                            first_proof, trial, guessed, used, length, bound, keep_guess ? &guess_line : nullptr,
                            &guess_length);
    }
    if (trial && guessed && result >= 0) {
        long long total = used;
        bool unused = false;
        table.clear();
        dfpn_solver plain(table, thread, attacker, prune, path.memory());
        plain.obey_time_limit(time_limit);
        const long long rest = std::max(budget - total, 0LL);
        const long long first_budget =
            time_limit != nullptr ? rest : std::min(rest, std::max(4 * used, SHORTEN_MIN_NODES));
        result = solve_root(plain, table, thread, rest, first_budget, board, key, attacker, line, extract,
                            exclusion, false, false, unused, used, length, bound);
        total += used;
        if (result < 0 && guess_length >= 0) {
            result = guess_length;
            line.assign(guess_line);
            length = mate_length::line_only;
            bound = MATE_NOT_SETTLED;
        } else if (result < 0 && !table.stop_requested()) {
            table.clear();
            dfpn_solver again(table, thread, attacker, prune, path.memory());
            // The rule's proof was found once already: past the time limit it is found again, within the hard one.
            dfpn_time_limit hard_only;
            if (time_limit != nullptr) {
                hard_only = *time_limit;
                hard_only.soft = hard_only.hard;
                again.obey_time_limit(&hard_only);
            }
            again.take_superior_repetitions(true);
            const long long rest = std::max(budget - total, 0LL);
            result = solve_root(again, table, thread, rest, rest, board, key, attacker, line, extract,
                                exclusion, true, false, unused, used, length, bound);
            total += used;
        }
        used = total;
    }
    if (pass) board.undo_move_fast();
    if (nodes_used != nullptr) *nodes_used = used;
    if (known != nullptr) *known = result >= 0 ? length : mate_length::line_only;
    if (proved != nullptr) *proved = result >= 0 ? bound : MATE_NOT_SETTLED;
    return result;
}

dfpn_time_limit dfpn_time_limit::after(double seconds) {
    const auto at = [](double s) {
        return clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s));
    };
    dfpn_time_limit limit;
    limit.soft = at(seconds);
    limit.hard = at(seconds * 13 / 12);
    return limit;
}

mate_claim claim_of(int result, mate_length known, int proved) {
    if (known == mate_length::line_only && proved > result) return {mate_length::at_most, proved};
    return {known, result};
}
