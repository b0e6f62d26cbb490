#pragma once
// How each piece kind moves, for the record code that works without an engine board (relative-position words,
// reachability queries). Squares are 17 * rank + file; steps are in the first player's view.
#include <array>

namespace piece_moves_detail {

struct kind_moves {
    std::array<int, 8> steps;
    int step_count;
    std::array<int, 4> slides;
    int slide_count;
};

// Indexed by kind 0..15; kinds 0 and 6 never move.
constexpr std::array<kind_moves, 16> table = {{
    {{}, 0, {}, 0},
    {{-18, -17, -16, -1, 1, 16, 17, 18}, 8, {}, 0},   // king
    {{}, 0, {-17, -1, 17, 1}, 4},                     // rook
    {{-18, -16, 16, 18}, 4, {-17, -1, 17, 1}, 4},     // dragon
    {{}, 0, {-18, -16, 18, 16}, 4},                   // bishop
    {{-17, -1, 1, 17}, 4, {-18, -16, 18, 16}, 4},     // horse
    {{}, 0, {}, 0},
    {{-18, -17, -16, -1, 1, 17}, 6, {}, 0},           // gold
    {{-18, -17, -16, 16, 18}, 5, {}, 0},              // silver
    {{-18, -17, -16, -1, 1, 17}, 6, {}, 0},           // promoted silver
    {{-35, -33}, 2, {}, 0},                           // knight
    {{-18, -17, -16, -1, 1, 17}, 6, {}, 0},           // promoted knight
    {{}, 0, {-17}, 1},                                // lance
    {{-18, -17, -16, -1, 1, 17}, 6, {}, 0},           // promoted lance
    {{-17}, 1, {}, 0},                                // pawn
    {{-18, -17, -16, -1, 1, 17}, 6, {}, 0},           // tokin
}};

constexpr bool on_board(int square) {
    return square >= 18 && square <= 162 && square % 17 >= 1 && square % 17 <= 9;
}

}  // namespace piece_moves_detail

// Whether a piece of a kind and owner (0 or -1) on a board square reaches the target square by one step or by a
// slide whose squares before the target are empty; occupied(square) tells whether a square holds a piece.
template <class Occupied>
bool piece_reaches(int kind, int owner, int from, int to, Occupied occupied) {
    using namespace piece_moves_detail;
    if (kind < 0 || kind > 15 || !on_board(from) || !on_board(to)) return false;
    const kind_moves& m = table[kind];
    const int sign = owner == 0 ? 1 : -1;
    for (int i = 0; i < m.step_count; ++i)
        if (from + sign * m.steps[i] == to) return true;
    for (int i = 0; i < m.slide_count; ++i) {
        const int d = sign * m.slides[i];
        for (int sq = from + d; on_board(sq); sq += d) {
            if (sq == to) return true;
            if (occupied(sq)) break;
        }
    }
    return false;
}
