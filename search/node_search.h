#pragma once
// The per-node work below the parallel node search: one child move searched with its cost charged to the
// depth budget, the frontier search of the last three plies, the static quiescence, the one-ply search and
// the evaluation as a value for the side to move. Values follow search_rules.h.
#include "core/pool.h"
#include "core/shogiban.h"

struct split_node;

// The static evaluation from the side to move's view, truncated toward zero.
int evaluate_for_side(const shogiban& board, int thread);
// The evaluation a node search makes of its own position (the same value).
int evaluate_counted(const shogiban& board, int thread);

// Searches one move of a node and returns its value from the node's view (-9999999 when stopped). `move`
// may get its cost rewritten; the legal and non-losing counts are incremented in place; `child_pv`
// receives the child's line. `node` is the shared record the move is searched for, or null.
int search_child(int kind, int thread, split_node* node, shogiban& board, int ply, int used, int max, int alpha,
                 int beta, int anchor, int child_anchor, move_word hint1, move_word hint2, move_word& move,
                 int& legal_count, int& non_losing_count, bool probe_first, bool& gives_check, move_list& child_pv);
// The node search of the last three plies: the hash move, recaptures and a null move, widened by the
// threat the null move shows, each answered by the quiescence. Returns the value; `pv` gets the line.
int search_frontier(int thread, shogiban& board, int ply, int alpha, int beta, move_word hash_move, int anchor,
                    move_list& pv, int depth);
// Static quiescence: stand pat, then capture gains by static exchange, mate-in-one tests. `cell` holds the
// node's evaluation (10000000 until filled). Returns the value; `pv` gets the capture found.
int quiesce(int thread, shogiban& board, int ply, int alpha, int beta, int anchor, int& cell, move_list& pv);
// The whole search at a budget of one ply: 99998 for a mate in one, else the best evaluation after one
// move less the exchange on its square; `pv` gets the move alone (the null move when none is legal).
int search_one_ply(int thread, shogiban& board, move_list& pv);
