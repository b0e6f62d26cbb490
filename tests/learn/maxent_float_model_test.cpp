/*
 * Tests two maximum entropy classifiers, mainly the one that scores a varying number of candidates
 * by weighted features. The first tests cover its data: features packed into 32-bit words, weights
 * stored as floats in a file, and the limits add_sample enforces. The later ones add small sample
 * sets, train, and compare the probabilities from classify with an optimum known in advance.
 * Errors and progress are reported as text on stderr, so many checks capture that stream and
 * compare it. The last test requires training to give identical weights for different thread
 * counts.
 */
#include "core/maxent_float_model.h"
#include "learn/maxent_logistic_model.h"

#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace {

// The name is appended directly, so the macro has to end with a separator. Only the output folder
// itself is created; a name with further folders in it stays unopenable, which the failing save
// relies on.
std::string output_path(const std::string& name) {
    std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
    return std::string(HAYATEBAN_TEST_OUTPUT) + name;
}

// Runs f with the optimisers' traces and the trainer's diagnostics captured; returns the diagnostics.
template <class F>
std::string quietly(F&& f) {
    // GoogleTest allows one capture per stream at a time, so f must not start one of its own and
    // calls to this function must not be nested.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    // The text is dropped, but the call is needed because it ends the capture and gives stdout
    // back.
    testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr();
}

TEST(MaxentFloatModel, PackedValues) {
    struct packed_case {
        float value;
        std::uint32_t q;
    };
    // The low 22 bits hold the id, 4194303 being the largest, and the top 10 bits hold the value
    // as 512 + 511 * value. For 0.3 that is 512 + 153.3, stored as 665; -1 to 1 maps to 1 to 1023.
    for (const auto& c : {packed_case{0.3f, 665}, {0.0f, 512}, {1.0f, 1023}, {-1.0f, 1}}) {
        const std::uint32_t word = maxent_float_model::pack(4194303, c.value);
        EXPECT_EQ(word >> 22, c.q) << c.value;
        EXPECT_EQ(maxent_float_model::packed_id(word), 4194303u);
    }
    // Unpacking gives 153 / 511, about 0.2994, and not 0.3: the fraction lost in packing does not
    // come back.
    EXPECT_EQ(maxent_float_model::packed_value(maxent_float_model::pack(7, 0.3f)), 153.0 / 511);
}

TEST(MaxentFloatModel, WeightFileRoundTrip) {
    maxent_float_model m;
    const std::string path = output_path("float_model.pm");
    // Ten bytes hold two four-byte floats and two bytes over; the incomplete rest is ignored and
    // is no error. The empty file after it must clear the two weights loaded here.
    ASSERT_TRUE(write_file_atomic(path, std::string(10, '\0')));
    ASSERT_TRUE(m.load(path));
    EXPECT_EQ(m.w.size(), 2u);
    ASSERT_TRUE(write_file_atomic(path, ""));
    ASSERT_TRUE(m.load(path));
    EXPECT_TRUE(m.w.empty());

    m.w = {0.1, -2.5, 1e-3};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(m.save(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vl.size = 3\n");
    std::string bytes;
    ASSERT_TRUE(read_whole_file(path, bytes));
    EXPECT_EQ(bytes.size(), 12u);  // the size line is not in the file
    maxent_float_model back;
    ASSERT_TRUE(back.load(path));
    ASSERT_EQ(back.num_weights, 3u);
    // Weights are doubles in memory and floats in the file, so 0.1 comes back as its nearest
    // float. The comparison applies the same rounding to the original.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back.w[i], static_cast<double>(static_cast<float>(m.w[i])));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.save(output_path("no/such/folder/x.pm")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open " + output_path("no/such/folder/x.pm") + "\n");
}

TEST(MaxentFloatModel, AddSampleLimits) {
    maxent_float_model m;
    testing::internal::CaptureStderr();
    // Values beyond -1 to 1 are clamped with a warning: 1.5 becomes 1, stored as 1023, and -7
    // below becomes -1, stored as 1. A value that is not a number is stored as 512, which is zero.
    m.add_sample({0, {{{4194303, 1.5f}, {3, -0.5f}}}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: value = 1.5\n");
    ASSERT_EQ(m.sample_count(), 1u);
    EXPECT_EQ(m.sample(0).candidates[0][0] >> 22, 1023u);
    testing::internal::CaptureStderr();
    m.add_sample({0, {{{1, -7.0f}, {2, std::nanf("")}}}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: value = -7\nwarning: value = nan\n");
    EXPECT_EQ(m.sample(1).candidates[0][0] >> 22, 1u);
    EXPECT_EQ(m.sample(1).candidates[0][1] >> 22, 512u);

    try {
        // 4194304 is 2^22, the first id that no longer fits its bits. It sits in the second
        // candidate, so the unchanged count at the end shows that a sample is added whole or not
        // at all.
        m.add_sample({0, {{{1, 0.5f}}, {{4194304, 0.5f}}}});
        FAIL() << "id 4194304 accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "error: id = 4194304");
    }
    // Label 2 names no candidate here, as two candidates carry the labels 0 and 1.
    EXPECT_THROW(m.add_sample({2, {{{1, 0.5f}}, {{2, 0.5f}}}}), std::invalid_argument);
    EXPECT_EQ(m.sample_count(), 2u);
}

TEST(MaxentFloatModel, NegativeScoresPickTheLeastNegative) {
    maxent_float_model m;
    // exp(-900) is already zero in double precision, so normalising the raw scores would divide
    // zero by zero. The scores have to be taken relative to the best one, and the search for the
    // best must not start from 0, which no candidate reaches.
    m.w = {-1000, -1200, -900};
    candidate_input in{-1, {{{0, 1.0f}}, {{1, 1.0f}}, {{2, 1.0f}}, {{5, 1.0f}, {1, 1.0f}}}};  // id 5 has no weight
    const std::vector<double> p = m.classify(in);
    EXPECT_EQ(in.label, 2);
    ASSERT_EQ(p.size(), 4u);
    double sum = 0;
    for (double v : p) {
        EXPECT_TRUE(std::isfinite(v));
        sum += v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

// Candidate 0 always carries feature 0 and candidate 1 feature 1; the first is right 3 times in 4, so the
// optimum gives it probability 3/4.
void add_frequency_set(maxent_float_model& m) {
    // A probability of 3/4 requires w[0] - w[1] = ln 3, about 1.0986. Without a penalty only this
    // difference is determined, so the tests compare probabilities and not weights.
    for (int label : {0, 0, 1, 0}) m.add_sample({label, {{{0, 1.0f}}, {{1, 1.0f}}}});
}

TEST(MaxentFloatModel, TrainersReachTheLabelFrequencies) {
    maxent_float_model m;
    add_frequency_set(m);
    const std::string log = quietly([&] { m.train(0, 0, 0); });
    EXPECT_NE(log.find("number of samples = 4\nnumber of features = 2\n"), std::string::npos);
    candidate_input probe{-1, {{{0, 1.0f}}, {{1, 1.0f}}}};
    std::vector<double> p = m.classify(probe);
    EXPECT_NEAR(p[0], 0.75, 1e-4);
    EXPECT_EQ(probe.label, 0);

    // Stochastic passes from zero weights get near the same point.
    maxent_float_model s;
    add_frequency_set(s);
    const std::string sgd = quietly([&] {
        s.train(0, 0, 0);
        // Without this reset the stochastic passes would begin at the optimum just found, and the
        // check below would prove nothing. Its tolerance of 0.05 is wider because these passes
        // only come near the optimum.
        s.w.assign(2, 0.0);
        s.train_sgd();
    });
    EXPECT_NE(sgd.find("performing SGD\neta0 = 1 alpha = 0.85\n"), std::string::npos);
    EXPECT_NE(sgd.find(" 30  obj(err) = "), std::string::npos);
    p = s.classify(probe);
    EXPECT_NEAR(p[0], 0.75, 0.05);

    maxent_logistic_model logistic;
    std::vector<logistic_sample> samples;
    // One feature is present in every sample, so its weight alone sets the probability of label 1,
    // which is right in three samples out of four.
    for (int label : {1, 1, 0, 1}) samples.push_back({label, {{0, 1.0f}}});
    quietly([&] { logistic.train(samples, 0, 0, 0); });
    logistic_sample one{-1, {{0, 1.0f}}};
    EXPECT_NEAR(logistic.classify(one)[1], 0.75, 1e-4);
    EXPECT_EQ(one.label, 1);
}

TEST(MaxentFloatModel, TrainingChecksAndL1) {
    maxent_float_model empty;
    EXPECT_EQ(quietly([&] { empty.train(0, 0, 0); }), "error: no training data.\n");
    maxent_float_model both;
    add_frequency_set(both);
    // Each refused call must print its message and nothing else, so the checks come before the
    // usual training output. Both refusals leave w empty.
    EXPECT_EQ(quietly([&] { both.train(0, 1, 1); }),
              "error: Gausian prior and inequality modeling cannot be used together.\n");
    // Holding out 4 of 4 samples leaves none to train on.
    both.heldout_count = 4;
    EXPECT_EQ(quietly([&] { both.train(0, 0, 0); }),
              "error: too much heldout data. no training data is available.\n");
    EXPECT_TRUE(both.w.empty());

    // A feature the label does not depend on gets no weight under an L1 cost.
    maxent_float_model sparse;
    // Feature 2 adds the same amount to both candidates and cancels out of the probabilities. Any
    // weight on it would only cost, and the optimiser has to bring it to exactly zero, not merely
    // close.
    for (int label : {0, 0, 1, 0}) sparse.add_sample({label, {{{0, 1.0f}, {2, 1.0f}}, {{1, 1.0f}, {2, 1.0f}}}});
    const std::string log = quietly([&] { sparse.train(0, 0, 0.5); });
    EXPECT_NE(log.find("widthfactor = 0.5\n"), std::string::npos);
    EXPECT_NE(log.find("performing OWLQN\n"), std::string::npos);
    ASSERT_EQ(sparse.w.size(), 3u);
    EXPECT_EQ(sparse.w[2], 0.0);
    EXPECT_GT(sparse.w[0], sparse.w[1]);
}

// Threads split the gradient's samples; the fit, its held-out samples and a warm start must not depend on how
// many threads there are or on how the samples fall into blocks.
TEST(MaxentFloatModel, ThreadsGiveTheSameWeights) {
    const auto fill = [](maxent_float_model& m) {
        // The generator restarts from the same state on each call, so every model filled here gets
        // identical samples. The unsigned arithmetic wraps at 2^32, and the upper bits give
        // numbers from 0 to 999.
        std::uint32_t state = 12345;
        const auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) % 1000; };
        for (int s = 0; s < 41; ++s) {  // not a multiple of the blocks
            candidate_input in;
            const int candidates = 2 + static_cast<int>(next() % 5);
            for (int c = 0; c < candidates; ++c) {
                auto& features = in.candidates.emplace_back();
                for (int f = static_cast<int>(next() % 4); f >= 0; --f)
                    features.emplace_back(next() % 9, static_cast<float>(next()) / 999.0f);
            }
            in.label = static_cast<int>(next() % static_cast<std::uint32_t>(candidates));
            m.add_sample(in);
        }
        m.heldout_count = 5;
    };
    for (const double l1 : {0.0, 0.3}) {
        maxent_float_model one;
        fill(one);
        quietly([&] { one.train(0, 0, l1); });
        ASSERT_EQ(one.w.size(), 9u);
        // Guards the comparisons below: if training did nothing, weights that are all zero would
        // agree for any number of threads.
        EXPECT_NE(one.w, std::vector<double>(9, 0.0));
        // With 5 of the 41 samples held out, 36 are left for training, so 40 threads are more than
        // there are samples to share out.
        for (const int threads : {2, 3, 12, 40}) {
            maxent_float_model many;
            fill(many);
            many.threads = threads;
            quietly([&] { many.train(0, 0, l1); });
            // Compared exactly, without a tolerance. Floating-point sums depend on their order, so
            // partial gradients have to be added up in an order that does not change with the
            // number of threads.
            EXPECT_EQ(many.w, one.w) << "l1 " << l1 << " threads " << threads;
            EXPECT_EQ(many.heldout_error(), one.heldout_error());
        }
        // Started from its own optimum, a fit stays there.
        maxent_float_model warm;
        fill(warm);
        warm.w = one.w;
        warm.warm_start = true;
        // The low limit makes the starting point count: the weights should be close because they
        // began there, not because a full new fit found them again.
        warm.max_iterations = 3;
        quietly([&] { warm.train(0, 0, l1); });
        for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(warm.w[i], one.w[i], 1e-3) << "l1 " << l1 << " weight " << i;
    }
}

}  // namespace
