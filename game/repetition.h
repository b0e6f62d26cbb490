#pragma once
// Four-fold repetition over the current line of a game record: a draw, or a loss for a side that gave check
// with every move of the cycle.
#include <array>
#include <cstdint>
#include <vector>

class kifu_node;
class kifu_tree;

// One move of the line: the position key after it (all three words) and whether it gave check.
struct repetition_entry {
    std::array<std::uint32_t, 3> key{};
    bool check = false;
};

enum class repetition_result {
    none,                  // fewer than four occurrences of the last position
    draw,                  // 千日手
    mover_loses,           // the side that made the last move checked with every move of the cycle
    side_to_move_loses,    // the other side did
};

// Judges the line of moves from the first move after the start position to the last move (the start position
// itself never counts). Walks back from the last move counting the positions equal to the last one; at the
// fourth, the mover loses when every one of its moves since the earliest of the four gave check (tested
// first, so it loses also when both sides checked throughout), else the side to move loses when all of its
// moves did, else the game is drawn.
repetition_result DetectRepetition(const std::vector<repetition_entry>& line);

// Whether the line's last move continues a cycle of checks: its position occurred before with the same side to
// move, and every move of the mover since then (the last one included) gave check. Carried on to the fourth
// occurrence, such a cycle loses for the mover; the opponent can always repeat it.
bool ContinuesPerpetualCheck(const std::vector<repetition_entry>& line);

// The moves of the record's selected line from the root to its end, result and other non-move nodes left out.
std::vector<repetition_entry> RepetitionLine(const kifu_tree& record);
// The moves from the root to `last`, a node of any line of the record, by the way each node was reached.
std::vector<repetition_entry> RepetitionLine(const kifu_tree& record, const kifu_node* last);
