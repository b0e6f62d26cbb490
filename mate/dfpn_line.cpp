// The mating line of a proved mate: followed from the table's proofs, completed by searches where they run
// out, and its defender's choices mended toward the proof's length.
#include <algorithm>
#include <cstdio>

#include "core/movegen.h"
#include "mate/dfpn_solver.h"
#include "mate/short_mates.h"

namespace dfpn_detail {

namespace {

// Extraction follows the table's proofs for mates this long (longer than the shortest-mate solver reaches),
// and a defender's move named by a proof, not searched again, when the mate still to go is this long.
constexpr int FOLLOW_PROOFS_FROM = 99;
constexpr int FOLLOW_NAMED_FROM = 24;
// The least a check of a line's defender's node may take while the nodes for mending it last.
constexpr long long MEND_MIN_NODES = 100'000;

}  // namespace

move_word dfpn_solver::proved_step(shogiban& b, const position_key& key, int& bound) {
    auto proof_length = [&](const position_key& k, move_word* move) {
        std::uint32_t p = 1, d = 1, length = 0;
        hand_word hand = 0;
        if (!table_.lookup_proof(k, attacker_, p, d, length, hand, move) || p != 0) return -1;
        return static_cast<int>(length);
    };
    move_word next = 0;
    int length = -1;
    if (b.side() == attacker_) {
        length = proof_length(key, &next);
        if (length < 0 || is_null_move(next) || !b.is_legal(next) || !is_fully_legal(b, next)) return 0;
    } else {
        // The longest proved evasion when all are proved. Else (futile drops, say, are not searched) a
        // search from here finds the line, often a shorter one; but with a long mate still to go, the
        // evasion the node's own proof names is taken when that one is proved, sparing a long solve.
        move_word named = 0;
        const bool named_proof = proof_length(key, &named) >= 0;
        move_list evasions(thread_);
        generate_legal_moves(b, evasions);
        bool all_proved = true;
        int named_length = -1;
        move_word named_move = 0;
        for (const list_node& n : evasions) {
            position_key child = key;
            child.update(b, n.move);
            const int l = proof_length(child, nullptr);
            if (l < 0) all_proved = false;
            if (named_proof && l >= 0 && move_body(n.move) == move_body(named)) {
                named_length = l + 1;
                named_move = n.move;
            }
            if (l + 1 > length) {
                length = l + 1;
                next = n.move;
            }
        }
        if (evasions.empty()) return 0;
        if (!all_proved) {
            if (named_length > FOLLOW_NAMED_FROM) {
                length = named_length;
                next = named_move;
            } else if (!superior_repetitions_ || length <= FOLLOW_NAMED_FROM) {
                return 0;
            }
            // Else the longest proved evasion: with superior repetitions, a node whose proof rested on a position
            // of the search's path has no record of its own, and a search from here may not find it again (the
            // line is deeper than that search was); the rule's lines need not be the longest resistance anyway.
        }
    }
    if (length >= bound) return 0;
    bound = length;
    return next;
}

// The line of a mate of `result` plies that the solver's search from the board's position (key `key`) proved,
// its first moves in `line`: completed to a checkmate, its length returned (or -1 where the nodes, the stop byte
// or the ply limit `room` cut it short, `line` then empty). `bound_by_result` keeps the searches from the line's
// end within the plies of `result`, for a mate that was searched for a shorter one: a search without that bound
// may follow proofs of longer mates (those of the searches before the last). The table may be cleared on the way,
// unless `keep_table`: the line is then completed by searches with the proofs in hand only.
int extract_line(dfpn_solver& solver, mate_table& table, int thread, long long budget, shogiban& board,
                 const position_key& key, int attacker, int room, int result, bool bound_by_result,
                 const std::vector<position_key>* exclusion, move_list& line, bool keep_table) {
    // The line is completed by searches from where it breaks off. A search from a cleared table tends to
    // find a shorter line than the proofs in hand; but for a mate too long for that to pay, the line
    // follows the table's proofs first, and where they run out a search with the proofs in hand goes on
    // from the position's children. Proofs found on different paths disagree on lengths, and followed
    // blindly they can lead a line round in a circle: so while the line goes on from the table, every
    // step must shorten the proved mate of the step before (`bound`), and a search from the cleared table
    // takes over where none does. The line's positions are the path of every search from its end, and
    // the proofs in hand never lead the attacker back to one of them.
    const bool follow = result >= FOLLOW_PROOFS_FROM;
    move_list work(thread);
    work.assign(line);
    line.clear();
    int played = 0;
    position_key k = key;
    position_key line_keys[PATH_SIZE];
    move_word line_moves[PATH_SIZE];
    auto repeats = [&](move_word m) {
        if (board.side() != attacker) return false;
        position_key child = k;
        child.update(board, m);
        return dfpn_repetition(attacker, played, line_keys, child) != 0;
    };
    auto play = [&](move_word m) {
        line_keys[played] = k;
        line_moves[played] = m;
        k.update(board, m);
        board.do_move_fast(m);
        line.push_back(m);
        ++played;
    };
    // A search from the line's end: results count plies from the line's start.
    auto search_here = [&](bool on_path) {
        const int start = on_path ? played : 0;
        if (on_path) solver.put_line_on_path(line_keys, line_moves, played);
        std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
        hand_word h = 0;
        work.clear();
        const int found = board.side() != attacker ? solver.search_and(start, p, d, k, board, h, work)
                                                   : solver.search_or(start, p, d, k, board, h, work);
        if (on_path) solver.take_line_off_path(line_keys, played);
        return found >= 0 ? found + played - start : found;
    };
    auto rule_out_exclusions = [&] {
        if (exclusion != nullptr && !table.stop_requested())
            for (const position_key& x : *exclusion) solver.store_ruled_out(x);
    };
    int r = result;
    bool stalled = false;
    bool kept = false;  // the work line came from a search with the proofs in hand
    int bound = MAX_DFPN_PLY + 1;
    solver.counter = budget;
    while (r >= 0) {
        const int before = played;
        // A search's line avoids the line's positions where it can (searches from the line's end keep them
        // on their path).
        for (const list_node& n : work) {
            if (played >= room || !board.is_legal(n.move)) break;
            play(n.move);
        }
        // The work line's proved mate shortens by a ply a move.
        bound = kept ? r - played + 1 : MAX_DFPN_PLY + 1;
        bool defender_to_move = board.side() != attacker;
        // A search here that gave no move: every evasion is futile (mate), or there is nothing to follow.
        if (played == before && work.empty()) {
            if (!defender_to_move) r = MATE_NOT_SETTLED;
            break;
        }
        while (follow && played < room) {
            const move_word m = solver.proved_step(board, k, bound);
            if (is_null_move(m) || repeats(m)) break;
            play(m);
        }
        defender_to_move = board.side() != attacker;
        if (defender_to_move && is_checkmate(thread, board, line.empty() ? 0 : line.sentinel()->previous->move))
            break;
        if (played >= room) {
            r = MATE_NOT_SETTLED;
            break;
        }
        // Back on a board of the line with more in the attacker's hand, where a proof may have stopped (it takes
        // such a position as mated): the line goes round once more as it went from there, each of its moves
        // legal still but for a defender's drop of a piece it no longer holds, where a search takes over.
        if (int at = -1; solver.takes_superior_repetitions() && played > 3 &&
                         dfpn_repetition(attacker, played - 1, line_keys, k, &at) == 3 &&
                         board.is_legal(line_moves[at])) {
            work.clear();
            for (int i = at; i < played; ++i) work.push_back(line_moves[i]);
            kept = false;
            continue;
        }
        // A search that moved nothing is tried once more from the cleared table, then given up.
        if (played == before) {
            if (stalled) {
                r = MATE_NOT_SETTLED;
                break;
            }
            stalled = true;
        } else {
            stalled = false;
        }
        kept = false;
        if (follow || keep_table) {
            rule_out_exclusions();
            solver.reset_path(board, played, played);
            if (bound_by_result) solver.limit_plies(result + 1);
            solver.skip_root_record();
            r = search_here(true);
            kept = r >= 0 && r - played < bound && !work.empty();
            if (kept) continue;
            if (keep_table) r = MATE_NOT_SETTLED;
            if (solver.counter < 0 || table.stop_requested() || keep_table) break;
        }
        table.clear();
        rule_out_exclusions();
        // A short mate's line is looked for within the plies its length leaves, then without bound.
        for (const bool bounded : {bound_by_result, false}) {
            solver.reset_path(board, played, played);
            if (bounded) solver.limit_plies(result + 1);
            r = search_here(true);
            if (r >= 0 || !bounded || solver.counter < 0 || table.stop_requested()) break;
            table.clear();
        }
        // Where every mate from here would pass a position of the line (the defender may go back to one),
        // the line goes on as the position's own mate goes.
        if (r < MATE_NOT_SETTLED && solver.counter >= 0 && !table.stop_requested()) {
            table.clear();
            rule_out_exclusions();
            solver.reset_path(board, played);
            r = search_here(false);
        }
    }
    for (int i = 0; i < played; ++i) board.undo_move_fast();
    if (r < 0) {
        // A length goes only with its whole line: a mate whose line the budget or the ply limit cut short is
        // not settled. A line tried with the proofs in hand only may well fail: that is no fault.
        if (!keep_table) std::fprintf(stderr, "warning: failed in re-search\n");
        line.clear();
        return MATE_NOT_SETTLED;
    }
    return static_cast<int>(line.size());
}

// Mends the defender's choices of a mating line extracted from a proof of `proved` plies and shorter than that:
// the line follows stored proofs of different searches, whose lengths need not agree, so its defender may leave
// the proof's longest branch. From the line's end back to its start, at each defender's node with a choice, the
// line takes the evasion whose proofs, followed to a mate (completed by searches where they run out), give the
// longest line, if that is longer and within `proved`. Where none does, a search bounded at the line's end asks
// whether every evasion is mated within the plies the line leaves, and the line takes the one that escapes it.
// The searches take shares of `nodes` (what they spend is taken off). After a change the new part is checked
// anew. Where every node is settled, the line's length is a proved mate and its defender throws no plies away
// against the line's attacker; else the line comes as close to `proved` as the proofs and the nodes lead.
void mend_defence(dfpn_solver& solver, mate_table& table, int thread, shogiban& board,
                  const position_key& key, int attacker, int room, int proved,
                  const std::vector<position_key>* exclusion, move_list& line, long long& nodes) {
    std::vector<move_word> moves;
    std::vector<position_key> keys(1, key);
    auto play = [&](move_word m) {
        moves.push_back(m);
        keys.push_back(keys.back());
        keys.back().update(board, m);
        board.do_move_fast(m);
    };
    auto back_to = [&](int ply) {
        while (static_cast<int>(moves.size()) > ply) {
            board.undo_move_fast();
            moves.pop_back();
            keys.pop_back();
        }
    };
    auto replay = [&](const move_list& l) {
        back_to(0);
        for (const list_node& n : l) play(n.move);
    };
    // The line's moves to `ply`, `evasion`, then the table's proofs while each shortens the proved mate of the
    // step before, as the extraction follows them: its length where that reaches a checkmate, else -1.
    auto followed = [&](int ply, move_word evasion, move_list& out) {
        back_to(ply);
        play(evasion);
        int bound = MAX_DFPN_PLY + 1;
        while (static_cast<int>(moves.size()) < room) {
            const move_word m = solver.proved_step(board, keys.back(), bound);
            if (is_null_move(m)) break;
            position_key child = keys.back();
            child.update(board, m);
            if (board.side() == attacker &&
                dfpn_repetition(attacker, static_cast<int>(moves.size()), keys.data(), child) != 0)
                break;
            play(m);
        }
        const bool mate = board.side() != attacker && is_checkmate(thread, board, moves.back());
        out.clear();
        for (const move_word m : moves) out.push_back(m);
        return mate ? static_cast<int>(moves.size()) : -1;
    };
    auto rule_out_exclusions = [&] {
        if (exclusion != nullptr)
            for (const position_key& x : *exclusion) solver.store_ruled_out(x);
    };
    replay(line);
    rule_out_exclusions();
    move_list candidate(thread), longest(thread);
    // The line's last defender's node before the mate, then back two plies at a time.
    for (int ply = static_cast<int>(line.size()) - 2; ply >= 1 && static_cast<int>(line.size()) < proved;) {
        const int length = static_cast<int>(line.size());
        replay(line);
        const move_word chosen = moves[ply];
        back_to(ply);
        move_list evasions(thread);
        generate_legal_moves(board, evasions);
        if (evasions.size() <= 1) {
            ply -= 2;
            continue;
        }
        // The evasion whose proofs, followed to a mate, give the longest line longer than this one: of `escape`
        // alone, or of those whose stored proofs leave room for one.
        int best = length;
        // A followed line whose proofs run out before the mate is completed by searches with the proofs in hand
        // (the table is kept for the nodes still to mend), within the plies of `proved` and a small share of the
        // nodes: such searches are many, and most that succeed do so quickly.
        auto complete = [&](move_list& out) {
            const long long share = std::min(nodes, MEND_MIN_NODES);
            if (share <= 0 || table.stop_requested()) return -1;
            back_to(0);
            const int l = extract_line(solver, table, thread, share, board, key, attacker, room, proved, true,
                                       exclusion, out, true);
            nodes -= share - std::max(solver.counter, 0LL);
            replay(line);
            back_to(ply);
            return l;
        };
        auto follow_evasions = [&](move_word escape) {
            for (const list_node& n : evasions) {
                if (n.move == chosen || (!is_null_move(escape) && n.move != escape)) continue;
                std::uint32_t p = 1, d = 1, stored = 0;
                hand_word hand = 0;
                position_key child = keys[ply];
                child.update(board, n.move);
                if (is_null_move(escape) && (!table.lookup_proof(child, attacker, p, d, stored, hand, nullptr) ||
                                             p != 0 || ply + 1 + static_cast<int>(stored) <= best))
                    continue;
                int l = followed(ply, n.move, candidate);
                back_to(ply);
                if (l < 0) l = complete(candidate);
                if (l > best && l <= proved) {
                    best = l;
                    longest.assign(candidate);
                }
            }
        };
        follow_evasions(0);
        if (best == length && nodes > 0 && !table.stop_requested()) {
            // The proofs show no longer line: a search asks whether one escapes the line's bound.
            const long long share = std::min(nodes, std::max(nodes / 8, MEND_MIN_NODES));
            solver.counter = share;
            solver.reset_path(board, ply, ply);
            solver.limit_plies(length + 1);
            std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
            hand_word h = 0;
            move_list unused(thread);
            const int r = solver.search_and(ply, p, d, keys[ply], board, h, unused);
            nodes -= share - std::max(solver.counter, 0LL);
            const move_word escape = solver.escape();
            if (r < MATE_NOT_SETTLED && solver.counter >= 0 && !table.stop_requested() && !is_null_move(escape) &&
                board.is_legal(escape)) {
                follow_evasions(escape);
                if (best == length) {
                    // The proofs in hand do not complete the escape's line: it is extracted as the mate's is.
                    longest.clear();
                    for (int i = 0; i < ply; ++i) longest.push_back(moves[i]);
                    longest.push_back(escape);
                    back_to(0);
                    const long long given = std::max(nodes, 0LL);
                    const int l = extract_line(solver, table, thread, given, board, key, attacker, room, proved,
                                               true, exclusion, longest, false);
                    nodes -= given - std::max(solver.counter, 0LL);
                    rule_out_exclusions();
                    if (l > length && l <= proved) best = l;
                }
            }
        }
        if (best > length) {
            line.assign(longest);
            ply = best - 2;
            continue;
        }
        ply -= 2;
    }
    back_to(0);
}

}  // namespace dfpn_detail
