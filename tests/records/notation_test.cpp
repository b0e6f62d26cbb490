#include <gtest/gtest.h>

#include "records/kifu_tree.h"
#include "records/notation.h"
#include "records_test_util.h"

namespace {

constexpr std::uint32_t mv(int from, int to, int kind, bool promote = false) {
    return static_cast<std::uint32_t>(from | to << 8 | kind << 16 | (promote ? 1 << 20 : 0));
}

// The kings stay out of the way on 9九 and 1一 unless a case places them.
kifu_piece_list with_kings(std::initializer_list<kifu_piece> pieces) {
    kifu_piece_list list = make_list(pieces);
    int i = static_cast<int>(pieces.size());
    list[i++] = {1, sq(9, 9), 0};
    list[i] = {1, sq(1, 1), -1};
    return list;
}

TEST(MakeNotation, RecordStyle) {
    struct case_ {
        const char* what;
        kifu_piece_list pieces;
        int side;
        std::uint32_t move;
        int previous_to;
        const char* text;
    };
    const case_ cases[] = {
        {"gold up while another comes sideways",
         with_kings({{7, sq(5, 9), 0}, {7, sq(4, 8), 0}}), 0, mv(sq(5, 9), sq(5, 8), 7), 0, "▲５八金上"},
        {"gold sideways while another comes up",
         with_kings({{7, sq(5, 9), 0}, {7, sq(4, 8), 0}}), 0, mv(sq(4, 8), sq(5, 8), 7), 0, "▲５八金寄"},
        {"silvers up from both sides: the right one",
         with_kings({{8, sq(4, 9), 0}, {8, sq(6, 9), 0}}), 0, mv(sq(4, 9), sq(5, 8), 8), 0, "▲５八銀右"},
        {"silvers up from both sides: the left one",
         with_kings({{8, sq(4, 9), 0}, {8, sq(6, 9), 0}}), 0, mv(sq(6, 9), sq(5, 8), 8), 0, "▲５八銀左"},
        {"three golds: straight up",
         with_kings({{7, sq(4, 9), 0}, {7, sq(5, 9), 0}, {7, sq(6, 9), 0}}), 0, mv(sq(5, 9), sq(5, 8), 7), 0, "▲５八金直"},
        {"three golds: from the left, up",
         with_kings({{7, sq(4, 9), 0}, {7, sq(5, 9), 0}, {7, sq(6, 9), 0}}), 0, mv(sq(6, 9), sq(5, 8), 7), 0, "▲５八金左"},
        {"straight up says only straight, even when another comes back down the file",
         with_kings({{15, sq(1, 8), 0}, {15, sq(2, 8), 0}, {15, sq(1, 6), 0}}), 0, mv(sq(1, 8), sq(1, 7), 15), 0,
         "▲１七と直"},
        {"second player's silvers, mirrored",
         with_kings({{8, sq(4, 1), -1}, {8, sq(6, 1), -1}}), -1, mv(sq(6, 1), sq(5, 2), 8), 0, "△５二銀右"},
        {"dragon along the file never says straight",
         with_kings({{3, sq(5, 5), 0}, {3, sq(4, 4), 0}}), 0, mv(sq(5, 5), sq(5, 3), 3), 0, "▲５三龍左"},
        {"dragon along the file, the other on the left",
         with_kings({{3, sq(5, 5), 0}, {3, sq(6, 4), 0}}), 0, mv(sq(5, 5), sq(5, 3), 3), 0, "▲５三龍右"},
        {"pawn recaptures", with_kings({{14, sq(7, 6), 0}, {14, sq(7, 5), -1}}), 0, mv(sq(7, 6), sq(7, 5), 14), sq(7, 5),
         "▲同　歩"},
        {"silver recaptures with a direction word",
         with_kings({{8, sq(4, 6), 0}, {8, sq(6, 6), 0}, {14, sq(5, 5), -1}}), 0, mv(sq(4, 6), sq(5, 5), 8), sq(5, 5),
         "▲同銀右"},
        {"bishop recaptures and promotes", with_kings({{4, sq(8, 8), 0}, {4, sq(2, 2), -1}}), 0,
         mv(sq(8, 8), sq(2, 2), 5, true), sq(2, 2), "▲同角成"},
        {"drop where a like piece could go", with_kings({{7, sq(5, 9), 0}, {7, 1, 0}}), 0, mv(0, sq(5, 8), 7), 0,
         "▲５八金打"},
        {"drop where no like piece could go", with_kings({{7, sq(5, 9), 0}, {7, 1, 0}}), 0, mv(0, sq(5, 5), 7), 0,
         "▲５五金"},
        {"pawn into the zone without promoting", with_kings({{14, sq(2, 4), 0}}), 0, mv(sq(2, 4), sq(2, 3), 14), 0,
         "▲２三歩不成"},
        {"pawn promotes", with_kings({{14, sq(2, 4), 0}}), 0, mv(sq(2, 4), sq(2, 3), 15, true), 0, "▲２三歩成"},
        {"gold in the zone never says no promotion", with_kings({{7, sq(2, 4), 0}}), 0, mv(sq(2, 4), sq(2, 3), 7), 0,
         "▲２三金"},
        {"silver leaves the zone without promoting", with_kings({{8, sq(2, 3), 0}}), 0, mv(sq(2, 3), sq(3, 4), 8), 0,
         "▲３四銀不成"},
        {"second player's zone", with_kings({{8, sq(2, 6), -1}}), -1, mv(sq(2, 6), sq(2, 7), 8), 0, "△２七銀不成"},
        {"promoted silver", with_kings({{9, sq(2, 6), 0}}), 0, mv(sq(2, 6), sq(2, 5), 9), 0, "▲２五成銀"},
        {"horse moves one step", with_kings({{5, sq(5, 5), 0}}), 0, mv(sq(5, 5), sq(5, 4), 5), 0, "▲５四馬"},
        {"a blocked rook is no other", with_kings({{2, sq(5, 9), 0}, {7, sq(5, 8), 0}, {2, sq(9, 7), 0}}), 0,
         mv(sq(9, 7), sq(5, 7), 2), 0, "▲５七飛"},
        {"the other rook's owner must be the side to move",
         with_kings({{2, sq(5, 9), -1}, {2, sq(9, 8), 0}}), 0, mv(sq(9, 8), sq(5, 8), 2), 0, "▲５八飛"},
    };
    for (const case_& c : cases) {
        kifu_position before;
        ASSERT_TRUE(before.set(c.pieces, c.side)) << c.what;
        kifu_node n;
        static_cast<kifu_node_data&>(n) = kifu_node_data::from_move(c.move, before);
        n.make_notation(before, c.previous_to);
        EXPECT_EQ(n.notation, c.text) << c.what;
    }
}

TEST(ShortText, MovesAndVariations) {
    EXPECT_EQ(move_to_text(mv(sq(7, 7), sq(7, 6), 14)), "７六歩");
    EXPECT_EQ(move_to_text(mv(sq(8, 8), sq(2, 2), 5, true)), "２二角成");
    EXPECT_EQ(move_to_text(mv(0, sq(5, 5), 7)), "５五金打");
    EXPECT_EQ(move_to_text(mv(sq(2, 3), sq(2, 2), 9)), "２二全");
    EXPECT_EQ(move_to_text(0x7ffu << 21), "パス");
    EXPECT_EQ(move_to_text(0xffffffffu), "定跡手");
    EXPECT_EQ(move_to_text_result(mv(sq(2, 3), sq(2, 2), 9)), "２二成銀");
    EXPECT_EQ(move_to_text_result(mv(sq(2, 3), sq(2, 2), 13)), "２二成香");
    EXPECT_EQ(move_to_text_result(mv(sq(2, 3), sq(2, 2), 3)), "２二竜");

    const std::uint32_t line[] = {mv(sq(7, 7), sq(7, 6), 14), mv(sq(3, 3), sq(3, 4), 14), mv(sq(8, 8), sq(2, 2), 5, true),
                                  mv(sq(3, 1), sq(2, 2), 8), 0, mv(0, sq(4, 5), 4)};
    EXPECT_EQ(pv_to_text(line, 0), "▲７六歩△３四歩▲２二角成△同銀▲パス△４五角打");
    const std::uint32_t recapture[] = {mv(sq(2, 4), sq(2, 3), 14), mv(sq(3, 2), sq(2, 3), 7),
                                       mv(sq(2, 8), sq(2, 3), 3, true)};
    EXPECT_EQ(pv_to_text(recapture, -1), "△２三歩▲同金△同飛成");
    EXPECT_EQ(pv_to_text(std::span<const move_word>(), 0), "");
}

TEST(NotationTable, Names) {
    EXPECT_STREQ(side_mark(0), "▲");
    EXPECT_STREQ(side_mark(-1), "△");
    EXPECT_STREQ(result_name(8), "不明");
    EXPECT_STREQ(result_name(9), "入玉勝ち");
    EXPECT_STREQ(result_name(10), "");
    EXPECT_STREQ(piece_name(3), "龍");
    EXPECT_STREQ(file_name(9), "９");
    EXPECT_STREQ(rank_name(1), "一");
}

}  // namespace
