#pragma once
// Shared by the book editor and book command tests: a scratch book at the start position and moves by their
// CSA text.
#include "../book/book_test_util.h"
#include "analysis/joseki_editor.h"
#include "core/shogiban.h"
#include "records/csa_filter.h"

#include <numeric>

// The legal move of the board whose CSA text ("+7776FU") is given; 0 when there is none.
inline move_word csa_move(shogiban& board, const std::string& text) { return csa_text_move(board, text); }

// The sum of the adopted weights of a position's entries.
inline int adopted_sum(const std::vector<joseki_move_pair>& entries) {
    int sum = 0;
    for (const joseki_move_pair& e : entries)
        if (e.mark < joseki_marked) sum += static_cast<int>(joseki_weight(e.move));
    return sum;
}

inline std::vector<int> weights_of(const std::vector<joseki_move_pair>& entries) {
    std::vector<int> w;
    for (const joseki_move_pair& e : entries) w.push_back(static_cast<int>(joseki_weight(e.move)));
    return w;
}
