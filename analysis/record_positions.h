#pragma once
// The positions of game records, for the learning tools: .csa, .kif, .ki2 (main line) and .hpos files (the
// plies a position file marks as unscored, its random openings, are played but not offered).
#include <functional>
#include <string>
#include <vector>

#include "core/shogiban.h"

struct record_selection {
    int every = 1;                      // offer every K-th position
    int max_positions = 0x7fffffff;     // at most this many
    int skip_plies = 0;                 // not the first plies of a game
};

// Calls visit(board before the move, recorded move, previous move) for the selected positions. A record
// that cannot be read writes "<path>: reason" to `errors` and stops the walk (false); an illegal move in a
// position file ends that game only.
bool walk_record_positions(const std::vector<std::string>& files, const record_selection& selection,
                           const std::function<void(shogiban&, move_word, move_word)>& visit, std::ostream& errors);
