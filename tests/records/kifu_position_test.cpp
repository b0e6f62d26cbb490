/*
 * Checks the position model, from single square words up to whole positions, signatures and engine
 * moves. Many tests take a default-constructed kifu_position, which has the pieces of
 * handicap_setup(0) and side 0, change it through set, make_move, take or place, and then look at
 * the pieces, hands and box. Owners and sides read as 0 and -1, while square words are built from
 * an owner bit of 0 or 1. Where pieces change lists, consistent checks that the lists still agree.
 */
#include <gtest/gtest.h>

#include "records/kifu_position.h"
#include "records/kifu_tree.h"
#include "records_test_util.h"

namespace {

// The owner bit is 0 for the first player and 1 for the second; owner() gives the same bit back as
// 0 or -1.
kifu_square board(int file, int rank, int kind, int owner_bit) { return kifu_square::board(file, rank, kind, owner_bit); }

TEST(KifuSquare, FieldsAndEqualityIgnoreHighBits) {
    const kifu_square s = board(7, 6, 14, 1);
    EXPECT_EQ(s.word & 0xff, 6u * 16 + 7);  // byte 0 is rank * 16 + file
    EXPECT_EQ(s.kind(), 14);
    EXPECT_EQ(s.owner(), -1);
    EXPECT_EQ(s.place(), place_board);
    EXPECT_EQ(kifu_square{}.place(), place_none);
    kifu_square noisy = s;
    // This sets bits 20 to 31. Equality must look only at the bits below them, which include the
    // owner, as the next check shows.
    noisy.word |= 0xfff00000u;
    EXPECT_EQ(noisy, s);
    EXPECT_NE(board(7, 6, 14, 0), s);
}

TEST(KifuPosition, SetPutsBoxedPiecesInTheFirstPlayersName) {
    kifu_piece_list list = handicap_setup(0);
    // Square 0 is the box. The entry goes in with owner -1, and set must store it with owner 0,
    // since a boxed piece belongs to nobody.
    list[20] = {12, 0, -1};
    kifu_position p;
    ASSERT_TRUE(p.set(list, -1));
    EXPECT_EQ(p.piece(20).owner, 0);
    EXPECT_EQ(p.side(), -1);
    EXPECT_EQ(p.box(12).count, 1);
    EXPECT_TRUE(consistent(p));
}

TEST(KifuPosition, SetRefusesUnsoundListsAndKeepsThePosition) {
    struct bad_case {
        const char* what;
        kifu_piece piece;
    };
    // Read as rank * 16 + file, 17 * 10 + 5 = 175 is rank 10, file 15, so both halves are out of
    // range.
    const bad_case cases[] = {
        {"kind 0", {0, sq(5, 5), 0}},
        {"kind 16", {16, sq(5, 5), 0}},
        {"kind 6, which no piece has", {6, sq(5, 5), 0}},
        {"square off the board", {14, 17 * 10 + 5, 0}},
        {"file 0", {14, sq(0, 5), 0}},
        {"negative square", {14, -3, 0}},
        {"owner 1", {14, sq(5, 5), 1}},
        {"square taken twice", {14, sq(5, 9), 0}},  // the first player's king stands there
    };
    for (const bad_case& c : cases) {
        kifu_piece_list list = handicap_setup(0);
        // Only this entry differs from a sound setup, so a refusal can come from nothing else.
        list[30] = c.piece;
        kifu_position p;
        EXPECT_FALSE(p.set(list, -1)) << c.what;
        EXPECT_EQ(p.pieces(), handicap_setup(0)) << c.what;
        // The call asked for side -1, so a side of 0 shows that a refused set drops the side along
        // with the list.
        EXPECT_EQ(p.side(), 0) << c.what;
    }
}

TEST(KifuPosition, CapturesGoToTheCaptorsHandUnpromotedAndKingsToTheBox) {
    kifu_position p;
    ASSERT_TRUE(p.set(make_list({{1, sq(5, 9), 0}, {1, sq(5, 1), -1}, {2, sq(2, 8), 0}, {9, sq(2, 3), -1}}), 0));
    // The rook takes the promoted silver.
    ASSERT_TRUE(p.make_move(board(2, 8, 2, 0), board(2, 3, 3, 0), true));
    EXPECT_EQ(p.side(), -1);
    // The captured piece was kind 9 with owner -1. It is filed under its unpromoted kind 8 and now
    // belongs to the captor.
    ASSERT_EQ(p.hand(8, 0).count, 1);
    const kifu_piece& silver = p.piece(p.hand(8, 0).back());
    EXPECT_EQ(silver.kind, 8);
    EXPECT_EQ(silver.owner, 0);
    EXPECT_EQ(p.piece(p.at(2, 3)).kind, 3);
    // The king takes the dragon, then the dragon's owner loses its king to the box.
    ASSERT_TRUE(p.make_move(board(5, 1, 1, 1), board(4, 2, 1, 1), true));
    // make_move does not ask whether a piece can move this way: 2三 to 4二 is no dragon step, yet
    // the move is made and takes the king.
    ASSERT_TRUE(p.make_move(board(2, 3, 3, 0), board(4, 2, 3, 0), true));
    EXPECT_EQ(p.box(1).count, 1);
    // The king belonged to the second player, but a piece in the box has owner 0.
    EXPECT_EQ(p.piece(p.box(1).back()).owner, 0);
    EXPECT_TRUE(consistent(p));
}

TEST(KifuPosition, MovesThatDoNotFitChangeNothing) {
    struct case_ {
        const char* what;
        kifu_move move;
    };
    // A source word must match the piece that stands there in kind and owner as well as square; 7七
    // holds a kind 14 piece of owner 0, so naming kind 8 or owner bit 1 fails. The pass and book
    // markers are no moves here either, so code that replays a record has to treat them apart.
    const case_ cases[] = {
        {"empty hand", {kifu_square::hand(8, 0), board(5, 5, 8, 0)}},
        {"empty cell", {board(5, 5, 14, 0), board(5, 4, 14, 0)}},
        {"other kind on the cell", {board(7, 7, 8, 0), board(7, 6, 8, 0)}},
        {"other owner on the cell", {board(7, 7, 14, 1), board(7, 6, 14, 1)}},
        {"empty box list", {kifu_square::box(8), board(5, 5, 8, 0)}},
        {"none pair", {kifu_square{}, kifu_square{}}},
        {"destination with no place", {board(7, 7, 14, 0), kifu_square{}}},
        {"destination off the board", {board(7, 7, 14, 0), board(0, 6, 14, 0)}},
        {"pass marker", kifu_node_data::pass_pair},
        {"book marker", kifu_node_data::book_pair},
    };
    for (const case_& c : cases) {
        kifu_position p;
        EXPECT_FALSE(p.make_move(c.move, true)) << c.what;
        EXPECT_EQ(p.pieces(), kifu_position().pieces()) << c.what;
        EXPECT_EQ(p.side(), 0) << c.what;
        EXPECT_TRUE(consistent(p)) << c.what;
    }
}

TEST(KifuPosition, TurnWordOnlyHandsTheTurnOver) {
    kifu_position p;
    EXPECT_TRUE(p.make_move({kifu_square::turn(), kifu_square{}}, true));
    EXPECT_EQ(p.side(), -1);
    EXPECT_EQ(p.pieces(), kifu_position().pieces());
    // With false the call still succeeds but the turn stays at -1; only the true above changed it.
    EXPECT_TRUE(p.make_move({kifu_square::turn(), kifu_square{}}, false));
    EXPECT_EQ(p.side(), -1);
}

TEST(KifuPosition, DropsAndBoxMovesKeepTheListsConsistent) {
    kifu_position p;
    ASSERT_TRUE(p.set(handicap_setup(2), 0));  // the second player's bishop in the box
    // A move from box to hand gives the piece an owner. The false leaves the turn alone, and the
    // drop that follows passes it on.
    ASSERT_TRUE(p.make_move(kifu_square::box(4), kifu_square::hand(4, 0), false));
    EXPECT_EQ(p.hand(4, 0).count, 1);
    ASSERT_TRUE(p.make_move(kifu_square::hand(4, 0), board(5, 5, 4, 0), true));
    EXPECT_EQ(p.piece(p.at(5, 5)).kind, 4);
    EXPECT_TRUE(p.hand(4, 0).empty());
    EXPECT_TRUE(consistent(p));
}

TEST(KifuPosition, TakeAndPlace) {
    kifu_position p;
    EXPECT_EQ(p.take(kifu_square::turn()), -1);
    EXPECT_EQ(p.take(kifu_square{}), -1);
    EXPECT_EQ(p.take(kifu_square::hand(14, 0)), -1);
    // take returns the piece's entry number, or -1 if the word names no piece. Until place puts
    // that entry down again, the cell reads as empty.
    const int pawn = p.take(board(7, 7, 14, 0));
    ASSERT_GE(pawn, 0);
    EXPECT_EQ(p.at(7, 7), -1);
    EXPECT_FALSE(p.place(kifu_square{}, pawn));
    // A refused place does not use up the piece: the same entry number can still be put down
    // elsewhere.
    EXPECT_TRUE(p.place(kifu_square::hand(14, 1), pawn));
    EXPECT_EQ(p.piece(pawn).owner, -1);
    // Square 1 stands for a hand and square 0 for the box, so the owner tells whose hand it is.
    EXPECT_EQ(p.piece(pawn).square, 1);
    EXPECT_EQ(p.take(kifu_square::hand(14, 1)), pawn);
    EXPECT_TRUE(p.place(kifu_square::box(15), pawn));
    // place takes the kind from the target word, so a piece taken as 14 becomes 15 here, even in
    // the box.
    EXPECT_EQ(p.piece(pawn).kind, 15);
    EXPECT_EQ(p.piece(pawn).owner, 0);
}

TEST(HandicapCode, FromTheKindsInTheBox) {
    struct case_ {
        const char* what;
        std::vector<int> boxed;  // standard-setup entries put in the box
        int code;
    };
    // The kinds that are missing decide the code, not whose they are: entry 20 or entry 18 alone
    // gives 1. Sets that match no listed handicap, such as a lone silver or eleven pieces, give
    // 10.
    const case_ cases[] = {
        {"standard setup", {}, 0},
        {"second player's lance", {20}, 1},
        {"first player's lance", {18}, 1},
        {"bishop", {5}, 2},
        {"silver alone", {12}, 10},
        {"rook, bishop and both lances", {3, 5, 20, 21}, 6},
        {"ten pieces", {3, 5, 20, 21, 16, 17, 12, 13, 8, 9}, 9},
        {"eleven pieces", {3, 5, 20, 21, 16, 17, 12, 13, 8, 9, 30}, 10},
    };
    for (const case_& c : cases) {
        kifu_piece_list list = handicap_setup(0);
        // Only the square and owner change; the kind has to stay, because the code is worked out
        // from the kinds in the box.
        for (int e : c.boxed) list[e] = {list[e].kind, 0, 0};
        EXPECT_EQ(handicap_code(list), c.code) << c.what;
    }
    kifu_piece_list empty_board = handicap_setup(0);
    for (kifu_piece& p : empty_board) p.square = 0;
    EXPECT_EQ(handicap_code(empty_board), 10);
}

TEST(HandicapSetup, EveryCodeGivesBackItsCode) {
    for (int code = 0; code <= 10; ++code) EXPECT_EQ(kifu_tree::handicap_code(handicap_setup(code)), code) << code;
    const kifu_piece_list problem = handicap_setup(10);
    EXPECT_EQ(problem[0].square, 0);
    EXPECT_EQ(problem[1].square, sq(5, 1));
    // Besides entry 0 in the box and entry 1 on 5一, code 10 puts all the pieces in the second
    // player's hand, ready for setting up a problem.
    for (int i = 2; i < 40; ++i) {
        EXPECT_EQ(problem[i].square, 1);
        EXPECT_EQ(problem[i].owner, -1);
    }
    EXPECT_STREQ(handicap_name(3), "飛車落ち");
    EXPECT_STREQ(handicap_name(11), "？");
    EXPECT_STREQ(handicap_name(-1), "？");
}

TEST(PositionSignature, SwappedLikePiecesCompareEqual) {
    kifu_position a, b;
    kifu_piece_list list = handicap_setup(0);
    // The two entries are like pieces, so trading their squares alters the list but not the
    // position.
    std::swap(list[22].square, list[23].square);
    ASSERT_TRUE(b.set(list, 0));
    EXPECT_TRUE(a.same_position(b));
    b.set_side(-1);
    EXPECT_FALSE(a.same_position(b));
    // The move hands the side back from -1 to 0, the same as in a, so the moved pawn alone makes
    // the positions differ.
    ASSERT_TRUE(b.make_move(board(7, 7, 14, 0), board(7, 6, 14, 0), true));
    EXPECT_FALSE(a.same_position(b));
}

TEST(PositionSignature, DecodesBackToTheSamePosition) {
    kifu_position p;
    const kifu_move moves[] = {
        {board(7, 7, 14, 0), board(7, 6, 14, 0)}, {board(3, 3, 14, 1), board(3, 4, 14, 1)},
        {board(8, 8, 4, 0), board(2, 2, 5, 0)},   {board(3, 1, 8, 1), board(2, 2, 8, 1)},
        {kifu_square::hand(4, 0), board(4, 5, 4, 0)},
    };
    for (const kifu_move& m : moves) ASSERT_TRUE(p.make_move(m, true));
    // Five moves that each pass the turn take side 0 to -1, so the signature below must carry a
    // side other than the default.
    ASSERT_EQ(p.side(), -1);
    const position_signature sig = p.signature();
    int side = 0;
    const kifu_piece_list decoded = sig.to_piece_list(&side);
    EXPECT_EQ(side, p.side());
    kifu_position q;
    ASSERT_TRUE(q.set(decoded, side));
    // Decoding may give like pieces other entry numbers, so the positions are compared by
    // signature and not entry by entry.
    EXPECT_TRUE(q.same_position(p));
    EXPECT_EQ(position_signature(decoded, side), sig);
    const auto bytes = sig.bytes();
    // Bit 40 is the lowest bit of the mask's byte 5, so the mask starts at byte 40 of the
    // signature.
    EXPECT_EQ(bytes[45], 1);  // bit 40 of the first player's mask: second player to move
    const kifu_piece_list sorted = position_signature(handicap_setup(0), 0).to_piece_list();
    EXPECT_TRUE(position_signature::is_canonical(sorted));
    kifu_piece_list swapped = sorted;
    std::swap(swapped[22], swapped[23]);
    // A canonical list holds like pieces in one fixed order. Swapping two of them breaks that
    // order while the signature stays the same.
    EXPECT_FALSE(position_signature::is_canonical(swapped));
    EXPECT_EQ(position_signature(swapped, 0), position_signature(handicap_setup(0), 0));
}

TEST(KifuPosition, SquareWordAndToWord) {
    kifu_position p;
    // The word packs from, to and kind into bits 0, 8 and 16 upwards. No piece stands on 5五, so
    // there is no source to name.
    EXPECT_FALSE(p.square_word(sq(5, 5) | sq(5, 4) << 8 | 14 << 16).has_value());
    const auto from = p.square_word(sq(7, 7) | sq(7, 6) << 8 | 14 << 16);
    ASSERT_TRUE(from.has_value());
    EXPECT_EQ(*from, board(7, 7, 14, 0));
    p.set_side(-1);
    const auto drop = p.square_word(0 | sq(5, 5) << 8 | 15 << 16);
    ASSERT_TRUE(drop.has_value());
    // A from byte of 0 means a drop. The hand is that of the side to move, and kind 15 in the word
    // is looked up as 14, since hands hold unpromoted pieces.
    EXPECT_EQ(*drop, kifu_square::hand(14, 1));
    EXPECT_EQ(p.to_word(sq(5, 5) << 8 | 14 << 16), board(5, 5, 14, 1));
}

TEST(KifuPosition, CanReachFollowsStepsAndOpenSlides) {
    kifu_position p;
    const int rook = p.at(2, 8), knight = p.at(8, 9), second_lance = p.at(1, 1);
    EXPECT_TRUE(p.can_reach(rook, 3, 8));
    EXPECT_TRUE(p.can_reach(rook, 2, 7));
    EXPECT_FALSE(p.can_reach(rook, 2, 6));  // the pawn on 2七 blocks
    EXPECT_TRUE(p.can_reach(knight, 7, 7));  // a piece standing on the target does not matter
    EXPECT_FALSE(p.can_reach(knight, 8, 7));
    EXPECT_TRUE(p.can_reach(p.at(2, 9), 3, 7));
    EXPECT_TRUE(p.can_reach(second_lance, 1, 2));
    // The lance could slide down the file, but the pawn on 1三 stands in between.
    EXPECT_FALSE(p.can_reach(second_lance, 1, 4));
    kifu_position q;
    ASSERT_TRUE(q.set(handicap_setup(10), 0));
    EXPECT_FALSE(q.can_reach(5, 5, 5));  // in hand
}

TEST(MoveConversion, EngineMoveRoundTripKeepsTheLow21Bits) {
    // The kind is the one after the move: a promoting pawn is written as 15 and a promoting bishop
    // as 5, with bit 20 set to say that the promotion happens in this move.
    const std::uint32_t moves[] = {
        sq(2, 4) | sq(2, 3) << 8 | 15u << 16 | 1u << 20,  // pawn promotes
        sq(8, 8) | sq(2, 2) << 8 | 5u << 16 | 1u << 20,   // bishop promotes
        sq(2, 4) | sq(2, 3) << 8 | 14u << 16,             // pawn does not promote
        0 | sq(5, 5) << 8 | 7u << 16,                     // gold drop
        1 | sq(5, 5) << 8 | 14u << 16,                    // pawn drop written with from-square 1
        sq(5, 5) | sq(5, 4) << 8 | 3u << 16 | 0x7ffu << 21,  // dragon move carrying a search cost
    };
    for (std::uint32_t m : moves) {
        for (int side : {0, -1}) {
            kifu_node n;
            static_cast<kifu_node_data&>(n) = kifu_node_data::from_move(m, side);
            // A from byte of 0 or 1 is a drop and comes back as 0, so 0x0e5501 returns as
            // 0x0e5500. Board moves keep their from byte, and in both cases the bits from 21 up
            // are cut off.
            const std::uint32_t expected = (m & 0xff) < 2 ? (m & 0x1fff00) : (m & 0x1fffff);
            EXPECT_EQ(n.engine_move(), expected) << std::hex << m;
            EXPECT_EQ(n.move.to.owner(), side);
        }
    }
}

}  // namespace
