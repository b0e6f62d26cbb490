/*
 * Drives a BanPosition through setup, moves, drops, undo, side swaps and mode changes, and
 * compares its lists with the expected ones. A list of forty pieces goes in through SetPosition,
 * which files the entries by number on the board, in a hand or in the box. ApplyMove then changes
 * those lists and UndoTrialMove takes the move back. Sparse positions are built by putting every
 * entry in the box first and taking out what a case needs.
 */
#include "display/ban_position.h"

#include <gtest/gtest.h>

namespace {

constexpr int sq(int file, int rank) { return make_square(file, rank); }

// Square 0 stands for the box and square 1 for a hand. Only square and owner are changed, so the
// kinds and the slot order of the start position remain.
piece_list AllInBox() {
    piece_list list = start_position();
    for (piece_entry& p : list) {
        p.square = 0;
        p.owner = ABSENT_OWNER;
    }
    return list;
}

TEST(BanPosition, AllPiecesInTheBoxFillTheEightBoxLists) {
    BanPosition b;
    b.SetPosition(FIRST, AllInBox());
    // The counts add up to all 40 entries; list 3 holds the golds and the last one the 18 pawns.
    const std::size_t counts[8] = {2, 2, 2, 4, 4, 4, 4, 18};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(b.box[k].size(), counts[k]) << k;
    // The list went in with ABSENT_OWNER, so this shows that SetPosition rewrites the owner of
    // boxed entries to FIRST.
    for (const piece_entry& p : b.pieces)
        EXPECT_EQ(p.owner, FIRST);
    EXPECT_TRUE(b.AnyPieceInBox());
    EXPECT_FALSE(b.HasKing(FIRST));
    EXPECT_FALSE(b.HasKing(SECOND));
    for (int e : b.board)
        EXPECT_EQ(e, BAN_NONE);
}

TEST(BanPosition, StartPositionIsFiledOnTheBoard) {
    BanPosition b;
    b.SetPosition(FIRST, start_position());
    piece_entry p;
    ASSERT_TRUE(b.PieceAt(5, 9, p));
    EXPECT_EQ(p, (piece_entry{KING, sq(5, 9), FIRST}));
    ASSERT_TRUE(b.PieceAt(8, 2, p));
    EXPECT_EQ(p.kind, ROOK);
    EXPECT_EQ(p.owner, SECOND);
    EXPECT_FALSE(b.PieceAt(5, 5, p));
    EXPECT_FALSE(b.AnyPieceInBox());
    EXPECT_TRUE(b.HasKing(FIRST));
    EXPECT_TRUE(b.HasKing(SECOND));
    piece_list out;
    // Filing must lose nothing: the list read back equals the one put in, slot by slot.
    b.GetPieces(out);
    EXPECT_EQ(out, start_position());
}

TEST(BanPosition, PlacesOffTheBoardAndBadHandQuestionsAreEmpty) {
    BanPosition b;
    b.SetPosition(FIRST, start_position());
    // The board index holds entries on rank 0 / file 0 cells too; the range test must come first.
    b.board[0 * 10 + 5] = 0;
    b.board[5 * 10 + 0] = 0;
    piece_entry p;
    // The first two places hit the cells planted above. With ten cells to a line, the two places
    // containing a 10 would become index 105 or 60, outside the board or in another line, so each
    // coordinate needs its own range test.
    const int places[][2] = {{0, 5}, {5, 0}, {10, 5}, {5, 10}, {-1, 1}};
    for (const auto& fr : places)
        EXPECT_FALSE(b.PieceAt(fr[0], fr[1], p)) << fr[0] << "," << fr[1];
    // Owner 1 is neither side, and hand kinds run from 1 to 7. The second player's lists start 8
    // higher, so kind 8 asked for FIRST would otherwise run into them.
    EXPECT_EQ(b.HandCount(1, H_PAWN), 0);
    EXPECT_EQ(b.HandCount(FIRST, 0), 0);
    EXPECT_EQ(b.HandCount(FIRST, 8), 0);
}

TEST(BanPosition, SwapSidesTwiceRestoresThePosition) {
    piece_list list = start_position();
    list[SLOT_PAWN].square = 1;  // a first-player pawn in hand
    list[SLOT_GOLD].square = 0;  // a gold in the box
    list[SLOT_GOLD].owner = ABSENT_OWNER;
    BanPosition b;
    b.SetPosition(SECOND, list);
    piece_list before;
    b.GetPieces(before);
    b.SwapSides();
    EXPECT_EQ(b.side, FIRST);
    EXPECT_EQ(b.HandCount(SECOND, H_PAWN), 1);
    EXPECT_EQ(b.HandCount(FIRST, H_PAWN), 0);
    piece_entry p;
    ASSERT_TRUE(b.PieceAt(5, 1, p));  // the first player's king went to the mirrored square
    EXPECT_EQ(p.owner, SECOND);
    // The swap exchanges board and hand pieces between the sides but leaves the gold in its box
    // list.
    EXPECT_EQ(b.box[3].size(), 1u);
    b.SwapSides();
    piece_list after;
    b.GetPieces(after);
    EXPECT_EQ(after, before);
}

// A bare position from (kind, file, rank, owner) pieces; every other entry in the box.
piece_list Bare(std::initializer_list<std::array<int, 4>> placed) {
    piece_list list = AllInBox();
    for (const auto& [kind, file, rank, owner] : placed) {
        // Takes the first boxed entry of the same unpromoted kind, so a DRAGON uses a rook's slot.
        // Entries already placed have a nonzero square and are skipped, which lets two PAWN items
        // take two slots; with no slot left the item is dropped silently.
        for (piece_entry& p : list)
            if (p.square == 0 && unpromoted_kind(p.kind) == unpromoted_kind(kind)) {
                // File 0 asks for a piece in hand, stored as square 1; the rank is then ignored.
                p = {kind, file ? sq(file, rank) : 1, owner};
                break;
            }
    }
    return list;
}

TEST(BanPosition, MoveSoundKindLooksBehindTheDestinationFromTheMover) {
    struct Case {
        const char* what;
        piece_list list;
        move_word move;
        int side;
        // In these cases pawns and tokins give 1 and other pieces 3, plus one when the mover's own
        // piece stands directly behind the destination. A gold moved to 7,6 with its own pawn on
        // 7,7 gives 4.
        int expected;
    } cases[] = {
        {"pawn, nothing behind", Bare({{PAWN, 7, 7, FIRST}}), make_move(sq(7, 7), sq(7, 6), PAWN, false), FIRST, 1},
        {"pawn, own silver two squares behind", Bare({{PAWN, 7, 7, FIRST}, {SILVER, 7, 8, FIRST}}),
         make_move(sq(7, 7), sq(7, 6), PAWN, false), FIRST, 1},
        {"gold sideways, own pawn behind", Bare({{GOLD, 6, 6, FIRST}, {PAWN, 7, 7, FIRST}}),
         make_move(sq(6, 6), sq(7, 6), GOLD, false), FIRST, 4},
        {"promoting to tokin", Bare({{PAWN, 3, 4, FIRST}}), make_move(sq(3, 4), sq(3, 3), TOKIN, true), FIRST, 1},
        {"rook, enemy behind", Bare({{ROOK, 2, 8, FIRST}, {GOLD, 2, 7, SECOND}}),
         make_move(sq(2, 8), sq(2, 6), ROOK, false), FIRST, 3},
        {"second player's gold, own lance behind (rank - 1)", Bare({{GOLD, 4, 1, SECOND}, {LANCE, 4, 2, SECOND}}),
         make_move(sq(4, 1), sq(4, 3), GOLD, false), SECOND, 4},
        {"second player's bishop, own pawn in front (rank + 1)", Bare({{BISHOP, 8, 2, SECOND}, {PAWN, 7, 4, SECOND}}),
         make_move(sq(8, 2), sq(7, 3), BISHOP, false), SECOND, 3},
        {"drop with own piece behind", Bare({{PAWN, 0, 0, FIRST}, {GOLD, 5, 6, FIRST}}), make_drop(sq(5, 5), PAWN),
         FIRST, 2},
        {"at the edge nothing is behind", Bare({{LANCE, 1, 9, SECOND}}), make_move(sq(1, 9), sq(1, 8), LANCE, false),
         SECOND, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BanPosition b;
        b.SetPosition(c.side, c.list);
        EXPECT_EQ(b.MoveSoundKind(), 0);  // no last move yet
        // ApplyMove does not test whether the piece can move that way: the second player's gold
        // goes from 4,1 to 4,3 over its own lance and is still applied. Legality has to be settled
        // before the call.
        ASSERT_TRUE(b.ApplyMove(c.move, c.side).applied);
        EXPECT_EQ(b.MoveSoundKind(), c.expected);
    }
}

TEST(BanPosition, CaptureThenUndoRestoresListsAndBoardExactly) {
    // The mover already holds a pawn, so the captured pawn joins a non-empty hand list at its back.
    BanPosition b;
    b.SetPosition(FIRST, Bare({{KING, 5, 9, FIRST}, {KING, 5, 1, SECOND}, {ROOK, 2, 8, FIRST}, {PAWN, 2, 3, SECOND},
                               {PAWN, 0, 0, FIRST}, {PAWN, 0, 0, FIRST}}));
    // A last move is planted so that its shift into prev_last_move, and its return on undo, can be
    // seen.
    b.last_move = make_move(sq(3, 3), sq(2, 3), PAWN, false);
    b.ply = 4;
    b.last_ply = 4;
    const BanPosition before = b;
    // The move word names the kind after promotion, DRAGON, so the result has to keep the ROOK it
    // was before for the undo.
    const BanMoveResult r = b.ApplyMove(make_move(sq(2, 8), sq(2, 3), DRAGON, true), FIRST);
    ASSERT_TRUE(r.applied);
    EXPECT_NE(r.captured, BAN_NONE);
    EXPECT_EQ(r.before.kind, ROOK);
    // Two pawns in hand plus the captured one make 3; the new one must be last, since drops take
    // from the front.
    EXPECT_EQ(b.HandCount(FIRST, H_PAWN), 3);
    EXPECT_EQ(b.hands[H_PAWN].back(), r.captured);
    EXPECT_EQ(b.pieces[r.captured], (piece_entry{PAWN, 1, FIRST}));
    EXPECT_EQ(b.pieces[r.moved], (piece_entry{DRAGON, sq(2, 3), FIRST}));
    EXPECT_EQ(b.side, SECOND);
    EXPECT_EQ(b.ply, 5);
    EXPECT_EQ(b.last_ply, 5);
    EXPECT_EQ(b.prev_last_move, before.last_move);
    // The undo takes no argument, so it depends on what the position itself stored during
    // ApplyMove.
    b.UndoTrialMove();
    EXPECT_EQ(b.pieces, before.pieces);
    EXPECT_EQ(b.board, before.board);
    EXPECT_EQ(b.hands, before.hands);
    EXPECT_EQ(b.last_move, before.last_move);
    EXPECT_EQ(b.prev_last_move, before.prev_last_move);
    EXPECT_EQ(b.side, FIRST);
    EXPECT_EQ(b.ply, 4);
}

TEST(BanPosition, DropTakesTheFrontOfTheHandAndUndoPutsItBackThere) {
    BanPosition b;
    b.SetPosition(SECOND, Bare({{PAWN, 0, 0, SECOND}, {PAWN, 0, 0, SECOND}}));
    // The second player's hand lists lie 8 above the first player's. The whole list is copied
    // because the undo must restore its order, not just its length.
    const std::vector<int> hand = b.hands[H_PAWN + 8];
    const BanMoveResult r = b.ApplyMove(make_drop(sq(5, 5), PAWN), SECOND);
    ASSERT_TRUE(r.applied);
    EXPECT_TRUE(r.drop);
    EXPECT_EQ(r.moved, hand.front());
    EXPECT_EQ(b.EntryAt(5, 5), hand.front());
    b.UndoTrialMove();
    EXPECT_EQ(b.hands[H_PAWN + 8], hand);
    EXPECT_EQ(b.EntryAt(5, 5), BAN_NONE);
}

// A move from an empty square and a drop from an empty hand are both reported as not applied, and
// neither board, ply nor side may change.
TEST(BanPosition, MovesFromNothingChangeNothing) {
    BanPosition b;
    b.SetPosition(FIRST, start_position());
    const BanPosition before = b;
    EXPECT_FALSE(b.ApplyMove(make_move(sq(5, 5), sq(5, 4), PAWN, false), FIRST).applied);
    EXPECT_FALSE(b.ApplyMove(make_drop(sq(5, 5), PAWN), FIRST).applied);
    EXPECT_EQ(b.board, before.board);
    EXPECT_EQ(b.ply, 0);
    EXPECT_EQ(b.side, FIRST);
}

TEST(BanPosition, TheHeldPieceGoesBackBeforeAMove) {
    BanPosition b;
    b.SetPosition(FIRST, start_position());
    b.held = b.EntryAt(7, 7);
    // Imitates a drag in progress: the entry is held and its square is empty. If ApplyMove did not
    // put it back first, 7,7 would have nothing to move and the move would be refused.
    b.board[77] = BAN_NONE;
    ASSERT_TRUE(b.ApplyMove(make_move(sq(7, 7), sq(7, 6), PAWN, false), FIRST).applied);
    EXPECT_EQ(b.held, BAN_NONE);
    EXPECT_NE(b.EntryAt(7, 6), BAN_NONE);
}

TEST(BanPosition, LastPlyFollowsTheViewMode) {
    struct Case {
        ViewMode mode;
        int line_end;
        // The move takes ply from 2 to 3. Idle and game_running raise last_ply from 3 to 4,
        // replay, lesson and game_viewing end at 3, and consideration takes the line end passed
        // in, 7.
        int expected_last_ply;
    } cases[] = {{ViewMode::idle, -1, 4},   {ViewMode::game_running, -1, 4}, {ViewMode::replay, -1, 3},
                 {ViewMode::lesson, -1, 3}, {ViewMode::game_viewing, -1, 3}, {ViewMode::consideration, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        BanPosition b;
        b.SetPosition(FIRST, start_position());
        b.mode = c.mode;
        b.ply = 2;
        b.last_ply = 3;
        ASSERT_TRUE(b.ApplyMove(make_move(sq(7, 7), sq(7, 6), PAWN, false), FIRST, c.line_end).applied);
        EXPECT_EQ(b.ply, 3);
        EXPECT_EQ(b.last_ply, c.expected_last_ply);
    }
}

TEST(BanPosition, BoardEditClearsTheLastMoveAndResetEndsTheLineHere) {
    BanPosition b;
    b.SetPosition(FIRST, start_position());
    b.last_move = make_move(sq(7, 7), sq(7, 6), PAWN, false);
    // Changing to game_running must keep the last move; only the later change to board_edit clears
    // it to 0.
    b.SetMode(ViewMode::game_running);
    EXPECT_NE(b.last_move, 0u);
    b.SetMode(ViewMode::board_edit);
    EXPECT_EQ(b.last_move, 0u);
    b.ply = 3;
    b.last_ply = 9;
    b.held = 5;
    // Resetting cuts the line at the current ply, so last_ply falls from 9 to 3, and it also
    // abandons the held piece and the drag coordinates.
    b.ResetToCurrentPly();
    EXPECT_EQ(b.last_ply, 3);
    EXPECT_EQ(b.held, BAN_NONE);
    EXPECT_EQ(b.drag_x, BAN_NO_DRAG);
    EXPECT_EQ(b.prev_drag_y, BAN_NO_DRAG);
}

}  // namespace
