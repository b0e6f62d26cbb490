#include "learn/quasi_newton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double rosenbrock(const std::vector<double>& x, std::vector<double>& g) {
    const double a = 1 - x[0], b = x[1] - x[0] * x[0];
    g[0] = -2 * a - 400 * x[0] * b;
    g[1] = 200 * b;
    return a * a + 100 * b * b;
}

TEST(QuasiNewton, ParabolaTakesTheHalfStepAndStops) {
    std::vector<double> visited;
    const objective_function f = [&](const std::vector<double>& x, std::vector<double>& g) {
        visited.push_back(x[0]);
        g[0] = 2 * (x[0] - 3);
        return (x[0] - 3) * (x[0] - 3);
    };
    testing::internal::CaptureStdout();
    const std::vector<double> x = lbfgs_minimize(f, {0.0});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(x[0], 3.0);
    // Step 1 reaches x = 6 (f = 9 fails the test against 5.4), step 0.5 lands on 3.
    EXPECT_EQ(visited, (std::vector<double>{0.0, 6.0, 3.0}));
    EXPECT_EQ(out, "   0 logl = -9.000000\n   1 logl = -0.000000\n");
}

TEST(QuasiNewton, FlatGradientAtTheStartReturnsX0) {
    int calls = 0;
    const objective_function f = [&](const std::vector<double>& x, std::vector<double>& g) {
        ++calls;
        g[0] = 0.00001;
        return x[0];
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(lbfgs_minimize(f, {1.5}), std::vector<double>{1.5});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   0 logl = -1.500000\n");
    EXPECT_EQ(calls, 1);
}

TEST(QuasiNewton, RosenbrockReachesItsValley) {
    const objective_function f = rosenbrock;
    testing::internal::CaptureStdout();
    const std::vector<double> x = lbfgs_minimize(f, {-1.2, 1.0});
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(x[0], 1.0, 1e-4);
    EXPECT_NEAR(x[1], 1.0, 1e-4);
}

// Huber's loss: linear far from 3, so the first steps see the same gradient (y = 0, y . s = 0). Those pairs
// must be skipped rather than divide by zero.
TEST(QuasiNewton, ZeroCurvaturePairIsSkipped) {
    const objective_function f = [](const std::vector<double>& x, std::vector<double>& g) {
        const double r = x[0] - 3;
        if (std::fabs(r) <= 1) {
            g[0] = 2 * r;
            return r * r;
        }
        g[0] = r > 0 ? 2 : -2;
        return 2 * std::fabs(r) - 1;
    };
    lbfgs_memory memory;
    EXPECT_FALSE(memory.push({-10.0}, {-8.0}, {-2.0}, {-2.0}));
    EXPECT_TRUE(memory.pairs.empty());
    testing::internal::CaptureStdout();
    const std::vector<double> x = lbfgs_minimize(f, {-10.0});
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(std::isfinite(x[0]));
    EXPECT_NEAR(x[0], 3.0, 1e-4);
}

TEST(QuasiNewton, NoDescentEndsAfterSixtyHalvings) {
    // The gradient lies: it points uphill, so no step passes the test.
    int calls = 0;
    const objective_function f = [&](const std::vector<double>& x, std::vector<double>& g) {
        ++calls;
        g[0] = -1;
        return x[0] * x[0] + x[0];
    };
    testing::internal::CaptureStdout();
    const std::vector<double> x = lbfgs_minimize(f, {0.0});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(x, std::vector<double>{0.0});
    EXPECT_EQ(calls, 1 + 61);
}

// 0.5 * sum (x_i - a_i)^2 + C * sum |x_i| is minimised by the soft threshold sign(a) * max(|a| - C, 0).
TEST(QuasiNewton, OwlqnFindsTheSoftThreshold) {
    const std::vector<double> a{3.0, -2.0, 0.5, -0.2, 1.0};
    const objective_function f = [&](const std::vector<double>& x, std::vector<double>& g) {
        double sum = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            g[i] = x[i] - a[i];
            sum += 0.5 * g[i] * g[i];
        }
        return sum;
    };
    testing::internal::CaptureStderr();
    const std::vector<double> x = owlqn_minimize(f, std::vector<double>(a.size(), 0.0), 1.0);
    testing::internal::GetCapturedStderr();
    const double expected[] = {2.0, -1.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(x[i], expected[i], 1e-5) << i;
    EXPECT_EQ(x[2], 0.0);  // exactly zero: coordinates are clipped, never left hovering
    EXPECT_EQ(x[3], 0.0);
}

struct recording_progress : optimizer_progress {
    std::vector<int> reports;
    bool cancel = false;
    void ReportProgress(int percent) override { reports.push_back(percent); }
    bool IsCancelled() const override { return cancel; }
};

TEST(QuasiNewton, OwlqnCancelledReturnsTheStart) {
    int calls = 0;
    const objective_function f = [&](const std::vector<double>& x, std::vector<double>& g) {
        ++calls;
        g[0] = 2 * (x[0] - 3);
        return (x[0] - 3) * (x[0] - 3);
    };
    recording_progress job;
    job.cancel = true;
    EXPECT_EQ(owlqn_minimize(f, {0.5}, 0.1, &job), std::vector<double>{0.5});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(job.reports, std::vector<int>{0});
}

TEST(QuasiNewton, OwlqnProgressCyclesByTens) {
    // The curved valley keeps OWL-QN busy past ten iterations (started in the orthant of the optimum).
    const objective_function f = rosenbrock;
    recording_progress job;
    testing::internal::CaptureStderr();
    const std::vector<double> x = owlqn_minimize(f, {1.2, 2.0}, 1e-3, &job);
    testing::internal::GetCapturedStderr();
    ASSERT_GT(job.reports.size(), 11u);
    EXPECT_EQ(job.reports[9], 90);
    EXPECT_EQ(job.reports[10], 0);
    EXPECT_NEAR(x[0], 1.0, 0.01);
}

}  // namespace
