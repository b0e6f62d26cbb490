// Stand-in for the search's quiet-move filter until it is merged: keeps every move.
#include "core/pool.h"
#include "core/shogiban.h"

void prune_quiet_moves(const shogiban&, move_list&, int) {}
