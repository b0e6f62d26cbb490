#include "book/book_probe.h"

bool book_candidates(joseki_file& book, const position_key& key, uint32_t mask, const book_probe_tests& tests,
                     std::vector<joseki_move_pair>& candidates, uint64_t& total) {
    std::vector<joseki_move_pair> moves;
    if (!book.find_moves(key, moves)) return false;
    std::vector<joseki_move_pair> usable;
    bool restricted = false;
    for (const joseki_move_pair& m : moves) {
        if (m.mark >= joseki_marked || !tests.legal(m.move)) continue;
        usable.push_back(m);
        restricted = restricted || (m.mark & mask & joseki_flag_mask) != 0;
    }
    total = 0;
    for (const joseki_move_pair& m : usable) {
        if (restricted && (m.mark & mask & joseki_flag_mask) == 0) continue;
        if (tests.forbidden(m.move)) continue;
        candidates.push_back(m);
        total += joseki_weight(m.move);
    }
    return true;
}
