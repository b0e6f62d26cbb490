#pragma once
// Long mates of our own (the mate tool's --compose) and the check of stored mating lines (--replay).
#include <string>

#include "mate/mate_table.h"

// Searches for long mates for `minutes`: random sparse positions (the second player's king among its own
// pieces, a few attacking pieces, a small hand, every other piece out of play) grown by random changes
// (pieces moved, added or taken, either hand changed) that df-pn (within `nodes`) proves with a mating line
// at least as long. Prints each position whose line reaches `min_length` plies as a suite line followed by
// a "#line" line with the mating line. With a suite file `from`, growth starts from its mates first; then
// it starts again mostly from the longest mates grown so far.
int compose_long_mates(mate_table& table, unsigned seed, double minutes, long long nodes, int min_length,
                       const std::string& from);

// A designed family of long mates whose length grows with its size: the second player's king in the corner
// of the first player's home rank shuttles between two squares while a horse, checking at every move, saws
// up a staircase to take a lance `size` steps away and saws back to drop it (8 * size + 1 plies). Prints the
// sizes 1..`max_size` that df-pn (within `nodes`) proves as suite lines with their "#line" lines and says
// where a line is not as long as designed; the exit code is 1 when a proof is missing or shorter.
int print_fetch_family(mate_table& table, int max_size, long long nodes);

// For each mate of a suite file, the positions one attacker's piece (on the board or in hand) short of it
// that df-pn (within `nodes`) disproves although the attacker still has a check: printed as "none" lines.
int spoil_mates(mate_table& table, const std::string& path, long long nodes);

// Replays every "#line" of a suite file against the position of the suite line before it: each move
// legal, each attacker's move a check, the last one mate, and as many plies as the line says. Prints
// each fault; returns the tool's exit code.
int replay_mating_lines(const std::string& path);
