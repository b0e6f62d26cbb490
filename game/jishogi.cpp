#include "game/jishogi.h"

#include "core/shogiban.h"
#include "core/types.h"

int jishogi_points(int kind) {
    switch (kind) {
    case KING: return 0;
    case ROOK: case DRAGON: case BISHOP: case HORSE: return 5;
    default: return 1;
    }
}

int jishogi_side::score() const {
    return king_in_camp && !in_check && pieces >= 10 ? points : 0;
}

namespace {
// Ranks 1..3 are the first player's enemy camp, 7..9 the second player's.
bool in_enemy_camp(int square, int owner) {
    const int rank = rank_of(square);
    return owner == FIRST ? rank <= 3 : rank >= 7;
}
}  // namespace

bool count_jishogi(const shogiban& board, std::array<jishogi_side, 2>& out) {
    out = {};
    piece_list list;
    board.get_position(list);
    for (int i = 0; i < SLOT_END; ++i) {
        const piece_entry& piece = list[i];
        if (piece.kind == KING) {
            if (piece.square < 2) return false;
            jishogi_side& side = out[side_index(piece.owner)];
            side.king_in_camp = in_enemy_camp(piece.square, piece.owner);
            side.in_check = board.count_attackers(piece.square, side_word(1 - side_index(piece.owner))) > 0;
            continue;
        }
        const int p = jishogi_points(piece.kind);
        if (piece.square == 0) {
            // A piece removed for a handicap belongs to the giver, the second player.
            out[1].pieces += 1;
            out[1].removed += 1;
            out[1].points += p;
        } else if (piece.square == 1) {
            out[side_index(piece.owner)].points += p;
        } else if (in_enemy_camp(piece.square, piece.owner)) {
            out[side_index(piece.owner)].pieces += 1;
            out[side_index(piece.owner)].points += p;
        }
    }
    return true;
}

int judge_jishogi(const shogiban& board) {
    std::array<jishogi_side, 2> sides;
    if (!count_jishogi(board, sides)) return 0;
    // Only the side to move can declare; the other side's standing has no bearing on its claim.
    if (board.side() == FIRST) return sides[0].score() >= 28 ? 1 : 0;
    return sides[1].score() >= 27 ? 2 : 0;
}
