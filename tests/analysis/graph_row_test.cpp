#include "analysis/graph_row.h"

#include "records/kifu_tree.h"

#include <gtest/gtest.h>

namespace {

kifu_node_data move_node(const char* notation, int game_value, int analysis_value) {
    kifu_node_data d;
    d.kind = node_move;
    d.notation = notation;
    if (game_value != kifu_no_value)
        d.evals[0] = {game_value, {"△３四歩", "▲２六歩"}};
    if (analysis_value != kifu_no_value)
        d.evals[1] = {analysis_value, {"定跡手"}};
    return d;
}

TEST(GraphRows, FollowTheSelectedLineWithoutResultNodes) {
    kifu_tree record;
    kifu_node* a = record.root().add_child(move_node("▲７六歩", 30, 25), true);
    a->add_child(move_node("▲２六歩", 99, kifu_no_value), false); // a side line, not selected
    kifu_node* b = a->add_child(move_node("△３四歩", kifu_no_value, -10), true);
    b->add_child(kifu_node_data::set_result(node_result, result_resign), true);
    record.root().evals[1] = {12, {}};

    std::vector<GraphRow> game = BuildGraphRows(record, false);
    ASSERT_EQ(game.size(), 3u) << "root and two moves; the result node has no row";
    EXPECT_EQ(game[0], (GraphRow{"初期盤面", {}, 0, false}));
    EXPECT_EQ(game[1], (GraphRow{"▲７六歩", {"△３四歩", "▲２六歩"}, 30, true}));
    EXPECT_EQ(game[2], (GraphRow{"△３四歩", {}, 0, false})) << "a node without a value has no point";

    std::vector<GraphRow> analysis = BuildGraphRows(record, true);
    ASSERT_EQ(analysis.size(), 3u);
    EXPECT_EQ(analysis[0], (GraphRow{"初期盤面", {}, 12, true})) << "the root's record-analysis value";
    EXPECT_EQ(analysis[1].value, 25);
    EXPECT_EQ(analysis[2], (GraphRow{"△３四歩", {"定跡手"}, -10, true}));
}

} // namespace
