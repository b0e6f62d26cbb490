// Board editing's rules: the entry commands' layout codes, who moves by the kings, the king entries in order.
#include "display/board_edit.h"

#include <gtest/gtest.h>

namespace {

TEST(BoardEdit, LayoutCodesOfTheEntryCommands) {
    // The first three pairs fit a run in which the code is the command minus 40064, so 40073 gives
    // 9. Codes 10 to 12 lie outside that run, and 40074, just past it, gives -1.
    const struct {
        int command, code;
    } cases[] = {{40064, 0}, {40066, 2}, {40073, 9}, {40063, 10}, {40080, 11}, {40227, 12}, {40074, -1}, {40015, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(BoardEditLayoutCode(c.command), c.code) << c.command;
        // The way back exists only for real codes, since -1 stands for many commands.
        if (c.code >= 0) {
            EXPECT_EQ(BoardEditCommand(c.code), c.command);
        }
    }
    EXPECT_EQ(BoardEditCommand(13), 0);
}

TEST(BoardEdit, SideToMoveByTheKingsOnTheBoard) {
    // Only with both kings on the board is the choice left to the user; otherwise the answer is
    // fixed, and it is 0 when neither is there.
    EXPECT_EQ(BoardEditSideToMove(true, true), BOARD_EDIT_ASK);
    EXPECT_EQ(BoardEditSideToMove(true, false), -1);
    EXPECT_EQ(BoardEditSideToMove(false, true), 0);
    EXPECT_EQ(BoardEditSideToMove(false, false), 0);
}

TEST(BoardEdit, KingEntriesExchangeSquareAndOwnerOnlyWhenOutOfOrder) {
    const piece_entry first_on{KING, make_square(5, 9), 0}, second_on{KING, make_square(5, 1), -1};
    const piece_entry boxed{KING, 0, 0};
    const struct {
        // Slot 0 is for the first player's king, owner 0, and slot 1 for the second player's,
        // owner -1. A lone king on the board moves to its owner's slot and the boxed one takes the
        // other.
        piece_entry a, b, want_a, want_b;
    } cases[] = {
        {first_on, second_on, first_on, second_on},                                               // in order
        {{KING, make_square(5, 1), -1}, {KING, make_square(5, 9), 0}, first_on, second_on},       // swapped
        {second_on, boxed, boxed, second_on},                                                     // first boxed
        {boxed, {KING, make_square(5, 9), 0}, {KING, make_square(5, 9), 0}, boxed},               // second boxed
        {boxed, boxed, boxed, boxed},
    };
    for (const auto& c : cases) {
        piece_list pieces{};
        pieces[0] = c.a;
        pieces[1] = c.b;
        // A piece that is not a king, placed to show that the exchange leaves later slots alone.
        pieces[2] = {GOLD, make_square(4, 9), 0};
        NormaliseKings(pieces);
        EXPECT_EQ(pieces[0], c.want_a);
        EXPECT_EQ(pieces[1], c.want_b);
        EXPECT_EQ(pieces[2], (piece_entry{GOLD, make_square(4, 9), 0}));
        EXPECT_TRUE(BeginsWithKings(pieces));
    }
    piece_list odd{};
    odd[0] = first_on;
    odd[1] = {GOLD, make_square(4, 9), 0};
    EXPECT_FALSE(BeginsWithKings(odd));
}

} // namespace
