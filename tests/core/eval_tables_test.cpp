#include "core/eval_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int sq(int file, int rank) { return 17 * rank + file; }
}  // namespace

TEST(EvalDeltaByKind, DocumentedExamplesAndTheirColourFlip) {
    struct Case {
        const char* what;
        int kind, square, own_king, enemy_king, expected;
    };
    const Case cases[] = {
        // Attack 140 % at dr 2 -> 51, defence 39 % against 5八 -> -79: (100 x 51) >> 7.
        {"pawn 5三 against kings 5九/5一", 14, sq(5, 3), sq(5, 9), sq(5, 1), 39},
        {"lance eight files from both kings", 12, sq(9, 5), sq(1, 9), sq(1, 1), -259},
        {"lance on a king's file", 12, sq(1, 5), sq(1, 9), sq(9, 1), 0},
        {"king", 1, sq(5, 9), sq(5, 9), sq(5, 1), 0},
        {"dragon", 3, sq(5, 2), sq(5, 9), sq(5, 1), 0},
        // Gold on 4八 next to its own king on 5九: defence at dr -1, |df| 1 is 112 % -> 15; (600 x 15) >> 7.
        {"gold beside its king", 7, sq(4, 8), sq(5, 9), sq(5, 1), 70},
        // The own king on file 9 is read from file 8: gold on 8八 is then straight in front.
        {"gold by an edge king", 7, sq(8, 8), sq(9, 9), sq(5, 1), (600 * (113 * 128 / 100 - 128)) >> 7},
        // Knight on 5五 counts from 5四: attack at dr 3 against 5一 is 120 % -> 25; (300 x 25) >> 7.
        {"knight reads the square it jumps over", 10, sq(5, 5), sq(5, 9), sq(5, 1), 58},
        // A pawn in front of a king on the far rank keeps the king square itself.
        {"pawn with its king on the far rank", 14, sq(5, 3), sq(5, 1), sq(1, 9), (100 * (90 * 128 / 100 - 128)) >> 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(eval_delta_by_kind(c.kind, c.square, 0, c.own_king, c.enemy_king), c.expected);
        // The same piece of the second player on the rotated board gives the negated value.
        EXPECT_EQ(eval_delta_by_kind(c.kind, 180 - c.square, -1, 180 - c.own_king, 180 - c.enemy_king), -c.expected);
    }
}

TEST(EvalDeltaByKind, NegativeProductsRoundTowardsMinusInfinity) {
    // A silver far from both kings: attack 0 % and defence 0 % give -128, (550 x -128) >> 7 = -550.
    EXPECT_EQ(eval_delta_by_kind(8, sq(1, 1), 0, sq(9, 9), sq(9, 5)), -550);
    // Lance 3 files away: 84 - 128 = -44, 280 x -44 / 128 = -96.25 -> -97.
    EXPECT_EQ(eval_delta_by_kind(12, sq(4, 5), 0, sq(1, 9), sq(1, 1)), -97);
    EXPECT_EQ(eval_delta_by_kind(12, 180 - sq(4, 5), -1, 180 - sq(1, 9), 180 - sq(1, 1)), 97);
}

TEST(EvalDeltaByKind, PieceWhereItMayNotStandStaysInsideTheTables) {
    // A first-player knight on rank 1 reads rank 0: nine ranks from its own king (0 %, not a read outside the
    // table), and 15 % against the enemy king on 5五.
    EXPECT_EQ(eval_delta_by_kind(10, sq(5, 1), 0, sq(5, 9), sq(5, 5)), (300 * (15 * 128 / 100 - 128)) >> 7);
}

TEST(Progress, AdvanceFactorsByKindAndRank) {
    struct Case { int kind, square, side, expected; };
    const Case cases[] = {
        {14, sq(5, 7), 0, 0},       // pawn in its own half
        {14, sq(5, 5), 0, 3},       // middle rank: factor 1
        {14, sq(5, 4), 0, 6},       // factor 2
        {14, sq(5, 1), 0, 9},       // factor 3
        {14, sq(5, 9), -1, 9},      // the second player's far rank
        {2, sq(5, 4), 0, 0},        // unpromoted rook: 0 until the enemy camp
        {2, sq(5, 3), 0, 39},
        {3, sq(5, 4), 0, 36},       // dragon uses the general row
        {15, sq(5, 9), 0, 45},      // tokin always counts 3
        {1, sq(5, 2), 0, 30},       // king too
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_on_board(c.kind, c.square, c.side), c.expected) << "kind " << c.kind << " on " << c.square;
    EXPECT_EQ(progress_in_hand(15), 9);
    EXPECT_EQ(progress_in_hand(3), 39);
    EXPECT_EQ(progress_in_hand(7), 33);
}

