#pragma once
// The placement rules a position set up from outside (a board diagram, an SFEN) must keep: no side with two
// unpromoted pawns on one file, and no piece standing where it could never move again.
#include <string>

#include "core/types.h"

// The first rule the pieces break, as a short English phrase ("two of the first player's pawns on file 5 (二歩)"); empty
// when they keep every rule.
std::string setup_rule_fault(const piece_list& pieces);
