// A wrong answer is met with the reply that refutes it before the explanation: the next-move problems' reply
// from our engine, the mate problems' from the defence played.
#include "training/wrong_answer.h"

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "records/kifu_position.h"
#include "records/kifu_tree.h"
#include "search/searcher.h"

#include "support/random_games.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

shogiban board_of(const char* sfen) {
    piece_list list;
    int side = FIRST;
    EXPECT_TRUE(parse_sfen(sfen, list, side));
    return shogiban(list, side);
}

// A record of the USI line from the position, the explanation as its root comment.
kifu_tree record_of(const char* sfen, const char* moves, const std::string& comment = {}) {
    piece_list list;
    int side = FIRST;
    EXPECT_TRUE(parse_sfen(sfen, list, side));
    kifu_tree tree;
    tree.reset(list, side);
    tree.root().comment = comment;
    kifu_position position(tree);
    shogiban board(list, side);
    kifu_node* node = &tree.root();
    std::istringstream in(moves);
    for (std::string text; in >> text;) {
        const move_word m = legal_usi_move(board, text);
        EXPECT_NE(m, 0u) << text;
        kifu_node* child = node->add_child(kifu_node_data::from_move(m, position), true);
        position.make_move(*child);
        board.do_move(m);
        node = child;
    }
    return tree;
}

TEST(WrongAnswer, ANextMoveIsMetByTheEnginesReplyThenTheExplanation) {
    Searcher searcher(1u << 16);
    // A gold left where the pawn takes it.
    shogiban board = board_of("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    const move_word played = legal_usi_move(board, "6i5h");
    const std::string text = WrongNextMoveText(searcher, board, played, "正解の▲７六歩は角道を開ける手です。");
    EXPECT_EQ(text.rfind("▲５八金左には△", 0), 0u) << text;
    EXPECT_NE(text.find("と返されます（指した後の形勢は手番側から見ておよそ"), std::string::npos) << text;
    EXPECT_NE(text.find("点）。\n正解の▲７六歩は角道を開ける手です。"), std::string::npos) << text;
    // A move that leaves no reply has nothing to refute it: the explanation alone.
    shogiban mate = board_of("4k4/9/4G4/9/9/9/9/9/4K4 b G 1");
    EXPECT_EQ(WrongNextMoveText(searcher, mate, legal_usi_move(mate, "G*5b"), "解説"), "解説");
}

TEST(WrongAnswer, AMateProblemShowsTheDefenceToTheFirstMoveOffTheAnswer) {
    const char* problem = "1nk1g4/1ns6/2pp+R4/9/9/9/9/9/9 b Pr2b3g3s2n4l15p 1";
    const kifu_tree answer = record_of(problem, "5c5a 7b6a G*6b", "正解手順は ▲５一龍△６一銀▲６二金 まで、3手詰です。");
    EXPECT_EQ(WrongMateText(record_of(problem, "5c5a 7b6a G*6b"), answer), "");
    EXPECT_EQ(WrongMateText(record_of(problem, "5c5a 7b6a 5a6a 7a6a"), answer),
              "▲６一龍には△同　玉と応じられます。\n正解手順は ▲５一龍△６一銀▲６二金 まで、3手詰です。");
    const kifu_tree bare = record_of(problem, "5c5a 7b6a G*6b");
    EXPECT_EQ(WrongMateText(record_of(problem, "5c5b"), bare),
              "▲５二龍は王手になっていません。\n正解手順は ▲５一竜△６一銀▲６二金打 です。");
}

} // namespace
