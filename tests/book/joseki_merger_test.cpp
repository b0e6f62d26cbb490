#include "book/joseki_merger.h"

#include <numeric>

#include "book_test_util.h"

namespace {

uint32_t mv(uint32_t to, uint32_t weight) { return 120 | to << 8 | 14 << 16 | weight << 21; }
constexpr uint32_t mark1 = 1u << 30;
constexpr uint32_t mark2 = 2u << 30;

using moves = std::vector<joseki_move_pair>;

const position_key P{10, 0, 0}, Q{11, 0, 5}, R{12, 0, 0}, S{13, 7, 0};

void make_book(const std::string& path, uint32_t buckets, const std::vector<std::pair<position_key, moves>>& content) {
    joseki_file book;
    ASSERT_TRUE(book.create(path, buckets));
    for (const auto& [key, list] : content)
        for (const joseki_move_pair& m : list) ASSERT_TRUE(book.add_move(key, m));
    ASSERT_TRUE(book.close());
}

moves moves_in(const std::string& path, const position_key& key) {
    joseki_file book;
    moves out;
    EXPECT_TRUE(book.open(path, 0));
    book.find_moves(key, out);
    return out;
}

TEST(normalize_book_weights, reaches_512_exactly) {
    struct weight_case {
        const char* what;
        std::vector<uint32_t> in, out;
    };
    const weight_case cases[] = {
        {"empty", {}, {}},
        {"all zero", {0, 0, 0}, {170, 170, 170}},
        {"three equal: one unit taken from the first", {50, 50, 50}, {170, 171, 171}},
        {"a zero weight keeps 1, taken from the largest", {512, 0}, {511, 1}},
        {"units given to the largest", {1, 1, 1, 1, 1, 1, 1}, {74, 73, 73, 73, 73, 73, 73}},
        {"already proportional", {282, 127, 102}, {283, 127, 102}},
    };
    for (const weight_case& c : cases) {
        std::vector<uint32_t> w = c.in;
        normalize_book_weights(w);
        EXPECT_EQ(w, c.out) << c.what;
    }
    // More unmarked moves than units: the weights reach 512 without going below 0.
    std::vector<uint32_t> many(600, 1);
    normalize_book_weights(many);
    EXPECT_EQ(std::accumulate(many.begin(), many.end(), 0u), 512u);
}

class joseki_merger_test : public book_folder_test {
protected:
    void SetUp() override {
        book_folder_test::SetUp();
        make_book(file("a.hjs"), 3,
                  {{P, {{mv(1, 100), 0}, {mv(2, 100), 0}, {mv(3, 40), mark2 | 4}}},
                   {Q, {{mv(1, 200), 0}, {mv(2, 312), 0}}},
                   {R, {{mv(5, 512), 1}}}});
        make_book(file("b.hjs"), 5,
                  {{P, {{mv(1, 0), 0}, {mv(4, 100), 0}, {mv(3, 9), mark1 | 1}}},
                   {Q, {{mv(2, 400), mark2 | 0x10}, {mv(3, 100), 0}}},
                   {S, {{mv(6, 300), mark1}, {mv(7, 212), 8}}}});
    }

    bool run(int share, const std::string& out) {
        joseki_merger merger;
        if (!merger.open(file("a.hjs"), file("b.hjs"), out, share)) return false;
        int rc;
        while ((rc = merger.merge()) == 1) {}
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(merger.progress(), 96);
        return merger.close();
    }
};

TEST_F(joseki_merger_test, weights_marks_and_flags_follow_the_hand_computed_merge) {
    ASSERT_TRUE(run(50, file("out.hjs")));
    std::string out = file("out.hjs");
    // P, share 50: 1 = 50 + 0, 2 = 50, 4 = 50 (from B): 150 -> 171 each, one unit off the first.
    // Move 3: A's mark 2 gives way to B's mark 1, flags ORed, its weight bits kept.
    EXPECT_EQ(moves_in(out, P), (moves{{mv(1, 170), 0}, {mv(2, 171), 0}, {mv(3, 40), mark1 | 5}, {mv(4, 171), 0}}));
    joseki_file book;
    ASSERT_TRUE(book.open(out, 0));
    EXPECT_EQ(book.bucket_count(), 100000u);
    EXPECT_EQ(book.position_count(), 4u);
    EXPECT_EQ(book.move_count(), 10u);
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report));
}

TEST_F(joseki_merger_test, mark_2_from_b_drops_a_move_out_of_the_weighting) {
    joseki_merger merger;
    ASSERT_TRUE(merger.open(file("a.hjs"), file("b.hjs"), file("out.hjs"), 75));
    ASSERT_EQ(merger.merge(), 1);  // A's three buckets in one slice
    EXPECT_EQ(merger.progress(), 5 * 76 / 6);
    ASSERT_EQ(merger.merge(), 0);  // B's five buckets
    EXPECT_EQ(merger.progress(), 96);
    ASSERT_TRUE(merger.close());
    // Q, share 75: 1 = 150, 2 = 234 then marked 2 by B (flags ORed), 3 = 25 from B: 150 + 25 -> 439 + 73.
    EXPECT_EQ(moves_in(file("out.hjs"), Q), (moves{{mv(1, 439), 0}, {mv(2, 234), mark2 | 0x10}, {mv(3, 73), 0}}));
    // Positions in one book only are copied unchanged.
    EXPECT_EQ(moves_in(file("out.hjs"), R), (moves{{mv(5, 512), 1}}));
    EXPECT_EQ(moves_in(file("out.hjs"), S), (moves{{mv(6, 300), mark1}, {mv(7, 212), 8}}));
}

TEST_F(joseki_merger_test, share_100_keeps_a_and_gives_b_moves_the_least_weight) {
    make_book(file("x.hjs"), 2, {{P, {{mv(1, 512), 0}}}});
    make_book(file("y.hjs"), 2, {{P, {{mv(1, 100), 0}, {mv(2, 300), 0}}}});
    joseki_merger merger;
    ASSERT_TRUE(merger.open(file("x.hjs"), file("y.hjs"), file("out.hjs"), 100));
    while (merger.merge() == 1) {}
    ASSERT_TRUE(merger.close());
    EXPECT_EQ(moves_in(file("out.hjs"), P), (moves{{mv(1, 511), 0}, {mv(2, 1), 0}}));
}

TEST_F(joseki_merger_test, aborted_or_unfinished_merges_leave_no_output) {
    {
        joseki_merger merger;
        ASSERT_TRUE(merger.open(file("a.hjs"), file("b.hjs"), file("out.hjs"), 50));
        ASSERT_EQ(merger.merge(), 1);
        merger.abort();
        EXPECT_EQ(merger.merge(), -1);
    }
    {
        joseki_merger merger;
        ASSERT_TRUE(merger.open(file("a.hjs"), file("b.hjs"), file("out.hjs"), 50));
        ASSERT_EQ(merger.merge(), 1);
        EXPECT_FALSE(merger.close());
    }
    { // dropped while running
        joseki_merger merger;
        ASSERT_TRUE(merger.open(file("a.hjs"), file("b.hjs"), file("out.hjs"), 50));
        ASSERT_EQ(merger.merge(), 1);
    }
    EXPECT_EQ(folder_entries().size(), 2u);  // a.hjs and b.hjs only
}

// A disk that fills up: the output file cannot grow past its empty bucket table.
TEST_F(joseki_merger_test, a_failed_write_fails_the_merge_and_leaves_no_output) {
    joseki_merger merger;
    ASSERT_TRUE(merger.open(file("a.hjs"), file("b.hjs"), file("out.hjs"), 50));
    int rc;
    {
        file_size_limit full(24 + 4 * joseki_merger::output_buckets + 10);
        rc = merger.merge();
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(merger.merge(), -1);
    EXPECT_FALSE(merger.close());
    EXPECT_EQ(folder_entries().size(), 2u);
}

TEST_F(joseki_merger_test, open_refuses_an_existing_output_and_bad_inputs) {
    write_bytes(file("out.hjs"), {1, 2, 3});
    write_bytes(file("bad.hjs"), {2, 0, 0, 0});
    joseki_merger merger;
    EXPECT_FALSE(merger.open(file("a.hjs"), file("b.hjs"), file("out.hjs"), 50));
    EXPECT_EQ(read_bytes(file("out.hjs")), (bytes{1, 2, 3}));
    EXPECT_FALSE(merger.open(file("a.hjs"), file("bad.hjs"), file("new.hjs"), 50));
    EXPECT_FALSE(merger.open(file("missing.hjs"), file("b.hjs"), file("new.hjs"), 50));
    EXPECT_FALSE(merger.open(file("a.hjs"), file("b.hjs"), file("new.hjs"), 101));
    EXPECT_EQ(folder_entries().size(), 4u);
    // After the refusals the same object still merges.
    ASSERT_TRUE(merger.open(file("a.hjs"), file("b.hjs"), file("new.hjs"), 50));
    while (merger.merge() == 1) {}
    EXPECT_TRUE(merger.close());
}

}  // namespace
