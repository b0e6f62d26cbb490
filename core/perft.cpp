#include "core/perft.h"

#include "core/movegen.h"

namespace {

// True when a move of the piece on `from` to `to` keeps the own king on `king` covered, the side to
// move not being in check: only a pinned piece leaving its line exposes the king.
bool keeps_king_covered(const shogiban& b, int king, int from, int to, int opp) {
    const int step = unit_step(from - king);
    if (step == 0 || unit_step(to - king) == step) return true;
    for (int q = king + step; q != from; q += step)
        if (b.occupant(q) != OCC_EMPTY) return true;
    const std::uint32_t head = shogiban::list_head(from, opp);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
        const attack_entry& a = b.entry(e);
        if (!a.direct()) break;
        if (a.slides() && unit_step(int(a.attacker) - from) == step) return false;
    }
    return true;
}

// The number of legal moves, deciding most without making them: out of check, a king move is legal
// when no opponent piece attacks its target, another piece's move unless it leaves a pin line, and a
// drop unless it is a pawn drop that checks (which might mate).
std::uint64_t count_legal_moves(shogiban& b) {
    move_list moves;
    generate_all_moves(b, moves);
    const int c = side_index(b.side());
    const int opp = 1 - c;
    const int king = b.king_square(c);
    const int enemy_king = b.king_square(opp);
    const bool in_check = king != 0 && b.count_attackers(king, opp) > 0;
    std::uint64_t n = 0;
    for (const list_node& node : moves) {
        const move_word m = node.move;
        bool decided = !in_check, ok = true;
        if (decided) {
            if (is_drop(m)) {
                decided = !(move_kind(m) == PAWN && enemy_king != 0 && move_to(m) + (c == 0 ? -17 : 17) == enemy_king);
            } else if (king == 0) {
                ok = true;
            } else if (move_from(m) == king) {
                ok = b.count_attackers(move_to(m), opp) == 0;
            } else {
                ok = keeps_king_covered(b, king, move_from(m), move_to(m), opp);
            }
        }
        if (!decided) {
            b.do_move_fast(m);
            ok = legal_after(b, m);
            b.undo_move_fast();
        }
        n += ok;
    }
    return n;
}

}  // namespace

std::uint64_t perft(shogiban& b, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return count_legal_moves(b);
    move_list moves;
    generate_all_moves(b, moves);
    std::uint64_t nodes = 0;
    for (const list_node& n : moves) {
        b.do_move_fast(n.move);
        if (legal_after(b, n.move)) nodes += perft(b, depth - 1);
        b.undo_move_fast();
    }
    return nodes;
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
