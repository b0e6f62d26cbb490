#pragma once
// The search's quick mate finders: a one-move mate filtered by the king's escape squares, and a
// three-ply mate built on it.
#include "core/pool.h"
#include "core/shogiban.h"

// Looks for a move of the side to move that mates at once (never a pawn drop). On success the list holds
// that move alone and the result is true; otherwise the list is unchanged and the result false.
bool find_mate_in_one(int thread, shogiban& board, move_list& list);
// Looks for a check after which every evasion meets a mate in one. On success the list holds the line
// (check, evasion, mate; or the check alone when it mates at once) and the result is true; else false.
bool find_mate_in_three(int thread, shogiban& board, move_list& list);
// True when the side to move, in check after `last_move`, has no evasion that leaves its king safe.
// False when it attacks the enemy king, and after a pawn drop (a pawn-drop mate is scored by the caller).
bool is_checkmate(int thread, shogiban& board, move_word last_move);
