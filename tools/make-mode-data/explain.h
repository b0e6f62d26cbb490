#pragma once
// make-mode-data's explanations: what a mate problem's solution turns on, and what a next-move answer does and
// why the best other move falls short, read off the board and the lines that prove them.
#include <string>
#include <vector>

#include "core/types.h"

class shogiban;
class mate_table;

// The squares the piece on `sq` attacks (a slider stops at the first piece); empty for an empty square.
std::vector<int> piece_attacks(const shogiban& board, int sq);

// Whose piece stands on `sq`: FIRST, SECOND, or 1 for an empty square.
int owner_at(const shogiban& board, int sq);
// The squares of `side`'s pieces attacking `target`.
std::vector<int> attackers_of(const shogiban& board, int target, int side);
// A rough worth of a kind for telling which of two pieces matters more (the king most).
int piece_value(int kind);

// Whether the side not to move would mate by force (df-pn, a small budget) if it moved again now: a mate threat
// against the side to move. Never when that side is in check.
bool threatened(shogiban& board, mate_table& table);

// The commentary of a mate problem: the solution, then what it turns on (a sacrifice and what it draws or
// blocks, a forced interposition, a discovered or double check, a piece left unpromoted, escape squares taken)
// and how the king stands at the end. `board` holds the problem, attacker to move, and comes back unchanged;
// `table` checks that promoting instead of an unpromoted move does not mate.
std::string mate_explanation(shogiban& board, const std::vector<move_word>& line, mate_table& table);

// What a next-move answer plays for, named from the board: a fork, a pin or skewer, the pawn tesuji, a capture
// and what it wins, defending the king, the castle, a check, a mate threat made or met (with `table`, df-pn looks
// for the threats); a sentence or two naming the move's squares.
std::string move_motif(shogiban& board, move_word move, mate_table* table = nullptr);

// Why the other move fails: the opponent's reply to it (the engine's refutation, "△同歩" when it lands on the
// other move's square) and what that reply does. Empty when there is no reply.
std::string refutation_text(shogiban& board, move_word other, move_word reply);
