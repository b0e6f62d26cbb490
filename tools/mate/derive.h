#pragma once
// Longer mates derived from a proved one (the mate tool's --derive).
#include <string>

#include "mate/mate_table.h"

// Walks the mate `seed_sfen` (the first player to mate, shortest mate `seed_length` plies) backwards for
// `minutes`: takes back a defender's move and the attacker's check before it, keeping the earlier position
// when every other check has a reply that df-pn (within `nodes`) shows escaping and every other reply to the
// check is mated. Each kept step adds at least two plies to the shortest mate. Prints each position that goes
// further back than any before as a suite line. Returns the tool's exit code.
int derive_longer_mates(mate_table& table, const std::string& seed_sfen, int seed_length, unsigned seed,
                        long long nodes, double minutes);
