#include "game/repetition.h"

#include <algorithm>

#include "records/kifu_tree.h"

repetition_result DetectRepetition(const std::vector<repetition_entry>& line) {
    if (line.empty()) return repetition_result::none;
    const auto& last = line.back().key;
    int count = 0;
    // [0]: moves at even distance from the end (the mover's), [1]: the others (the side to move's).
    bool all_checks[2] = {true, true};
    for (std::size_t distance = 0; distance < line.size(); ++distance) {
        const repetition_entry& entry = line[line.size() - 1 - distance];
        if (!entry.check) all_checks[distance % 2] = false;
        if (entry.key == last) ++count;
        if (count == 4) {
            if (all_checks[0]) return repetition_result::mover_loses;
            if (all_checks[1]) return repetition_result::side_to_move_loses;
            return repetition_result::draw;
        }
    }
    return repetition_result::none;
}

bool ContinuesPerpetualCheck(const std::vector<repetition_entry>& line) {
    if (line.empty()) return false;
    const auto& last = line.back().key;
    // Even distances from the end are the mover's moves; the position after one of them has the same side to move.
    for (std::size_t distance = 0; distance < line.size(); distance += 2) {
        const repetition_entry& entry = line[line.size() - 1 - distance];
        if (distance > 0 && entry.key == last) return true;
        if (!entry.check) return false;
    }
    return false;
}

std::vector<repetition_entry> RepetitionLine(const kifu_tree& record) {
    std::vector<repetition_entry> line;
    for (const kifu_node* node = record.root().next(); node; node = node->next()) {
        if (node->kind != node_move) continue;
        line.push_back({node->key, node->check != 0});
    }
    return line;
}

std::vector<repetition_entry> RepetitionLine(const kifu_tree& record, const kifu_node* last) {
    std::vector<repetition_entry> line;
    for (const kifu_node* node = last; node != nullptr && node != &record.root(); node = node->prev())
        if (node->kind == node_move) line.push_back({node->key, node->check != 0});
    std::reverse(line.begin(), line.end());
    return line;
}
