#include "game/engine_services.h"

#include "core/movegen.h"
#include "core/shogiban.h"

int SolveCheckReply(shogiban& board, long long node_limit, std::vector<move_word>& line) {
    (void)node_limit;
    line.clear();
    move_list moves;
    generate_legal_moves(board, moves);
    if (moves.empty()) return 0;
    line.push_back(moves.first()->move);
    return -1;
}
