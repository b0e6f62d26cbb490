#pragma once
// The soundness of a mate problem: its answer mates, is the shortest mate against the longest defence at every
// attacker move (so no futile interposition lengthens it), and at every attacker move of the answer but the last
// no other check also mates (the problem has one solution; several mating last moves are the usual tolerance).
#include <string>
#include <vector>

#include "core/shogiban.h"

class mate_table;

struct tsume_check_budget {
    long long shortest = 4'000'000;  // solve_mate's nodes for the shortest mate of a position
    long long refute = 100'000;      // df-pn nodes for one evasion after another check
};

// The answer's moves in USI notation played from `board` (attacker to move); false with the bad move in `error`.
bool read_usi_line(shogiban& board, const std::vector<std::string>& moves, std::vector<move_word>& line,
                   std::string& error);

// What is wrong with `line` as the unique answer of the problem on `board`; empty when nothing is. A search that
// does not settle within the budget is a fault, not a pass. The board comes back unchanged.
std::string tsume_fault(mate_table& table, shogiban& board, const std::vector<move_word>& line,
                        const tsume_check_budget& budget);

// What is wrong with `line` as a mating line of the attacker to move on `board` (mating_line_fault); empty when
// nothing is.
std::string mating_fault(shogiban& board, const std::vector<move_word>& line);

// The longest sound end of a mating line: the first attacker ply from which the problem on the board reached
// there, with the rest of the line as its answer, passes tsume_fault (checked from the last attacker move back,
// stopping at the first fault); -1 when not even the last move does, or when `line` does not mate. The board
// comes back unchanged.
int sound_tail(mate_table& table, shogiban& board, const std::vector<move_word>& line, const tsume_check_budget& budget);

// The attacker's pieces on the board that the answer never moves and the defence never captures, and whose
// removal (the piece going to the defender's hand, as in a problem's spare pieces) leaves `line` the unique
// answer of the problem: pieces that play no part. Their squares, in board order; the board comes back unchanged.
std::vector<int> idle_pieces(mate_table& table, shogiban& board, const std::vector<move_word>& line,
                             const tsume_check_budget& budget);

// The problem with its idle pieces taken off one by one (each removal checked again on what is left), so the
// answer stays the unique one; the board is set to the result.
void drop_idle_pieces(mate_table& table, shogiban& board, const std::vector<move_word>& line,
                      const tsume_check_budget& budget);
