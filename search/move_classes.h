#pragma once
// The selection policy of the game-tree search: which moves a node searches at all, and how much of the
// depth budget (1/100 ply, in bits 21-31 of each move word) each one consumes. Cheap classes are the
// forcing ones; dear ones the quiet positional moves, switched on only from a given remaining budget.
#include "core/pool.h"
#include "core/shogiban.h"

// Appends the candidate moves of a node with their costs to `list` (a move may come several times, from
// several classes). `remaining` is the node's remaining budget, `alpha_minus_eval` its alpha minus its
// static value, `threat_line` the line of its null-move search (may be empty), `threatened` that the null
// move lost to a mate, `root_option` the search's root option (the own-piece moves at the root from a
// budget of 300). In check only captures of the checker, king moves and interpositions.
void classify_moves(int thread, shogiban& board, move_word last_move, int ply, bool root_option, int remaining,
                    bool in_check, bool threatened, int alpha_minus_eval, const move_list& threat_line,
                    move_list& list);
// Appends moves that attack enemy pieces (skewers, traps, attacks on pieces and their defenders), each
// with its cost; nothing when the side to move is in check.
void generate_attack_moves(int thread, shogiban& board, int remaining, int alpha_minus_eval, move_list& list);
// Appends moves that save the threatened square `square` (moving its own piece away, blocking the lines
// to it, defending it) with costs from `base_cost`; `low` (remaining < 400) and `mid` (remaining < 600)
// drop losing answers.
void generate_threat_answers(shogiban& board, int square, int base_cost, bool low, bool mid, move_list& list);
