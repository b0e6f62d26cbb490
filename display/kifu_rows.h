#pragma once
// The rows of the record window without the window: row i stands for the node at ply i of the record's current
// line (row 0 the initial position), with its three column texts and the node's child count, which marks the
// next row with "+" when the line branches there.
#include <string>
#include <vector>

class kifu_node;
class kifu_tree;

// The texts of one row: "手数", "指し手", "時間".
struct kifu_row {
    std::string number;
    std::string move;
    std::string time;
    bool operator==(const kifu_row&) const = default;
};

class kifu_row_model {
public:
    // Only the initial row.
    kifu_row_model();

    // Appends the row of a node: the initial row (child count 1) for the initial node, else "%2d:" with "*" for a comment, the notation with "+" when the previous row's node has
    // several children, and "%d秒".
    void Append(const kifu_node& node);
    // Keeps rows 0..row (at least row 0).
    void TruncateAfter(int row);
    // Row 0 and a row for every move node of the current line (result nodes get none).
    void Rebuild(const kifu_tree& tree);
    // Drops the rows from `row` on, then appends the node at that ply and every following node of the current
    // line that is a move or the initial position.
    void RefillFrom(const kifu_tree& tree, int row);

    int Count() const { return static_cast<int>(m_rows.size()); }
    const kifu_row& Row(int i) const { return m_rows[i]; }
    int ChildCount(int i) const { return m_counts[i]; }
    // A row number clamped into the rows; below -1 (or past the end) the last row.
    int Clamp(int row) const;

private:
    std::vector<kifu_row> m_rows;
    std::vector<int> m_counts;
};

// The node at a ply of the current line, nullptr past its end.
kifu_node* kifu_node_at_ply(const kifu_tree& tree, int ply);

// The alternatives shown by the branch window for a row: when a row follows it and the node at that ply has at
// least two children, their notations and the index of the selected child; else false.
bool kifu_branch_choices(const kifu_tree& tree, int row, int row_count, std::vector<std::string>& texts,
                         int& selected);
