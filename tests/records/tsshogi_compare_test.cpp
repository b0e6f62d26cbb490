// Our notation against tsshogi's for the moves of random positions (fixture written by
// tests/tools/tsshogi_notation.mjs).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/sfen.h"
#include "core/shogiban.h"
#include "records/kifu_tree.h"
#include "records/notation.h"

namespace {

int usi_square(const std::string& s) { return make_square(s[0] - '0', s[1] - 'a' + 1); }

// A move in USI on a board; 0 for text that is no move there.
move_word usi_to_move(const std::string& usi, const shogiban& board) {
    static const std::string drop_letters = "RBGSNLP";
    static constexpr int drop_kinds[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};
    if (usi.size() >= 4 && usi[1] == '*') {
        const auto letter = drop_letters.find(usi[0]);
        return letter == std::string::npos ? 0 : make_drop(usi_square(usi.substr(2, 2)), drop_kinds[letter]);
    }
    if (usi.size() < 4) return 0;
    const int from = usi_square(usi.substr(0, 2)), to = usi_square(usi.substr(2, 2));
    const bool promote = usi.size() == 5 && usi[4] == '+';
    return make_move(from, to, board.kind_at(from) + (promote ? 1 : 0), promote);
}

// Their side marks are ☗ and ☖, and they always write "同" without the full-width space.
std::string normalised(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"☗", "▲"}, {"☖", "△"}, {"同　", "同"}}) {
        for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
            text.replace(pos, from.size(), to);
    }
    return text;
}

TEST(TsshogiNotation, BothWritersAgreeWithTheFixture) {
    std::ifstream in(std::string(HAYATEBAN_TEST_DATA) + "records/tsshogi_notation.txt");
    ASSERT_TRUE(in) << "fixture missing";
    shogiban board;
    kifu_position record;
    move_word previous = 0;
    int positions = 0, moves = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "position") {
            std::string board_text, side, hands, number, last;
            fields >> board_text >> side >> hands >> number >> last;
            piece_list list;
            int side_word = 0;
            std::string error;
            ASSERT_TRUE(parse_sfen(board_text + " " + side + " " + hands + " " + number, list, side_word, &error)) << error;
            board.set_position(list, side_word, true);
            ASSERT_TRUE(record.set(list, side_word));
            previous = last == "-" ? 0 : make_move(0, usi_square(last.substr(2, 2)), 1, false);
            ++positions;
            continue;
        }
        std::string text;
        fields >> text;
        const move_word m = usi_to_move(first, board);
        ASSERT_NE(m, 0u) << line;
        const std::string expected = normalised(text);
        EXPECT_EQ(normalised(move_to_ki2_text(m, board, previous)), expected) << line;
        kifu_node node;
        static_cast<kifu_node_data&>(node) = kifu_node_data::from_move(m, record);
        node.make_notation(record, is_null_move(previous) ? 0 : move_to(previous));
        EXPECT_EQ(normalised(node.notation), expected) << line;
        ++moves;
    }
    EXPECT_EQ(positions, 350);
    EXPECT_GT(moves, 4000);
}

}  // namespace
