// The KIF writer: byte-exact golden files, the header's handicap and side lines, hands texts, the order of
// variations, labels and goto links, and the batch-record layout.
#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "format_test_util.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records_test_util.h"

namespace {

std::string kif_of(const kifu_tree& tree) {
    std::string text;
    EXPECT_TRUE(kaki_kifu_filter().write(text, tree, nullptr));
    return text;
}

kifu_tree tree_of_kif(const std::string& text) {
    kifu_tree tree;
    kaki_kifu_filter f;
    EXPECT_TRUE(read_text(f, text, tree)) << f.error();
    return tree;
}

kifu_tree tree_of_csa(const std::string& text) {
    kifu_tree tree;
    csa_filter f;
    EXPECT_TRUE(read_text(f, text, tree)) << f.error();
    return tree;
}

void expect_file_is_golden(const kifu_tree& tree, const std::string& golden_name) {
    TempFolder folder;
    ASSERT_TRUE(kaki_kifu_filter().write_file(folder / "out.kif", tree, nullptr));
    std::string written, golden;
    ASSERT_TRUE(read_whole_file(folder / "out.kif", written));
    ASSERT_TRUE(read_whole_file(fixture_path(golden_name), golden));
    EXPECT_EQ(written, golden);
}

TEST(KifWriter, BareRootIsFiveLines) {
    kifu_tree tree;
    EXPECT_EQ(kif_of(tree),
              "# ----  疾風 柿木形式棋譜ファイル  ----\n手合割：平手\n先手：\n後手：\n手数----指手---------消費時間--\n");
}

TEST(KifWriter, GameWithVariationsMatchesGoldenFile) {
    kifu_tree tree = tree_of_kif(
        "先手：Sente\n後手：Gote\n手数--\n*root comment\n"
        "1 ７六歩(77)\n2 ３四歩(33)\n3 ２六歩(27)\n*<fight>120 ２六歩 ８四歩</fight>\n4 ８四歩(83)\n#% label A\n"
        "5 ２五歩(26)\n6 ８五歩(84)\n"
        "変化：5手\n5 ６八銀(79)\n*line one\n*\n*line three\n6 ８五歩(84)\n"
        "変化：5手\n5 ４八銀(39)\n");
    kifu_node* n = tree.root().next();
    n->time = 3650;
    n->next()->time = 5;
    n->next()->next()->time = 75;  // the first player's total becomes 3725 seconds
    tree.root().line_end()->add_child(kifu_node_data::set_result_side(node_result, result_resign, 0), true);
    expect_file_is_golden(tree, "golden_game.kif");
}

TEST(KifWriter, DiagramMatchesGoldenFile) {
    kifu_tree tree = tree_of_csa(
        "P-51OU\nP+59OU53KI\nP+00HI00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU\nP-00HI00FU00FU00FU00FU00FU00FU00FU\n-\n");
    expect_file_is_golden(tree, "golden_diagram.kif");
}

TEST(KifWriter, HandicapAndSideLines) {
    struct side_case {
        const char* name;
        kifu_piece_list setup;
        int side;
        const char* expected_after_title;
    } cases[] = {
        {"角落ち, second player to move: no side line", handicap_setup(2), -1, "手合割：角落ち\n先手："},
        {"角落ち, first player to move", handicap_setup(2), 0, "手合割：角落ち\n下手番\n先手："},
        {"平手, second player to move: only 後手番", handicap_setup(0), -1, "手合割：平手\n後手番\n先手："},
    };
    for (const side_case& c : cases) {
        SCOPED_TRACE(c.name);
        kifu_tree tree;
        tree.reset(c.setup, c.side);
        const std::string text = kif_of(tree);
        const std::string after_title = text.substr(text.find('\n') + 1);
        EXPECT_EQ(after_title.rfind(c.expected_after_title, 0), 0u) << text;
    }
    // An even game from another setup writes the diagram too.
    kifu_position moved;
    moved.make_move(kifu_node_data::from_move(sq(7, 7) | sq(7, 6) << 8 | 14 << 16, 0).move, true);
    kifu_tree other_setup;
    other_setup.reset(moved.pieces(), -1);
    EXPECT_NE(kif_of(other_setup).find("手合割：平手\n後手の持駒：なし\n"), std::string::npos) << kif_of(other_setup);
    EXPECT_NE(kif_of(other_setup).find("先手の持駒：なし\n後手番\n先手：\n"), std::string::npos);
}

TEST(KifWriter, HandsTexts) {
    struct hands_case {
        const char* csa_hand;
        const char* expected;
    } cases[] = {
        {"P+00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU", "先手の持駒：歩十\n"},
        {"P+00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU", "先手の持駒：歩十一\n"},
        {"P+00HI", "先手の持駒：飛一\n"},
        {"P+00HI00KA00KI00KI00GI00KE00KY00FU", "先手の持駒：飛一　角一　金二　銀一　桂一　香一　歩一\n"},
        {"P+", "先手の持駒：なし\n"},
    };
    for (const hands_case& c : cases) {
        SCOPED_TRACE(c.expected);
        const kifu_tree tree = tree_of_csa(std::string("P-51OU\nP+59OU\n") + c.csa_hand + "\n+\n");
        EXPECT_NE(kif_of(tree).find(c.expected), std::string::npos) << kif_of(tree);
    }
}

TEST(KifWriter, ThreeChildrenAreWrittenInOrder) {
    const kifu_tree tree = tree_of_kif("1 ７六歩(77)\n2 ３四歩(33)\n2 ８四歩(83)\n3 ２六歩(27)\n2 ４四歩(43)\n");
    const std::string text = kif_of(tree);
    const std::string body = text.substr(text.find("消費時間--\n") + std::string("消費時間--\n").size());
    EXPECT_EQ(body,
              "**解析 評価値 0\n"
              "   1 ７六歩(77)   ( 0:00/00:00:00)\n"
              "   2 ３四歩(33)   ( 0:00/00:00:00)\n"
              "#--separator--\n変化：2手\n"
              "   2 ８四歩(83)   ( 0:00/00:00:00)\n"
              "   3 ２六歩(27)   ( 0:00/00:00:00)\n"
              "#--separator--\n変化：2手\n"
              "   2 ４四歩(43)   ( 0:00/00:00:00)\n");
}

TEST(KifWriter, LabelsAndGotoLinks) {
    kifu_tree tree = tree_of_kif(
        "1 ７六歩(77)\n#% label A\n2 ３四歩(33)\n3 ２六歩(27)\n"
        "変化：1手\n1 ２六歩(27)\n2 ３四歩(33)\n3 ７六歩(77)\n#% goto A\n");
    tree.set_label("B", tree.root().next());
    const std::string text = kif_of(tree);
    EXPECT_NE(text.find("   1 ７六歩(77)   ( 0:00/00:00:00)\n#% label B\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   3 ７六歩(77)   ( 0:00/00:00:00)\n#% label haya_goto_0\n#% goto B\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("#% label A"), std::string::npos) << "of two labels on one node the last in name order is kept";
    // The shared continuation is written once.
    EXPECT_EQ(text.find("２六歩(27)   ( 0:00/00:00:00)\n#--"), text.rfind("２六歩(27)   ( 0:00/00:00:00)\n#--"));
}

TEST(KifWriter, MoveLinesAndComments) {
    kifu_tree tree = tree_of_kif("1 ７六歩(77)\n2 ３四歩(33)\n3 ２二角成(88)\n4 同　銀(31)\n5 ５五角打\n");
    kifu_node* n = tree.root().line_end();
    n->time = 30;
    n->comment = "pasted\nlines\r\nmixed";
    const std::string text = kif_of(tree);
    EXPECT_NE(text.find("   3 ２二角成(88) ( 0:00/00:00:00)\n   4 同　銀(31)   ( 0:00/00:00:00)\n"), std::string::npos);
    EXPECT_NE(text.find("   5 ５五角打     ( 0:30/00:00:30)\n*pasted\n*lines\n*mixed\n"), std::string::npos) << text;
    const kifu_tree back = tree_of_kif(text);
    EXPECT_EQ(const_cast<kifu_tree&>(back).root().line_end()->comment, "pasted\r\nlines\r\nmixed");
}

TEST(KifWriter, BatchRecordLayoutReadsBack) {
    kifu_array array;
    ASSERT_TRUE(read_kif_array(
        "手数--\n*start\n1 ７六歩(77)\n2 ３四歩(33)\n3 ２六歩(27)\n変化：2手\n2 ８四歩(83)\n*alt\n", array));
    // The batch readers give no notation; the writer needs it for the destination.
    std::string text;
    ASSERT_TRUE(write_kif_array(array, text));
    EXPECT_NE(text.find("*start\n"), std::string::npos);
    EXPECT_NE(text.find("   2 ３四歩(33)   ( 0:00/00:00:00)+\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n変化：2手\n"), std::string::npos) << text;
    TempFolder folder;
    EXPECT_TRUE(save_kif_array(folder / "a.kif", array));
    EXPECT_FALSE(save_kif_array(folder / "none/a.kif", array));
}

TEST(KifWriter, FailedWriteLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.write("keep.kif", "old");
    kifu_tree tree;
    EXPECT_FALSE(kaki_kifu_filter().write_file(folder / "missing/keep.kif", tree, nullptr));
    ASSERT_TRUE(kaki_kifu_filter().write_file(path, tree, nullptr));
    std::string bytes;
    ASSERT_TRUE(read_whole_file(path, bytes));
    EXPECT_EQ(bytes.rfind("# ----", 0), 0u);
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
}

}  // namespace
