#pragma once
// The rows of the record window without the window: row i stands for the node at ply i of the record's current
// line (row 0 the initial position), with its three column texts and the node's child count, which marks the
// next row with "+" when the line branches there. A line that ends in a result (投了, 千日手 ...) lists it as a
// row of its own after the last ply row, numbered as a record file numbers it; it shows no position of its own,
// so Count() and the row numbers of plies leave it out.
#include <optional>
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

    // Appends the row of a node: the initial row (child count 1) for the initial node, else "%2d:" with "*" for
    // a comment, the notation with "+" when the previous row's node has several children, and "%d秒". A result
    // node becomes the result row (no time); a later row replaces it.
    void Append(const kifu_node& node);
    // Keeps rows 0..row (at least row 0) and drops the result row.
    void TruncateAfter(int row);
    // Row 0, a row for every move node of the current line and its result row.
    void Rebuild(const kifu_tree& tree);
    // Drops the rows from `row` on and the result row, then appends the node at that ply and every following
    // node of the current line.
    void RefillFrom(const kifu_tree& tree, int row);

    // The ply rows: row i shows ply i.
    int Count() const { return static_cast<int>(m_rows.size()); }
    const kifu_row& Row(int i) const { return m_rows[i]; }
    // The result row after the ply rows, null when the line ends without one.
    const kifu_row* Result() const { return m_result ? &*m_result : nullptr; }
    // The rows a list shows: the ply rows and the result row.
    int ListCount() const { return Count() + (m_result ? 1 : 0); }
    int ChildCount(int i) const { return m_counts[i]; }
    // A row number clamped into the rows; below -1 (or past the end) the last row.
    int Clamp(int row) const;

private:
    std::vector<kifu_row> m_rows;
    std::vector<int> m_counts;
    std::optional<kifu_row> m_result;
};

// The node at a ply of the current line, nullptr past its end.
kifu_node* kifu_node_at_ply(const kifu_tree& tree, int ply);

// The alternatives shown by the branch window for a row: when a row follows it and the node at that ply has at
// least two children, their notations and the index of the selected child; else false.
bool kifu_branch_choices(const kifu_tree& tree, int row, int row_count, std::vector<std::string>& texts,
                         int& selected);
