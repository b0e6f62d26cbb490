// The record window's rows: texts, "+" and "*" marks, result nodes, truncation, refills and branch choices.
#include "display/kifu_rows.h"

#include "records/kifu_tree.h"
#include "record_nodes.h"

#include <gtest/gtest.h>

namespace {

// 1 ７六歩 (alternative ２六歩), 2 ３四歩 (commented), 3 ２六歩 (alternatives ６六歩, ５六歩), 4 ８四歩, then a result.
struct branched_record {
    kifu_tree tree;
    kifu_node* first_alternative;
    branched_record() {
        kifu_node* n1 = tree.root().add_child(move_data("▲７六歩(77)", 3), true);
        first_alternative = tree.root().add_child(move_data("▲２六歩(27)", 1), false);
        kifu_node* n2 = n1->add_child(move_data("△３四歩(33)", 5, "角道"), true);
        kifu_node* n3 = n2->add_child(move_data("▲２六歩(27)", 115), true);
        n2->add_child(move_data("▲６六歩(67)", 2), false);
        n2->add_child(move_data("▲５六歩(57)", 2), false);
        kifu_node* n4 = n3->add_child(move_data("△８四歩(83)", 2), true);
        n4->add_child(kifu_node_data::set_result(node_result, result_resign), true);
    }
};

TEST(KifuRows, RebuildListsMovesWithMarksAndTheResultLast) {
    branched_record r;
    kifu_row_model rows;
    rows.Rebuild(r.tree);
    ASSERT_EQ(rows.Count(), 5) << "the result row is no ply";
    ASSERT_EQ(rows.ListCount(), 6);
    ASSERT_NE(rows.Result(), nullptr);
    EXPECT_EQ(*rows.Result(), (kifu_row{" 5:", "投了", ""}));
    EXPECT_EQ(rows.Row(0), (kifu_row{"----", "初期局面", "----"}));
    // The first move branches, but the initial row counts as unbranched: no "+" on row 1.
    EXPECT_EQ(rows.Row(1), (kifu_row{" 1:", "▲７六歩(77)", "0:03"}));
    EXPECT_EQ(rows.Row(2), (kifu_row{" 2:*", "△３四歩(33)", "0:05"}));
    EXPECT_EQ(rows.Row(3), (kifu_row{" 3:", "▲２六歩(27)+", "1:55"}));
    EXPECT_EQ(rows.Row(4), (kifu_row{" 4:", "△８四歩(83)", "0:02"}));
    EXPECT_EQ(rows.ChildCount(2), 3);
}

TEST(KifuRows, TheBranchWindowShowsOnRowZeroWhenTheFirstMoveBranches) {
    branched_record r;
    kifu_row_model rows;
    rows.Rebuild(r.tree);
    std::vector<std::string> texts;
    int selected = -1;
    ASSERT_TRUE(kifu_branch_choices(r.tree, 0, rows.Count(), texts, selected));
    EXPECT_EQ(texts, (std::vector<std::string>{"▲７六歩(77)", "▲２六歩(27)"}));
    EXPECT_EQ(selected, 0);
    ASSERT_TRUE(kifu_branch_choices(r.tree, 2, rows.Count(), texts, selected));
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_FALSE(kifu_branch_choices(r.tree, 1, rows.Count(), texts, selected));
    EXPECT_FALSE(kifu_branch_choices(r.tree, 4, rows.Count(), texts, selected)) << "no row after the last";
}

TEST(KifuRows, RefillFromFollowsANewLineAndTruncateKeepsTheHead) {
    branched_record r;
    kifu_row_model rows;
    rows.Rebuild(r.tree);
    r.tree.root().set_next(r.first_alternative);
    rows.RefillFrom(r.tree, 1);
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_EQ(rows.Row(1).move, "▲２六歩(27)");
    rows.RefillFrom(r.tree, 0);
    EXPECT_EQ(rows.Count(), 2);
    EXPECT_EQ(rows.Row(0).move, "初期局面");
    rows.TruncateAfter(0);
    EXPECT_EQ(rows.Count(), 1);
    rows.TruncateAfter(-5);
    EXPECT_EQ(rows.Count(), 1) << "the initial row always stays";
}

TEST(KifuRows, TheResultRowFollowsAppendsTruncationsAndRefills) {
    branched_record r;
    kifu_row_model rows;
    // A pasted record's rows go in one by one; a game's result node has no notation of its own.
    for (const kifu_node* n = r.tree.root().next(); n; n = n->next()) rows.Append(*n);
    EXPECT_EQ(rows.Count(), 5);
    ASSERT_NE(rows.Result(), nullptr);
    EXPECT_EQ(rows.Result()->move, "投了");
    kifu_node* last = kifu_node_at_ply(r.tree, 4);
    last->add_child(kifu_node_data::set_result(node_result, result_repetition), false)->comment = "同一局面";
    rows.TruncateAfter(4);
    EXPECT_EQ(rows.Result(), nullptr) << "truncating drops the result";
    last->set_next(last->child_at(1));
    rows.RefillFrom(r.tree, 5);
    ASSERT_NE(rows.Result(), nullptr);
    EXPECT_EQ(*rows.Result(), (kifu_row{" 5:*", "千日手", ""}));
    rows.Append(*kifu_node_at_ply(r.tree, 4));
    EXPECT_EQ(rows.Result(), nullptr) << "a later row replaces it";
}

// A foul's row names the result as the record file does, concerning the side to move: the first player's foul
// after his own ▲７六歩 is 後手's 反則勝ち, before any move his 反則負け.
TEST(KifuRows, AFoulRowNamesTheResultForTheSideToMove) {
    const std::uint32_t pawn_76 = 126u | 109u << 8 | 14u << 16;
    struct foul_case {
        int moves;
        int fouler;
        const char* row;
    };
    const foul_case cases[] = {{1, 0, "反則勝ち"}, {1, -1, "反則負け"}, {0, 0, "反則負け"}, {0, -1, "反則勝ち"}};
    for (const foul_case& c : cases) {
        SCOPED_TRACE(c.row);
        kifu_tree tree;
        kifu_node* last = &tree.root();
        if (c.moves == 1) last = last->add_child(kifu_node_data::from_move(pawn_76, 0), true);
        last->add_child(kifu_node_data::set_result_side(node_result, result_foul_loss, c.fouler), true);
        kifu_row_model rows;
        rows.Rebuild(tree);
        ASSERT_NE(rows.Result(), nullptr);
        EXPECT_EQ(rows.Result()->move, c.row);
    }
}

TEST(KifuRows, RowNumbersClampIntoTheRows) {
    kifu_row_model rows;
    branched_record r;
    rows.Rebuild(r.tree);
    const std::pair<int, int> cases[] = {{-99, 4}, {-1, 0}, {0, 0}, {3, 3}, {4, 4}, {9, 4}};
    for (const auto& [in, out] : cases) EXPECT_EQ(rows.Clamp(in), out) << in;
}

}  // namespace
