/*
 * Checks the weighted random choice of a book move, from the bounded draw up to a choice on a real
 * board. The fixture creates a new book in a scratch folder, tests add moves under the one key P,
 * and draws() counts which target squares come out. Legal and forbidden moves are decided by
 * callbacks, except in the last test, where the board supplies both the key and the legality.
 */
#include "book/book_probe.h"

#include <map>
#include <random>

#include "book_test_util.h"
#include "core/sfen.h"

namespace {

// The target lies in bits 8 to 15, where draws() reads it back, and the weight starts at bit 21,
// so it must stay below 2048.
uint32_t mv(uint32_t to, uint32_t weight) { return 120 | to << 8 | 14 << 16 | weight << 21; }

const position_key P{3, 4, 0};

// Hands out the given outputs in turn.
struct scripted_generator {
    std::vector<uint32_t> outputs;
    size_t next = 0;
    // at() throws once the script runs out, so an unexpected extra draw fails the test; next tells
    // how many were used.
    uint32_t operator()() { return outputs.at(next++); }
};

// The result is the high word of output times total: 0x80000000 * 3 = 0x180000000 gives 1, and
// 0xffffffff * 512 = 0x1fffffffe00 gives 511.
TEST(draw_below, takes_the_high_word_and_redraws_below_the_threshold) {
    // total 3: threshold (2^32 - 3) mod 3 = 1; output 0 has low word 0 and is drawn again.
    scripted_generator g{{0u, 0x80000000u}};
    EXPECT_EQ(draw_below(g, 3), 1u);
    EXPECT_EQ(g.next, 2u);
    scripted_generator top{{0xffffffffu}};
    EXPECT_EQ(draw_below(top, 512), 511u);
    scripted_generator one{{0u, 0xffffffffu}};
    EXPECT_EQ(draw_below(one, 1), 0u);  // total 1: threshold 0, nothing is redrawn
    EXPECT_EQ(one.next, 1u);
}

class book_probe_test : public book_folder_test {
protected:
    void SetUp() override {
        book_folder_test::SetUp();
        ASSERT_TRUE(book_.create(file("b.hjs"), 11));
    }
    void add(uint32_t move, uint32_t mark) { ASSERT_TRUE(book_.add_move(P, {move, mark})); }
    // Which moves (by target square) are drawn how often in n draws.
    std::map<uint32_t, int> draws(uint32_t mask, const book_probe_tests& tests, int n) {
        // The fixed seed makes the counts the same on every run.
        std::mt19937 rng(7);
        std::map<uint32_t, int> seen;
        for (int i = 0; i < n; ++i) {
            uint32_t chosen = 0;
            // A single failed choice returns an empty map, so the size checks of the callers fail.
            if (!choose_book_move(book_, P, mask, tests, rng, chosen)) return {};
            ++seen[(chosen >> 8) & 0xff];
        }
        return seen;
    }

    joseki_file book_;
    book_probe_tests all_legal{[](uint32_t) { return true; }, [](uint32_t) { return false; }};
};

TEST_F(book_probe_test, draws_by_weight_and_never_a_weightless_or_marked_move) {
    add(mv(1, 128), 0);
    add(mv(2, 384), 0);
    add(mv(3, 0), 0);
    add(mv(4, 500), joseki_marked);
    // Here the top two bits of the mark hold 2; such a move is left out too, whatever its weight.
    add(mv(5, 500), 2u << 30);
    std::map<uint32_t, int> seen = draws(0, all_legal, 4000);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[1], 1000, 120);  // 128 of 512
    EXPECT_NEAR(seen[2], 3000, 120);
}

TEST_F(book_probe_test, the_mask_restricts_only_when_some_usable_move_matches) {
    add(mv(1, 100), 0x1);
    add(mv(2, 100), 0x2);
    add(mv(3, 100), 0x4 | joseki_marked);  // matches the mask but is marked: does not restrict
    add(mv(4, 100), 0x3);
    EXPECT_EQ(draws(0x2, all_legal, 300).size(), 2u);  // moves 2 and 4
    EXPECT_EQ(draws(0x4, all_legal, 300).size(), 3u);  // nothing usable matches: all unmarked moves
    // Moves 2 and 4 match mask 0x2; with 2 illegal, 4 still matches, so the mask keeps restricting
    // and moves 1 and 3 stay out.
    book_probe_tests move_2_illegal{[](uint32_t m) { return ((m >> 8) & 0xff) != 2; }, all_legal.forbidden};
    std::map<uint32_t, int> seen = draws(0x2, move_2_illegal, 300);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.count(4), 1u);
}

TEST_F(book_probe_test, no_choice_without_weight_or_position) {
    uint32_t chosen = 0;
    std::mt19937 rng(1);
    EXPECT_FALSE(choose_book_move(book_, P, 0, all_legal, rng, chosen));  // position absent
    add(mv(1, 0), 0);
    add(mv(2, 300), 0);
    EXPECT_TRUE(choose_book_move(book_, P, 0, all_legal, rng, chosen));
    EXPECT_EQ(chosen, mv(2, 300));
    book_probe_tests forbidden_2{all_legal.legal, [](uint32_t m) { return ((m >> 8) & 0xff) == 2; }};
    EXPECT_FALSE(choose_book_move(book_, P, 0, forbidden_2, rng, chosen));  // only weight 0 is left
}

TEST_F(book_probe_test, on_a_board_a_move_that_leaves_the_king_attacked_is_never_chosen) {
    // The first player's gold on 5h is pinned by the rook on 5e: it may step forward, not aside.
    piece_list list;
    int side = 0;
    ASSERT_TRUE(parse_sfen("4k4/9/9/9/4r4/9/9/4G4/4K4 b - 1", list, side));
    shogiban board;
    board.set_position(list, side);
    // Weight 500 against 12 for the legal move: if either bad move were let through, 50 draws
    // would almost surely show it.
    const uint32_t aside = with_cost(make_move(make_square(5, 8), make_square(4, 8), GOLD, false), 500);
    const uint32_t forward = with_cost(make_move(make_square(5, 8), make_square(5, 7), GOLD, false), 12);
    // Square (3, 3) is empty on this board, so there is no pawn to move.
    const uint32_t nowhere = with_cost(make_move(make_square(3, 3), make_square(3, 4), PAWN, false), 500);
    ASSERT_TRUE(book_.add_move(board.key(), {aside, 0}));
    ASSERT_TRUE(book_.add_move(board.key(), {nowhere, 0}));
    ASSERT_TRUE(book_.add_move(board.key(), {forward, 0}));
    // Nothing is forbidden here, so the two bad moves can only be rejected by means of the board.
    auto never = [](uint32_t) { return false; };
    std::mt19937 rng(3);
    for (int i = 0; i < 50; ++i) {
        uint32_t chosen = 0;
        ASSERT_TRUE(choose_book_move(book_, board, 0, never, rng, chosen));
        EXPECT_EQ(chosen, forward);
    }
    auto forward_forbidden = [&](uint32_t m) { return move_body(m) == move_body(forward); };
    uint32_t chosen = 0;
    EXPECT_FALSE(choose_book_move(book_, board, 0, forward_forbidden, rng, chosen));
}

}  // namespace
