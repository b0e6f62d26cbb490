// The next-move problem generator: what disqualifies a position, answers at tiny budgets, the game cap, cancel.
#include <gtest/gtest.h>

#include "core/movegen.h"
#include "core/sfen.h"
#include "search/searcher.h"
#include "search/see.h"
#include "search/tsugi_gen.h"
#include "tests/search/search_test_util.h"

namespace {

// Positions whose engine move makes no problem, whatever the search said.
TEST(TsugiGen, DisqualifiedPositionsScoreZero) {
    Searcher searcher(1u << 16);
    struct row {
        const char* why;
        const char* sfen;
        const char* move;
        int value;
    };
    const row rows[] = {
        {"safe capture", "4k4/9/9/9/4r4/9/9/9/3K1R3 b - 1", "4i4e", 800},
        {"in check", "4k4/9/9/9/9/9/9/4r4/3GK4 b - 1", "6i5h", 300},
        {"value 0", "4k4/9/9/9/9/9/9/9/3GK4 b - 1", "6i6h", 0},
        {"escape of a threatened piece", "4k4/9/9/9/9/4p4/4S4/9/4K4 b - 1", "5g4h", 300},
        {"mate on the board", "4k4/9/4P4/9/9/9/9/9/4K4 b G 1", "5i4h", 300},
    };
    tsugi_settings settings;
    settings.mlogp = 300;
    settings.deep_limit = 500;
    for (const row& r : rows) {
        auto b = sfen_board(r.sfen);
        const move_word m = usi(*b, r.move);
        ASSERT_NE(m, 0u) << r.why;
        int best = 0;
        EXPECT_EQ(score_tsugi_position(searcher, best, *b, settings, r.value, m), 0) << r.why;
        EXPECT_EQ(best, 0) << r.why;
    }
}

// At tiny budgets a problem still comes out: a legal, quiet answer in a position out of check, the same for
// the same seed.
TEST(TsugiGen, TinyBudgetsGiveQuietLegalAnswers) {
    Searcher searcher(1u << 16);
    tsugi_settings settings;
    settings.mlogp = 300;
    settings.deep_limit = 500;
    settings.max_plies = 40;
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        shogiban board;
        tsugi_scores s;
        const move_word answer = generate_tsugi_problem(searcher, board, settings, random, &s);
        ASSERT_NE(answer, 0u) << seed;
        SCOPED_TRACE(to_sfen(board) + " " + move_to_usi(answer));
        EXPECT_TRUE(is_fully_legal(board, answer));
        EXPECT_FALSE(board.in_check());
        const bool capture = board.occupant(move_to(answer)) != OCC_EMPTY;
        EXPECT_TRUE(capture ? see(board, answer, true) < -200 : see(board, answer, true) <= 0);
        EXPECT_GT(s.score, 0);
        EXPECT_EQ(s.score, static_cast<int>((tsugi_win_probability(s.v0) - tsugi_win_probability(s.v1)) * 1000));

        std::mt19937 again(seed);
        shogiban other;
        EXPECT_EQ(generate_tsugi_problem(searcher, other, settings, again), answer);
        EXPECT_EQ(to_sfen(other), to_sfen(board));
    }
}

// Games in which no position can score (all plies are opening plies) end after max_games with the null
// move instead of going on for ever; a raised cancel flag gives the null move at once.
TEST(TsugiGen, GameCapAndCancelGiveTheNullMove) {
    Searcher searcher(1u << 12);
    tsugi_settings settings;
    settings.max_plies = 2;
    settings.max_games = 3;
    std::mt19937 random(1);
    shogiban board;
    int reports = 0;
    EXPECT_EQ(generate_tsugi_problem(searcher, board, settings, random, nullptr, nullptr,
                                     [&](int) { ++reports; }),
              0u);
    EXPECT_EQ(reports, 3 * 2);

    std::atomic<bool> cancel{true};
    EXPECT_EQ(generate_tsugi_problem(searcher, board, tsugi_settings{}, random, nullptr, &cancel), 0u);
}

}  // namespace
