/*
 * Exercises the in-memory opening hash: adding, finding and removing moves, preparing weights for
 * export, copying, and writing a book file. Moves go in under a position key, statistics are set
 * directly through the pointer from find_move, and results are read back with collect_moves. The
 * export tests reopen the written file as a joseki_file and compare the debug log, which their
 * fixture clears first.
 */
#include "book/joban_hash.h"

#include <numeric>

#include "book_test_util.h"
#include "platform/debug_log.h"

namespace {

// The weight shares the word with the move, from bit 21 up. Lookups pass weight 0 and still find a
// move stored with another weight.
uint32_t mv(uint32_t to, uint32_t weight = 0) { return 137 | to << 8 | 14 << 16 | weight << 21; }

const position_key A{1, 2, 3}, B{4, 0, 3}, C{8, 3, 0};

// Fills the slots 0, 2, 4 and 6 and leaves the odd ones as they were. A null pointer, from a move
// that was not found, ends the helper with a failure before anything is written.
void set_stats(joban_move* m, uint32_t count, uint32_t s1, uint32_t s3, uint32_t s5, uint32_t s7) {
    ASSERT_NE(m, nullptr);
    m->count = count;
    m->stats[0] = s1;
    m->stats[2] = s3;
    m->stats[4] = s5;
    m->stats[6] = s7;
}

// Weights come in the order of collect_moves; an absent position gives an empty list.
std::vector<uint32_t> weights_of(const joban_hash& h, const position_key& key) {
    std::vector<joban_move> moves;
    h.collect_moves(key, moves);
    std::vector<uint32_t> w;
    for (const joban_move& m : moves) w.push_back(joseki_weight(m.move));
    return w;
}

TEST(joban_hash, adding_an_existing_move_keeps_its_statistics_and_place) {
    joban_hash h(7);
    h.add(A, {mv(1), 0});
    h.add(A, {mv(2), 0});
    set_stats(h.find_move(A, mv(1)), 5, 1, 2, 3, 4);
    // Same move with a new weight and mark: both are replaced in the existing entry, while count,
    // statistics and its place before move 2 remain.
    EXPECT_TRUE(h.add(A, {mv(1, 9), 0x41}));
    std::vector<joban_move> moves;
    ASSERT_TRUE(h.collect_moves(A, moves));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].move, mv(1, 9));
    EXPECT_EQ(moves[0].mark, 0x41u);
    EXPECT_EQ(moves[0].count, 5u);
    EXPECT_EQ(moves[0].stats[6], 4u);
    // The collected entry carries no link, although move 2 follows it in the hash.
    EXPECT_EQ(moves[0].next, nullptr);
    move_value_list list;
    ASSERT_TRUE(h.list_moves(A, list));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FALSE(h.list_moves(B, list));
    EXPECT_FALSE(h.collect_moves(B, moves));
    EXPECT_EQ(h.find_move(A, mv(3)), nullptr);
}

TEST(joban_hash, removing_the_last_move_removes_the_position) {
    joban_hash h(1);  // one bucket: every position shares a chain
    h.add(A, {mv(1), 0});
    h.add(B, {mv(1), 0});
    h.add(C, {mv(1), 0});
    h.add(B, {mv(2), 0});
    EXPECT_EQ(h.position_count(), 3u);
    // B still has move 2, so the position stays; it goes only with its last move.
    EXPECT_TRUE(h.remove_move(B, mv(1)));
    EXPECT_EQ(h.position_count(), 3u);
    EXPECT_FALSE(h.remove_move(B, mv(1)));
    EXPECT_TRUE(h.remove_move(B, mv(2)));  // the middle of the chain
    EXPECT_EQ(h.position_count(), 2u);
    EXPECT_EQ(h.find_move(B, mv(2)), nullptr);
    // Both neighbours must still be reachable after B is unlinked from the shared chain.
    EXPECT_NE(h.find_move(A, mv(1)), nullptr);
    EXPECT_NE(h.find_move(C, mv(1)), nullptr);
    EXPECT_FALSE(h.remove_move(B, mv(2)));
    // A move node reused after a removal starts from zero statistics.
    h.add(B, {mv(5), 0});
    EXPECT_EQ(h.find_move(B, mv(5))->count, 0u);
}

// The share is (s1 + s3) / (s1 + s3 + s5 + s7): move 1 has 1 of 10, move 2 has 9 of 10. Weights
// split 512 by count among the unmarked moves. With move 1 marked, 30 and 40 of 70 give 219.4 and
// 292.6, so 219 and 293. With no flag, plain rounding would give 154 + 154 + 205 = 513, so the
// last weight is 204 to keep the sum at 512.
TEST(joban_hash, prepare_export_marks_lopsided_moves_and_normalises_the_rest) {
    struct share_case {
        const char* what;
        bool high, low;
        std::vector<uint32_t> marks;    // resulting mark of moves 1..3
        std::vector<uint32_t> weights;  // resulting weights
    };
    // Move 1: s1 + s3 share 10 %; move 2: 90 %; move 3: 50 %. Counts 30, 30, 40.
    const share_case cases[] = {
        {"no flag", false, false, {0, 0, 0}, {154, 154, 204}},
        {"low share", false, true, {2, 0, 0}, {0, 219, 293}},
        {"high share", true, false, {0, 2, 0}, {219, 0, 293}},
        {"both", true, true, {2, 2, 0}, {0, 0, 512}},
    };
    for (const share_case& c : cases) {
        SCOPED_TRACE(c.what);
        joban_hash h(7);
        // The moves start at weight 0, so any other weight below was computed by prepare_export.
        // The flags 0x10, 0x20 and 0x30 must survive the marking.
        for (uint32_t i = 1; i <= 3; ++i) h.add(A, {mv(i), 0x10 * i});
        set_stats(h.find_move(A, mv(1)), 30, 1, 0, 5, 4);
        set_stats(h.find_move(A, mv(2)), 30, 5, 4, 1, 0);
        set_stats(h.find_move(A, mv(3)), 40, 1, 1, 1, 1);
        h.prepare_export(c.high, c.low);
        std::vector<joban_move> moves;
        h.collect_moves(A, moves);
        uint32_t unmarked_sum = 0;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(joseki_mark(moves[i].mark), c.marks[i]) << i;
            EXPECT_EQ(moves[i].mark & joseki_flag_mask, 0x10u * (i + 1)) << i;
            if (c.marks[i] == 0) unmarked_sum += joseki_weight(moves[i].move);
        }
        EXPECT_EQ(weights_of(h, A), c.weights);
        EXPECT_EQ(unmarked_sum, 512u);
    }
}

// With no count among the unmarked moves there is nothing to divide 512 by. A gets there with
// counts that were never set, B because its only move is marked; both keep the weights they were
// added with.
TEST(joban_hash, a_position_whose_unmarked_counts_are_zero_keeps_its_weights) {
    joban_hash h(7);
    h.add(A, {mv(1, 33), 0});
    h.add(A, {mv(2, 44), 0});
    h.add(B, {mv(1, 55), 0});
    set_stats(h.find_move(B, mv(1)), 0, 0, 0, 1, 0);  // 0 % share: marked with the low flag
    h.prepare_export(false, true);
    EXPECT_EQ(weights_of(h, A), (std::vector<uint32_t>{33, 44}));
    EXPECT_EQ(weights_of(h, B), (std::vector<uint32_t>{55}));
}

TEST(joban_hash, copies_keep_every_word_and_order_and_are_independent) {
    joban_hash h(3);
    // Ten positions with one to three moves each in three buckets, so some chain must hold at
    // least four positions and the order within chains is tested too.
    for (uint32_t k = 0; k < 10; ++k)
        for (uint32_t m = 1; m <= k % 3 + 1; ++m) h.add({k, k * 7, 0}, {mv(m, k), m});
    set_stats(h.find_move({4, 28, 0}, mv(2)), 9, 1, 2, 3, 4);
    joban_hash copy(h);
    // One target has the same bucket count and old contents, the other a different bucket count;
    // both must end up with the 3 buckets of the source.
    joban_hash assigned(3), resized(11);
    assigned.add(A, {mv(1), 0});
    assigned = h;
    resized = h;
    for (const joban_hash* other : {&copy, &assigned, &resized}) {
        EXPECT_EQ(other->position_count(), 10u);
        EXPECT_EQ(other->bucket_count(), 3u);
        for (uint32_t k = 0; k < 10; ++k) {
            std::vector<joban_move> mine, theirs;
            h.collect_moves({k, k * 7, 0}, mine);
            other->collect_moves({k, k * 7, 0}, theirs);
            ASSERT_EQ(mine.size(), theirs.size());
            for (size_t i = 0; i < mine.size(); ++i) {
                EXPECT_EQ(mine[i].move, theirs[i].move);
                EXPECT_EQ(mine[i].mark, theirs[i].mark);
                EXPECT_EQ(mine[i].count, theirs[i].count);
                EXPECT_EQ(mine[i].stats[2], theirs[i].stats[2]);
            }
        }
    }
    // Assignment replaces the old contents instead of merging with them.
    EXPECT_EQ(assigned.find_move(A, mv(1)), nullptr);
    // Independence is checked both ways: a removal in the copy leaves the source alone, and
    // clearing the source leaves the copy alone.
    copy.remove_move({4, 28, 0}, mv(2));
    EXPECT_NE(h.find_move({4, 28, 0}, mv(2)), nullptr);
    h.clear();
    EXPECT_EQ(h.position_count(), 0u);
    EXPECT_NE(copy.find_move({4, 28, 0}, mv(1)), nullptr);
}

// The text written to the debug log since the last clear.
std::string logged() {
    // The returned string is built before the lock is released, so no other holder of this mutex
    // can change the buffer meanwhile.
    std::lock_guard<std::recursive_mutex> lock(debug_log_mutex());
    return debug_log_state().buffer;
}

class joban_export_test : public book_folder_test {
protected:
    void SetUp() override {
        book_folder_test::SetUp();
        ClearDebugLog();
    }
};

TEST_F(joban_export_test, export_writes_every_position_and_move_in_chain_order) {
    joban_hash h(5);
    h.add(A, {mv(1, 100), 0});
    // The mark word carries a flag part beside the marked state; both must come back from the file
    // unchanged.
    h.add(A, {mv(2, 412), joseki_marked | 3});
    h.add(B, {mv(7, 512), 0});
    h.add(C, {mv(9, 1), 2});
    ASSERT_TRUE(h.export_book(file("out.hjs")));
    EXPECT_EQ(logged(), "3局面分, 4手の序盤ハッシュを セーブしました♪\r\n");
    joseki_file book;
    ASSERT_TRUE(book.open(file("out.hjs"), 0));
    EXPECT_EQ(book.bucket_count(), 5u);
    EXPECT_EQ(book.position_count(), 3u);
    EXPECT_EQ(book.move_count(), 4u);
    std::vector<joseki_move_pair> moves;
    ASSERT_TRUE(book.find_moves(A, moves));
    EXPECT_EQ(moves, (std::vector<joseki_move_pair>{{mv(1, 100), 0}, {mv(2, 412), joseki_marked | 3}}));
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report));
}

TEST_F(joban_export_test, an_empty_hash_exports_an_empty_book) {
    joban_hash h(9);
    ASSERT_TRUE(h.export_book(file("out.hjs")));
    EXPECT_EQ(logged(), "0局面分, 0手の序盤ハッシュを セーブしました♪\r\n");
    // A book without positions is a 24-byte header and one 4-byte word per bucket: 24 + 36 = 60
    // bytes.
    EXPECT_EQ(read_bytes(file("out.hjs")).size(), 24u + 4 * 9);
    joseki_file book;
    ASSERT_TRUE(book.open(file("out.hjs"), 0));
    EXPECT_EQ(book.position_count(), 0u);
}

// Two failures, a write that runs out of room and a folder that does not exist. Each must return
// false, log no success message and leave the folder as it was.
TEST_F(joban_export_test, a_failed_export_leaves_the_old_book_and_no_temporary) {
    write_bytes(file("old.hjs"), {1, 2, 3});
    joban_hash h(5);
    h.add(A, {mv(1, 100), 0});
    {
        // The limit is 54 bytes, and the inner block lifts it before the checks go on.
        file_size_limit full(24 + 4 * 5 + 10);  // room for the empty book, not for its first position
        EXPECT_FALSE(h.export_book(file("old.hjs")));
    }
    EXPECT_EQ(read_bytes(file("old.hjs")), (bytes{1, 2, 3}));
    EXPECT_FALSE(h.export_book(dir_ + "/no/such/folder.hjs"));
    EXPECT_EQ(logged(), "");
    // The one entry is old.hjs; a leftover temporary would make it two.
    EXPECT_EQ(folder_entries().size(), 1u);
}

}  // namespace
