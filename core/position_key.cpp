#include "core/position_key.h"

#include "core/shogiban.h"

constinit const zobrist_table zobrist = init_zobrist();

position_key position_key::from_board(const shogiban& board) {
    position_key k;
    k.compute(board);
    return k;
}

void position_key::compute(const shogiban& board) {
    low = high = 0;
    for (int sq = 0; sq <= 180; ++sq) {
        const int p = board.piece_at(sq);
        if (p < 0) continue;
        const zobrist_entry& z = zobrist_key(board.pieces[p].owner, board.pieces[p].kind, sq);
        low ^= z.low;
        high ^= z.high;
    }
    if (board.side() == SECOND) {
        low = ~low;
        high = ~high;
    }
    hand = 0;
    for (int h = H_ROOK; h < H_PAWN; ++h) {
        const int n = board.hand_count(FIRST, h);
        hand |= hand_code[n > 4 ? 4 : n] << hand_field_shift(h);
    }
    hand |= static_cast<std::uint32_t>(board.hand_count(FIRST, H_PAWN)) << 24;
}

position_key position_key::from_piece_list(const piece_list& list, int side) {
    position_key k;
    int counts[8] = {};
    for (const piece_entry& e : list) {
        if (e.square >= 2) {
            const zobrist_entry& z = zobrist_key(e.owner, e.kind, e.square);
            k.low ^= z.low;
            k.high ^= z.high;
        } else if (e.square == 1 && e.owner == FIRST) {
            ++counts[hand_index_of(unpromoted_kind(e.kind))];
        }
    }
    if (side == SECOND) {
        k.low = ~k.low;
        k.high = ~k.high;
    }
    for (int h = H_ROOK; h < H_PAWN; ++h) k.hand |= hand_code[counts[h] > 4 ? 4 : counts[h]] << hand_field_shift(h);
    k.hand |= static_cast<std::uint32_t>(counts[H_PAWN]) << 24;
    return k;
}

