#pragma once
// The book half of the root probe: which moves of the engine's book may be played in a position, and the
// weighted draw among them.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "book/joseki_file.h"

// Draws r uniformly from 0 .. total - 1 (total > 0) from 32-bit outputs: r is the high word of
// output x total; outputs whose low word falls below (2^32 - total) mod total are drawn again.
template <typename Generator>
uint32_t draw_below(Generator& rng, uint32_t total) {
    const uint32_t threshold = static_cast<uint32_t>(-total) % total;
    for (;;) {
        uint64_t product = uint64_t(static_cast<uint32_t>(rng())) * total;
        if (static_cast<uint32_t>(product) >= threshold) return static_cast<uint32_t>(product >> 32);
    }
}

// What the probe asks of the position: whether a book move is legal there, and whether the position after
// it is forbidden (marked so in the transposition table).
struct book_probe_tests {
    std::function<bool(uint32_t move)> legal;
    std::function<bool(uint32_t move)> forbidden;
};

// Chooses a book move for the position: the unmarked, legal moves (only those sharing a flag with `mask`
// when any of them does) that do not lead to a forbidden position, drawn by weight from `rng`. The chosen
// move word (with its weight bits) goes to `chosen`; the root probe draws from program_rng(). False when
// the position is not in the book or no candidate has a weight.
template <typename Generator>
bool choose_book_move(joseki_file& book, const position_key& key, uint32_t mask, const book_probe_tests& tests,
                      Generator& rng, uint32_t& chosen);

// The candidates of choose_book_move with their total weight; exposed for the book's own tests.
bool book_candidates(joseki_file& book, const position_key& key, uint32_t mask, const book_probe_tests& tests,
                     std::vector<joseki_move_pair>& candidates, uint64_t& total);

template <typename Generator>
bool choose_book_move(joseki_file& book, const position_key& key, uint32_t mask, const book_probe_tests& tests,
                      Generator& rng, uint32_t& chosen) {
    std::vector<joseki_move_pair> candidates;
    uint64_t total = 0;
    // A sum past 32 bits can only come from a broken book.
    if (!book_candidates(book, key, mask, tests, candidates, total) || total < 1 || total > UINT32_MAX) return false;
    uint32_t r = draw_below(rng, static_cast<uint32_t>(total));
    uint64_t running = 0;
    for (const joseki_move_pair& c : candidates) {
        running += joseki_weight(c.move);
        if (running > r) {
            chosen = c.move;
            return true;
        }
    }
    return false;
}

// The book choice of the root probe on a board: a move is legal when a game accepts it (the mover's king
// is not left attacked, a pawn drop does not mate); `forbidden` is the transposition table's test of the
// position after the move. The root probe passes program_rng().
template <typename Generator>
bool choose_book_move(joseki_file& book, shogiban& board, uint32_t mask,
                      const std::function<bool(uint32_t move)>& forbidden, Generator& rng, uint32_t& chosen) {
    book_probe_tests tests{[&board](uint32_t move) { return is_fully_legal(board, move_body(move)); }, forbidden};
    return choose_book_move(book, board.key(), mask, tests, rng, chosen);
}
