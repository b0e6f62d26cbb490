#include "analysis/graph_marks.h"

#include <gtest/gtest.h>

namespace {

GraphRow row(const char* text, int value, std::vector<std::string> line = {}) { return {text, std::move(line), value, true}; }
GraphRow blank(const char* text) { return {text, {}, 0, false}; }

TEST(GraphMarks, TheEvaluationGraphJudgesUnexpectedOpponentMoves) {
    // The engine plays second; its rows carry values and the reply it expected. The human's rows have none.
    const std::vector<GraphRow> given = {
        blank("▲７六歩"),
        row("△３四歩", 0, {"▲２六歩"}),
        blank("▲２六歩"),  // the expected move: no mark
        row("△８四歩", -50, {"▲２五歩"}),
        blank("▲６八飛"),  // unexpected, the engine's value rises by 1200 for the second player: bad for the first
        row("△８八角成", -1250, {"▲同銀"}),
        blank("▲同銀"),
        row("△４五角", -1300, {"▲５八金"}),
    };
    const std::vector<GraphRow> rows = GraphRowsWithStart(graph_evaluation, given, 0);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].text, "初期局面");
    const std::vector<move_quality> marks = ComputeGraphMarks(graph_evaluation, rows);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].move_number, 5);
    EXPECT_EQ(marks[0].quality, 2);
    EXPECT_TRUE(marks[0].losing) << "the second player leads at the end: the first player's move lost";
    EXPECT_EQ(LosingMovePly(marks), 5);
}

TEST(GraphMarks, TheAnalysisGraphKeepsOneLosingMoveOfTheSideBehind) {
    const std::vector<GraphRow> rows = {
        row("初期盤面", 0),
        row("▲７六歩", 0, {"▲７六歩"}),       // the engine's own choice: no mark
        row("△３二金", -100, {"△３四歩"}),    // 100 better for the second player: no mark
        row("▲６八飛", -600, {"▲２六歩"}),    // -500 for the first player from -100: dubious, may lose
        row("△４二玉", 700, {"△８四歩"}),     // -1300 for the second from +600: bad, may lose
        row("▲２二角成", 100, {"▲６六歩"}),   // -600 for the first from +700: dubious only
        row("△同銀", 800, {"△同飛"}),         // -700 for the second from -100: dubious, may lose
        row("▲５八金", 1500, {"▲６六歩"}),    // +700 for the first: a good move
    };
    const std::vector<move_quality> marks = ComputeGraphMarks(graph_analysis, rows);
    ASSERT_EQ(marks.size(), 5u);
    const int numbers[] = {3, 4, 5, 6, 7};
    const int qualities[] = {1, 2, 1, 1, 0};
    int losing = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(marks[i].move_number, numbers[i]);
        EXPECT_EQ(marks[i].quality, qualities[i]) << numbers[i];
        losing += marks[i].losing;
    }
    EXPECT_EQ(losing, 1) << "one losing move is kept";
    EXPECT_EQ(LosingMovePly(marks) % 2, 0) << "of the second player, who is behind at the end";
    EXPECT_NE(LosingMovePly(marks), 0);
}

TEST(GraphMarks, RowsWithoutValuesOrLinesAreNotJudged) {
    EXPECT_TRUE(ComputeGraphMarks(graph_analysis, {}).empty());
    EXPECT_TRUE(ComputeGraphMarks(graph_evaluation, GraphRowsWithStart(graph_evaluation, {}, 0)).empty());
    const std::vector<GraphRow> rows = {row("初期盤面", 0), row("▲７六歩", -3000), blank("△３四歩"),
                                        row("▲２六歩", 3000, {"▲２六歩"})};
    EXPECT_TRUE(ComputeGraphMarks(graph_analysis, rows).empty())
        << "no line, no value before, or the move the engine chose";
    EXPECT_EQ(LosingMovePly({}), 0);
}

}  // namespace
