#pragma once
// The rows of the two evaluation graphs, built from the record. Qt-free.
#include <string>
#include <vector>

class kifu_tree;

// One ply of a graph: the move's notation (or the start's name), the engine's line and the value from the
// first player's side when the ply has one.
struct GraphRow {
    std::string text;
    std::vector<std::string> line;
    int value = 0;
    bool has_value = false;
    bool operator==(const GraphRow&) const = default;
};

// The rows of the record's current line from the root along the selected children, result nodes left out:
// "初期盤面" for the root, the notation otherwise; the value and line of each node's first evaluation (the
// engine's in a game) or, with `analysis`, its second (the record analysis). A value of 99999999 is none.
std::vector<GraphRow> BuildGraphRows(const kifu_tree& record, bool analysis);
