#pragma once
// The value the node search's frontier gives a move, in the form a fit differentiates. The frontier values a
// move as minus the static quiescence of the position after it: that position's evaluation plus the best
// static-exchange gain found there, or a mate found. Neither the gain nor a mate depends on the weights, so the
// value is linear in them: the features of the position after the move, plus a constant. A leaf found once
// with one set of weights gives the search's value under any other.
#include <cstdint>
#include <vector>

#include "core/evaluate.h"
#include "core/types.h"
#include "learn/packed_leaf.h"

class shogiban;
struct search_state;

struct frontier_leaf {
    piece_list position{};  // the position whose evaluation the value reads
    int side = 0;           // its side to move
    int gain = 0;           // added to its evaluation, from `side`'s view (centipawns)
    bool fixed = false;     // a mate or a king left in capture: the value is `gain` alone, no evaluation

    // The part of the value that no weight moves, from the first player's view.
    double constant() const { return side == FIRST ? gain : -gain; }
};

// The frontier's value of `board`'s position from its side to move: the quiescence the node search calls,
// with the full window, on a board set afresh to the position (so no game history). Fills `leaf`. Uses search
// thread index 0 (one a calling thread) and the tables of a Searcher's `state`.
int frontier_position(const search_state& state, const shogiban& board, frontier_leaf& leaf);
// The frontier's value of the legal `move` in `board`'s position, from the mover's view: minus the value of
// the position after it. `leaf` gets that position's leaf.
int frontier_move(const search_state& state, const shogiban& board, move_word move, frontier_leaf& leaf);
// The same value of `board`'s position as it stands (its ply and the moves before it kept, as a search reaches
// it), on the search bound to the calling thread.
int frontier_here(shogiban& board, frontier_leaf& leaf);

// A leaf's features appended to `out` (none when fixed); returns its constant(). The value from the first
// player's view is the features times the weights plus that.
double frontier_features(const frontier_leaf& leaf, std::vector<eval_feature>& out);
// The value weights w give a leaf, from the first player's view, unrounded (what a fit differentiates).
double frontier_value(const frontier_leaf& leaf, const double* w);
// The same from the leaf's side to move, the evaluation truncated as the search truncates it: the value the
// search's quiescence returns under weights w.
int frontier_search_value(const frontier_leaf& leaf, const double* w);

// A leaf in 52 bytes, for trainers that keep millions.
struct packed_frontier_leaf {
    std::int32_t gain;
    packed_leaf position;
    std::uint8_t flags;  // bit 0: the second player to move; bit 1: fixed

    void pack(const frontier_leaf& leaf) {
        gain = leaf.gain;
        position.pack(leaf.position);
        flags = static_cast<std::uint8_t>((leaf.side == SECOND ? 1 : 0) | (leaf.fixed ? 2 : 0));
    }
    void unpack(frontier_leaf& leaf) const {
        leaf.gain = gain;
        position.unpack(leaf.position);
        leaf.side = flags & 1 ? SECOND : FIRST;
        leaf.fixed = (flags & 2) != 0;
    }
};
