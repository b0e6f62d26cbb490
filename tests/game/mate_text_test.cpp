#include "game/mate_text.h"

#include <gtest/gtest.h>

#include "core/sfen.h"
#include "core/shogiban.h"

namespace {

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(MateText, LeftCellPaddingCountsDigitsAsNarrow) {
    struct cell_case {
        const char* what;
        const char* text;
        int full, half;
    };
    const cell_case cases[] = {
        {"mark, digit, two kanji", "▲２四歩", 3, 4},
        {"four units without a digit", "▲同歩成", 3, 3},
        {"full-width space counts as narrow", "▲同　歩", 3, 4},
        {"two digits", "▲２三銀打", 2, 3},
        {"seven units fill the cell", "▲２三銀右上成", 0, 1},
    };
    for (const cell_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mate_text({c.text}, FIRST), std::string(c.text) + repeat("　", c.full) + repeat(" ", c.half));
    }
}

TEST(MateText, RowsPairTheTwoPlayers) {
    const std::vector<std::string> moves = {"▲２二金", "△同　玉", "▲２三金"};
    const std::string first = mate_text(moves, FIRST);
    EXPECT_EQ(first, "▲２二金" + repeat("　", 3) + repeat(" ", 4) + "△同　玉　\n" + "▲２三金" + repeat("　", 3) +
                         repeat(" ", 4));

    // The second player attacks: the first row's left cell is blank and its first move stands on the right.
    const std::vector<std::string> second_moves = {"△８八金", "▲同　玉", "△８七金"};
    EXPECT_EQ(mate_text(second_moves, SECOND), repeat("　 ", 7) + "△８八金　\n" + "▲同　玉" + repeat("　", 3) +
                                                   repeat(" ", 4) + "△８七金　\n");
}

TEST(MateText, NotationStartsWithAPassWhenTheAttackerIsNotToMove) {
    piece_list list;
    int side = 0;
    ASSERT_TRUE(parse_sfen("8k/9/8P/9/9/9/9/9/K8 w G 1", list, side));
    shogiban board;
    board.set_position(list, side);
    const std::string before = to_sfen(board);
    // First player's gold drop on 1b mates; the second player is to move on the board.
    const std::vector<std::string> texts = mate_move_texts(board, {make_drop(make_square(1, 2), GOLD)}, FIRST);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "▲１二金");  // no other gold can reach 1b, so no "打"
    EXPECT_EQ(to_sfen(board), before);
}

}  // namespace
