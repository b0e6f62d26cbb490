#include "records/setup_table.h"

namespace {

// First entry and size of each piece type's run, by kind / 2.
constexpr int run_start[8] = {0, 2, 4, 6, 10, 14, 18, 22};
constexpr int run_size[8] = {2, 2, 2, 4, 4, 4, 4, 18};

}  // namespace

setup_table::setup_table() {
    set_standard();
    for (kifu_piece& p : pieces_) p.square = 0;
}

void setup_table::set_standard() { pieces_ = handicap_setup(0); }

bool setup_table::place(int kind, int square, int side) {
    // A king is never in hand: the writers could not write one back.
    if (kind < 1 || kind > 15 || kind == 6 || (kind == 1 && square == 1)) return false;
    const int type = (kind >> 1) & 7;
    int entry = -1;
    if (kind == 1) {
        entry = side == 0 ? 0 : 1;
        if (pieces_[entry].square != 0) return false;
    } else {
        for (int e = run_start[type]; e < run_start[type] + run_size[type]; ++e)
            if (pieces_[e].square == 0) {
                entry = e;
                break;
            }
        if (entry < 0) return false;
    }
    pieces_[entry] = {kind, square, side};
    return true;
}

bool setup_table::remove(int square) {
    for (kifu_piece& p : pieces_)
        if (p.square == square && square >= 2) {
            p.kind = unpromoted_kind(p.kind);
            p.square = 0;
            return true;
        }
    return false;
}

void setup_table::give_rest_to_hand(int side) {
    for (int e = 2; e < 40; ++e)
        if (pieces_[e].square == 0) pieces_[e] = {unpromoted_kind(pieces_[e].kind), 1, side};
}

bool setup_table::occupied(int square) const {
    for (const kifu_piece& p : pieces_)
        if (p.square == square) return true;
    return false;
}
