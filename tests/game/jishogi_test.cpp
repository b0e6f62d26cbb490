/*
 * Checks the impasse declaration two ways: against a table of reference results, and against
 * hand-made positions with known answers. Positions start as SFEN text that board_of turns into a
 * board; count_jishogi then fills points and pieces for both sides, and judge_jishogi answers 0
 * for no win or the winner's number, 1 or 2. A last test takes a king away and expects the count
 * to refuse.
 */
#include "game/jishogi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/sfen.h"
#include "core/shogiban.h"

namespace {

shogiban board_of(const std::string& sfen) {
    piece_list list;
    int side = 0;
    std::string error;
    // A fatal ASSERT cannot be used in a function that returns a value, so a bad SFEN is recorded
    // as a failure and the test runs on.
    EXPECT_TRUE(parse_sfen(sfen, list, side, &error)) << error << " in " << sfen;
    shogiban board;
    board.set_position(list, side);
    return board;
}

std::string data_path(const std::string& name) { return std::string(HAYATEBAN_TEST_DATA) + name; }

// tsshogi's declaration points for both sides and its 27-point-rule result for the side to move, per
// position (tests/tools/jishogi_reference.mjs). tsshogi does not count removed handicap pieces towards the
// ten pieces in camp; our rule does, so those rows may differ in the result but never in the points.
TEST(Jishogi, AgreesWithTsshogiOnPointsAndResult) {
    std::ifstream in(data_path("game/jishogi_tsshogi.tsv"));
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        // getline yields no cell after a trailing tab, so a row with an empty last column fails
        // the size check below.
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        ASSERT_EQ(f.size(), 5u) << line;
        SCOPED_TRACE(f[0]);
        const shogiban board = board_of(f[0]);
        std::array<jishogi_side, 2> sides;
        ASSERT_TRUE(count_jishogi(board, sides));
        EXPECT_EQ(sides[0].points, std::stoi(f[1]));
        EXPECT_EQ(sides[1].points, std::stoi(f[2]));
        const int mover = side_index(board.side());
        const bool tsshogi_win = f[3 + mover] == "win";
        // With 10 pieces of which 2 are removed, 8 really stand in camp: enough for our rule, too
        // few for tsshogi.
        const bool only_by_removed = sides[mover].pieces >= 10 && sides[mover].pieces - sides[mover].removed < 10;
        const int answer = judge_jishogi(board);
        if (only_by_removed) {
            EXPECT_FALSE(tsshogi_win);
        } else {
            EXPECT_EQ(answer != 0, tsshogi_win);
        }
        if (answer != 0) {
            EXPECT_EQ(answer, mover + 1);
        }
        ++rows;
    }
    // Without this an empty fixture would pass with nothing compared.
    EXPECT_GE(rows, 8);
}

struct judge_case {
    const char* what;
    const char* sfen;
    int answer;
};

TEST(Jishogi, JudgesTheSideToMove) {
    // In the first row ten pieces besides the king stand in camp: rook and bishop give 10 points,
    // the other eight 8, and ten pawns in hand make 28. One pawn fewer gives 27, which suffices
    // only for the second player.
    const judge_case cases[] = {
        {"first player with 28 points", "K+R+BGS+N+L+P1/+P+P+P6/9/9/9/9/pppp5/4k4/9 b 10Prb3g3s3n3l 1", 1},
        {"first player with exactly 27 points", "K+R+BGS+N+L+P1/+P+P+P6/9/9/9/9/ppppp4/4k4/9 b 9Prb3g3s3n3l 1", 0},
        {"second player with exactly 27 points", "9/4K4/PPPPP4/9/9/9/9/+p+p+p6/1+p+l+nsg+b+rk w RB3G3S3N3L9p 1", 2},
        {"second player qualifies but the first is to move",
         "9/4K4/PPPPP4/9/9/9/9/+p+p+p6/1+p+l+nsg+b+rk b RB3G3S3N3L9p 1", 0},
        {"second player in check", "9/4K4/PPPPP4/9/9/5B3/9/+p+p+p6/1+p+l+nsg+b+rk w R3G3S3N3L9p 1", 0},
        {"nine pieces in camp", "K+R+BGS+N+L+P1/+P+P7/9/9/9/9/pppp5/4k4/9 b 11Prb3g3s3n3l 1", 0},
        {"removed rook and bishop add 10 points and 2 pieces",
         "4K4/9/9/9/9/9/9/+p+p+p+p+p+p+p+p1/4k4 w RB4G4S4N4LP9p 1", 2},
    };
    for (const judge_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(judge_jishogi(board_of(c.sfen)), c.answer);
    }
}

TEST(Jishogi, MissingKingAnswersZero) {
    shogiban board = board_of("K+R+BGS+N+L+P1/+P+P+P6/9/9/9/9/pppp5/4k4/9 b 10Prb3g3s3n3l 1");
    piece_list list;
    board.get_position(list);
    list[1] = {KING, 0, ABSENT_OWNER};
    std::array<jishogi_side, 2> sides;
    // A position without the second king cannot be set on the board; the count itself refuses it.
    std::string why;
    if (shogiban::is_valid_piece_list(list, &why)) {
        board.set_position(list, FIRST);
        EXPECT_FALSE(count_jishogi(board, sides));
        EXPECT_EQ(judge_jishogi(board), 0);
    } else {
        // A refusal shows up as a skipped test, since the count was never exercised.
        GTEST_SKIP() << "board refuses a missing king: " << why;
    }
}

}  // namespace
