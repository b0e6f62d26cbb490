#include "core/setup_rules.h"

#include <string>

std::string setup_rule_fault(const piece_list& pieces) {
    bool pawn_on_file[2][10] = {};
    for (const piece_entry& p : pieces) {
        if (!is_playing_square(p.square)) continue;
        const int file = file_of(p.square);
        // Ranks counted from the owner's far side: 1 is the last rank it moves towards.
        const int rank = p.owner == FIRST ? rank_of(p.square) : 10 - rank_of(p.square);
        const std::string side = p.owner == FIRST ? "first player's " : "second player's ";
        if ((p.kind == PAWN || p.kind == LANCE) && rank == 1)
            return "a " + side + (p.kind == PAWN ? "pawn" : "lance") + " on the last rank";
        if (p.kind == KNIGHT && rank <= 2) return "a " + side + "knight on the last two ranks";
        if (p.kind != PAWN) continue;
        bool& seen = pawn_on_file[p.owner == FIRST ? 0 : 1][file];
        if (seen) return "two of the " + side + "pawns on file " + std::to_string(file) + " (二歩)";
        seen = true;
    }
    return {};
}
