#pragma once
// Helpers shared by the record tests.
#include <initializer_list>

#include "records/kifu_position.h"

constexpr int sq(int file, int rank) { return 17 * rank + file; }

// A piece list with the given pieces; the remaining entries are pawns in the box.
inline kifu_piece_list make_list(std::initializer_list<kifu_piece> pieces) {
    kifu_piece_list list;
    list.fill({14, 0, 0});
    int i = 0;
    for (const kifu_piece& p : pieces) list[i++] = p;
    return list;
}

// Whether every entry is referenced from exactly one place and that place matches its square field.
inline bool consistent(const kifu_position& p) {
    int seen[40] = {};
    for (int f = 1; f <= 9; ++f)
        for (int r = 1; r <= 9; ++r)
            if (int e = p.at(f, r); e >= 0) {
                if (p.piece(e).square != sq(f, r)) return false;
                ++seen[e];
            }
    for (int kind : {2, 4, 7, 8, 10, 12, 14})
        for (int owner : {0, -1}) {
            const auto& h = p.hand(kind, owner);
            for (int i = 0; i < h.count; ++i) {
                const kifu_piece& piece = p.piece(h.items[i]);
                if (piece.square != 1 || piece.owner != owner || piece.kind / 2 != kind / 2) return false;
                ++seen[h.items[i]];
            }
        }
    for (int kind : {1, 2, 4, 7, 8, 10, 12, 14}) {
        const auto& b = p.box(kind);
        for (int i = 0; i < b.count; ++i) {
            if (p.piece(b.items[i]).square != 0 || p.piece(b.items[i]).kind / 2 != kind / 2) return false;
            ++seen[b.items[i]];
        }
    }
    for (int n : seen)
        if (n != 1) return false;
    return true;
}
