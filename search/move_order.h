#pragma once
// A node's move list: the classified candidates, adjusted by the node's history (reply tables, nearness
// to the last move), sorted by cost with the cheapest copy of each move kept, and, with enough budget and a
// loaded model, re-costed by the move-prediction model. Also the reply tables.
#include "core/pool.h"
#include "core/shogiban.h"
#include "search/search_state.h"

// Fills `out` with the node's ordered moves, by the search's reply tables and settings (the move before the
// root, the root option, the move-prediction model). `remaining` is the node's budget, `threatened` that its
// null move lost to a mate, `searched` the moves it already searched, `threat_line` its null-move line.
void order_moves(const reply_tables& replies, const search_settings& settings, int thread, shogiban& board, int ply,
                 int remaining, bool in_check, bool threatened, int alpha_minus_eval, const move_list& searched,
                 const move_list& threat_line, move_list& out);
// Re-costs every move of the list with the move-prediction model (the previous move given). Returns false,
// leaving the list alone, while the model is null or not completely loaded.
bool predict_move_costs(const maxent_float_model* model, int thread, shogiban& board, move_list& list,
                        move_word last_move);

// Slot of the previous move `previous` of side `side` in a reply table.
int reply_slot(int side, move_word previous);
// Stores `entry` (low 21 bits a move, bits 21-31 its priority) unless the slot holds a higher priority.
void record_reply_move(reply_table& table, int side, move_word previous, move_word entry);
// The slot's move with cost 100 (the null move when empty).
move_word reply_move(const reply_table& table, int side, move_word previous);
