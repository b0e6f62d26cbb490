#pragma once
// The board window's own legality, beside the engine's: what the mouse may pick up and where a piece may go,
// tested on the 40-entry piece table the painter shows (kind 1..15; square 0 the piece box, 1 a hand, else an
// engine square; owner 0 / -1). It never touches the engine's board, so it is safe while engine threads run.
#include <array>
#include <vector>

#include "core/types.h"
#include "game/view_mode.h"

// One movement entry: file step, rank step (-1 is forward for the first player) and whether it slides. An
// all-zero entry ends a kind's list.
struct piece_step {
    int file_step;
    int rank_step;
    bool slide;
};
// Per kind 1..15 (kinds 0 and 6 empty) its moves by the rules of shogi, first player's view.
extern const std::array<std::array<piece_step, 9>, 16> piece_steps;

// The least rank, counted from the owner's far side, on which a kind can still move: 2 for pawn and lance,
// 3 for knight, 1 for everything else.
int least_rank(int kind);
// A rank counted from the far side of `side` (10 - rank for the second player).
constexpr int rank_from_far_side(int rank, int side) { return side == FIRST ? rank : 10 - rank; }

// Whether a move of `side` must (2), may (1) or cannot (0) promote: 0 for drops and for kinds that never
// promote (odd kinds); 2 when the piece could never move again from its destination; 1 when the destination or
// the source lies in the far three ranks.
int promotion_need(move_word m, int side);
// The move with its promotion bit and the kind field grown by one.
constexpr move_word promoted(move_word m) { return move_body(m) + (move_word(1) << 16) + (move_word(1) << 20); }

// The piece table's entry on each square (index file * 10 + rank), -1 for an empty square.
using ban_index = std::array<int, 100>;
ban_index make_ban_index(const piece_list& table);
// The entry index on an engine square, -1 when empty or off the board.
int entry_at(const ban_index& index, int square);

// The geometry test of a move of `side` on the table: a drop needs the kind in hand and an empty square; a
// board move needs the side's piece of that kind (any piece in board edit), a destination without one of its
// own pieces (without any piece in board edit), a step or slide of the kind and empty squares between.
bool is_reachable(const piece_list& table, int side, ViewMode mode, move_word m);

// Whether a table is a position the game allows with `side` to move: no king in hand, no piece where it can
// never move, no two unpromoted pawns of one owner on a file, at most one king each, no piece of `side`
// attacking the other king, and a king on the board (both kings unless one_king).
bool is_legal_setup(const piece_list& table, int side, bool one_king);

// On the position after a move (its mover's opponent to move): false only when the move is a pawn drop that
// mates - the king has no free square and no unpinned piece can take the pawn.
bool is_pawn_drop_mate_free(const piece_list& after, move_word m);

// The table after a move of `side` without any drawing: the captured piece goes unpromoted into the mover's hand
// and a promotion grows the kind. A drop takes the first entry of that hand kind. False (table unchanged) when
// the from-square is empty or the hand lacks the kind.
bool apply_to_table(piece_list& table, int side, move_word m);

// The move's form on the table: reachable, and a promotion bit only on a promotable kind whose move allows it.
bool is_well_formed_move(const piece_list& table, int side, ViewMode mode, move_word m);

// Full legality of a move of `side` on the table: reachable, a promotion bit only where promotion is allowed,
// then on a trial copy a legal setup for the opponent and no pawn-drop mate.
bool is_legal_on_table(const piece_list& table, int side, ViewMode mode, move_word m);

// Every move word the mouse can form on the table with `side` to move, legal or not: each destination square
// of each piece and each drop, promoted where the promotion need is 2, in both forms where it is 1.
std::vector<move_word> board_input_candidates(const piece_list& table, int side);
// The candidates that is_legal_on_table keeps. For the perft tool and the tests against the engine.
std::vector<move_word> board_input_moves(const piece_list& table, int side);
