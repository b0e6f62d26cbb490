#pragma once
// Static exchange on the sorted attack lists, and the small move tests the node searches share.
// Two forms: the light one values captures by piece values only; the full one (capture_gain) also counts
// the evaluation's placement terms of the pieces, weighted by the game phase.
#include <array>

#include "core/eval_tables.h"
#include "core/shogiban.h"

// Piece values by kind for the exchange and the move costs (kind 0 and 6: 0).
constexpr std::array<int, 16> piece_value = {0,   99999, 950, 1300, 770, 1120, 0,   600,
                                             550, 600,   300, 600,  280, 600,  100, 600};
// Values of a piece in hand by hand index (0 is the king's slot).
constexpr std::array<int, 8> hand_piece_value = {109998, 1150, 970, 660, 605, 400, 370, 110};

// Side argument of see_sequence meaning "the side to move".
constexpr int SIDE_TO_MOVE = 99;
// A piece about to arrive on the square (the moving piece of `see`), or none.
struct see_victim {
    int piece = NO_PIECE;  // piece index (on the board or in hand)
    bool promotes = false;
};

// The placement terms are inline: every full-form exchange step reads three of them.
// The game phase 0..127 of the board's evaluation state.
inline int game_phase(const shogiban& board) { return board.eval.phase(); }
// The placement term of a piece of `kind` of `side` on `square`, from that side's view, with the board's kings.
inline int placement_term(const shogiban& board, int kind, int square, int side) {
    const int own = board.eval.king_square[side_index(side)];
    const int enemy = board.eval.king_square[1 - side_index(side)];
    return eval_delta_by_kind(kind, square, side, own, enemy) * (side == FIRST ? 1 : -1);
}
// The current placement term of a piece from its owner's view (0 in hand).
inline int current_placement_term(const shogiban& board, int piece) {
    return board.eval.terms[piece] * (board.pieces[piece].owner == FIRST ? 1 : -1);
}
// A piece's worth for the move classes: its kind's value plus its placement weighted by the phase.
int piece_worth(const shogiban& board, int piece);

// Best gain >= 0 that `side` gets by starting captures on `square` (against the piece there, or against
// `victim` about to arrive), both sides free to stop. `side` SIDE_TO_MOVE means the side to move.
int see_sequence(const shogiban& board, int square, int side, see_victim victim, bool light);
// Full-form gain of one capture by the piece `mover` of `side` onto `square` (captured piece index or
// NO_PIECE), promoting when `promotes`.
int capture_gain(const shogiban& board, int side, int mover, bool promotes, int captured, int square);
// Exchange value of a move for the side to move, clamped to -3000..3000 (-3000 for a pinned piece
// leaving its line).
int see(const shogiban& board, move_word move, bool light);

// True when the piece is pinned against its king and a move to `target` leaves the pin line (a pinned
// knight always).
bool is_pin_or_line(const shogiban& board, int piece, int target);
