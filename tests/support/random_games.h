#pragma once
// Legal moves as plain move words and random picks among them, for the tests and benchmarks that play
// random games. Header-only: the core library is all it needs.
#include <random>
#include <vector>

#include <string>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"

// The legal moves of the board's position, in generation order; empty when the side to move has none.
inline std::vector<move_word> legal_moves(shogiban& board) {
    move_list list;
    generate_legal_moves(board, list);
    std::vector<move_word> out;
    out.reserve(list.size());
    for (const list_node& n : list) out.push_back(n.move);
    return out;
}

// The legal move the USI text names, 0 when none.
inline move_word legal_usi_move(shogiban& board, const std::string& text) {
    for (move_word m : legal_moves(board))
        if (move_to_usi(m) == text)
            return move_body(m);
    return 0;
}

// One of `moves` chosen by the next number of `rng`, so a seed replays the same game; 0 when `moves` is empty.
inline move_word pick_move(const std::vector<move_word>& moves, std::mt19937& rng) {
    return moves.empty() ? 0 : moves[rng() % moves.size()];
}
