// Comparison training on toy positions whose leaves list features by hand: the fit raises the weight that only
// the teacher's move has (lowers it when the second player moves, as values are the first player's), and the
// gradient, the value term included, is the loss's slope.
#include <gtest/gtest.h>

#include <vector>

#include "learn/comparison_training.h"

namespace {

// Leaf k lists the features leaves[k].
leaf_feature_source listed(const std::vector<std::vector<eval_feature>>& leaves) {
    return [&leaves](std::size_t leaf, std::vector<eval_feature>& out) {
        out.insert(out.end(), leaves[leaf].begin(), leaves[leaf].end());
    };
}

TEST(ComparisonTraining, TheTeachersMoveGainsOverTheOther) {
    // Two moves: the teacher's leaf has feature 1, the other's feature 2.
    const std::vector<std::vector<eval_feature>> leaves = {{{1, 1.0}}, {{2, 1.0}}};
    for (int sign : {1, -1}) {
        std::vector<double> w(4, 0.0);
        comparison_options o;
        o.l2 = 1e-4;
        std::vector<double> gradient(4, 0.0);
        const std::vector<comparison_position> positions = {{0, 2, sign, -1}};
        comparison_loss(w, listed(leaves), positions, o, &gradient);
        EXPECT_LT(sign * gradient[1], 0) << sign;
        EXPECT_GT(sign * gradient[2], 0) << sign;
        fit_comparison(w, listed(leaves), positions, {}, o);
        EXPECT_GT(sign * w[1], 10) << sign << ": the teacher's move now leads by more than the margin";
        EXPECT_LT(sign * w[2], -10) << sign;
        EXPECT_EQ(w[0], 0);
        EXPECT_EQ(w[3], 0);
    }
}

TEST(ComparisonTraining, TheGradientIsTheLossesSlope) {
    // Three moves sharing feature 0, the value term on the teacher's leaf, the second player to move.
    const std::vector<std::vector<eval_feature>> leaves = {
        {{0, 1.0}, {1, 2.0}}, {{0, 0.5}, {2, 1.0}}, {{0, -1.0}, {1, 1.0}, {2, -0.5}}};
    const std::vector<comparison_position> positions = {{0, 3, -1, 0.7f}};
    comparison_options o;
    o.value_weight = 0.5;
    o.value_scale = 300;
    for (int threads : {1, 2}) {
        o.threads = threads;
        const std::vector<double> w = {30, -20, 45};
        std::vector<double> gradient(3, 0.0);
        comparison_loss(w, listed(leaves), positions, o, &gradient);
        for (std::size_t k = 0; k < 3; ++k) {
            std::vector<double> up = w, down = w;
            up[k] += 1e-3;
            down[k] -= 1e-3;
            const double slope = (comparison_loss(up, listed(leaves), positions, o, nullptr) -
                                  comparison_loss(down, listed(leaves), positions, o, nullptr)) / 2e-3;
            EXPECT_NEAR(gradient[k], slope, 1e-7) << "weight " << k;
        }
    }
}

}  // namespace
