#pragma once
// The node search's calls into the mate solvers, on its Searcher's mate and transposition tables.
#include "core/pool.h"
#include "core/position_key.h"
#include "core/shogiban.h"
#include "mate/mate_table.h"
#include "search/search_state.h"

class trans_table;

// The game-tree search's cheap mate probe for the side to move: follows mates already known to the mate
// table (under `key` or `second_key`, another key of the same position), the transposition table and
// the one-move mate finder, without searching. Returns the ply at which a known mating line ends, with
// its first move in `move`, or -1 when nothing is known. Proofs it follows are written to both tables.
int search_mate_in_search(mate_table& table, trans_table& tt, int thread, shogiban& board, const position_key& key,
                          const position_key& second_key, move_word& move);

// The cheap mate probe for the side to move (search_mate_in_search) on the search's tables: >= 0 the ply at
// which a known mate ends (its first move in `move`), -1 nothing known. `current` is the board's key, `other`
// a second key.
int probe_mate_in_search(const search_state& state, int thread, shogiban& board, const position_key& current,
                         const position_key& other, move_word& move);
// Df-pn for the side to move on the search's mate table with a node budget and the quiet checks pruned: >= 0
// mate in that many plies (the line in `line`), -1 not settled, -2 no mate.
int probe_dfpn_mate(const search_state& state, int thread, shogiban& board, int node_budget, move_list& line);
