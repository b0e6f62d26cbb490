#include "search_test_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "core/sfen.h"

std::unique_ptr<shogiban> sfen_board(const std::string& sfen) {
    auto board = std::make_unique<shogiban>();
    piece_list list;
    int side = 0;
    std::string error;
    if (!parse_sfen(sfen, list, side, &error)) {
        ADD_FAILURE() << "bad SFEN " << sfen << ": " << error;
        return board;
    }
    board->set_position(list, side, true);
    return board;
}

move_word usi(const shogiban& board, const std::string& text) {
    if (text.size() < 4) return 0;
    auto at = [&](char file, char rank) { return make_square(file - '0', rank - 'a' + 1); };
    if (text[1] == '*') {
        static const char letters[] = "RBGSNLP";
        static const int kinds[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};
        const char* p = std::strchr(letters, text[0]);
        if (p == nullptr || *p == '\0') return 0;
        return make_drop(at(text[2], text[3]), kinds[p - letters]);
    }
    const int from = at(text[0], text[1]);
    const int to = at(text[2], text[3]);
    const bool promote = text.size() > 4 && text[4] == '+';
    const int kind = board.kind_at(from);
    if (kind == 0) return 0;
    return make_move(from, to, kind + (promote ? 1 : 0), promote);
}
