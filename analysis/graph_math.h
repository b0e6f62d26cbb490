#pragma once
// The numbers and texts of the two evaluation graphs that do not need a window: where a ply and a value lie on
// the curve, which ply a click means, and the texts of the move list. Qt-free.
#include <string>
#include <vector>

#include "analysis/graph_row.h"
#include "records/move_quality.h"

// The x of ply i on a curve of n rows in a client w wide: 20 with fewer than two rows.
int GraphPlyX(int ply, int rows, int width);
// The y of a value on a client h high: +scale (and beyond) lies 20 below the top edge when side is +1, mirrored
// when it is -1.
int GraphPointHeight(int value, int height, int side, int scale = 5000);
// The graph's scale for its rows: the least of 1000, 2000, 3000 and 5000 that holds every value (a mate's value
// is drawn at the edge), so that a game of small swings does not run flat along the axis.
int GraphScale(const std::vector<GraphRow>& rows);
// The point heights of the rows at their scale, -1 for a row without value.
std::vector<int> GraphPointHeights(const std::vector<GraphRow>& rows, int height, int side);
// The ply nearest to a click at x, clamped to the rows; 0 with one row, and 0 while the client is too narrow to
// hold a curve (40 or less), where the formula would divide by zero.
int GraphClickPly(int x, int rows, int width);

// An engine line as one text: the moves joined, "定跡手" in brackets when book_brackets is set, every "　"
// dropped, then every trailing pass with its side mark.
std::string JoinLineText(const std::vector<std::string>& line, bool book_brackets);
// The judgement of a value with the value: "先手有利 (   500)"; "互角" is padded with "　　" to line up.
std::string JudgementValueText(int value);

// One row of a graph's move list.
struct GraphListRow {
    std::string item;       // "%d: " and the move (the start row without number)
    std::string comment;    // the mark's text, analysis graph only
    std::string line;       // the engine's line, or "<mark>" in the evaluation graph
    std::string judgement;  // the value's judgement, "----" without value
    bool operator==(const GraphListRow&) const = default;
};
// The list of a graph (mode 0 evaluation, 1 analysis) from its rows and marks. The analysis graph shows each
// row's judgement on the next row: the value of the position in which the move was played.
std::vector<GraphListRow> GraphListTexts(int mode, const std::vector<GraphRow>& rows,
                                         const std::vector<move_quality>& marks);
