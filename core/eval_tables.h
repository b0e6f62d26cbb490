#pragma once
// Constant tables of the evaluation and the per-piece terms that depend only on squares: piece values, the
// progress weights, and the piece-king distance term (eval_delta_by_kind). The terms are inline: every full
// move and every exchange reads them.
#include <algorithm>
#include <array>
#include <cassert>

// Board value by kind (king 99999; kind 6 does not occur).
constexpr int board_value[16] = {0, 99999, 950, 1300, 770, 1120, 0, 600, 550, 600, 300, 600, 280, 600, 100, 600};

// Hand value by hand index 0..7 (king, rook, bishop, gold, silver, knight, lance, pawn).
constexpr int hand_value[8] = {109998, 1150, 970, 660, 605, 400, 370, 110};

// What a piece gains by being dropped rather than moved: hand value - board value of its kind.
constexpr int drop_premium[8] = {9999, 200, 200, 60, 55, 100, 90, 10};

// Progress weight by kind.
constexpr int progress_weight[16] = {0, 10, 13, 18, 4, 11, 11, 11, 10, 11, 7, 13, 7, 13, 3, 15};

// Score change per pawn in hand, by the number of pawns in hand 0..18 (kept with the tables; nothing reads it).
constexpr int hand_pawn_adjust[19] = {0,    5,    5,    -15,  -51,   -106,  -176,  -256,  -341, -431,
                                      -524, -619, -714, -809, -904, -999, -1094, -1189, -1284};

// +1 for the first player's side word 0, -1 for the second player's -1.
constexpr int sgn(int side) { return (side ^ 1) - side; }

// The step towards the enemy camp for side word s.
constexpr int forward(int side) { return side == 0 ? -17 : 17; }

// Rank of q relative to the middle, seen from side s: -4 the rank farthest from s's home, +4 s's back rank.
constexpr int rel(int square, int side) { return side == 0 ? square / 17 - 5 : 5 - square / 17; }

namespace eval_table_detail {

// Percentages by rank difference -8..8 (rows) and file distance 0..8 (columns): how much a minor piece
// counts against the enemy king (attack) and for its own king (defence). Ranks are seen from the piece's owner.
inline constexpr int attack_percent[17][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},              {3, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 0, 0, 0, 0, 0, 0, 0, 0},              {15, 7, 7, 0, 0, 0, 0, 0, 0},
    {31, 19, 15, 7, 5, 3, 0, 0, 0},           {50, 39, 31, 15, 11, 7, 3, 0, 0},
    {70, 62, 46, 35, 23, 15, 11, 3, 0},       {97, 89, 78, 48, 34, 23, 19, 7, 0},
    {110, 110, 107, 65, 50, 36, 23, 15, 7},   {140, 130, 120, 77, 60, 42, 27, 25, 19},
    {140, 130, 115, 84, 63, 45, 31, 25, 23},  {120, 110, 100, 80, 59, 45, 32, 25, 19},
    {88, 84, 80, 69, 53, 37, 25, 19, 15},     {66, 62, 57, 50, 46, 32, 19, 14, 11},
    {54, 50, 48, 45, 42, 27, 15, 9, 6},       {46, 44, 39, 36, 35, 19, 11, 5, 4},
    {39, 37, 35, 34, 28, 15, 9, 3, 3},
};
inline constexpr int defence_percent[17][9] = {
    {23, 21, 21, 20, 17, 7, 3, 0, 0},         {27, 25, 25, 23, 17, 10, 4, 0, 0},
    {31, 28, 26, 26, 19, 12, 5, 0, 0},        {39, 36, 34, 31, 27, 15, 6, 1, 0},
    {54, 53, 50, 42, 31, 17, 6, 1, 0},        {80, 80, 70, 55, 39, 19, 7, 1, 0},
    {95, 98, 84, 65, 42, 23, 9, 2, 0},        {113, 112, 92, 65, 42, 23, 9, 2, 0},
    {120, 110, 92, 65, 42, 23, 9, 2, 0},      {100, 105, 88, 62, 39, 19, 8, 2, 0},
    {90, 85, 76, 46, 27, 15, 6, 1, 0},        {64, 60, 46, 35, 19, 7, 1, 0, 0},
    {39, 35, 31, 21, 7, 0, 0, 0, 0},          {27, 19, 15, 11, 0, 0, 0, 0, 0},
    {19, 11, 7, 5, 0, 0, 0, 0, 0},            {11, 7, 0, 0, 0, 0, 0, 0, 0},
    {7, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The tables above indexed by the square difference 17 dr + df + 178 (dr -10..10, df -8..8; 0..356),
// converted from percent to 128ths minus 128: 100 % is 0, 0 % is -128. Files differ by at most 8, so the
// difference names dr and df alone; rank differences beyond the tables (only a piece standing where it may
// not stand makes one) read as 0 %.
struct square_table {
    int v[357];
};

constexpr square_table by_difference(const int (&percent)[17][9]) {
    square_table t{};
    for (int dr = -10; dr <= 10; ++dr)
        for (int df = -8; df <= 8; ++df)
            t.v[17 * dr + df + 178] =
                dr < -8 || dr > 8 ? -128 : percent[dr + 8][df < 0 ? -df : df] * 128 / 100 - 128;
    return t;
}

inline constexpr square_table attack_table = by_difference(attack_percent);
inline constexpr square_table defence_table = by_difference(defence_percent);

// Lance term by file distance to a king, in 128ths.
inline constexpr int lance_table[9] = {128, 128, 120, 84, 60, 40, 26, 15, 10};

// King squares are read from one file nearer the centre at the edge (own king also from files 2 and 8).
inline constexpr int own_king_file_shift[10] = {0, 2, 3, 3, 4, 5, 6, 7, 7, 8};
inline constexpr int enemy_king_file_shift[10] = {0, 2, 2, 3, 4, 5, 6, 7, 8, 8};

// Advance factor by rel -4..4: the general row and the one for the unpromoted rook and bishop.
inline constexpr int advance_general[9] = {3, 3, 3, 2, 1, 0, 0, 0, 0};
inline constexpr int advance_major[9] = {3, 3, 3, 0, 0, 0, 0, 0, 0};

inline int shifted(int king, const int (&file_map)[10]) {
    const int file = king % 17;
    return king - file + file_map[file];
}

// A table read at the difference from king square k to square q, seen from side s.
inline int read_table(const square_table& table, int q, int k, int side) {
    const int d = side == 0 ? q - k : k - q;
    assert(d >= -178 && d <= 178);
    return table.v[d + 178];
}

// The larger of the attack and defence values of a piece on `at`, seen from side s.
inline int minor_piece_value(int at, int side, int own_king, int enemy_king) {
    return std::max(read_table(attack_table, at, shifted(enemy_king, enemy_king_file_shift), side),
                    read_table(defence_table, at, shifted(own_king, own_king_file_shift), side));
}

}  // namespace eval_table_detail

// The progress a piece of kind k owned by side s adds while standing on q.
inline int progress_on_board(int kind, int square, int side) {
    if (kind == 9 || kind == 11 || kind == 13 || kind == 15) return progress_weight[kind] * 3;
    const int r = rel(square, side) + 4;
    using namespace eval_table_detail;
    return progress_weight[kind] * (kind == 2 || kind == 4 ? advance_major[r] : advance_general[r]);
}

// The progress a piece adds while in hand (kind may be promoted: its unpromoted kind counts).
inline int progress_in_hand(int kind) {
    const int unpromoted = (kind == 1 || kind == 7) ? kind : (kind & ~1);
    return progress_weight[unpromoted] * 3;
}

// The piece-king distance term of one piece: kind k of side s on square q, with its own king on ko and the
// enemy king on ke (90 for an absent king). Signed from the first player's side; 0 for the king and the
// major pieces.
inline int eval_delta_by_kind(int kind, int square, int side, int own_king, int enemy_king) {
    using namespace eval_table_detail;
    int t;
    switch (kind) {
        case 1: case 2: case 3: case 4: case 5:
            return 0;
        case 10:  // a knight counts from the square it jumps over
            t = minor_piece_value(square + forward(side), side, own_king, enemy_king);
            break;
        case 14:  // a pawn is measured against the square in front of its own king
            if (rel(own_king, side) != -4) own_king += forward(side);
            t = minor_piece_value(square, side, own_king, enemy_king);
            break;
        case 12: {
            const int f = square % 17;
            const int to_own = f > own_king % 17 ? f - own_king % 17 : own_king % 17 - f;
            const int to_enemy = f > enemy_king % 17 ? f - enemy_king % 17 : enemy_king % 17 - f;
            t = std::max(lance_table[to_own], lance_table[to_enemy]) - 128;
            break;
        }
        default:
            t = minor_piece_value(square, side, own_king, enemy_king);
            break;
    }
    const int r = (board_value[kind] * t) >> 7;
    return side == 0 ? r : -r;
}
