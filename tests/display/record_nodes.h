#pragma once
// Record nodes for the record window's tests: a move's payload with its notation, time and comment.
#include "records/kifu_tree.h"

inline kifu_node_data move_data(const char* notation, int time, const char* comment = "") {
    kifu_node_data d;
    d.kind = node_move;
    d.notation = notation;
    d.time = time;
    d.comment = comment;
    return d;
}
