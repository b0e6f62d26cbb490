#include "analysis/graph_row.h"

#include "records/kifu_tree.h"

std::vector<GraphRow> BuildGraphRows(const kifu_tree& record, bool analysis) {
    std::vector<GraphRow> rows;
    const kifu_node* root = &record.root();
    for (const kifu_node* node = root; node != nullptr; node = node->next()) {
        if (node->kind == node_result)
            continue;
        GraphRow row;
        row.text = node == root ? "初期盤面" : node->notation;
        const kifu_eval& eval = node->evals[analysis ? 1 : 0];
        if (eval.value != kifu_no_value) {
            row.has_value = true;
            row.value = eval.value;
            row.line = eval.pv;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
