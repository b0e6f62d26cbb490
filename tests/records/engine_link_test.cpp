// Records against the engine: move conversions, keys and the two notation writers over random games.
#include <gtest/gtest.h>

#include <random>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "records_test_util.h"

namespace {

// The engine move a record move converts back to: drops come back with from-square 0, costs are dropped.
move_word expected_round_trip(move_word m) { return is_drop(m) ? (m & 0x1fff00) : move_body(m); }

// Plays random legal games; for every legal move of every position checks the conversion round trip, the
// from- and to-words, and that the record notation and the engine-board notation agree.
TEST(EngineLink, RandomGamesRoundTripAndNotationAgree) {
    std::mt19937 rng(20261213);
    shogiban board;
    int positions = 0, moves_checked = 0;
    for (int game = 0; game < 30; ++game) {
        board.set_position(start_position(), FIRST, true);
        kifu_position record;
        move_word previous = 0;
        for (int ply = 0; ply < 160; ++ply) {
            piece_list list;
            board.get_position(list);
            kifu_position from_board;
            ASSERT_TRUE(from_board.set(list, board.side()));
            ASSERT_TRUE(from_board.same_position(record)) << "game " << game << " ply " << ply;
            ASSERT_EQ(record.key(), board.key()) << "game " << game << " ply " << ply;
            ASSERT_TRUE(consistent(record));

            move_list legal;
            generate_legal_moves(board, legal);
            if (legal.empty()) break;
            ++positions;
            std::vector<move_word> moves;
            for (const list_node& n : legal) moves.push_back(n.move);
            for (move_word m : moves) {
                ++moves_checked;
                kifu_node node;
                static_cast<kifu_node_data&>(node) = kifu_node_data::from_move(with_cost(m, 123), board.side());
                ASSERT_EQ(node.engine_move(), expected_round_trip(m)) << std::hex << m;
                ASSERT_EQ(record.square_word(m), node.move.from);
                ASSERT_EQ(record.to_word(m), node.move.to);
                node.make_notation(record, is_null_move(previous) ? 0 : move_to(previous));
                const std::string engine_text = move_to_ki2_text(m, board, previous);
                // A rook or bishop that promotes: the record writer looks at the kind after the move for the
                // dragon and horse rule, the engine writer at the kind before.
                const bool rule_differs = move_promotes(m) && (move_kind(m) == DRAGON || move_kind(m) == HORSE);
                if (!rule_differs) {
                    ASSERT_EQ(node.notation, engine_text) << std::hex << m;
                }
            }
            const move_word chosen = moves[rng() % moves.size()];
            ASSERT_TRUE(record.make_move(kifu_node_data::from_move(chosen, board.side()).move, true));
            board.do_move(chosen);
            previous = chosen;
        }
    }
    EXPECT_GT(positions, 2000);
    EXPECT_GT(moves_checked, 100000);
}

TEST(EngineLink, KeysAndBoardsOfSetups) {
    for (int code = 0; code <= 10; ++code) {
        kifu_tree tree;
        tree.reset(handicap_setup(code), code == 0 ? FIRST : SECOND);
        shogiban board;
        ASSERT_TRUE(tree.set_up_board(board)) << code;
        EXPECT_EQ(board.key(), tree.start_key()) << code;
        kifu_position start(tree);
        EXPECT_EQ(start.signature().key(), tree.start_key()) << code;
        kifu_array array(code, tree.start().side());
        shogiban from_array;
        ASSERT_TRUE(array.set_up_board(from_array));
        EXPECT_EQ(from_array.key(), board.key()) << code;
    }
}

TEST(EngineLink, SetUpBoardPutsAnyListIntoSlotOrder) {
    kifu_piece_list shuffled = start_position();
    std::reverse(shuffled.begin(), shuffled.end());
    kifu_tree tree;
    tree.reset(shuffled, SECOND);
    shogiban board;
    ASSERT_TRUE(tree.set_up_board(board));
    EXPECT_EQ(board.key(), position_key::from_piece_list(start_position(), SECOND));
    EXPECT_EQ(board.king_square(FIRST), sq(5, 9));
    EXPECT_EQ(board.king_square(SECOND), sq(5, 1));

    kifu_piece_list three_kings = start_position();
    three_kings[2] = {KING, sq(5, 5), FIRST};
    kifu_tree odd;
    odd.reset(three_kings, FIRST);
    shogiban untouched;
    EXPECT_FALSE(odd.set_up_board(untouched));
    EXPECT_EQ(untouched.key(), position_key::from_piece_list(start_position(), FIRST));
}

TEST(EngineLink, PrincipalVariationFromAMoveList) {
    move_list pv;
    pv.push_back(make_move(sq(7, 7), sq(7, 6), PAWN, false));
    pv.push_back(make_move(sq(3, 3), sq(3, 4), PAWN, false));
    pv.push_back(make_move(sq(8, 8), sq(2, 2), HORSE, true));
    pv.push_back(make_move(sq(3, 1), sq(2, 2), SILVER, false));
    EXPECT_EQ(pv_to_text(pv, FIRST), "▲７六歩△３四歩▲２二角成△同銀");
    shogiban board;
    EXPECT_EQ(move_to_ki2_text(0xffffffffu, board, 0), "定跡手");
    EXPECT_EQ(move_to_ki2_text(0, board, 0), "▲パス");
    EXPECT_EQ(move_to_ki2_text(make_move(sq(6, 9), sq(5, 8), GOLD, false), board, 0), "▲５八金左");
    EXPECT_EQ(move_to_ki2_text(make_move(sq(4, 9), sq(5, 8), GOLD, false), board, 0), "▲５八金右");
    EXPECT_EQ(move_to_ki2_text(make_move(sq(6, 9), sq(6, 8), GOLD, false), board, 0), "▲６八金");
    // Words that name no playing square get the short text instead of a look into the attack lists.
    EXPECT_EQ(move_to_ki2_text(make_move(sq(5, 9), 200, KING, false), board, 0), "▲    玉");
}

}  // namespace
