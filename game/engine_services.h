#pragma once
// The engine service the given-move turn calls that is still being finished elsewhere: the check-reply
// solver. When the solver lands, this body becomes a single call.
#include <vector>

#include "core/types.h"

class shogiban;

// solve_check_reply with a node limit: 0 when the side to move is checkmated; otherwise -1 with one legal
// reply in `line` (the solver's "unsettled, here is a fallback"). The board comes back unchanged.
int SolveCheckReply(shogiban& board, long long node_limit, std::vector<move_word>& line);
