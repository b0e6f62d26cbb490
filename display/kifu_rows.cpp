#include "display/kifu_rows.h"

#include "records/kifu_tree.h"
#include "records/notation.h"

#include <cstdio>

kifu_row_model::kifu_row_model() : m_rows{{"----", "初期局面", "----"}}, m_counts{1} {}

void kifu_row_model::Append(const kifu_node& node) {
    m_result.reset();
    if (node.kind == node_initial) {
        // The initial row counts as unbranched: row 1 never carries "+", the branch window shows the choice.
        m_rows.push_back({"----", "初期局面", "----"});
        m_counts.push_back(1);
        return;
    }
    const int children = static_cast<int>(node.children().size());
    const int ply = Count();
    char number[32], time[32];
    std::snprintf(number, sizeof number, "%2d:", ply);
    // Minutes and seconds, as a clock shows them: 115 seconds is "1:55".
    std::snprintf(time, sizeof time, "%d:%02d", node.time / 60, node.time % 60);
    // A game's result node carries no notation: the row names the result as a record file does, concerning the
    // side to move (a foul of the side that just moved is 反則勝ち).
    const bool result = node.kind == node_result;
    kifu_row row{number, result ? node.result_text() : node.notation, result ? "" : time};
    if (!node.comment.empty()) row.number += "*";
    if (!m_counts.empty() && m_counts.back() > 1) row.move += "+";
    if (result) {
        m_result = std::move(row);
        return;
    }
    m_rows.push_back(std::move(row));
    m_counts.push_back(children);
}

void kifu_row_model::TruncateAfter(int row) {
    m_result.reset();
    const std::size_t keep = static_cast<std::size_t>(row < 0 ? 1 : row + 1);
    if (m_rows.size() > keep) m_rows.resize(keep);
    if (m_counts.size() > keep) m_counts.resize(keep);
}

void kifu_row_model::Rebuild(const kifu_tree& tree) {
    m_rows.clear();
    m_counts.clear();
    m_result.reset();
    m_rows.push_back({"----", "初期局面", "----"});
    m_counts.push_back(1);
    for (const kifu_node* n = tree.root().next(); n; n = n->next())
        if (n->kind == node_move || n->kind == node_result) Append(*n);
}

void kifu_row_model::RefillFrom(const kifu_tree& tree, int row) {
    if (row < 0) row = 0;
    m_result.reset();
    if (static_cast<std::size_t>(row) < m_rows.size()) {
        m_rows.resize(row);
        m_counts.resize(row);
    }
    for (const kifu_node* n = kifu_node_at_ply(tree, row); n; n = n->next())
        if (n->kind != node_empty) Append(*n);
}

int kifu_row_model::Clamp(int row) const {
    if (row < -1 || row >= Count()) return Count() - 1;
    return row < 0 ? 0 : row;
}

kifu_node* kifu_node_at_ply(const kifu_tree& tree, int ply) {
    if (ply < 0) return nullptr;
    return tree.step(const_cast<kifu_node*>(&tree.root()), ply);
}

bool kifu_branch_choices(const kifu_tree& tree, int row, int row_count, std::vector<std::string>& texts,
                         int& selected) {
    texts.clear();
    selected = -1;
    const kifu_node* node = kifu_node_at_ply(tree, row);
    if (!node || row + 1 >= row_count || node->children().size() < 2) return false;
    for (const kifu_node* child : node->children()) texts.push_back(child->notation);
    selected = node->index_of_child(node->next());
    return true;
}
