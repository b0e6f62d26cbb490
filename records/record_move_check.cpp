#include "records/record_move_check.h"

#include <array>

#include "records/kifu_position.h"
#include "records/piece_moves.h"

// The test works on a plain board of its own, as the records keep no attack lists. When the engine board is
// at hand to the records, this is the one place to call shogiban::is_legal and its king and pawn-drop tests.
namespace {

struct cell {
    int kind = 0;   // 0 empty
    int owner = 0;  // side word
};

struct plain_board {
    std::array<cell, 181> cells{};
    int king[2] = {0, 0};  // square of each side's king (index 0 first player), 0 when it has none

    explicit plain_board(const kifu_position& p) {
        for (const kifu_piece& piece : p.pieces())
            if (piece.square >= 2) {
                cells[piece.square] = {piece.kind, piece.owner};
                if (piece.kind == 1) king[piece.owner != 0] = piece.square;
            }
    }
    bool occupied(int sq) const { return cells[sq].kind != 0; }

    // Whether a piece of side by attacks the square.
    bool attacked(int target, int by) const {
        for (int sq = 18; sq <= 162; ++sq) {
            const cell& c = cells[sq];
            if (c.kind == 0 || c.owner != by) continue;
            if (piece_reaches(c.kind, c.owner, sq, target, [this](int s) { return occupied(s); })) return true;
        }
        return false;
    }
    bool king_attacked(int side) const {
        const int k = king[side != 0];
        return k != 0 && attacked(k, ~side);
    }
    void make(int from, int to, int kind, int side) {
        if (from >= 2) cells[from] = {};
        cells[to] = {kind, side};
        if (kind == 1) king[side != 0] = to;
    }
};

bool on_board(int sq) { return sq >= 18 && sq <= 162 && sq % 17 >= 1 && sq % 17 <= 9; }

// Ranks counted from the side's own far edge: 1 is the last rank it moves towards.
int far_rank(int sq, int side) { return side == 0 ? sq / 17 : 10 - sq / 17; }

// Whether a piece of this kind could never move again from the square.
bool dead_square(int kind, int sq, int side) {
    const int r = far_rank(sq, side);
    return ((kind == 14 || kind == 12) && r == 1) || (kind == 10 && r <= 2);
}

// Whether the side that was checked by a pawn drop has any move that leaves its king unattacked. A pawn check
// cannot be blocked, so board moves are enough.
bool has_escape(const plain_board& board, int side) {
    for (int from = 18; from <= 162; ++from) {
        const cell c = board.cells[from];
        if (c.kind == 0 || c.owner != side) continue;
        for (int to = 18; to <= 162; ++to) {
            if (!on_board(to) || (board.occupied(to) && board.cells[to].owner == side)) continue;
            if (!piece_reaches(c.kind, c.owner, from, to, [&](int s) { return board.occupied(s); })) continue;
            plain_board after = board;
            after.make(from, to, c.kind, side);
            if (!after.king_attacked(side)) return true;
        }
    }
    return false;
}

}  // namespace

bool record_move_is_legal(const kifu_position& before, std::uint32_t move) {
    const int side = before.side();
    const int from = move & 0xff, to = move >> 8 & 0xff, kind = move >> 16 & 15;
    const bool promotes = move >> 20 & 1;
    if (!on_board(to) || kind < 1 || kind > 15 || kind == 6) return false;
    plain_board board(before);
    const cell target = board.cells[to];
    if (from < 2) {
        if (promotes || target.kind != 0 || kifu_hand_kind(kind) != kind || kind == 1) return false;
        if (before.hand(kind, side).empty() || dead_square(kind, to, side)) return false;
        if (kind == 14)
            for (int r = 1; r <= 9; ++r) {
                const cell& c = board.cells[17 * r + to % 17];
                if (c.kind == 14 && c.owner == side) return false;
            }
    } else {
        if (!on_board(from)) return false;
        const cell mover = board.cells[from];
        if (mover.kind == 0 || mover.owner != side) return false;
        if (target.kind != 0 && target.owner == side) return false;
        if (promotes) {
            if (mover.kind + 1 != kind || mover.kind % 2 != 0) return false;
            if (far_rank(from, side) > 3 && far_rank(to, side) > 3) return false;
        } else if (mover.kind != kind || dead_square(kind, to, side)) {
            return false;
        }
        if (!piece_reaches(mover.kind, side, from, to, [&](int s) { return board.occupied(s); })) return false;
    }
    board.make(from, to, kind, side);
    if (board.king_attacked(side)) return false;
    if (from < 2 && kind == 14) {
        const int forward = side == 0 ? -17 : 17;
        const int enemy_king = board.king[side == 0];
        if (enemy_king == to + forward && !has_escape(board, ~side)) return false;
    }
    return true;
}
