// Comparison training on toy positions whose leaves list features by hand: the fit raises the weight that only
// the teacher's move has (lowers it when the second player moves, as values are the first player's), and the
// gradient, the value term and the pair blocks' factors included, is the loss's slope.
#include <gtest/gtest.h>

#include <vector>

#include "learn/comparison_training.h"
#include "learn/eval_factors.h"

namespace {

// Leaf k lists the features leaves[k].
leaf_feature_source listed(const std::vector<std::vector<eval_feature>>& leaves) {
    return [&leaves](std::size_t leaf, std::vector<eval_feature>& out) {
        out.insert(out.end(), leaves[leaf].begin(), leaves[leaf].end());
        return 0.0;
    };
}

TEST(ComparisonTraining, TheTeachersMoveGainsOverTheOther) {
    // Two moves: the teacher's leaf has feature 1, the other's feature 2; the minimiser's unit the width or less.
    const std::vector<std::vector<eval_feature>> leaves = {{{1, 1.0}}, {{2, 1.0}}};
    for (int sign : {1, -1})
        for (double step : {0.0, 5.0}) {
            std::vector<double> w(4, 0.0);
            comparison_options o;
            o.l2 = 1e-4;
            o.step = step;
            std::vector<double> gradient(4, 0.0);
            const std::vector<comparison_position> positions = {{0, 2, sign, -1}};
            comparison_loss(w, listed(leaves), positions, o, &gradient);
            EXPECT_LT(sign * gradient[1], 0) << sign;
            EXPECT_GT(sign * gradient[2], 0) << sign;
            fit_comparison(w, listed(leaves), positions, {}, o);
            EXPECT_GT(sign * w[1], 10) << sign << " " << step << ": the teacher's move now leads by more than the margin";
            EXPECT_LT(sign * w[2], -10) << sign << " " << step;
            EXPECT_EQ(w[0], 0);
            EXPECT_EQ(w[3], 0);
        }
}

// The validation position's loss falls as the fit lifts feature 1 over feature 2 (three of its other moves
// drop), while its one other move with feature 1 overtakes the teacher's: kept by agreement, the fit keeps the
// starting weights; kept by loss, the fitted ones.
TEST(ComparisonTraining, KeptByAgreementAFitThatLosesTheValidationMovesIsNotKept) {
    const std::vector<std::vector<eval_feature>> leaves = {{{1, 1.0}}, {{2, 1.0}},
                                                           {{3, 1.0}}, {{2, 1.0}}, {{2, 1.0}}, {{2, 1.0}}, {{1, 1.0}}};
    const std::vector<comparison_position> train = {{0, 2, 1, -1}}, valid = {{2, 5, 1, -1}};
    for (bool by_agreement : {false, true}) {
        std::vector<double> w(4, 0.0);
        comparison_options o;
        o.keep_by_agreement = by_agreement;
        fit_comparison(w, listed(leaves), train, valid, o);
        EXPECT_EQ(w[1] > 10, !by_agreement) << w[1];
    }
}

// The pull draws towards the anchor when one is given, not towards the weights the fit starts from: a strong
// pull holds the teacher's weight near 0 from 0, and lets it climb towards an anchor far above.
TEST(ComparisonTraining, ThePullDrawsTowardsTheAnchor) {
    const std::vector<std::vector<eval_feature>> leaves = {{{1, 1.0}}, {{2, 1.0}}};
    for (bool anchored : {false, true}) {
        std::vector<double> w(4, 0.0);
        comparison_options o;
        o.l2 = 1e-2;
        if (anchored) o.anchor = {0, 1000, 0, 0};
        fit_comparison(w, listed(leaves), {{0, 2, 1, -1}}, {}, o);
        EXPECT_EQ(w[1] > 100, anchored) << w[1];
        EXPECT_GT(w[1], 0);
    }
}

// The gradient at weights `indices` matches the loss's slope by central differences.
void expect_slopes(const std::vector<double>& w, const std::vector<std::vector<eval_feature>>& leaves,
                   const std::vector<comparison_position>& positions, const comparison_options& o,
                   const std::vector<int>& indices) {
    std::vector<double> gradient(w.size(), 0.0);
    comparison_loss(w, listed(leaves), positions, o, &gradient);
    for (int k : indices) {
        std::vector<double> up = w, down = w;
        up[static_cast<std::size_t>(k)] += 1e-3;
        down[static_cast<std::size_t>(k)] -= 1e-3;
        const double slope = (comparison_loss(up, listed(leaves), positions, o, nullptr) -
                              comparison_loss(down, listed(leaves), positions, o, nullptr)) / 2e-3;
        EXPECT_NEAR(gradient[static_cast<std::size_t>(k)], slope, 1e-7) << "weight " << k;
        EXPECT_NE(slope, 0) << "weight " << k;
    }
}

TEST(ComparisonTraining, TheGradientIsTheLossesSlope) {
    // Three moves sharing feature 0, the value term on the teacher's leaf, the second player to move.
    const std::vector<std::vector<eval_feature>> leaves = {
        {{0, 1.0}, {1, 2.0}}, {{0, 0.5}, {2, 1.0}}, {{0, -1.0}, {1, 1.0}, {2, -0.5}}};
    comparison_options o;
    o.value_weight = 0.5;
    o.value_scale = 300;
    for (int threads : {1, 2}) {
        o.threads = threads;
        expect_slopes({30, -20, 45}, leaves, {{0, 3, -1, 0.7f}}, o, {0, 1, 2});
    }
}

// Factorised, a pair weight is read with its factors: each factor's gradient is that of the pair weight.
TEST(ComparisonTraining, AFactorTakesTheGradientOfThePairWeightsThatReadIt) {
    // The first pair weight that reads a factor negated (a colour-flipped pattern), and that factor.
    int pair = PIECE_PAIR_BASE, negated = -1;
    eval_factors::factor_use uses[3];
    for (; negated < 0 && pair < KING_PAIR_BASE; pair += 2) {
        const int count = eval_factors::factor_uses(pair, uses);
        for (int u = 0; u < count; ++u)
            if (uses[u].sign < 0) negated = u;
    }
    pair -= 2;
    ASSERT_GE(negated, 0);
    // Each check costs two passes over the 4 million weights: the negated factor and one other.
    const std::vector<int> indices = {uses[negated].index, uses[negated == 0 ? 1 : 0].index};
    std::vector<double> w(eval_factors::END, 0.0);
    w[3] = 20;
    w[static_cast<std::size_t>(uses[0].index)] = 15;
    comparison_options o;
    o.factorised = true;
    expect_slopes(w, {{{pair, 1.0}}, {{3, 1.0}}}, {{0, 2, 1, -1}}, o, indices);
}

}  // namespace
