#include "core/perft.h"

#include "core/movegen.h"

namespace {

std::uint64_t count_nodes(shogiban& b, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return count_legal_moves(b);
    move_list moves;
    generate_all_moves(b, moves);
    std::uint64_t nodes = 0;
    for (const list_node& n : moves) {
        b.do_move_fast(n.move);
        if (legal_after(b, n.move)) nodes += count_nodes(b, depth - 1);
        b.undo_move_fast();
    }
    return nodes;
}

}  // namespace

std::uint64_t perft(shogiban& b, int depth) {
    // The board keeps its move count through perft's board-only moves: the last ply starts from it.
    if (b.board_move_count(b.side()) < 0) b.keep_move_count();
    return count_nodes(b, depth);
}

std::vector<std::pair<move_word, std::uint64_t>> perft_divide(shogiban& b, int depth) {
    std::vector<std::pair<move_word, std::uint64_t>> result;
    if (depth <= 0) return result;
    move_list moves;
    generate_all_moves(b, moves);
    for (const list_node& n : moves) {
        b.do_move_fast(n.move);
        if (legal_after(b, n.move)) result.emplace_back(n.move, perft(b, depth - 1));
        b.undo_move_fast();
    }
    return result;
}
