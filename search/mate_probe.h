#pragma once
// The node search's calls into the mate solvers. Until the solvers are built every probe answers
// "not settled" (-1); these two functions are the only places that change when they arrive.
#include "core/pool.h"
#include "core/position_key.h"
#include "core/shogiban.h"

// Mate result of the mate probe for the side to move: >= 0 mate in that many plies (its first move in
// `move`), -1 not settled, -2 no mate. `current` is the board's key, `other` a second key to look up.
int probe_mate_in_search(int thread, shogiban& board, const position_key& current, const position_key& other,
                         move_word& move);
// Df-pn for the side to move with a node budget: >= 0 mate in that many plies (the line in `line`), -1
// not settled, -2 no mate.
int probe_dfpn_mate(int thread, shogiban& board, int node_budget, move_list& line);
