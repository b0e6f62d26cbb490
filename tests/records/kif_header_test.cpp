// The KIF header: names, handicaps, side lines, hands lines and board diagrams, into trees and batch records.
#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "format_test_util.h"
#include "records/kaki_kifu_filter.h"
#include "records/kif_header.h"
#include "records/kifu_array.h"
#include "records_test_util.h"

namespace {

int hand_count(const kifu_position& p, int kind, int side) { return p.hand(kind, side).count; }

int pieces_in_box(const kifu_position& p) {
    int n = 0;
    for (int i = 0; i < 40; ++i) n += p.piece(i).square == 0;
    return n;
}

bool read_kif(const std::string& text, kifu_tree& tree) {
    kaki_kifu_filter f;
    return read_text(f, text, tree);
}

const char* const standard_diagram =
    "後手の持駒：なし\n"
    "  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
    "+---------------------------+\n"
    "|v香v桂v銀v金v玉v金v銀v桂v香|一\n"
    "| ・v飛 ・ ・ ・ ・ ・v角 ・|二\n"
    "|v歩v歩v歩v歩v歩v歩v歩v歩v歩|三\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\n"
    "| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七\n"
    "| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八\n"
    "| 香 桂 銀 金 玉 金 銀 桂 香|九\n"
    "+---------------------------+\n";

TEST(KifHeader, NamesAndSideLines) {
    kifu_tree tree;
    ASSERT_TRUE(read_kif("先手：Alice\n後手:Bob\n手数----指手--\n   1 ７六歩(77)\n", tree));
    EXPECT_EQ(tree.first_name, "Alice");
    EXPECT_EQ(tree.second_name, "Bob");
    EXPECT_EQ(main_moves(tree).size(), 1u);

    struct side_case {
        const char* name;
        const char* text;
        int side;
        int handicap;
    } cases[] = {
        {"a handicap makes the second player move first", "手合割：香落ち\n手数--\n", -1, 1},
        {"先手番 after it", "手合割：香落ち\n先手番\n手数--\n", 0, 1},
        {"先手番 before it", "先手番\n手合割：香落ち\n手数--\n", 0, 1},
        {"その他 without a diagram: the even game", "手合割：その他\n手数--\n", 0, 0},
        {"後手番 in an even game", "手合割：平手\n後手番\n手数--\n", -1, 0},
    };
    for (const side_case& c : cases) {
        SCOPED_TRACE(c.name);
        kifu_tree t;
        ASSERT_TRUE(read_kif(c.text, t));
        EXPECT_EQ(t.start().side(), c.side);
        EXPECT_EQ(t.handicap, c.handicap);
    }
}

TEST(KifHeader, EveryHandicapNameSetsItsPosition) {
    struct handicap_case {
        const char* name;
        int boxed;               // pieces the giver leaves out
        int empty_file, empty_rank;  // one square the setup leaves empty (0: none)
    } cases[] = {
        {"平手", 0, 0, 0},        {"香落ち", 1, 1, 1},      {"右香落ち", 1, 9, 1},   {"角落ち", 1, 2, 2},
        {"飛車落ち", 1, 8, 2},    {"飛香落ち", 2, 1, 1},    {"二枚落ち", 2, 8, 2},   {"三枚落ち", 3, 1, 1},
        {"四枚落ち", 4, 9, 1},    {"五枚落ち", 5, 2, 1},    {"左五枚落ち", 5, 8, 1}, {"六枚落ち", 6, 8, 1},
        {"左七枚落ち", 7, 3, 1},  {"右七枚落ち", 7, 7, 1},  {"八枚落ち", 8, 7, 1},   {"十枚落ち", 10, 6, 1},
    };
    for (const handicap_case& c : cases) {
        SCOPED_TRACE(c.name);
        kifu_tree tree;
        ASSERT_TRUE(read_kif(std::string("手合割：") + c.name + "\n手数--\n", tree));
        EXPECT_EQ(pieces_in_box(tree.start()), c.boxed);
        if (c.empty_file) {
            EXPECT_EQ(tree.start().at(c.empty_file, c.empty_rank), -1);
        }
        EXPECT_EQ(tree.start().side(), c.boxed == 0 ? 0 : -1);
    }
    kifu_tree tree;
    EXPECT_FALSE(read_kif("手合割：九枚落ち\n手数--\n", tree)) << "an unknown name is an error";
}

TEST(KifHeader, HandsLines) {
    struct hands_case {
        const char* name;
        const char* line;
        bool reads;
        int rooks, pawns;
    } cases[] = {
        {"none", "先手の持駒：なし", true, 0, 0},
        {"a rook and eighteen pawns", "先手の持駒：飛一　歩十八", true, 1, 18},
        {"counts left out count one", "先手の持駒：飛　歩二　", true, 1, 2},
        {"ten pawns at the end", "先手の持駒：歩十", true, 0, 10},
        {"a nineteenth pawn", "先手の持駒：歩十九", false, 0, 0},
        {"a token that is no piece", "先手の持駒：象一", false, 0, 0},
        {"なし after a piece", "先手の持駒：飛一　なし", false, 0, 0},
    };
    for (const hands_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string diagram = standard_diagram;
        // The hands need pieces in the box: take the first player's rook and pawns off the diagram.
        std::string board = diagram;
        board.replace(board.find("| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七"), std::string("| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七").size(),
                      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七");
        board.replace(board.find("| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八"), std::string("| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八").size(),
                      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|八");
        board.replace(board.find("|v歩v歩v歩v歩v歩v歩v歩v歩v歩|三"), std::string("|v歩v歩v歩v歩v歩v歩v歩v歩v歩|三").size(),
                      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|三");
        kifu_tree tree;
        const bool ok = read_kif(board + c.line + "\n手数--\n", tree);
        ASSERT_EQ(ok, c.reads);
        if (!ok) continue;
        EXPECT_EQ(hand_count(tree.start(), 2, 0), c.rooks);
        EXPECT_EQ(hand_count(tree.start(), 14, 0), c.pawns);
    }
}

TEST(KifHeader, Diagrams) {
    kifu_tree tree;
    ASSERT_TRUE(read_kif(std::string(standard_diagram) + "先手の持駒：なし\n後手番\n手数--\n", tree));
    EXPECT_TRUE(tree.start().same_position([] {
        kifu_position p;
        p.set_side(-1);
        return p;
    }()));

    std::string two_kings = standard_diagram;
    two_kings.replace(two_kings.find("v香v桂"), std::string("v香v桂").size(), "v玉v桂");
    EXPECT_FALSE(read_kif(two_kings + "手数--\n", tree));
    std::string no_border = standard_diagram;
    no_border.erase(no_border.rfind("+---"));
    EXPECT_FALSE(read_kif(no_border + "先手の持駒：なし\n手数--\n", tree));
    std::string short_line = standard_diagram;
    short_line.replace(short_line.find("| ・ ・ ・ ・ ・ ・ ・ ・ ・|四"), std::string("| ・ ・ ・ ・ ・ ・ ・ ・ ・|四").size(),
                       "| ・ ・ ・");
    EXPECT_FALSE(read_kif(short_line + "手数--\n", tree));
    // Hands lines without a diagram are checked but change nothing.
    ASSERT_TRUE(read_kif("手合割：角落ち\n上手の持駒：なし\n下手の持駒：なし\n手数--\n", tree));
    EXPECT_EQ(tree.handicap, 2);
}

TEST(KifHeader, HeaderWithoutAnEndLine) {
    const std::string text = "先手：A\n後手：B\n   1 ７六歩(77)\n";
    kifu_tree tree;
    ASSERT_TRUE(read_kif(text, tree));
    EXPECT_TRUE(main_moves(tree).empty()) << "every line is header for a tree";
    kifu_array array;
    EXPECT_FALSE(read_kif_array(text, array)) << "for a batch record the lines stay and the body fails";
    EXPECT_TRUE(read_kif_array("先手：A\n\n   1 ７六歩(77)\n", array)) << "an empty line ends a batch header";
    EXPECT_EQ(array.size(), 2);
}

TEST(KifHeader, NamesOnly) {
    TempFolder folder;
    std::array<std::string, 2> names;
    ASSERT_TRUE(read_kif_names(folder.write("a.kif", "\x90\xe6\x8e\xe8\x81\x46X\r\n\x8c\xe3\x8e\xe8\x81\x46Y\r\n"), names));
    EXPECT_EQ(names[0], "X");
    EXPECT_EQ(names[1], "Y");
    // Hands lines before the name lines mark their sides as met, so the names stay empty.
    std::array<std::string, 2> none;
    const std::string hands_first = "後手の持駒：なし\n先手の持駒：なし\n先手：X\n";
    ASSERT_TRUE(read_kif_names(folder.write("b.kifu", hands_first), none, true));
    EXPECT_EQ(none[0], "");
    EXPECT_FALSE(read_kif_names(folder / "missing.kif", names));
}

TEST(KifHeader, TokenMapsAndHandicapTests) {
    EXPECT_EQ(kif_digit_value("７"), 7);
    EXPECT_EQ(kif_digit_value("同"), 99);
    EXPECT_EQ(kif_digit_value("7"), -1);
    EXPECT_EQ(kif_numeral_value("十"), 10);
    EXPECT_EQ(kif_piece_value("杏"), 13);
    EXPECT_EQ(kif_piece_value("成"), 100);
    EXPECT_EQ(kif_piece_value("象"), -1);
    EXPECT_TRUE(matches_handicap_setup(handicap_setup(2), 2));
    EXPECT_FALSE(matches_handicap_setup(handicap_setup(0), 2)) << "the bishop stands where code 2 has none";
    EXPECT_TRUE(matches_handicap_setup(handicap_setup(2), 0)) << "pieces in the box are not looked at";
    kifu_piece_list with_hand = handicap_setup(2);
    with_hand[5].square = 1;
    EXPECT_FALSE(matches_handicap_setup(with_hand, 2));
    EXPECT_EQ(handicap_first_side(0), 0);
    EXPECT_EQ(handicap_first_side(10), 0);
    EXPECT_EQ(handicap_first_side(3), -1);
}

}  // namespace
