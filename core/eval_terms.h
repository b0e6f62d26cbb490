#pragma once
// Weight lookups of single pieces shared by the incremental state and the feature list, so both read the
// same index for the same piece.
#include "core/eval_state.h"
#include "core/eval_tables.h"
#include "core/evalmodel.h"
#include "core/shogiban.h"

namespace eval_terms {

// The piece_pair_key convention for the board's square field (board square, 0 in hand, -1 absent).
constexpr int key_square(int board_square) { return board_square > 1 ? board_square : board_square == 0 ? 1 : 0; }

// The piece-pair key of a piece record.
inline int pair_key(const piece_record& p) { return piece_pair_key(p.kind, key_square(p.square), p.owner); }

// True when the piece stands on the board (not in hand, not absent).
inline bool on_board(const piece_record& p) { return p.square > 1; }

// Both kings stand on the board: the king-relative and king-pair sums exist only then.
inline bool kings_present(const shogiban& b) { return on_board(b.pieces[0]) && on_board(b.pieces[1]); }

// Indexes of the two king-relative weights of a board piece (own king's block, enemy king's block).
inline int king_relative_own(int kind, int square, int owner, const int king_square[2]) {
    return king_relative_index(KING_REL_OWN_BASE, kind, square, owner, king_square[side_index(owner)]);
}
inline int king_relative_enemy(int kind, int square, int owner, const int king_square[2]) {
    return king_relative_index(KING_REL_ENEMY_BASE, kind, square, owner, king_square[side_index(~owner)]);
}

// Both king-relative weights of a board piece, unsigned.
inline double king_relative_weight(int kind, int square, int owner, const int king_square[2]) {
    return evalmodel::w[king_relative_own(kind, square, owner, king_square)] +
           evalmodel::w[king_relative_enemy(kind, square, owner, king_square)];
}

// King-pair weight index of a piece (board square field as the board keeps it); absent pieces use the first
// player's offset.
inline int king_pair_weight_index(int kind, int board_square, int owner, const int offset[2]) {
    const int sq = key_square(board_square);
    return king_pair_index(offset[sq == 0 ? 0 : side_index(owner)], kind, sq, owner);
}

// Sign of a piece's king-pair weight. An absent piece counts as the first player's, whatever its owner field
// holds (the field depends on the list the position was set from, so a copy of the board would differ).
inline double king_pair_sign(const piece_record& p) { return p.square < 0 ? 1.0 : sgn(p.owner); }

// The king-pair offsets for the two king squares.
inline void king_pair_offsets(const int king_square[2], int offset[2]) {
    const int first = king_camp(king_square[0], 0), second = king_camp(king_square[1], -1);
    offset[0] = king_pair_offset(first, second);
    offset[1] = king_pair_offset(second, first);
}

}  // namespace eval_terms
