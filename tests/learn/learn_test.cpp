/*
 * Tests a store of learned positions that keeps a list of entries per level in memory and one text
 * file per level on disk. Entries go in through add, are fed to a transposition table by
 * to_trans_table, and travel to and from the folder through save, load and delete_files. The tests
 * also write and read the level files directly, so the file format and the in-memory lists are
 * checked against each other. The debug log is shared by the whole process, so it is emptied
 * before each test and then compared as a whole, which also catches warnings nobody expected.
 */
#include "learn/learn.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/book/book_test_util.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "search/trans_table.h"

namespace {

// Works on raw bytes, so a CR LF line end stays visible in the comparisons instead of being folded
// into a single newline.
std::string file_text(const std::string& path) {
    const bytes b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

void write_text(const std::string& path, const std::string& text) { write_bytes(path, bytes(text.begin(), text.end())); }

// The text is copied out while the lock is held, so the caller can compare it without holding the
// mutex.
std::string debug_log_text() {
    std::lock_guard lock(debug_log_mutex());
    return debug_log_state().buffer;
}

// Every test keeps its level files in its own folder, which stands in for the per-user folder.
class learn_test : public book_folder_test {
protected:
    // The base class goes first because dir_ belongs to it. The log must be cleared here,
    // otherwise a warning left by an earlier test would break the exact log comparisons.
    void SetUp() override {
        book_folder_test::SetUp();
        SetUserFolderForTest(dir_);
        ClearDebugLog();
    }
    // Undoes SetUp in reverse order: the override is reset before the base class cleans up its own
    // part.
    void TearDown() override {
        SetUserFolderForTest("");
        book_folder_test::TearDown();
    }
    std::string level_file(int level) const { return file(std::to_string(level) + ".lea"); }

    learn store_;
};

// The key is the triple of key_low, key_high and hand, so (1, 2, 7) does not replace (1, 2, 3).
// The second add of (1, 2, 3) drops the entry at the front and puts the new value and move at the
// back, which is why (4, 5, 6) ends up first.
TEST_F(learn_test, add_keeps_one_entry_per_key_newest_last_and_at_most_10000) {
    store_.add(0, 1, 2, 3, 10, 100);
    store_.add(0, 4, 5, 6, 20, 200);
    store_.add(0, 1, 2, 7, 30, 300);  // another hand: another key
    store_.add(0, 1, 2, 3, -40, 400);
    const std::vector<learn_entry> expected = {{4, 5, 6, 20, 200}, {1, 2, 7, 30, 300}, {1, 2, 3, -40, 400}};
    EXPECT_EQ(store_.entries(0), expected);
    EXPECT_TRUE(store_.entries(1).empty()) << "levels are separate";

    // The index serves as key_low, which makes the keys distinct, so the level fills exactly. The
    // next add then pushes out key 0 and leaves key 1 in front.
    for (std::uint32_t i = 0; i < learn::MAX_ENTRIES; ++i) ASSERT_TRUE(store_.add(5, i, 0, 0, int(i), i));
    ASSERT_EQ(store_.entries(5).size(), learn::MAX_ENTRIES);
    store_.add(5, 99999, 0, 0, 1, 1);  // the 10001st
    ASSERT_EQ(store_.entries(5).size(), learn::MAX_ENTRIES);
    EXPECT_EQ(store_.entries(5).front().key_low, 1u) << "the oldest entry went";
    EXPECT_EQ(store_.entries(5).back().key_low, 99999u);
}

// Both add and entries have to cope with a bad level: add returns false and prints one line,
// entries gives an empty list. Level 50 is the last valid one, so 50 and 51 test the two sides of
// the limit.
TEST_F(learn_test, a_level_outside_0_to_50_is_refused_with_an_error_line) {
    for (int level : {51, 1000, -1, INT_MIN}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store_.add(level, 1, 2, 3, 4, 5)) << level;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "learn:: level error!\n");
        EXPECT_TRUE(store_.entries(level).empty());
    }
    EXPECT_TRUE(store_.add(50, 1, 2, 3, 4, 5));
    EXPECT_EQ(store_.entries(50).size(), 1u);
}

// Level 3 must arrive as depth 300 with an exact bound. The entry whose three key parts equal the
// given position is left out, so the search has to work that position out itself instead of
// finding a ready answer.
TEST_F(learn_test, to_trans_table_stores_exact_values_at_level_depth_except_the_current_position) {
    const std::uint32_t move = with_cost(make_move(0x77, 0x76, 8, false), 0);
    store_.add(3, 10, 20, 0, 150, move);
    store_.add(3, 11, 20, 0, -75, move + 1);
    store_.add(3, 12, 20, 5, 9, move + 2);  // the current position
    store_.add(4, 13, 20, 0, 1, move);      // another level

    trans_table table(1024);
    store_.to_trans_table(position_key{12, 20, 5}, table, 3);

    struct stored {
        position_key key;
        int value;
        move_word move;
    };
    for (const stored& s : {stored{{10, 20, 0}, 150, move}, stored{{11, 20, 0}, -75, move + 1}}) {
        int depth = 0, value = 0, bound = 0;
        move_word m = 0;
        ASSERT_TRUE(table.probe(s.key, depth, value, bound, m)) << s.key.low;
        EXPECT_EQ(depth, 300);
        EXPECT_EQ(bound, BOUND_EXACT);
        EXPECT_EQ(value, s.value);
        EXPECT_EQ(m, s.move);
    }
    // Left without values because the two probes below are expected to fail and the outputs are
    // not read afterwards.
    int depth, value, bound;
    move_word m;
    EXPECT_FALSE(table.probe(position_key{12, 20, 5}, depth, value, bound, m)) << "the position about to be searched";
    EXPECT_FALSE(table.probe(position_key{13, 20, 0}, depth, value, bound, m)) << "level 4 is not fed";
    EXPECT_EQ(table.used_count(), 2);

    store_.to_trans_table(position_key{}, table, 51);  // no such level: nothing, no crash
    EXPECT_EQ(table.used_count(), 2);
}

TEST_F(learn_test, save_and_load_keep_every_entry_of_every_level) {
    const std::vector<learn_entry> extremes = {
        {0, 0, 0, 0, 0},
        {UINT32_MAX, UINT32_MAX, UINT32_MAX, INT32_MIN, UINT32_MAX},
        {123456789, 987654321, 0x2040a1, INT32_MAX, 0xe2c4d5},
        {7, 8, 9, -1, 0x80000000},
    };
    // Covers both ends of the ranges: unsigned fields at 0 and UINT32_MAX, the signed value at
    // INT32_MIN and INT32_MAX. A parser that went through a signed 32-bit type for the keys or the
    // move would lose the second entry.
    for (const learn_entry& e : extremes) store_.add(0, e.key_low, e.key_high, e.hand, e.value, e.move);
    // The product wraps modulo 2^32 and spreads key_low over the whole range, while key_high alone
    // already keeps the keys distinct. The values run from -1500 to 1499, and 3000 entries stay
    // below the limit, so none is pushed out before the save.
    for (std::uint32_t i = 0; i < 3000; ++i) store_.add(41, i * 2654435761u, i, i % 19, int(i) - 1500, i << 8);
    store_.add(50, 1, 1, 1, 1, 1);
    ASSERT_TRUE(store_.save());

    EXPECT_EQ(file_text(level_file(50)), "1 1 1 1 1\r\n");
    EXPECT_FALSE(file_exists(level_file(1))) << "an empty level writes no file";

    learn loaded;
    // Level 2 has no file because it is empty in store_. The comparison below therefore holds only
    // if load also clears levels for which it finds nothing.
    loaded.add(2, 1, 2, 3, 4, 5);  // load replaces what was there
    ASSERT_TRUE(loaded.load());
    for (int level = 0; level < learn::LEVELS; ++level)
        EXPECT_EQ(loaded.entries(level), store_.entries(level)) << "level " << level;
    EXPECT_EQ(debug_log_text(), "") << "no warning for good files";
}

// Level 7 has a file but no entries in memory. Save must neither truncate nor remove that file
// while it writes level 8.
TEST_F(learn_test, an_empty_level_leaves_its_old_file_alone) {
    write_text(level_file(7), "1 2 3 4 5\n");
    store_.add(8, 1, 1, 1, 1, 1);
    ASSERT_TRUE(store_.save());
    EXPECT_EQ(file_text(level_file(7)), "1 2 3 4 5\n");
}

TEST_F(learn_test, load_reads_lf_and_cr_lf_and_skips_malformed_lines_with_one_warning) {
    // Nine of these lines are malformed, from the one with four fields to the one with CP932
    // bytes. 4294967296 is 2^32 and 2147483648 is INT32_MAX + 1, each the first number that no
    // longer fits its field. The blank line is not counted, and the good lines around the bad ones
    // keep their order.
    write_text(level_file(0),
               "1 2 3 4 5\r\n"
               "6 7 8 -9 10\n"
               "\r\n"                           // blank: no entry, no complaint
               "  11\t12 13  14 15  \r\n"       // blanks and tabs around fields are fine
               "1 2 3 4\n"                      // a field missing
               "1 2 3 4 5 6\n"                  // one too many
               "a b c d e\n"                    // not numbers
               "-1 2 3 4 5\n"                   // a signed key word
               "+1 2 3 4 5\n"                   // a sign the writer never writes
               "4294967296 2 3 4 5\n"           // beyond 32 bits
               "1 2 3 2147483648 5\n"           // value beyond int32
               "1 2 3 4 5x\n"                   // trailing garbage
               "1 2 \x83\x81 4 5\n"             // CP932 bytes where a number belongs
               "16 17 18 19 20");               // last line without a line end
    write_text(level_file(9), "21 22 23 24 25\n");

    ASSERT_TRUE(store_.load());
    const std::vector<learn_entry> expected = {{1, 2, 3, 4, 5}, {6, 7, 8, -9, 10}, {11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}};
    EXPECT_EQ(store_.entries(0), expected);
    EXPECT_EQ(store_.entries(9), (std::vector<learn_entry>{{21, 22, 23, 24, 25}}));
    // The log holds this one line and nothing else, so the bad lines are summed up per file and
    // the good file of level 9 adds no line.
    EXPECT_EQ(debug_log_text(), "learn::skipped 9 malformed lines in " + level_file(0) + "\r\n");
}

TEST_F(learn_test, a_long_file_loads_whole_and_the_limit_returns_with_the_next_add) {
    std::string text;
    for (int i = 0; i < 12000; ++i) text += std::to_string(i) + " 0 0 " + std::to_string(i) + " 0\n";
    text += "5 0 0 -1 0\n";  // a key met twice in the file: both kept
    write_text(level_file(20), text);
    ASSERT_TRUE(store_.load());
    ASSERT_EQ(store_.entries(20).size(), 12001u);

    // The list would grow to 12002 entries, so the 2002 oldest go, keys 0 to 2001, and key 2002
    // comes to the front. The first copy of key 5 is among those removed.
    store_.add(20, 99999, 0, 0, 0, 0);
    // The oldest entries go until 10000 remain.
    ASSERT_EQ(store_.entries(20).size(), learn::MAX_ENTRIES);
    EXPECT_EQ(store_.entries(20).back().key_low, 99999u);
    EXPECT_EQ(store_.entries(20).front().key_low, 2002u);

    // At this point the copy of key 5 from the end of the file, with value -1, is still in the
    // list. It is replaced by the new entry, so the size stays at 10000.
    store_.add(20, 5, 0, 0, 7, 0);  // a key the file held twice: both entries give way to the new one
    ASSERT_EQ(store_.entries(20).size(), learn::MAX_ENTRIES);
    EXPECT_EQ(std::count_if(store_.entries(20).begin(), store_.entries(20).end(),
                            [](const learn_entry& e) { return e.key_low == 5; }),
              1);
    EXPECT_EQ(store_.entries(20).back().value, 7);
}

// A missing file is the normal state of an unused level, so load still returns true and logs
// nothing. Level 4 shows that an entry held in memory does not survive a load that finds no file
// for it.
TEST_F(learn_test, missing_or_unreadable_files_leave_their_levels_empty_silently) {
    std::filesystem::create_directory(level_file(3));  // a folder where a file belongs
    store_.add(4, 1, 1, 1, 1, 1);
    ASSERT_TRUE(store_.load());
    for (int level = 0; level < learn::LEVELS; ++level) EXPECT_TRUE(store_.entries(level).empty()) << level;
    EXPECT_EQ(debug_log_text(), "");
}

// A level whose file cannot be replaced (here its name is taken by a folder, so the rename fails) keeps what
// is there, is reported, and does not stop the levels after it.
TEST_F(learn_test, a_failed_rename_keeps_the_old_file_and_the_other_levels_are_saved) {
    std::filesystem::create_directory(level_file(1));
    // Content inside the folder lets the test tell a folder that was left alone from one that was
    // removed and made again.
    write_text(level_file(1) + "/inside", "keep");
    write_text(level_file(2), "old\n");
    for (int level : {0, 1, 2}) store_.add(level, level, 0, 0, 10 * level, 0);

    EXPECT_FALSE(store_.save());
    EXPECT_EQ(file_text(level_file(0)), "0 0 0 0 0\r\n");
    EXPECT_EQ(file_text(level_file(2)), "2 0 0 20 0\r\n");
    EXPECT_TRUE(std::filesystem::is_directory(level_file(1)));
    EXPECT_EQ(file_text(level_file(1) + "/inside"), "keep");
    EXPECT_EQ(debug_log_text(), "learn::cannot open file\r\n");
    std::vector<std::string> names = folder_entries();
    // Directory listings come in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0.lea", "1.lea", "2.lea"})) << "no temporary file is left";
}

// A write that fails part way (the disk fills) leaves the level's old file byte for byte.
TEST_F(learn_test, a_write_that_fails_part_way_leaves_the_old_file) {
    const std::string old_text = "9 9 9 9 9\r\n";
    write_text(level_file(10), old_text);
    // Even the shortest line takes 11 bytes, so 5000 entries need at least 55000 bytes and cannot
    // fit under the limit of 4096. The single line of level 11 does fit, so that level must be
    // saved although level 10 failed.
    for (std::uint32_t i = 0; i < 5000; ++i) store_.add(10, i, i, i, int(i), i);
    store_.add(11, 1, 2, 3, 4, 5);
    {
        file_size_limit limit(4096);
        EXPECT_FALSE(store_.save());
    }
    EXPECT_EQ(file_text(level_file(10)), old_text);
    EXPECT_EQ(file_text(level_file(11)), "1 2 3 4 5\r\n");
    // Just the two level files may remain. A third name would be a half-written temporary file
    // left behind.
    EXPECT_EQ(folder_entries().size(), 2u);
}

TEST_F(learn_test, delete_files_empties_every_level_and_a_later_save_writes_nothing) {
    for (int level : {0, 25, 50}) store_.add(level, 1, 2, 3, 4, 5);
    ASSERT_TRUE(store_.save());
    // Deletion has to go by the files on disk: a version that skipped levels without entries in
    // memory would leave this one.
    write_text(level_file(30), "1 1 1 1 1\n");  // a file of a level that is empty in memory
    write_text(file("user.ini"), "");

    EXPECT_TRUE(store_.delete_files());
    for (int level = 0; level < learn::LEVELS; ++level) EXPECT_TRUE(store_.entries(level).empty());
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"user.ini"}) << "only the level files go";
    EXPECT_TRUE(store_.save());
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"user.ini"});
    EXPECT_TRUE(store_.delete_files()) << "nothing left to delete is no error";
}

// The folder at level 6 makes the result false, yet the file of level 5 has to be gone. The return
// value thus reports an incomplete deletion, not that nothing was deleted.
TEST_F(learn_test, delete_files_reports_a_level_file_it_cannot_delete) {
    std::filesystem::create_directory(level_file(6));
    write_text(level_file(5), "1 1 1 1 1\n");
    EXPECT_FALSE(store_.delete_files());
    EXPECT_FALSE(file_exists(level_file(5))) << "the other levels are still deleted";
    EXPECT_TRUE(std::filesystem::is_directory(level_file(6))) << "a folder is never deleted";
}

}  // namespace
