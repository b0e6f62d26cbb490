// Weight fitting: known weights recovered from a small synthetic set, the logistic scale of scored results,
// and the quiet leaf at the end of the quiescence line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "core/evalmodel.h"
#include "core/sfen.h"
#include "search/eval_training.h"
#include "search/searcher.h"
#include "search_test_util.h"

namespace {

// Samples over three features, each with coefficients -2..2, and a target that is exactly the logistic of
// the known weights.
struct synthetic_set {
    std::vector<std::array<int, 3>> x;
    std::vector<float> targets;
    // Indexes into x and targets. Each sample goes to exactly one of the two lists, every fifth
    // one to valid.
    std::vector<std::size_t> train, valid;
};

synthetic_set make_set(const double (&w)[3], double scale, int count) {
    synthetic_set s;
    // The fixed seed gives the same samples on every run, so the tolerances below are checked
    // against one known set.
    std::mt19937 rng(5);
    for (int i = 0; i < count; ++i) {
        std::array<int, 3> x;
        double v = 0;
        for (int k = 0; k < 3; ++k) {
            // The remainder 0..4 is cast to int before 2 is taken off; in unsigned arithmetic 0 -
            // 2 would wrap to a huge value.
            x[k] = static_cast<int>(rng() % 5) - 2;
            v += x[k] * w[k];
        }
        s.x.push_back(x);
        // With weights 300, -150, 40 and scale 400, the sample {1, 0, 0} gives v = 300 and the
        // target 1 / (1 + exp(-0.75)), about 0.68. No noise is added, so the known weights fit the
        // set up to float rounding.
        s.targets.push_back(static_cast<float>(1 / (1 + std::exp(-v / scale))));
        (i % 5 == 0 ? s.valid : s.train).push_back(static_cast<std::size_t>(i));
    }
    return s;
}

TEST(EvalTraining, RecoversKnownWeightsOfASyntheticSet) {
    const double known[3] = {300, -150, 40};
    const synthetic_set set = make_set(known, 400, 2000);
    const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f) {
        // The index is shifted by one so that the weight vector has an unused entry at each end.
        for (int k = 0; k < 3; ++k) f.push_back({k + 1, static_cast<double>(set.x[i][static_cast<std::size_t>(k)])});
    };
    // Each thread count starts again from zero weights and must meet the same tolerances.
    for (int threads : {1, 3}) {
        std::vector<double> w(5, 0.0);  // indexes 0 and 4 are never used and stay 0
        fit_options o;
        o.scale = 400;
        o.learning_rate = 5;
        o.batch = 64;
        o.threads = threads;
        o.max_passes = 200;
        const std::vector<fit_pass> passes = fit_weights(w, features, set.targets, set.train, set.valid, o);
        // Stops here on an empty result, since front() and back() below need at least one pass.
        ASSERT_FALSE(passes.empty());
        EXPECT_LT(passes.back().valid_loss, passes.front().valid_loss);
        EXPECT_NEAR(w[1], 300, 6) << threads;
        EXPECT_NEAR(w[2], -150, 6) << threads;
        EXPECT_NEAR(w[3], 40, 6) << threads;
        EXPECT_EQ(w[0], 0);
        EXPECT_EQ(w[4], 0);
    }
}

TEST(EvalTraining, FrozenWeightsKeepTheirValues) {
    const double known[3] = {300, -150, 40};
    const synthetic_set set = make_set(known, 400, 500);
    const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f) {
        for (int k = 0; k < 3; ++k) f.push_back({k, static_cast<double>(set.x[i][static_cast<std::size_t>(k)])});
    };
    // The last weight starts at 7, well away from the 40 behind the targets, so a fit that ignored
    // the frozen flag would move it.
    std::vector<double> w = {0, 0, 7};
    fit_options o;
    o.scale = 400;
    o.learning_rate = 5;
    o.batch = 64;
    o.max_passes = 5;
    o.frozen = {false, false, true};
    fit_weights(w, features, set.targets, set.train, set.valid, o);
    EXPECT_EQ(w[2], 7);
    // Five passes are too few to demand 300 and -150 closely, so only the sign and a rough size
    // are checked.
    EXPECT_GT(w[0], 100);
    EXPECT_LT(w[1], -50);
}

TEST(EvalTraining, StopsWhenValidationRisesAndKeepsTheBestPass) {
    // Validation targets opposite to the training ones: every pass makes validation worse.
    std::vector<float> targets = {1, 1, 0, 0};
    const feature_source features = [](std::size_t i, std::vector<eval_feature>& f) { f.push_back({0, i < 2 ? 1.0 : 1.0}); };
    std::vector<double> w = {0.0};
    fit_options o;
    o.scale = 1;
    o.batch = 1;
    o.max_passes = 50;
    const std::vector<fit_pass> passes = fit_weights(w, features, targets, {0, 1}, {2, 3}, o);
    // The run ends after the second pass, the first one that can show a rise, although 50 are
    // allowed.
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_GT(passes[1].valid_loss, passes[0].valid_loss);
    EXPECT_GT(w[0], 0);  // the first pass's weight, not the second's
    EXPECT_LT(w[0], 3);
}

TEST(EvalTraining, FitsTheLogisticScaleOfResults) {
    std::mt19937 rng(3);
    std::vector<double> values, outcomes;
    for (int i = 0; i < 20000; ++i) {
        const double v = static_cast<double>(static_cast<int>(rng() % 4001) - 2000);
        const double p = 1 / (1 + std::exp(-v / 600));
        values.push_back(v);
        // Draws a win with probability p, so the outcomes are noisy and the scale is only expected
        // back within 40 of 600.
        outcomes.push_back(std::uniform_real_distribution<double>(0, 1)(rng) < p ? 1.0 : 0.0);
    }
    EXPECT_NEAR(fit_sigmoid_scale(values, outcomes), 600, 40);
    // Without samples there is nothing to fit, and the result is exactly 0.
    EXPECT_EQ(fit_sigmoid_scale({}, {}), 0);
}

TEST(EvalTraining, QuietLeafPlaysTheWinningCaptures) {
    evalmodel::set_defaults();
    Searcher searcher(1u << 16);
    // Set again after the Searcher is built, so the leaves are judged by the default weights
    // whatever its construction left in place.
    evalmodel::set_defaults();
    struct {
        const char* sfen;
        const char* leaf;
    } cases[] = {
        // A rook hangs: the leaf is after its capture.
        {"4k4/9/9/9/4r4/9/9/4R4/4K4 b - 1", "4k4/9/9/9/4R4/9/9/9/4K4 w R 1"},
        // Nothing to take: the position itself.
        {"4k4/9/9/9/9/9/9/9/4K4 b R 1", "4k4/9/9/9/9/9/9/9/4K4 b R 1"},
    };
    for (const auto& c : cases) {
        auto b = sfen_board(c.sfen);
        piece_list leaf;
        int side = 0;
        quiet_leaf(*b, leaf, side);
        // The leaf comes back as a piece list and a side to move; a board is rebuilt from them so
        // that both can be compared as one SFEN text.
        shogiban out;
        out.set_position(leaf, side, true);
        EXPECT_EQ(to_sfen(out), c.leaf) << c.sfen;
    }
}

}  // namespace
