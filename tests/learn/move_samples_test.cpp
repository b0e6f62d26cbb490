// Move-prediction samples and accuracy figures: candidates and labels, missed moves, ranks and the report.
#include <gtest/gtest.h>

#include <sstream>

#include "search/move_model.h"
#include "learn/move_samples.h"
#include "search/searcher.h"
#include "tests/search/search_test_util.h"

namespace {

class MoveSamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() { searcher = std::make_unique<Searcher>(1u << 12); }
    static void TearDownTestSuite() { searcher.reset(); }
    static std::unique_ptr<Searcher> searcher;
};
std::unique_ptr<Searcher> MoveSamples::searcher;

TEST_F(MoveSamples, CandidatesCarryTheScorersFeatures) {
    auto b = replay("7g7f 3c3d 2g2f");
    const move_word prev = b->move_at(2);
    const move_word recorded = usi(*b, "8c8d");
    move_candidates c;
    collect_candidates(0, *b, recorded, prev, c);
    ASSERT_GE(c.input.label, 0);
    EXPECT_EQ(move_body(c.moves[c.input.label]), move_body(recorded));
    ASSERT_EQ(c.moves.size(), c.input.candidates.size());
    // Each candidate's list is what list_move_features gives for it (values in single precision).
    move_context context;
    context.build(0, *b);
    for (std::size_t i = 0; i < c.moves.size(); i += 7) {
        std::vector<move_feature> f;
        list_move_features(f, true, 0, *b, context, c.moves[i], prev);
        ASSERT_EQ(f.size(), c.input.candidates[i].size());
        for (std::size_t k = 0; k < f.size(); ++k) {
            EXPECT_EQ(static_cast<int>(c.input.candidates[i][k].first), f[k].index);
            EXPECT_FLOAT_EQ(c.input.candidates[i][k].second, static_cast<float>(f[k].value));
        }
    }
}

// A recorded move that is no candidate adds no sample (its label would name another move) and is counted.
TEST_F(MoveSamples, MissedMoveAddsNothing) {
    auto b = replay("7g7f 3c3d");
    maxent_float_model model;
    movepred_sampler sampler;
    std::ostringstream log;
    sampler.collect(model, *b, usi(*b, "2g2f"), b->move_at(1), &log);
    EXPECT_EQ(model.sample_count(), 1u);
    sampler.collect(model, *b, make_move(square(5, 9), square(5, 5), KING, false), b->move_at(1), &log);
    EXPECT_EQ(model.sample_count(), 1u);
    EXPECT_EQ(sampler.positions(), 2);
    EXPECT_EQ(sampler.missed(), 1);
    EXPECT_EQ(log.str(), "missed ratio = 1 / 2 = 0.5\n");
}

TEST(MoveAccuracy, RanksCountTiesAgainstTheRecordedMove) {
    struct row {
        std::vector<double> p;
        int recorded, rank;
    };
    for (const row& r : {row{{0.5, 0.3, 0.2}, 0, 1}, row{{0.5, 0.3, 0.2}, 2, 3}, row{{0.4, 0.4, 0.2}, 1, 2},
                         row{{0.4, 0.4, 0.2}, 0, 2}, row{{0.2, 0.2, 0.2, 0.4}, 3, 1}})
        EXPECT_EQ(recorded_rank(r.p, r.recorded), r.rank);
}

std::vector<std::string> texts(std::size_t n) {
    std::vector<std::string> t;
    for (std::size_t i = 0; i < n; ++i) t.push_back("m" + std::to_string(i));
    return t;
}

TEST(MoveAccuracy, HitsByRankAndPhase) {
    movepred_accuracy a;
    std::ostringstream out;
    // Rank 3 in the opening (phase 11): hits 3..20 in total and in the opening only.
    a.add_ranked({0.5, 0.3, 0.2}, 2, 11, FIRST, texts(3), out);
    EXPECT_EQ(out.str(), "move = m2 p = 0.2\n");
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(a.hits(movepred_accuracy::total, r), r >= 3 ? 1 : 0) << r;
        EXPECT_EQ(a.hits(movepred_accuracy::opening, r), r >= 3 ? 1 : 0) << r;
        EXPECT_EQ(a.hits(movepred_accuracy::middle, r), 0) << r;
    }
    // Rank 21 in the endgame: the recorded move and the 22 most probable candidates are shown, no hit.
    std::vector<double> p(25, 0.04);
    p[24] = 0.0;
    p[0] = 0.08;
    out.str("");
    a.add_ranked(p, 24, 88, SECOND, texts(25), out);
    EXPECT_EQ(a.hits(movepred_accuracy::endgame, 20), 0);
    EXPECT_EQ(a.hits(movepred_accuracy::total, 20), 1);
    const std::string shown = out.str();
    EXPECT_NE(shown.find("correct_move = m24\nm0(0.08) \nm1(0.04) \n"), std::string::npos);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2 + 22);
    // A middle-game hit at rank 1 for the first player.
    a.add_ranked({0.1, 0.9}, 1, 40, FIRST, texts(2), out);
    EXPECT_EQ(a.positions(), 3);
    std::ostringstream report;
    a.report(report);
    EXPECT_EQ(report.str().substr(0, report.str().find("logp")),
              "\t\t1\t1\t1\n"
              "RANK\tTOTAL\tJOBAN\tCHUBAN\tSHUBAN\n"
              "1\t0.333\t0.000\t1.000\t0.000\n"
              "10\t0.667\t1.000\t1.000\t0.000\n"
              "20\t0.667\t1.000\t1.000\t0.000\n");
    EXPECT_NE(report.str().find("accuracy (sente) = 0.500\naccuracy (gote)  = 0.000\n\n"), std::string::npos);
}

}  // namespace
