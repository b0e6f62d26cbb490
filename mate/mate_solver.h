#pragma once
// Mate solvers that search by depth: the shortest mate by iterative deepening over the attacker's checks,
// the reply of a side in check that resists mate longest, and the rebuild of a mating line from the mate
// table. Results as for df-pn: >= 0 the mate length in plies, -1 not settled, -2 no mate. The node
// counter and limit belong to each call.
#include <string>

#include "core/pool.h"
#include "core/position_key.h"
#include "core/shogiban.h"
#include "mate/mate_table.h"

// The node limit of solve_mate unless the caller gives one.
constexpr long long DEFAULT_MATE_NODE_LIMIT = 100'000'000;

// Conventions of the numbers in the mate table, for rebuild_mate_line.
enum class mate_convention { depth_limited, dfpn };

// Finds the shortest forced mate of `attacker` (side word) by deepening the maximum ply 1, 3, ... 99;
// when the attacker is not to move it searches after a pass. The board comes back unchanged. Returns the
// mate length with the line in `line` (attacker's move first), -1 not settled (node limit, stop byte),
// or -2 no mate. Logs the outcome and the nodes to DebugLog; `nodes` receives the nodes searched.
int solve_mate(mate_table& table, int thread, shogiban& board, int attacker, move_list& line,
               long long node_limit = DEFAULT_MATE_NODE_LIMIT, long long* nodes = nullptr);

// Chooses the reply of the side to move, which must be in check: an evasion after which df-pn (within
// `budget` nodes each) finds no mate, else the evasion the depth-limited search shows resisting longest.
// The reply is the first move of `line` (unchanged when not in check). Returns -2 when not in check or
// when an evasion escapes, -1 when an evasion was not settled (or the final search was not), else the
// mate length (0: no evasion at all). The table is cleared before and during the run.
int solve_check_reply(mate_table& table, int thread, long long budget, shogiban& board, move_list& line);

// Appends to `line` the best moves the table holds for `attacker` from the position `board` / `key`
// on, while each is pseudo-legal. The walk stops at a position without a mate record, at a position it
// has met before, or after `max_moves` moves. The board comes back unchanged.
void rebuild_mate_line(const mate_table& table, shogiban& board, const position_key& key, int attacker,
                       move_list& line, mate_convention convention, int max_moves);

// Plays `line` from the board's position with full legality checks and says what is wrong with it as a
// mating line of `attacker` (side word): an illegal move, an attacker's move that gives no check, or an end
// where the defender is not mated (checkmated, or left only futile drops: drops between king and checker
// that are taken, from beyond, into such a mate). Empty for a good line. The board comes back unchanged.
std::string mating_line_fault(shogiban& board, int attacker, const move_list& line);

// The second player's hand counts as a hand word (unary fields, pawn count), as for the first player.
hand_word second_player_hand_word(const shogiban& board);

