#include <gtest/gtest.h>

#include "records/kifu_array.h"
#include "records_test_util.h"

namespace {

// Distinct moves told apart by their to-square.
constexpr std::uint32_t m(int i) { return static_cast<std::uint32_t>(sq(5, 5) | (18 + i) << 8 | 7 << 16); }

// The moves of the main line after the start entry.
std::vector<std::uint32_t> line(const kifu_array& a) {
    std::vector<std::uint32_t> out;
    for (int i = 1; i < a.size(); ++i) out.push_back(a.move_at(i));
    return out;
}

// The moves of the chain of alternatives at one ply, first elements only.
std::vector<std::uint32_t> chain(const kifu_entry& e) {
    std::vector<std::uint32_t> out;
    for (const kifu_entry* x = &e; x; x = x->alternatives && !x->alternatives->empty() ? &x->alternatives->front() : nullptr)
        out.push_back(x->move);
    return out;
}

kifu_array with_moves(std::initializer_list<int> moves) {
    kifu_array a;
    for (int i : moves) a.append_move(m(i));
    return a;
}

TEST(KifuArray, ClearLeavesOnlyTheStartEntryOnAnEmptyBoard) {
    kifu_array a(3, -1);
    EXPECT_EQ(a.handicap, 3);
    EXPECT_EQ(a.start_side(), -1);
    a.append_move(m(1));
    a.clear();
    EXPECT_EQ(a.size(), 1);
    EXPECT_EQ(a.handicap, 10);
    EXPECT_EQ(a.current_index(), 0);
    EXPECT_EQ(a.player_name(0), "先手");
    EXPECT_EQ(a.player_name(-1), "後手");
    for (const kifu_piece& p : a.start_pieces()) EXPECT_EQ(p.square, 0);
    EXPECT_EQ(a.start_pieces()[1].owner, -1);  // kinds and owners stay
}

TEST(KifuArray, GoStaysInsideTheLine) {
    kifu_array a = with_moves({1, 2, 3});
    EXPECT_EQ(a.go(3), 3);
    EXPECT_EQ(a.go(3), 3);
    EXPECT_EQ(a.go(0), 0);
    EXPECT_EQ(a.go(2), 0);
    EXPECT_EQ(a.go(4, -1), 0);
    EXPECT_EQ(a.go(4, 4), 0);
    EXPECT_EQ(a.go(4, 2), 2);
    EXPECT_EQ(a.current_move(), m(2));
    EXPECT_EQ(a.go(1), 3);
    EXPECT_EQ(a.go(2), 2);
}

TEST(KifuArray, ReadingOutOfRange) {
    kifu_array a = with_moves({1});
    a.set_time(7);
    a.set_comment("last");
    a.set_value(1, 55);
    a.set_value(2, 66);  // ignored
    a.set_comment_at(5, "nowhere");
    a.set_comment_at(0, "start");
    EXPECT_EQ(a.move_at(-1), 0u);
    EXPECT_EQ(a.move_at(2), 0u);
    EXPECT_EQ(a.comment_at(9), "");
    EXPECT_EQ(a.comment_at(0), "start");
    EXPECT_EQ(a.time_at(0), 0);
    EXPECT_EQ(a.time_at(1), 7);
    EXPECT_EQ(a.entry_at(-3).comment, "start");
    EXPECT_EQ(a.entry_at(30).comment, "last");
    EXPECT_EQ(a.current_value(1), 55);
    EXPECT_EQ(a.current_value(0), kifu_no_value);
    std::array<std::uint32_t, 3> key{};
    EXPECT_TRUE(a.key_at(-1, key));
    EXPECT_FALSE(a.key_at(4, key));
    EXPECT_FALSE(a.check_at(-1));
}

TEST(KifuArray, CuttingAndAppendingKeepsTheOldLineAsAnAlternative) {
    kifu_array a = with_moves({1, 2, 3, 4});
    ASSERT_TRUE(a.save_line(3));  // back two moves
    EXPECT_EQ(a.current_index(), 2);
    a.append_move(m(9));
    EXPECT_EQ(line(a), (std::vector<std::uint32_t>{m(1), m(2), m(9)}));
    EXPECT_FALSE(a.has_saved_line());
    ASSERT_TRUE(a.entry_at(3).alternatives);
    EXPECT_EQ(a.entry_at(3).alternatives->size(), 2u);
    EXPECT_EQ(chain(a.entry_at(3)), (std::vector<std::uint32_t>{m(9), m(3)}));
    EXPECT_TRUE(a.has_alternatives());
}

TEST(KifuArray, AppendingTheOldMoveBringsTheOldLineBack) {
    kifu_array a = with_moves({1, 2, 3, 4});
    ASSERT_TRUE(a.save_line(3));
    a.append_move(m(3));
    EXPECT_EQ(a.current_index(), 3);
    EXPECT_EQ(line(a), (std::vector<std::uint32_t>{m(1), m(2), m(3)}));
    ASSERT_TRUE(a.has_saved_line());
    ASSERT_TRUE(a.restore_line());
    EXPECT_EQ(line(a), (std::vector<std::uint32_t>{m(1), m(2), m(3), m(4)}));
    EXPECT_FALSE(a.restore_line());
}

TEST(KifuArray, AppendingAnEarlierAlternativeSelectsIt) {
    kifu_array a = with_moves({1, 2});
    ASSERT_TRUE(a.save_line(2));
    a.append_move(m(5));  // chain at ply 2: 5, 2
    ASSERT_TRUE(a.save_line(2));
    a.append_move(m(2));  // back to the old move
    EXPECT_EQ(line(a), (std::vector<std::uint32_t>{m(1), m(2)}));
    EXPECT_EQ(chain(a.entry_at(2)), (std::vector<std::uint32_t>{m(2), m(5)}));
}

TEST(KifuArray, SelectingAnAlternativeRotatesTheChain) {
    kifu_array a = with_moves({1, 10});
    for (int alt : {13, 12, 11}) {
        ASSERT_TRUE(a.save_line(2));
        a.append_move(m(alt));
    }
    // Each new move went in front: the chain is 11, 12, 13, 10. Rename positions 0..3.
    EXPECT_EQ(chain(a.entry_at(2)), (std::vector<std::uint32_t>{m(11), m(12), m(13), m(10)}));
    ASSERT_TRUE(a.select_alternative(2, 2));
    EXPECT_EQ(chain(a.entry_at(2)), (std::vector<std::uint32_t>{m(13), m(10), m(11), m(12)}));
    EXPECT_EQ(kifu_array::find_alternative(m(11), a.entry_at(2)), 2);
    EXPECT_EQ(kifu_array::find_alternative(m(99), a.entry_at(2)), -1);
    EXPECT_FALSE(a.select_alternative(2, 4));  // no such element
    EXPECT_EQ(chain(a.entry_at(2)), (std::vector<std::uint32_t>{m(13), m(10), m(11), m(12)}));
    EXPECT_FALSE(a.select_alternative(5, 1));
    EXPECT_TRUE(a.select_alternative(0, 1));
}

TEST(KifuArray, SelectingAtOrBeforeTheShownMoveOfACutLineIsRefused) {
    kifu_array a = with_moves({1, 2, 3});
    ASSERT_TRUE(a.save_line(2));
    a.append_move(m(7));  // chain at 2: 7, 2
    a.append_move(m(8));
    ASSERT_TRUE(a.save_line(3));
    EXPECT_FALSE(a.select_alternative(2, 1));
    EXPECT_TRUE(a.has_saved_line());
    EXPECT_EQ(a.current_index(), 2);
    EXPECT_EQ(line(a), (std::vector<std::uint32_t>{m(1), m(7)}));
}

TEST(KifuArray, SaveLineRefusesTheStartAndTheEnd) {
    kifu_array a = with_moves({1, 2});
    EXPECT_FALSE(a.save_line(0));
    EXPECT_FALSE(a.save_line(3));
    ASSERT_TRUE(a.save_line(2));
    EXPECT_FALSE(a.save_line(-1));
    EXPECT_TRUE(a.has_saved_line());
    EXPECT_EQ(a.size(), 2);
}

TEST(KifuArray, CopiesKeepAlternativesButNotSideTexts) {
    kifu_array a = with_moves({1, 2});
    ASSERT_TRUE(a.save_line(2));
    a.append_move(m(3));
    a.set_side_text(0, "矢倉");
    a.set_side_number(-1, 4);
    a.set_player_name(-1, "B");
    const kifu_array copy(a);
    EXPECT_EQ(chain(copy.entry_at(2)), (std::vector<std::uint32_t>{m(3), m(2)}));
    EXPECT_NE(copy.entry_at(2).alternatives.get(), a.entry_at(2).alternatives.get());
    EXPECT_EQ(copy.side_text(0), "");
    EXPECT_EQ(copy.side_number(-1), 0);
    EXPECT_EQ(copy.player_name(-1), "B");
    kifu_array assigned;
    assigned.set_side_text(0, "振り飛車");
    assigned = a;
    EXPECT_EQ(assigned.side_text(0), "振り飛車");
    EXPECT_EQ(chain(assigned.entry_at(2)), (std::vector<std::uint32_t>{m(3), m(2)}));
    const kifu_array_item item(a);
    EXPECT_EQ(item.size(), a.size());
}

TEST(KifuArray, TruncateDropsTheTail) {
    kifu_array a = with_moves({1, 2, 3});
    a.truncate(1);
    EXPECT_EQ(line(a), std::vector<std::uint32_t>{m(1)});
    a.truncate(-5);
    EXPECT_EQ(a.size(), 2);
}

}  // namespace

namespace {

// A chain of 100,000 alternatives for one ply: copying and freeing it walk without recursion.
TEST(KifuArray, LongChainsOfAlternativesCopyAndFree) {
    constexpr int length = 100000;
    kifu_entry head(m(0));
    kifu_entry* e = &head;
    for (int i = 1; i < length; ++i) {
        e->alternatives = std::make_unique<std::vector<kifu_entry>>();
        e = &e->alternatives->emplace_back(m(i % 100));
        e->comment = std::to_string(i);
    }
    const kifu_entry copy(head);
    int n = 0;
    const kifu_entry* last = &copy;
    for (const kifu_entry* x = &copy; x; x = x->alternatives ? &x->alternatives->front() : nullptr, ++n) last = x;
    EXPECT_EQ(n, length);
    EXPECT_EQ(last->comment, std::to_string(length - 1));
    EXPECT_EQ(kifu_array::find_alternative(m(99), copy), 99);
}

}  // namespace
