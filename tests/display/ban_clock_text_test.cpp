#include "display/ban_clock_text.h"

#include "game/fake_time.h"
#include "game/game_clock.h"
#include "records/kifu_tree.h"

#include <gtest/gtest.h>

namespace {

constexpr int sq(int file, int rank) { return make_square(file, rank); }

// Six opening moves; ply n took 10 x n seconds.
kifu_tree SixPlies() {
    const move_word moves[6] = {make_move(sq(7, 7), sq(7, 6), PAWN, false), make_move(sq(3, 3), sq(3, 4), PAWN, false),
                                make_move(sq(2, 7), sq(2, 6), PAWN, false), make_move(sq(8, 3), sq(8, 4), PAWN, false),
                                make_move(sq(2, 6), sq(2, 5), PAWN, false), make_move(sq(8, 4), sq(8, 5), PAWN, false)};
    kifu_tree tree;
    kifu_node* node = &tree.root();
    for (int i = 0; i < 6; ++i) {
        node = node->add_child(kifu_node_data::from_move(moves[i], i % 2 == 0 ? FIRST : SECOND), true);
        node->time = 10 * (i + 1);
    }
    return tree;
}

TEST(BanClockText, IdleBoardSumsEachSidesMovesUpToTheShownPly) {
    const kifu_tree tree = SixPlies();
    // Ply 6, first player to move: its moves are plies 5, 3, 1 (90 s, last 50 s); the second's 6, 4, 2 (120 s).
    EXPECT_EQ(BanRecordClockLine(tree, 6, true, false), "総時間 1:30 一手0:50");
    EXPECT_EQ(BanRecordClockLine(tree, 6, false, false), "総時間 2:00 一手1:00");
    EXPECT_EQ(BanRecordClockLine(tree, 6, true, true), "総時間  1:30 一手 0:50");
    // Ply 0: nothing played by either side.
    EXPECT_EQ(BanRecordClockLine(tree, 0, true, false), "総時間 0:00 一手0:00");
    EXPECT_EQ(BanRecordClockLine(tree, 0, false, true), "総時間  0:00 一手 0:00");
    // Ply 1, second player to move: the first player's single move.
    EXPECT_EQ(BanRecordClockLine(tree, 1, false, false), "総時間 0:10 一手0:10");
}

TEST(BanClockText, RunningGameLinesInBothWidths) {
    fake_time now;
    GameClock untimed(&now);
    untimed.Init(GameClock::kUntimed, 0, 0);
    untimed.Start();
    now.advance_ms(75'000);
    untimed.Stop();
    const auto u = BanGameClockLines(untimed, false);
    EXPECT_EQ(u[0], "時間無制限");
    EXPECT_EQ(u[1], "総時間 1:15 一手1:15");
    EXPECT_EQ(BanGameClockLines(untimed, true)[1], "総時間  1:15 一手 1:15");

    GameClock timed(&now);
    timed.Init(600, 30, 2);
    timed.Start();
    now.advance_ms(125'000);
    timed.Update(GameClock::kTruncate);
    const auto narrow = BanGameClockLines(timed, false);
    EXPECT_EQ(narrow[0], "持時間 7:55 考慮 2回");
    EXPECT_EQ(narrow[1], "        秒読み  0/30");
    const auto wide = BanGameClockLines(timed, true);
    EXPECT_EQ(wide[0], "持時間  7:55  考慮 2回");
    EXPECT_EQ(wide[1], "          秒読み  0/30");
}

}  // namespace
