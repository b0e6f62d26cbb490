#include "game/move_comment_table.h"

namespace {

// Move words compare on squares, piece and promotion; the upper bits carry a search cost or book weight.
constexpr std::uint32_t kMoveBits = 0x1FFFFF;

bool same_move(std::uint32_t a, std::uint32_t b) { return ((a ^ b) & kMoveBits) == 0; }

}  // namespace

void MoveCommentTable::Select(std::uint32_t move) {
    differs = !same_move(move, correct_move);
    if (!differs) {
        selected = correct_text;
        return;
    }
    selected.clear();
    for (const auto& [other, text] : others) {
        if (same_move(other, move)) selected = text;
    }
}
