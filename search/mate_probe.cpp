#include "search/mate_probe.h"

int probe_mate_in_search(int, shogiban&, const position_key&, const position_key&, move_word& move) {
    move = 0;
    return -1;
}

int probe_dfpn_mate(int, shogiban&, int, move_list&) { return -1; }
