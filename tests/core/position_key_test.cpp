// Position keys: the generator's vectors, the start key, incremental updates, hands.
#include <gtest/gtest.h>

#include "board_check.h"

#include <memory>

#include "core/movegen.h"
#include "core/position_key.h"
#include "core/sfen.h"
#include "core/shogiban.h"

namespace {

TEST(PositionKey, GeneratorFirstValues) {
    std::uint32_t x = 12345;
    const std::uint32_t expected[] = {32790, 29759, 15492, 1397};
    for (std::uint32_t v : expected) EXPECT_EQ(zobrist_lcg_next(x), v);
    EXPECT_EQ(zobrist[0].low, 32790u | 29759u << 16);
    EXPECT_EQ(zobrist[0].high, 15492u | 1397u << 16);
}

TEST(PositionKey, StartPosition) {
    auto b = std::make_unique<shogiban>();
    EXPECT_EQ(b->key().low, 0x0FC85C78u);
    EXPECT_EQ(b->key().high, 0x7F981F98u);
    EXPECT_EQ(b->key().hand, 0u);
    EXPECT_EQ(position_key::from_piece_list(start_position(), FIRST), b->key());
}

TEST(PositionKey, SideToMoveComplementsTheBoardHalves) {
    auto a = board_from("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1");
    auto b = board_from("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL b GR5pnsg 1");
    EXPECT_EQ(a->key().low, ~b->key().low);
    EXPECT_EQ(a->key().high, ~b->key().high);
    EXPECT_EQ(a->key().hand, b->key().hand);
    EXPECT_EQ(a->key().hand, hand_code[1] | hand_code[1] << 8);  // rook and gold
}

// The full move's key equals the computed key for each kind of move.
TEST(PositionKey, UpdateEqualsComputeForEachKindOfMove) {
    struct key_case {
        const char* name;
        const char* sfen;
        move_word move;
        hand_word hand_after;
    };
    const key_case cases[] = {
        {"plain", "startpos", make_move(sq(7, 7), sq(7, 6), PAWN, false), 0},
        {"promotion", "4k4/9/9/4P4/9/9/9/9/4K4 b - 1", make_move(sq(5, 4), sq(5, 3), TOKIN, true), 0},
        {"capture_of_promoted", "4k4/9/9/9/4+b4/9/9/9/4R3K b - 1", make_move(sq(5, 9), sq(5, 5), ROOK, false), 1u << 4},
        {"first_player_drop", "4k4/9/9/9/9/9/9/9/4K4 b 2G 1", make_drop(sq(5, 5), GOLD), 1u << 8},
        {"second_player_drop", "4k4/9/9/9/9/9/9/9/4K4 w g 1", make_drop(sq(5, 5), GOLD), 0},
        {"second_player_king_step", "4k4/9/9/9/4P4/9/9/9/4K4 w P 1", make_move(sq(5, 1), sq(5, 2), KING, false), 1u << 24},
        {"second_player_takes", "4k4/4P4/9/9/9/9/9/9/4K4 w P 1", make_move(sq(5, 1), sq(5, 2), KING, false), 1u << 24},
        {"tokin_to_pawn", "4k4/9/9/9/4+p4/9/9/9/4R3K b P 1", make_move(sq(5, 9), sq(5, 5), ROOK, false), 2u << 24},
        {"null", "startpos", 0, 0},
    };
    for (const auto& c : cases) {
        auto b = board_from(c.sfen);
        const position_key before = b->key();
        const position_key predicted = b->key_after(c.move);
        b->do_move(c.move);
        EXPECT_EQ(b->key(), position_key::from_board(*b)) << c.name;
        EXPECT_EQ(b->key(), predicted) << c.name;
        EXPECT_EQ(b->key().hand, c.hand_after) << c.name;
        b->undo_move();
        EXPECT_EQ(b->key(), before) << c.name;
    }
}

TEST(PositionKey, CompareHand) {
    struct hand_case {
        hand_word a, b;
        int expected;
    };
    const hand_word two_gold = hand_code[2] << 8, one_gold = hand_code[1] << 8;
    const hand_case cases[] = {
        {two_gold, one_gold | 1u << 24, 99},
        {two_gold | 3u << 24, one_gold | 3u << 24, 0},
        {one_gold | 3u << 24, two_gold | 3u << 24, -1},
        {two_gold, two_gold, 100},
        {two_gold | 1u << 24, two_gold, 0},
    };
    for (const auto& c : cases) {
        position_key a, b;
        a.hand = c.a;
        b.hand = c.b;
        EXPECT_EQ(a.compare_hand(b), c.expected) << std::hex << c.a << " " << c.b;
    }
}

TEST(PositionKey, HandFieldsSaturate) {
    hand_word h = 0;
    for (int i = 0; i < 6; ++i) h = hand_add(h, H_GOLD);
    EXPECT_EQ(hand_count(h, H_GOLD), 4);
    for (int i = 0; i < 20; ++i) h = hand_add(h, H_PAWN);
    EXPECT_EQ(hand_count(h, H_PAWN), 18);
    for (int i = 0; i < 6; ++i) h = hand_remove(h, H_GOLD);
    EXPECT_EQ(hand_count(h, H_GOLD), 0);
    EXPECT_EQ(hand_count(h, H_PAWN), 18);
}

// Every 4-bit value of every field, amid full neighbours: a count steps by one within 0..4, a broken field and
// the other fields stay as they are.
TEST(PositionKey, HandStepsTouchOnlyTheirFieldAndKeepBrokenCodes) {
    for (int h = H_ROOK; h <= H_LANCE; ++h)
        for (std::uint32_t f = 0; f < 16; ++f) {
            const int shift = 4 * (h - 1);
            const hand_word others = 0x0cffffffu & ~(15u << shift);
            const hand_word hand = others | f << shift;
            const int n = hand_count(hand, h);
            const hand_word added = hand_add(hand, h), removed = hand_remove(hand, h);
            EXPECT_EQ(added & ~(15u << shift), others) << h << " " << f;
            EXPECT_EQ(removed & ~(15u << shift), others) << h << " " << f;
            if (n < 0) {
                EXPECT_EQ(added, hand) << h << " " << f;
                EXPECT_EQ(removed, hand) << h << " " << f;
                continue;
            }
            EXPECT_EQ(hand_count(added, h), n < 4 ? n + 1 : 4) << h << " " << f;
            EXPECT_EQ(hand_count(removed, h), n > 0 ? n - 1 : 0) << h << " " << f;
        }
}

}  // namespace
