#include "tsume_check.h"

#include "core/movegen.h"
#include "core/pool.h"
#include "core/sfen.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"

namespace {

// Whether the side in check on `board` (just checked by another attacker move) is mated by force: 1 yes, 0 some
// evasion escapes, -1 an evasion not settled before one escapes. No evasion at all is a mate.
int check_mates(mate_table& table, shogiban& board, int attacker, long long budget) {
    move_list evasions(0);
    generate_legal_moves(board, evasions);
    // The depth-limited solver's records read differently: df-pn starts on a clean table, which it then shares
    // among the evasions.
    table.clear();
    for (const list_node& n : evasions) {
        board.do_move(n.move);
        move_list unused(0);
        const int r = dfpn(table, 0, budget, board, position_key::from_board(board), attacker, unused, false);
        board.undo_move();
        if (r == MATE_NONE) return 0;
        // Not settled: the check stays unrefuted, and the problem unproved, without trying the rest.
        if (r == MATE_NOT_SETTLED) return -1;
    }
    return 1;
}

// The fault at the attacker move `ply` of the line, the board at that ply: another check that mates.
std::string other_mate(mate_table& table, shogiban& board, move_word answer, int ply, const tsume_check_budget& b) {
    const int attacker = board.side();
    move_list moves(0);
    generate_legal_moves(board, moves);
    for (const list_node& n : moves) {
        if (n.move == answer) continue;
        board.do_move(n.move);
        const int r = board.in_check() ? check_mates(table, board, attacker, b.refute) : 0;
        board.undo_move();
        if (r != 0)
            return "ply " + std::to_string(ply + 1) + ": " + move_to_usi(n.move) +
                   (r > 0 ? " mates as well" : " is not refuted within the budget");
    }
    return {};
}

}  // namespace

bool read_usi_line(shogiban& board, const std::vector<std::string>& moves, std::vector<move_word>& line,
                   std::string& error) {
    line.clear();
    for (const std::string& text : moves) {
        move_list legal(0);
        generate_legal_moves(board, legal);
        move_word found = 0;
        for (const list_node& n : legal)
            if (move_to_usi(n.move) == text) found = n.move;
        if (!found) {
            error = "move " + std::to_string(line.size() + 1) + " (" + text + ") is not legal";
            break;
        }
        line.push_back(found);
        board.do_move(found);
    }
    for (std::size_t i = 0; i < line.size(); ++i) board.undo_move();
    return error.empty();
}

std::string mating_fault(shogiban& board, const std::vector<move_word>& line) {
    move_list played(0);
    for (move_word m : line) played.push_back(m);
    return mating_line_fault(board, board.side(), played);
}

// The fault of the problem at attacker ply `ply` of the line, the board at that ply: an answer longer than the
// shortest mate from there, or another check that mates.
std::string ply_fault(mate_table& table, shogiban& board, const std::vector<move_word>& line, std::size_t ply,
                      const tsume_check_budget& budget) {
    table.clear();
    move_list shortest(0);
    const int n = solve_mate(table, 0, board, board.side(), shortest, budget.shortest);
    const int left = static_cast<int>(line.size() - ply);
    if (n != left)
        return "ply " + std::to_string(ply + 1) + ": " + std::to_string(left) + " plies left, but " +
               (n < 0 ? std::string("the shortest mate is not settled") : "the shortest mate takes " + std::to_string(n));
    // Another mate at the last move is the usual tolerance of mate problems: the answer is settled by then.
    if (ply + 1 == line.size()) return {};
    return other_mate(table, board, line[ply], static_cast<int>(ply), budget);
}

bool line_mates(shogiban& board, const std::vector<move_word>& line, std::string& fault) {
    fault = mating_fault(board, line);
    return fault.empty();
}

std::string tsume_fault(mate_table& table, shogiban& board, const std::vector<move_word>& line,
                        const tsume_check_budget& budget) {
    std::string fault;
    if (!line_mates(board, line, fault)) return fault;
    std::size_t ply = 0;
    for (; ply < line.size(); ply += 2) {
        if (fault = ply_fault(table, board, line, ply, budget); !fault.empty()) break;
        if (ply + 1 >= line.size()) break;
        board.do_move(line[ply]);
        board.do_move(line[ply + 1]);
    }
    for (std::size_t i = 0; i < ply && i < line.size(); ++i) board.undo_move();
    return fault;
}

int sound_tail(mate_table& table, shogiban& board, const std::vector<move_word>& line, const tsume_check_budget& budget) {
    std::string fault;
    if (line.size() % 2 == 0 || !line_mates(board, line, fault)) return -1;
    int at = static_cast<int>(line.size()) - 1;  // the ply the board stands at
    for (int i = 0; i < at; ++i) board.do_move(line[i]);
    int sound = -1;
    for (; at >= 0; at -= 2) {
        if (board.in_check() || !ply_fault(table, board, line, at, budget).empty()) break;
        sound = at;
        if (at == 0) break;
        board.undo_move();
        board.undo_move();
    }
    for (int i = 0; i < at; ++i) board.undo_move();
    return sound;
}

namespace {

// The attacker's board pieces the line leaves alone: never moved by the attacker, never captured by the
// defender. Their slots in the piece list.
std::vector<int> untouched_slots(shogiban& board, const std::vector<move_word>& line) {
    const int attacker = board.side();
    piece_list list;
    board.get_position(list);
    std::vector<int> squares;  // where each attacker piece of the list stands now, 0 once touched
    for (const piece_entry& e : list)
        squares.push_back(e.square > 1 && e.owner == attacker && e.kind != KING ? e.square : 0);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const move_word m = line[i];
        if (is_drop(m)) continue;
        for (int& sq : squares)
            if (sq == move_from(m) || (i % 2 == 1 && sq == move_to(m))) sq = 0;
    }
    std::vector<int> slots;
    for (std::size_t k = 0; k < squares.size(); ++k)
        if (squares[k]) slots.push_back(static_cast<int>(k));
    return slots;
}

// The list with the piece of `slot` taken off the board into the defender's hand.
piece_list without(const piece_list& list, int slot, int defender) {
    piece_list out = list;
    out[slot].square = 1;
    out[slot].owner = defender;
    out[slot].kind = unpromoted_kind(out[slot].kind);
    return out;
}

bool still_unique(mate_table& table, const piece_list& list, int side, const std::vector<move_word>& line,
                  const tsume_check_budget& budget) {
    if (!shogiban::is_valid_piece_list(list)) return false;
    shogiban trial(list, side);
    return tsume_fault(table, trial, line, budget).empty();
}

}  // namespace

std::vector<int> idle_pieces(mate_table& table, shogiban& board, const std::vector<move_word>& line,
                             const tsume_check_budget& budget) {
    const int side = board.side();
    piece_list list;
    board.get_position(list);
    std::vector<int> idle;
    for (int slot : untouched_slots(board, line))
        if (still_unique(table, without(list, slot, ~side), side, line, budget)) idle.push_back(list[slot].square);
    std::sort(idle.begin(), idle.end());
    return idle;
}

void drop_idle_pieces(mate_table& table, shogiban& board, const std::vector<move_word>& line,
                      const tsume_check_budget& budget) {
    const int side = board.side();
    piece_list list;
    board.get_position(list);
    for (int slot : untouched_slots(board, line)) {
        const piece_list trial = without(list, slot, ~side);
        if (still_unique(table, trial, side, line, budget)) list = trial;
    }
    board.set_position(list, side, true);
}
