// The mate-problem generator: node windows per level, and problems that are what they claim.
#include <gtest/gtest.h>

#include <cmath>

#include "core/movegen.h"
#include "core/sfen.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "search/searcher.h"
#include "search/engine_tsume.h"
#include "tests/search/search_test_util.h"

namespace {

TEST(TsumeGen, WindowsOfTheLevels) {
    struct row {
        double x;
        long long target, lower, upper;
    };
    for (const row& r : {row{-1, 4, 2, 5}, row{0, 8, 5, 11}, row{10, 8192, 5851, 11468}, row{2.5, 45, 32, 62}}) {
        const tsume_window w = tsume_window_of(r.x);
        EXPECT_EQ(w.target, r.target) << r.x;
        EXPECT_EQ(w.lower, r.lower) << r.x;
        EXPECT_EQ(w.upper, r.upper) << r.x;
    }
}

// Every problem: first player to move, the defender's king on the board and not in check, no attacking
// king, a mate df-pn proves, an answer line that mates and is as long as the shortest mate, and a level
// that is log2 of the proof's nodes / 8 near the one asked for.
TEST(TsumeGen, ProblemsAreSoundAndRepeatable) {
    Searcher searcher(1u << 16);
    for (double x : {-1.0, 0.0, 1.5}) {
        std::mt19937 random(7);
        shogiban board;
        tsume_problem p;
        ASSERT_TRUE(generate_tsume_problem(searcher, board, x, random, p));
        const std::string sfen = to_sfen(board);
        SCOPED_TRACE(sfen);
        EXPECT_EQ(board.side(), FIRST);
        EXPECT_EQ(board.king_square(FIRST), 0);
        ASSERT_NE(board.king_square(SECOND), 0);
        EXPECT_EQ(board.count_attackers(board.king_square(SECOND), FIRST), 0);
        EXPECT_NEAR(p.level, std::log2(p.nodes / 8.0), 1e-9);
        const tsume_window w = tsume_window_of(x);
        EXPECT_LT(p.nodes, 2 * w.target);

        move_list line;
        searcher.mate_table().clear();
        const int shortest = solve_mate(searcher.mate_table(), 0, board, FIRST, line);
        EXPECT_GT(shortest, 0);
        EXPECT_EQ(static_cast<int>(p.line.size()), shortest);
        move_list answer;
        for (move_word m : p.line) answer.push_back(m);
        EXPECT_EQ(mating_line_fault(board, FIRST, answer), "");
        EXPECT_GT(tsume_proof_nodes(searcher, board, 2 * w.target), 0);

        std::mt19937 again(7);
        shogiban other;
        tsume_problem q;
        ASSERT_TRUE(generate_tsume_problem(searcher, other, x, again, q));
        EXPECT_EQ(to_sfen(other), sfen);
        EXPECT_EQ(q.line, p.line);
    }
}

// A mate that needs every piece: nothing can go, and the board is left as it was.
TEST(TsumeGen, NoSparePieceLeavesTheBoard) {
    Searcher searcher(1u << 12);
    auto b = sfen_board("4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1");
    ASSERT_GT(tsume_proof_nodes(searcher, *b, 100), 0);
    std::mt19937 random(1);
    long long nodes = 0;
    EXPECT_FALSE(remove_spare_piece(searcher.mate_table(), *b, 0, 100, nodes, random));
    EXPECT_EQ(to_sfen(*b), "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1");
}

// A piece that only blocks the attacker's line to the king is never taken away: the defender would stand
// in check with the attacker to move. Here the bishop can go, the pawn on its diagonal cannot.
TEST(TsumeGen, RemovalKeepsThePositionLegal) {
    Searcher searcher(1u << 12);
    std::mt19937 random(3);
    for (int k = 0; k < 8; ++k) {
        auto b = sfen_board("8k/9/8P/9/4p4/9/9/9/B8 b G2rb3g4s4n4l16p 1");
        long long nodes = 0;
        ASSERT_TRUE(remove_spare_piece(searcher.mate_table(), *b, 0, 200, nodes, random));
        EXPECT_EQ(b->count_attackers(b->king_square(SECOND), FIRST), 0) << to_sfen(*b);
    }
}

TEST(TsumeGen, CancelStops) {
    Searcher searcher(1u << 12);
    std::atomic<bool> cancel{true};
    std::mt19937 random(1);
    shogiban board;
    tsume_problem p;
    EXPECT_FALSE(generate_tsume_problem(searcher, board, 3, random, p, &cancel));
}

}  // namespace
