/*
 * Exercises the maximum-entropy classifier behind maxent_model, along with the two string bags
 * that give names their integer ids. Samples built from a label, feature names and optional real
 * values go in through add_sample, train turns them into one weight per label and feature pair,
 * and classify returns probabilities indexed by label id and writes the winning label into its
 * argument. Other tests skip training and write a tab-separated model file for load, so that exact
 * weights are known. Several tests reuse one path for successive files, so the order of writes,
 * loads and saves inside them matters.
 */
#include "analysis/maxent_model.h"

#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>
#include <stdexcept>

namespace {

// The name is appended to the macro as it stands, so the macro has to end in a separator. Only the
// output folder itself is created: a name with further folders in it, such as no/such/file.mdl,
// still points nowhere.
std::string output_path(const std::string& name) {
    std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
    return std::string(HAYATEBAN_TEST_OUTPUT) + name;
}

maxent_text_sample sample(const std::string& label, std::vector<std::string> names,
                          std::vector<std::pair<std::string, double>> reals = {}) {
    return {label, std::move(names), std::move(reals)};
}

// Trains quietly (the optimisers trace every iteration).
void train_quietly(maxent_model& m, int cutoff, double sigma, double width, optimizer_progress* job = nullptr) {
    // Googletest allows one active capture per stream, so this helper can't be called while a test
    // is capturing stdout or stderr itself. The captured text and train's return value are
    // dropped; tests that need either call train directly.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    m.train(job, cutoff, sigma, width);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

TEST(StringHashBag, HashAndDoubling) {
    // 160 + 1 + 97 is 258, and 258 ^ 5 is 263. With no bytes to mix in, the starting value 5 comes
    // back unchanged.
    EXPECT_EQ(string_hash_bag::hash("a"), 263u);  // 5 ^ (160 + 1 + 97)
    EXPECT_EQ(string_hash_bag::hash(""), 5u);
    // Bytes above 0x7f count as negative.
    EXPECT_EQ(string_hash_bag::hash("\xff"), 5u ^ (160u + 1u - 1u));

    string_hash_bag bag;
    EXPECT_EQ(bag.Put("x"), 0);
    EXPECT_EQ(bag.Put("y"), 1);
    EXPECT_EQ(bag.bucket_count(), 1u);
    // Two entries share the single bucket; the third doubles the table. Ids must survive that,
    // which the repeated Put of y and the Id lookups below check.
    EXPECT_EQ(bag.Put("z"), 2);
    EXPECT_EQ(bag.bucket_count(), 2u);
    EXPECT_EQ(bag.Put("y"), 1);
    EXPECT_EQ(bag.Id("x"), 0);
    EXPECT_EQ(bag.Id("z"), 2);
    EXPECT_EQ(bag.Id("w"), -1);
    EXPECT_EQ(bag.Size(), 3);

    // Iteration: buckets ascending, insertion order within one.
    std::vector<std::string> order;
    bag.for_each([&](std::string_view name, int) { order.emplace_back(name); });
    std::vector<std::string> expected;
    // The hashes of x, y and z are 284, 287 and 286, so with two buckets x and z fall in bucket 0
    // and y in bucket 1: the expected order is x, z, y, not the order of the ids.
    for (std::uint32_t b = 0; b < 2; ++b)
        for (const char* n : {"x", "y", "z"})
            if (string_hash_bag::hash(n) % 2 == b) expected.emplace_back(n);
    EXPECT_EQ(order, expected);
}

TEST(StringBag, IdsInInsertionOrder) {
    string_bag bag;
    EXPECT_EQ(bag.Put("win"), 0);
    EXPECT_EQ(bag.Put("lose"), 1);
    // A repeated Put hands back the first id and adds no entry, so the size stays at 2.
    EXPECT_EQ(bag.Put("win"), 0);
    EXPECT_EQ(bag.Str(1), "lose");
    EXPECT_EQ(bag.Size(), 2);
}

TEST(MaxentModel, OneFeatureLearnsTheLabelFrequencies) {
    maxent_model m;
    for (const char* label : {"A", "A", "B", "A"}) m.add_sample(sample(label, {"bias"}));
    train_quietly(m, 0, 0, 0);
    // Three of the four samples are A, which gives 0.75 and 0.25. The name that training never met
    // must not shift these figures.
    maxent_text_sample probe = sample("", {"bias", "never seen"});
    const std::vector<double> p = m.classify(probe);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0], 0.75, 1e-4);
    EXPECT_NEAR(p[1], 0.25, 1e-4);
    EXPECT_EQ(probe.label, "A");
}

TEST(MaxentModel, CutoffDropsPairsSeenNoMoreThanIt) {
    maxent_model m;
    for (int i = 0; i < 2; ++i) m.add_sample(sample("A", {"twice"}));
    for (int i = 0; i < 3; ++i) m.add_sample(sample("B", {"thrice"}));
    // With a cutoff of 2, the pair A and twice, seen 2 times, goes, while B and thrice, seen 3
    // times, stays.
    train_quietly(m, 2, 0, 0);
    ASSERT_EQ(m.num_features(), 1);
    const auto features = m.list_features();
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].first, (std::pair<std::string, std::string>{"B", "thrice"}));
}

TEST(MaxentModel, ArgumentAndDataChecks) {
    // One refused call to train: its sigma and width, the number of samples held out, whether the
    // two samples are added at all, and the exact text expected on stderr.
    struct check {
        double sigma, width;
        int heldout;
        bool samples;
        const char* message;
    };
    const check cases[] = {
        {1, 1, 0, true, "error: Gausian prior and inequality modeling cannot be used together.\n"},
        {0, 0, 0, false, "error: no training data.\n"},
        {0, 0, 2, true, "error: too much heldout data. no training data is available.\n"},
    };
    for (const auto& c : cases) {
        maxent_model m;
        if (c.samples)
            for (const char* label : {"A", "B"}) m.add_sample(sample(label, {"f"}));
        // Holding out 2 of the 2 samples leaves none to train on, which is the third case.
        m.heldout_count = c.heldout;
        testing::internal::CaptureStderr();
        EXPECT_EQ(m.train(nullptr, 0, c.sigma, c.width), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(m.num_features(), 0);
    }
    // An empty model still saves, as an empty file.
    maxent_model empty;
    ASSERT_TRUE(empty.save(output_path("maxent_empty.mdl"), 0));
    // Starts non-empty so that the comparison below shows the read really replaced it with the
    // file's empty content.
    std::string bytes = "x";
    ASSERT_TRUE(read_whole_file(output_path("maxent_empty.mdl"), bytes));
    EXPECT_EQ(bytes, "");
}

TEST(MaxentModel, HugeScoresStayFinite) {
    maxent_model m;
    m.add_sample(sample("A", {"big"}));
    m.add_sample(sample("B", {"small"}));
    const std::string path = output_path("maxent_huge.mdl");
    // exp(900) and exp(800) both overflow a double, whose limit is near exp(709), so the scores
    // can't be exponentiated as they are. Only their difference of 100 matters, and it puts nearly
    // all the probability on A.
    ASSERT_TRUE(write_file_atomic(path, "A\tbig\t900.0\r\nB\tbig\t800.0\r\nB\tsmall\t1.0\r\n"));
    ASSERT_TRUE(m.load(path));
    maxent_text_sample probe = sample("", {"big"});
    const std::vector<double> p = m.classify(probe);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
    EXPECT_NEAR(p[0] + p[1], 1.0, 1e-12);
    EXPECT_EQ(probe.label, "A");
    // Equal scores: the lower label id wins.
    ASSERT_TRUE(write_file_atomic(path, "A\tf\t2.0\r\nB\tf\t2.0\r\n"));
    ASSERT_TRUE(m.load(path));
    probe = sample("", {"f"});
    EXPECT_EQ(m.classify(probe), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(probe.label, "A");
}

TEST(MaxentModel, SaveThresholdAndRoundTrip) {
    maxent_model m;
    // Labels that follow a word; a real-valued feature; a sigma keeps the weights finite.
    for (int i = 0; i < 6; ++i) {
        m.add_sample(sample("sente", {"w:attack", "bias"}, {{"material", 0.5}}));
        m.add_sample(sample("gote", {"w:defend", "bias"}, {{"material", -0.25}}));
        // Of the six rounds, 0 and 3 label this sample sente and the other four draw, so w:quiet
        // points to two labels and bias to all three.
        m.add_sample(sample(i % 3 ? "draw" : "sente", {"w:quiet", "bias"}));
    }
    train_quietly(m, 0, 2.0, 0);
    const auto features = m.list_features();
    ASSERT_EQ(static_cast<int>(features.size()), m.num_features());

    const std::string path = output_path("maxent_round.mdl");
    ASSERT_TRUE(m.save(path, 0));
    maxent_model back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.list_features().size(), features.size());
    for (const auto& probe_names : {std::vector<std::string>{"w:attack", "bias"}, {"w:quiet", "bias"}, {"w:defend"}}) {
        // classify writes the label into the sample, so each model gets its own copy.
        maxent_text_sample a = sample("", probe_names, {{"material", 0.5}}), b = a;
        const std::vector<double> pa = m.classify(a), pb = back.classify(b);
        ASSERT_EQ(pa.size(), pb.size());
        // Label ids may differ between the two models, so probabilities are matched by label name.
        // The tolerance leaves room for weights rounded to six decimals in the file.
        for (int l = 0; l < static_cast<int>(pa.size()); ++l)
            EXPECT_NEAR(pa[static_cast<std::size_t>(l)],
                        pb[static_cast<std::size_t>(back.labels().Id(m.labels().Str(l)))], 1e-5);
        EXPECT_EQ(a.label, b.label);
    }

    // Lines end in CR LF; the weights have six decimals; a threshold drops the small ones.
    std::string bytes;
    ASSERT_TRUE(read_whole_file(path, bytes));
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    const double cut = 0.5;
    ASSERT_TRUE(m.save(path, cut));
    ASSERT_TRUE(back.load(path));
    std::size_t kept = 0;
    for (const auto& f : features) kept += f.second != 0 && std::fabs(f.second) >= cut;
    // The cut has to fall among the weights, keeping some and dropping others, or the checks below
    // would prove nothing about the threshold.
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, features.size());
    const auto reread = back.list_features();
    EXPECT_EQ(reread.size(), kept);
    for (const auto& f : reread) EXPECT_GE(std::fabs(f.second), cut - 1e-6);
}

TEST(MaxentModel, LoadRefusesBadFilesAndKeepsTheModel) {
    maxent_model m;
    const std::string path = output_path("maxent_bad.mdl");
    ASSERT_TRUE(write_file_atomic(path, "A\tf\t1.5\r\n"));
    ASSERT_TRUE(m.load(path));
    for (const char* bad : {"A\tf\r\n", "A f 1.0\r\n", "A\tf\tabc\r\n"}) {
        ASSERT_TRUE(write_file_atomic(path, std::string("B\tg\t1.0\r\n") + bad));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m.load(path)) << bad;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(":2: "), std::string::npos);
        EXPECT_EQ(m.list_features().size(), 1u);
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.load(output_path("no/such/file.mdl")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open " + output_path("no/such/file.mdl") + "!\n");
    // Names the reader would split differently are refused, and the old file stays.
    for (const auto& names : {std::pair<std::string, std::string>{"A\tB", "f"}, {"A", "two\nlines"}}) {
        maxent_model odd;
        for (int i = 0; i < 2; ++i) odd.add_sample(sample(names.first, {names.second}));
        odd.add_sample(sample("other", {"g"}));
        train_quietly(odd, 0, 1.0, 0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(odd.save(path, 0));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("error: "), std::string::npos);
        std::string kept;
        ASSERT_TRUE(read_whole_file(path, kept));
        // This is what the last round of the loop above left at the path, so a refused save must
        // not have touched it.
        EXPECT_EQ(kept, "B\tg\t1.0\r\nA\tf\tabc\r\n");
    }
    // A repeated pair keeps one feature, with the later weight.
    ASSERT_TRUE(write_file_atomic(path, "A\tf\t1.0\r\nA\tf\t2.0\r\nB\tf\t0.0\r\n"));
    ASSERT_TRUE(m.load(path));
    // Three lines make two features: A with f takes the later 2.0, and B with f keeps its place
    // although its weight is zero.
    ASSERT_EQ(m.weights(), (std::vector<double>{2.0, 0.0}));
}

TEST(MaxentModel, TooManyLabelsIsRefused) {
    maxent_model m;
    // These take ids 0 to 255. The limit counts distinct labels, not samples, so a label already
    // known is still accepted afterwards.
    for (int i = 0; i < 256; ++i) m.add_sample(sample("l" + std::to_string(i), {"f"}));
    EXPECT_THROW(m.add_sample(sample("one more", {"f"})), std::length_error);
    EXPECT_NO_THROW(m.add_sample(sample("l7", {"f"})));
}

// Reports itself cancelled from the first time it is asked, so training never gets to finish.
struct cancelling_job : optimizer_progress {
    void ReportProgress(int) override {}
    bool IsCancelled() const override { return true; }
};

TEST(MaxentModel, L1TrainingSparsifiesAndCancelLeavesZeros) {
    maxent_model m;
    for (int i = 0; i < 20; ++i) {
        m.add_sample(sample("A", {"strong", i % 2 ? "noise1" : "noise2"}));
        // Rounds 0 and 10 give A and the other 18 give B, so weak leans strongly to B without
        // being certain. The noise names alternate between rounds and say little about the label,
        // which makes them candidates for a zero weight.
        m.add_sample(sample(i % 10 ? "B" : "A", {"weak", i % 2 ? "noise2" : "noise1"}));
    }
    train_quietly(m, 0, 0, 1.0);
    const auto& w = m.weights();
    const auto active = std::count_if(w.begin(), w.end(), [](double v) { return v != 0; });
    // Both bounds matter: all zeros would mean nothing was learnt, and no zeros would mean the
    // width had no sparsifying effect.
    EXPECT_GT(active, 0);
    EXPECT_LT(active, static_cast<long>(w.size()));

    cancelling_job job;
    // The same model is trained again while it still holds non-zero weights from the first run, so
    // the zeros show that a cancelled run doesn't leave the earlier result in place.
    train_quietly(m, 0, 0, 1.0, &job);
    EXPECT_TRUE(std::all_of(m.weights().begin(), m.weights().end(), [](double v) { return v == 0; }));
}

}  // namespace
