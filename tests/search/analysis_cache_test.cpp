#include "search/analysis_cache.h"

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "tests/book/book_test_util.h"
#include "book/joseki_archive.h"
#include "book/joseki_file.h"

namespace {

// A key whose home slot is `home`; n tells keys of the same home apart.
position_key key_at(std::uint32_t home, std::uint32_t n = 0) { return {home + 500 * n, 0, n}; }

// A record whose lines and header all carry `tag`, so that records are told apart.
analysis_record make_record(int tag, int line_count, int side = 0) {
    analysis_record r;
    r.side = side;
    r.header2 = tag;
    r.header3 = tag + 1;
    r.line_count = line_count;
    for (int i = 0; i < line_count; ++i) {
        analysis_line& l = r.lines[i];
        l.text1 = "line " + std::to_string(i) + " of " + std::to_string(tag);
        l.text2 = "７六歩";
        l.value = tag * 10 + i;
        l.move = 0x1000u * tag + i;
        l.archive_number1 = tag;
        l.archive_number2 = i;
        l.book_weight = 50;
        l.book_mark = i % 4;
    }
    r.tail1 = -tag;
    r.tail2 = tag * 2;
    return r;
}

std::vector<std::uint32_t> listed_lows(const analysis_cache& cache) {
    std::vector<std::uint32_t> lows;
    analysis_summary s;
    for (std::size_t i = 0; cache.entry_at(i, s); ++i) lows.push_back(s.key_low);
    return lows;
}

TEST(analysis_cache, inserting_a_key_twice_keeps_one_key_and_the_newer_record) {
    analysis_cache cache;
    ASSERT_TRUE(cache.insert(key_at(7), make_record(1, 2)));
    ASSERT_TRUE(cache.insert(key_at(8), make_record(2, 2)));
    ASSERT_TRUE(cache.insert(key_at(7), make_record(3, 2)));
    EXPECT_EQ(cache.key_count(), 2u);
    EXPECT_EQ(listed_lows(cache), (std::vector<std::uint32_t>{7, 8})) << "the first insertion keeps its place";

    analysis_record out;
    ASSERT_TRUE(cache.contains(key_at(7), out));
    const analysis_record newer = make_record(3, 2);
    EXPECT_EQ(out.header2, 3);
    EXPECT_EQ(out.lines[1], newer.lines[1]);
    EXPECT_FALSE(cache.contains(key_at(7, 1), out)) << "same home, another key";
    EXPECT_FALSE(cache.contains(position_key{7, 0, 1}, out)) << "another hand is another key";
}

TEST(analysis_cache, a_record_comes_back_with_its_valid_lines_only) {
    analysis_cache cache;
    ASSERT_TRUE(cache.insert(key_at(40), make_record(5, 10)));
    ASSERT_TRUE(cache.insert(key_at(40), make_record(6, 3)));

    analysis_record out = make_record(9, 10);  // the caller's lines 3..9 must survive
    ASSERT_TRUE(cache.contains(key_at(40), out));
    const analysis_record in = make_record(6, 3);
    EXPECT_EQ(out.line_count, 3);
    EXPECT_EQ(out.side, in.side);
    EXPECT_EQ(out.header2, in.header2);
    EXPECT_EQ(out.header3, in.header3);
    EXPECT_EQ(out.tail1, in.tail1);
    EXPECT_EQ(out.tail2, in.tail2);
    const analysis_record untouched = make_record(9, 10);
    for (int i = 0; i < analysis_record::MAX_LINES; ++i)
        EXPECT_EQ(out.lines[i], i < 3 ? in.lines[i] : untouched.lines[i]) << "line " << i;

    analysis_record bad = make_record(1, 0);
    for (int count : {-1, 11, INT_MAX}) {
        bad.line_count = count;
        EXPECT_FALSE(cache.insert(key_at(41), bad)) << count;
    }
    EXPECT_EQ(cache.key_count(), 1u);
}

TEST(analysis_cache, removing_a_key_moves_the_later_keys_up_the_list) {
    analysis_cache cache;
    for (std::uint32_t h : {10, 20, 30, 40}) ASSERT_TRUE(cache.insert(key_at(h), make_record(int(h), 1)));
    ASSERT_TRUE(cache.remove(key_at(20)));
    EXPECT_FALSE(cache.remove(key_at(20))) << "already gone";
    EXPECT_FALSE(cache.remove(key_at(50))) << "never there";
    EXPECT_EQ(listed_lows(cache), (std::vector<std::uint32_t>{10, 30, 40}));
    analysis_summary s;
    ASSERT_TRUE(cache.entry_at(1, s));
    EXPECT_EQ(s.key_low, 30u);
    EXPECT_FALSE(cache.entry_at(3, s));
    analysis_record out;
    EXPECT_FALSE(cache.contains(key_at(20), out));
}

TEST(analysis_cache, entry_at_sums_up_a_record_from_the_first_players_side) {
    analysis_cache cache;
    const position_key first{12, 34, 56}, second{13, 34, 0}, empty{14, 34, 0}, extreme{15, 34, 0};
    ASSERT_TRUE(cache.insert(first, make_record(2, 3, 0)));
    ASSERT_TRUE(cache.insert(second, make_record(4, 1, -1)));
    ASSERT_TRUE(cache.insert(empty, make_record(7, 0, -1)));
    analysis_record low = make_record(1, 1, -1);
    low.lines[0].value = INT_MIN;
    ASSERT_TRUE(cache.insert(extreme, low));

    struct expected {
        position_key key;
        std::int32_t header, value;
        move_word move;
    };
    const expected cases[] = {
        {first, 2 * 400 + 1, 20, 0x2000},
        {second, 4 * 400 + 1, -40, 0x4000},    // the second player's value, negated
        {empty, 7 * 400 + 1, 0, 0},            // no lines: line 0 is the reset line
        {extreme, 1 * 400 + 1, INT_MAX, 0x1000},  // negating the lowest value saturates
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        analysis_summary s;
        ASSERT_TRUE(cache.entry_at(i, s)) << i;
        EXPECT_EQ(s.key_low, cases[i].key.low);
        EXPECT_EQ(s.key_high, cases[i].key.high);
        EXPECT_EQ(s.hand, cases[i].key.hand);
        EXPECT_EQ(s.header, cases[i].header) << i;
        EXPECT_EQ(s.value, cases[i].value) << i;
        EXPECT_EQ(s.move, cases[i].move) << i;
    }
}

TEST(analysis_cache, ten_slots_from_home_bound_a_key_and_wrap_at_the_end) {
    analysis_cache cache;
    // Ten keys of home 495 take slots 495..499 and 0..4.
    for (std::uint32_t n = 0; n < 10; ++n) ASSERT_TRUE(cache.insert(key_at(495, n), make_record(int(n), 1))) << n;
    EXPECT_FALSE(cache.insert(key_at(495, 10), make_record(10, 1))) << "no eleventh slot";
    EXPECT_TRUE(cache.insert(key_at(0, 1), make_record(11, 1))) << "home 0 is taken up to slot 4, slot 5 is free";
    EXPECT_EQ(cache.key_count(), 11u);
    analysis_record out;
    for (std::uint32_t n = 0; n < 10; ++n) ASSERT_TRUE(cache.contains(key_at(495, n), out)) << n;
    EXPECT_TRUE(cache.insert(key_at(495, 3), make_record(30, 1))) << "overwriting needs no free slot";
}

// Removing a key must not hide the keys stored after it in the same probe sequence, and its slot is used
// again by the next new key of that sequence.
TEST(analysis_cache, keys_past_a_removed_slot_stay_findable_and_the_slot_is_reused) {
    analysis_cache cache;
    for (std::uint32_t n = 0; n < 3; ++n) ASSERT_TRUE(cache.insert(key_at(100, n), make_record(int(n), 1)));
    ASSERT_TRUE(cache.remove(key_at(100, 0)));

    analysis_record out;
    ASSERT_TRUE(cache.contains(key_at(100, 2), out));
    EXPECT_EQ(out.header2, 2);
    ASSERT_TRUE(cache.insert(key_at(100, 2), make_record(22, 1)));
    EXPECT_EQ(cache.key_count(), 2u) << "an overwrite, not a second copy of the key";
    ASSERT_TRUE(cache.remove(key_at(100, 2)));
    EXPECT_FALSE(cache.contains(key_at(100, 2), out)) << "no stale copy was left behind";

    // A full sequence with a removed slot in it takes a new key there.
    // Slots 100 and 102 are free again: keys 3..11 fill them and 103..109.
    for (std::uint32_t n = 3; n < 12; ++n) ASSERT_TRUE(cache.insert(key_at(100, n), make_record(int(n), 1)));
    EXPECT_FALSE(cache.insert(key_at(100, 12), make_record(12, 1)));
    ASSERT_TRUE(cache.remove(key_at(100, 5)));
    EXPECT_TRUE(cache.insert(key_at(100, 12), make_record(12, 1)));
    EXPECT_TRUE(cache.contains(key_at(100, 12), out));
    EXPECT_EQ(out.header2, 12);
}

TEST(analysis_cache, it_holds_350_keys_and_removing_keys_frees_room) {
    analysis_cache cache;
    for (std::uint32_t h = 0; h < 350; ++h) ASSERT_TRUE(cache.insert(key_at(h), make_record(1, 1))) << h;
    EXPECT_FALSE(cache.insert(key_at(400), make_record(1, 1))) << "the 351st key";
    EXPECT_TRUE(cache.insert(key_at(17), make_record(2, 1))) << "an overwrite is always taken";
    EXPECT_EQ(cache.key_count(), 350u);

    // Far more than 350 insertions over the cache's life, at most 350 held at once.
    for (std::uint32_t round = 0; round < 2000; ++round) {
        const std::uint32_t old_home = round % 350;
        ASSERT_TRUE(cache.remove(key_at(old_home, round / 350))) << round;
        ASSERT_TRUE(cache.insert(key_at(old_home, round / 350 + 1), make_record(int(round), 1))) << round;
    }
    EXPECT_EQ(cache.key_count(), 350u);
    EXPECT_EQ(listed_lows(cache).size(), 350u);
}

// Clearing frees every slot, removed ones included, so a full cache takes 350 keys again and a full probe
// sequence takes new keys.
TEST(analysis_cache, clearing_empties_the_cache_and_gives_all_room_back) {
    analysis_cache cache;
    for (std::uint32_t h = 0; h < 350; ++h) ASSERT_TRUE(cache.insert(key_at(h), make_record(1, 1))) << h;
    ASSERT_TRUE(cache.remove(key_at(3)));
    cache.clear();
    EXPECT_EQ(cache.key_count(), 0u);
    EXPECT_TRUE(listed_lows(cache).empty());
    analysis_record out;
    EXPECT_FALSE(cache.contains(key_at(17), out));
    EXPECT_FALSE(cache.remove(key_at(17)));
    for (std::uint32_t n = 0; n < 10; ++n) ASSERT_TRUE(cache.insert(key_at(0, n + 1), make_record(int(n), 1))) << n;
    for (std::uint32_t h = 10; h < 350; ++h) ASSERT_TRUE(cache.insert(key_at(h, 1), make_record(2, 2))) << h;
    EXPECT_FALSE(cache.insert(key_at(400), make_record(1, 1))) << "the 351st key";
    ASSERT_TRUE(cache.contains(key_at(0, 1), out));
    EXPECT_EQ(out.header2, 0);
}

// The analysis thread changes the cache while other threads read it: keys that stay in the cache are always
// found, whatever is removed and inserted around them.
TEST(analysis_cache, readers_always_find_the_keys_that_stay) {
    analysis_cache cache;
    for (std::uint32_t n = 0; n < 10; n += 2) ASSERT_TRUE(cache.insert(key_at(200, n), make_record(int(n), 4)));
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            analysis_record out;
            while (!done.load()) {
                for (std::uint32_t n = 2; n < 10; n += 4)
                    if (!cache.contains(key_at(200, n), out) || out.header2 != int(n)) ++misses;
                analysis_summary s;
                cache.entry_at(0, s);
            }
        });
    }
    for (int round = 0; round < 3000; ++round) {
        // Keys 0, 4 and 8 come and go; 2 and 6 stay.
        const std::uint32_t n = 4 * (round % 3);
        ASSERT_TRUE(cache.remove(key_at(200, n)));
        ASSERT_TRUE(cache.insert(key_at(200, n), make_record(int(n), 4)));
    }
    done = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(misses.load(), 0);
}

// The books behind analysis_record_from_book: P has two moves in the book (one marked 2) and one of them
// in the archive.
class analysis_from_book_test : public book_folder_test {
protected:
    static constexpr position_key P{21, 4, 0};
    static constexpr move_word IN_BOTH = 0x00c4d5;
    static constexpr move_word IN_BOOK = 0x00c3d4;
    static constexpr move_word NOWHERE = 0x004657;

    void SetUp() override {
        book_folder_test::SetUp();
        ASSERT_TRUE(book_.create(file("a.hjs"), 8));
        ASSERT_TRUE(book_.add_move(P, {with_cost(IN_BOTH, 256), 0x40000003u}));  // mark 1, flags 3
        ASSERT_TRUE(book_.add_move(P, {with_cost(IN_BOOK, 511), 0x80000000u}));  // mark 2
        joseki_archive_writer w;
        ASSERT_TRUE(w.create(file("a.hji"), 4));
        ASSERT_TRUE(w.start_bucket(P.table_index(4)));
        ASSERT_TRUE(w.add_position(P, 1));
        ASSERT_TRUE(w.add_move({with_cost(IN_BOTH, 7), 1234, 5678}));
        ASSERT_TRUE(w.finish());
        ASSERT_TRUE(archive_.open(file("a.hji")));
    }

    joseki_file book_;
    joseki_archive archive_;
};

TEST_F(analysis_from_book_test, a_line_takes_the_books_mark_weight_and_archive_numbers) {
    struct case_ {
        const char* what;
        move_word move;
        std::int32_t weight, mark, number1, number2;
    };
    const case_ cases[] = {
        {"weight 256 of 512 is 50 percent", IN_BOTH, 50, 1, 1234, 5678},
        {"weight 511 truncates to 99", IN_BOOK, 99, 2, 0, 0},
        {"a move no book has keeps the reset values", NOWHERE, 0, -1, 0, 0},
        {"the search's cost bits of the move do not matter", with_cost(IN_BOTH, 900), 50, 1, 1234, 5678},
    };
    for (const case_& c : cases) {
        analysis_line line = make_record(9, 1).lines[0];  // everything set: the reset must clear it
        analysis_line& result = analysis_record_from_book(line, "候補", "▲７六歩", -321, c.move, P, archive_, book_);
        EXPECT_EQ(&result, &line);
        EXPECT_EQ(line.text1, "候補") << c.what;
        EXPECT_EQ(line.text2, "▲７六歩");
        EXPECT_EQ(line.value, -321);
        EXPECT_EQ(line.move, c.move);
        EXPECT_EQ(line.book_weight, c.weight) << c.what;
        EXPECT_EQ(line.book_mark, c.mark) << c.what;
        EXPECT_EQ(line.archive_number1, c.number1) << c.what;
        EXPECT_EQ(line.archive_number2, c.number2) << c.what;
    }
}

TEST_F(analysis_from_book_test, closed_books_give_the_reset_values) {
    ASSERT_TRUE(book_.close());
    ASSERT_TRUE(archive_.close());
    analysis_line line;
    analysis_record_from_book(line, "a", "b", 5, IN_BOTH, P, archive_, book_);
    EXPECT_EQ(line.book_weight, 0);
    EXPECT_EQ(line.book_mark, -1);
    EXPECT_EQ(line.archive_number1, 0);
    EXPECT_EQ(line.archive_number2, 0);
    EXPECT_EQ(line.value, 5);
}

}  // namespace
