#include "search/mate_probe.h"

#include "search/dfpn.h"
#include "search/mate_solver.h"
#include "search/searcher.h"

int probe_mate_in_search(int thread, shogiban& board, const position_key& current, const position_key& other,
                         move_word& move) {
    move = 0;
    return search_mate_in_search(Searcher::mate_table(), Searcher::trans_table(), thread, board, current, other, move);
}

int probe_dfpn_mate(int thread, shogiban& board, int node_budget, move_list& line) {
    return dfpn(Searcher::mate_table(), thread, node_budget, board, board.key(), board.side(), line, true);
}
