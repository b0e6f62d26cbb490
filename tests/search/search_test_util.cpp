#include "search_test_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "core/sfen.h"
#include "tests/support/random_games.h"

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


std::unique_ptr<shogiban> replay(const std::string& moves) {
    auto board = std::make_unique<shogiban>();
    std::istringstream in(moves);
    std::string word;
    while (in >> word) {
        const move_word m = usi(*board, word);
        if (m == 0 || !board->is_legal(m)) {
            ADD_FAILURE() << "bad move " << word << " in " << moves;
            break;
        }
        board->do_move(m);
    }
    return board;
}

std::vector<std::string> data_lines(const std::string& name) {
    std::ifstream in(std::string(HAYATEBAN_TEST_DATA) + name);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

std::string random_game(unsigned seed, int plies) {
    std::mt19937 rng(seed);
    shogiban board;
    std::string text;
    for (int i = 0; i < plies; ++i) {
        const std::vector<move_word> moves = legal_moves(board);
        if (moves.empty()) break;
        std::vector<move_word> forcing;
        for (move_word m : moves)
            if (move_promotes(m) || (!is_drop(m) && board.kind_at(move_to(m)) != 0)) forcing.push_back(m);
        const move_word m = pick_move(!forcing.empty() && rng() % 3 == 0 ? forcing : moves, rng);
        board.do_move(m);
        if (!text.empty()) text += ' ';
        text += move_to_usi(m);
    }
    return text;
}
