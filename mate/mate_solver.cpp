// Table convention of the depth-limited searches: proof field = result + 2 (0 no mate, 1 not settled,
// d + 2 a mate ending d plies below the node), disproof 99, length = the remaining depth of a not-settled
// record and 99 for a settled one, extra -1. A mate is kept as its distance from the node, so a position
// met again at another ply reads the true length of its line.
#include "mate/mate_solver.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "platform/debug_log.h"
#include "mate/dfpn.h"
#include "mate/mate_walk.h"
#include "mate/short_mates.h"

namespace {

// Room for one move and one key per ply. The highest slot used is 98: search_and turns back at
// LAST_AND_PLY, so a futile-drop trial starting at ply 97 fills slot 98 and search_or goes no
// deeper than ply 98.
constexpr int PATH_SIZE = 110;
// A fixed floor for the recursion. The depth limit alone does not give one, because futile_drop
// raises it by two for each capture it tries.
constexpr int LAST_AND_PLY = 98;
constexpr std::uint32_t SETTLED_LENGTH = 99;
constexpr std::uint32_t NO_EXTRA = 0xffffffffu;

// Depth-limited AND/OR search for one attacker: search_or tries checks, search_and tries evasions,
// and each calls the other one ply deeper. Both return the ply, counted from the root, at which
// the mate ends, or a negative code for no mate or not settled. Table records hold distances from
// the node instead, so look_up adds the ply and the stores subtract it. The caller deepens max_ply
// step by step on the same object, and the counter runs on across those steps.
class depth_solver {
public:
    depth_solver(mate_table& table, int thread, int attacker, long long limit)
        : table_(table), thread_(thread), attacker_(attacker), limit_(limit) {
        std::fill(std::begin(path_moves_), std::end(path_moves_), move_word(0));
    }

    long long counter = 0;

    int search_or(int ply, int max_ply, const position_key& key, shogiban& b, move_list& line);
    int search_and(int ply, int max_ply, const position_key& key, shogiban& b, move_list& line);

private:
    // Counts the node before testing the limit, so exactly limit_ nodes are searched and the
    // counter ends above the limit once the search is cut short. The callers' loops read that as
    // the sign to stop deepening.
    bool count_node() {
        ++counter;
        return counter <= limit_ && !table_.stop_requested();
    }
    // Takes a distance from the node or a negative code, never a ply from the root. Mates go in
    // with SETTLED_LENGTH; no-mate and not-settled results both go in with the remaining depth.
    void store(const position_key& key, int result_field, std::uint32_t length, move_word move) {
        table_.store(key, attacker_, static_cast<std::uint32_t>(result_field + 2), 99, length, move, NO_EXTRA);
    }
    // The table's answer for a node: the result with plies from the root, or -999 for none.
    int look_up(int ply, int max_ply, const position_key& key, move_word& move) const {
        int result = -999;
        if (!table_.lookup_result(key, attacker_, max_ply - ply, result, move)) return -999;
        if (result >= 0) {
            // A record of distance 3 met at ply 4 reads as a mate at ply 7; with max_ply 5 it is
            // turned down below. Negative codes pass through unchanged.
            result += ply;
            // A mate longer than this iteration allows is looked for again within the limit.
            if (result > max_ply) return -999;
        }
        return result;
    }
    // True when the attacker can take the dropped piece from beyond it and still mate, so the drop
    // only lengthens the line and search_and leaves it out.
    bool futile_drop(int ply, int max_ply, const position_key& key, shogiban& b, move_word drop);

    mate_table& table_;
    int thread_;
    int attacker_;
    long long limit_;
    move_word path_moves_[PATH_SIZE];
    position_key path_keys_[PATH_SIZE];
};

// Attacker to move. Returns the first mate found within the limit, not the shortest at this node;
// it is the caller's rising max_ply that makes short mates turn up first.
int depth_solver::search_or(int ply, int max_ply, const position_key& key, shogiban& b, move_list& line) {
    if (!count_node()) return MATE_NOT_SETTLED;
    const int defender = ~attacker_;
    // An evasion that leaves the king attacked is no escape, also at the depth limit.
    if (king_attacked(b, defender, attacker_)) return ply;
    // This must come after the test above. With max_ply 1, the replies to a check at ply 0 arrive
    // here at ply 2: one that leaves the king attacked returns 2 and counts as no escape, while a
    // real one is not settled.
    if (ply > max_ply) return MATE_NOT_SETTLED;
    const int king = b.king_square(defender);
    if (king == 0) return MATE_NONE;
    move_word known = 0;
    const int answer = look_up(ply, max_ply, key, known);
    if (answer != -999) {
        // Only the node's own move is known here, not the rest of the line, so a line found
        // through the table can be shorter than its mate. solve_mate fills in the rest.
        if (answer >= 0) line.push_back(known);
        return answer;
    }
    const int remaining = max_ply - ply;
    // Stored before the checks are tried, so that a line returning to this position can meet a
    // not-settled record; it has no more depth left there than here. The final result replaces the
    // record.
    store(key, MATE_NOT_SETTLED, static_cast<std::uint32_t>(remaining), 0);
    path_keys_[ply] = key;
    move_list checks(thread_);
    generate_checks(b, checks, king, ALL_KINDS, false, false);
    int best = MATE_NONE;
    for (const list_node& n : checks) {
        // The key is stepped from the board as it stands before the move, so update has to come
        // before do_move_fast, here and wherever else a key is stepped.
        position_key child = key;
        child.update(b, n.move);
        path_moves_[ply] = n.move;
        move_list child_line(thread_);
        b.do_move_fast(n.move);
        const int r = search_and(ply + 1, max_ply, child, b, child_line);
        b.undo_move_fast();
        if (r > 0) {
            line.clear();
            line.push_back(n.move);
            for (const list_node& c : child_line) line.push_back(c.move);
            // A mate ending at ply 5 found from ply 2 is stored as distance 3, which store turns
            // into proof field 5.
            store(key, r - ply, SETTLED_LENGTH, n.move);
            return r;
        }
        // Not settled ranks above no mate, so the node is a no-mate only if every check was
        // refuted outright or there was no check at all. One check cut off by depth or node count
        // keeps it open for a deeper search.
        best = std::max(best, r);
    }
    store(key, best, static_cast<std::uint32_t>(remaining), 0);
    return best;
}

bool depth_solver::futile_drop(int ply, int max_ply, const position_key& key, shogiban& b, move_word drop) {
    return any_capture_beyond_drop(thread_, b, key, drop, ~attacker_, path_moves_[ply], path_keys_[ply + 1],
                                   [&](const position_key& passed, move_word capture) {
                                       position_key after = passed;
                                       after.update(b, capture);
                                       path_moves_[ply + 1] = capture;
                                       move_list unused(thread_);
                                       b.do_move_fast(capture);
                                       // The drop and its capture use two plies and the limit
                                       // grows by two, so the attacker has the same depth left as
                                       // without the drop: at ply 3 of 5 the trial runs at ply 5
                                       // of 7. An unsettled trial does not count as futile, and
                                       // the drop is then searched like any other evasion.
                                       const int r = search_and(ply + 2, max_ply + 2, after, b, unused);
                                       b.undo_move_fast();
                                       return r >= 0;
                                   });
}

// Defender to move. All evasions must lose for a mate, and the longest defence gives the result
// and the line. There is no test against max_ply here; search_or applies it one ply further on.
int depth_solver::search_and(int ply, int max_ply, const position_key& key, shogiban& b, move_list& line) {
    if (!count_node()) return MATE_NOT_SETTLED;
    const int defender = ~attacker_;
    // The attacker's move is refuted if it left his own king attacked or gave no check.
    if (king_attacked(b, attacker_, defender) || !king_attacked(b, defender, attacker_)) return MATE_NONE;
    if (ply >= LAST_AND_PLY) return MATE_NOT_SETTLED;
    move_word known = 0;
    const int answer = look_up(ply, max_ply, key, known);
    if (answer != -999) {
        // A node that is already mated answers with its own ply and has no reply to add. A
        // negative answer adds no move either.
        if (answer > ply + 1 && !is_null_move(known)) line.push_back(known);
        return answer;
    }
    const int remaining = max_ply - ply;
    store(key, MATE_NOT_SETTLED, static_cast<std::uint32_t>(remaining), 0);
    path_keys_[ply] = key;
    move_list evasions(thread_);
    generate_evasions(b, evasions);
    const int a = side_index(attacker_), d = side_index(defender);
    // best == ply means mated on the spot. An evasion that leaves the king attacked comes back as
    // ply + 1 and does not raise it, so best either stays at ply or jumps past ply + 1.
    int best = ply;
    for (const list_node& n : evasions) {
        const int to = move_to(n.move);
        // The comparison of the square's two counts comes first because futile_drop runs whole
        // searches.
        if (is_drop(n.move) && b.squares[to].count[a] > b.squares[to].count[d] &&
            futile_drop(ply, max_ply, key, b, n.move))
            continue;
        position_key child = key;
        child.update(b, n.move);
        path_moves_[ply] = n.move;
        move_list child_line(thread_);
        b.do_move_fast(n.move);
        const int r = search_or(ply + 1, max_ply, child, b, child_line);
        b.undo_move_fast();
        // The first evasion that is not mated ends the node, whether it escapes or is merely
        // unsettled. A not-settled result therefore says nothing about the evasions after it.
        if (r < 0) {
            store(key, r, static_cast<std::uint32_t>(remaining), 0);
            line.clear();
            line.push_back(n.move);
            return r;
        }
        if (r > best && r > ply + 1) {
            line.clear();
            line.push_back(n.move);
            for (const list_node& c : child_line) line.push_back(c.move);
            best = r;
        }
    }
    // At the root there is no earlier move: solve_check_reply starts here at ply 0, where index
    // ply - 1 would fall outside the array.
    const move_word last = ply > 0 ? path_moves_[ply - 1] : 0;
    // Mate by a pawn drop is forbidden. Not stored: the same position reached by a pawn's step is a mate.
    if (best <= ply + 1 && !is_null_move(last) && is_drop(last) && move_kind(last) == PAWN) return MATE_NONE;
    store(key, best - ply, SETTLED_LENGTH, line.empty() ? 0 : line.first()->move);
    return best;
}

std::string move_text(move_word m) { return move_to_usi(m); }

}  // namespace

hand_word second_player_hand_word(const shogiban& board) { return side_hand_word(board, SECOND); }

namespace {

// Nodes and table slots of each df-pn search that settles whether an attacker still mates after taking an
// interposed piece: such mates are short, but may run through further futile drops.
constexpr long long FUTILE_CHECK_NODES = 200'000;
constexpr std::uint32_t FUTILE_CHECK_ENTRIES = 1u << 16;

// The replay's view of futile drops, as df-pn counts them: a drop between the king and a distant checker is
// futile when the attacker takes it from beyond and still mates, however long that mate (df-pn settles it,
// on a table of its own made on first use).
class futile_drop_check {
public:
    explicit futile_drop_check(int attacker) : attacker_(attacker) {}

    // The defender to move is mated: checkmated, or every legal move is a futile drop.
    bool mated(shogiban& b) {
        // True at once when there is no legal move. A legal move that is not a drop, such as a
        // king move or a capture, disproves the mate without any search.
        const int defender = ~attacker_;
        if (!king_attacked(b, defender, attacker_)) return false;
        move_list moves(0);
        generate_legal_moves(b, moves);
        for (const list_node& n : moves) {
            if (!is_drop(n.move)) return false;
            b.do_move_fast(n.move);
            const bool futile = taken_into_mate(b, move_to(n.move));
            b.undo_move_fast();
            if (!futile) return false;
        }
        return true;
    }

private:
    // Some capture of the piece just dropped on `to`, from beyond it on the king's line, leaves a mate.
    bool taken_into_mate(shogiban& b, int to) {
        move_list captures(0);
        generate_moves_to(b, captures, to, ALL_KINDS);
        for (const list_node& c : captures) {
            if (!on_line_beyond(move_from(c.move), to, b.king_square(~attacker_)) || !is_fully_legal(b, c.move))
                continue;
            b.do_move_fast(c.move);
            const bool mate = every_reply_mated(b);
            b.undo_move_fast();
            if (mate) return true;
        }
        return false;
    }

    // df-pn proves a mate after each legal reply of the defender, who is in check (none: checkmate).
    bool every_reply_mated(shogiban& b) {
        // The table stays for as long as this object lives, so later replies and drops use the
        // same one.
        if (!table_) table_ = std::make_unique<mate_table>(FUTILE_CHECK_ENTRIES);
        move_list replies(0);
        generate_legal_moves(b, replies);
        for (const list_node& r : replies) {
            b.do_move_fast(r.move);
            move_list line(0);
            // Each reply gets the full node allowance. Running out of it gives a negative result,
            // which counts as no mate, so an unproved drop is reported as a real defence.
            const int result = dfpn(*table_, 0, FUTILE_CHECK_NODES, b, position_key::from_board(b), attacker_, line, false);
            b.undo_move_fast();
            if (result < 0) return false;
        }
        return true;
    }

    int attacker_;
    std::unique_ptr<mate_table> table_;
};

}  // namespace

// Returns an empty string for a sound line. The board is played forward and then taken back by
// exactly the number of moves made, also after a fault.
std::string mating_line_fault(shogiban& board, int attacker, const move_list& line) {
    const int defender = ~attacker;
    std::string fault;
    int played = 0;
    for (const list_node& n : line) {
        if (!is_fully_legal(board, n.move)) {
            fault = "illegal move " + move_to_usi(n.move) + " at ply " + std::to_string(played);
            break;
        }
        const bool attacking = board.side() == attacker;
        board.do_move_fast(n.move);
        ++played;
        if (attacking && !king_attacked(board, defender, attacker)) {
            // played already includes this move, hence the - 1: both messages number moves from 0,
            // so a fault in the third move reads "at ply 2".
            fault = "no check " + move_to_usi(n.move) + " at ply " + std::to_string(played - 1);
            break;
        }
    }
    if (fault.empty() && !(board.side() == defender && futile_drop_check(attacker).mated(board)))
        fault = "no mate after " + std::to_string(played) + " plies";
    for (int i = 0; i < played; ++i) board.undo_move_fast();
    return fault;
}

// Follows the stored moves from start, which must be the key of the board as passed in, and
// appends them to line without clearing it. The line may stop short of the mate when a record is
// gone; the board is restored either way.
void rebuild_mate_line(const mate_table& table, shogiban& board, const position_key& start, int attacker,
                       move_list& line, mate_convention convention, int max_moves) {
    std::vector<position_key> visited;
    position_key key = start;
    int played = 0;
    while (played < max_moves) {
        // Stored moves can lead back to an earlier position; without this the walk would circle
        // until max_moves.
        if (std::find(visited.begin(), visited.end(), key) != visited.end()) break;
        visited.push_back(key);
        move_word m = 0;
        if (convention == mate_convention::depth_limited) {
            int result = -999;
            if (!table.lookup_result(key, attacker, 999, result, m) || result < 0) break;
        } else {
            std::uint32_t pn = 1, dn = 1, length = 0;
            hand_word hand = 0;
            if (!table.lookup_dfpn(key, attacker, pn, dn, length, hand, &m) || pn != 0) break;
        }
        // A mated node is stored with move 0, so this is also the normal end of a depth-limited
        // line.
        if (is_null_move(m) || !board.is_legal(m)) break;
        line.push_back(m);
        key.update(board, m);
        board.do_move_fast(m);
        ++played;
    }
    for (int i = 0; i < played; ++i) board.undo_move_fast();
}

int solve_mate(mate_table& table, int thread, shogiban& board, int attacker, move_list& line, long long node_limit,
               long long* nodes) {
    position_key key = position_key::from_board(board);
    // The search needs the attacker to move. If it is the other side's turn, a pass (move 0) is
    // played first and taken back only after the line has been rebuilt, since key and line belong
    // to the position after the pass.
    const bool pass = board.side() != attacker;
    if (pass) {
        key.update(board, 0);
        board.do_move_fast(0);
    }
    depth_solver solver(table, thread, attacker, node_limit);
    int r = MATE_NOT_SETTLED;
    int max_ply = 1;
    // Odd limits, because the attacker moves at even plies and a mate ends after his move. A
    // no-mate at a small limit is final: had any needed line been cut off by depth, the result
    // would be not settled. node_limit covers all the rounds together.
    for (; max_ply <= 99; max_ply += 2) {
        line.clear();
        r = solver.search_or(0, max_ply, key, board, line);
        if (r == MATE_NONE || r >= 0 || table.stop_requested() || solver.counter > node_limit) break;
    }
    if (r > 0 && static_cast<int>(line.size()) < r) {
        move_list rebuilt(thread);
        rebuild_mate_line(table, board, key, attacker, rebuilt, mate_convention::depth_limited, r);
        if (rebuilt.size() > line.size()) line.assign(rebuilt);
    }
    if (pass) board.undo_move_fast();
    if (r >= 0) GetDebugDialog() << r << "手詰み" << std::endl;
    else if (r == MATE_NONE) GetDebugDialog() << "depth = " << std::min(max_ply, 99) << " で、" << "絶対不詰" << std::endl;
    GetDebugDialog() << "ノード数 " << solver.counter << std::endl;
    if (nodes != nullptr) *nodes = solver.counter;
    return r;
}

// Works in two stages: df-pn first judges each evasion alone, and only if all of them are mated
// does the depth-limited search look for the longest defence. The budget applies to each df-pn run
// separately and once more to the second stage.
int solve_check_reply(mate_table& table, int thread, long long budget, shogiban& board, move_list& line) {
    table.clear();
    const position_key key = position_key::from_board(board);
    const int defender = board.side(), attacker = ~defender;
    if (!king_attacked(board, defender, attacker)) {
        GetDebugDialog() << "王手がかかっていない" << std::endl;
        return MATE_NONE;
    }
    move_list evasions(thread);
    generate_evasions(board, evasions);
    bool unsettled = false;
    move_word pds_move = 0;
    int longest = -1;
    for (const list_node& n : evasions) {
        position_key child = key;
        child.update(board, n.move);
        board.do_move_fast(n.move);
        move_list unused(thread);
        const int r = dfpn(table, thread, budget, board, child, attacker, unused, false);
        board.undo_move_fast();
        // The two searches fill the record fields differently, so the table has to be empty before
        // depth_solver uses it; this also keeps one evasion's records out of the next run.
        table.clear();
        if (r == MATE_NONE) {
            line.clear();
            line.push_back(n.move);
            GetDebugDialog() << move_text(n.move) << "で絶対不詰" << std::endl;
            return MATE_NONE;
        }
        // The loop goes on, since a later evasion may still prove an escape. If none does, line
        // holds the last unsettled evasion.
        if (r == MATE_NOT_SETTLED) {
            unsettled = true;
            line.clear();
            line.push_back(n.move);
        } else if (r > longest) {
            // Remembers the evasion with the longest df-pn mate, the first one on a tie, as the
            // reply to give if the second stage does not settle.
            longest = r;
            pds_move = n.move;
        }
    }
    if (unsettled) {
        GetDebugDialog() << move_text(line.first()->move) << "で不明" << std::endl;
        return MATE_NOT_SETTLED;
    }
    depth_solver solver(table, thread, attacker, budget);
    int r = MATE_NOT_SETTLED;
    int max_ply = 2;
    // Even limits here, because the defender moves first and mates end at even plies.
    for (; max_ply <= 98; max_ply += 2) {
        line.clear();
        r = solver.search_and(0, max_ply, key, board, line);
        if (r == MATE_NONE || r > 0 || table.stop_requested() || solver.counter > budget) break;
    }
    // The loop leaves max_ply at 100 when it runs out, past the last limit searched.
    max_ply = std::min(max_ply, 98);
    if (r >= 0) {
        GetDebugDialog() << r << "手詰み" << std::endl;
    } else if (r == MATE_NONE) {
        GetDebugDialog() << "depth = " << max_ply << " で、" << "絶対不詰" << std::endl;
    } else {
        GetDebugDialog() << "depth = " << max_ply << " で、" << "不明なので pds_move を返す" << std::endl;
        line.clear();
        if (!is_null_move(pds_move)) line.push_back(pds_move);
    }
    GetDebugDialog() << "best_move = " << (line.empty() ? move_text(0) : move_text(line.first()->move)) << std::endl;
    GetDebugDialog() << "ノード数 " << solver.counter << std::endl;
    return r;
}
