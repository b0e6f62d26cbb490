// The mouse's operations on the painter's position: hit codes at every size, picking, dragging, the move a
// drop makes, the legality trial that must leave the lists untouched, and board editing.
#include "display/ban_input.h"

#include "core/sfen.h"

#include <gtest/gtest.h>

namespace {

constexpr int sq(int file, int rank) { return make_square(file, rank); }

BanPoint centre(const BanRect& r) {
    const BanRect n = r.Normalized();
    return {(n.left + n.right) / 2, (n.top + n.bottom) / 2};
}

BanPoint square_centre(const BanLayout& l, bool flipped, int file, int rank) {
    const BanPoint c = BanSquareCell(l, flipped, file, rank);
    return {c.x + l.square_width / 2, c.y + l.square_height / 2};
}

BanPosition position_of(const char* sfen, ViewMode mode = ViewMode::idle) {
    piece_list list;
    int side = FIRST;
    EXPECT_TRUE(parse_sfen(sfen, list, side)) << sfen;
    BanPosition pos;
    pos.SetPosition(side, list);
    pos.SetMode(mode);
    return pos;
}

// Every lists' content, for "exactly as before" comparisons.
struct lists_snapshot {
    piece_list pieces;
    std::array<int, 100> board;
    std::array<std::vector<int>, 16> hands;
    std::array<std::vector<int>, 8> box;
    move_word last_move;
    int side, ply, last_ply;
    explicit lists_snapshot(const BanPosition& p)
        : pieces(p.pieces), board(p.board), hands(p.hands), box(p.box), last_move(p.last_move), side(p.side),
          ply(p.ply), last_ply(p.last_ply) {}
    bool operator==(const lists_snapshot&) const = default;
};

TEST(BanHitTest, CentresOfSquaresHandSlotsAndBoxCellsAtEverySize) {
    for (int size = 0; size < 4; ++size) {
        const BanLayout& l = g_ban_layouts[size];
        for (const bool flipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (flipped ? " flipped" : ""));
            for (int file = 1; file <= 9; ++file)
                for (int rank = 1; rank <= 9; ++rank) {
                    const BanPoint c = square_centre(l, flipped, file, rank);
                    EXPECT_EQ(HitTest(l, flipped, c.x, c.y), rank * 16 + file) << file << rank;
                }
            // The hand drawn at window position q belongs to the first player unless flipped.
            for (int q = 0; q < 2; ++q)
                for (int k = 1; k <= 7; ++k) {
                    const BanPoint c = centre(l.hand_slots[q][k]);
                    const int side = flipped ? 1 - q : q;
                    EXPECT_EQ(HitTest(l, flipped, c.x, c.y), BAN_HIT_HAND + 16 * side + k) << q << k;
                }
            for (int k = 0; k < 8; ++k) {
                const BanPoint c = centre(l.box_cells[k]);
                EXPECT_EQ(HitTest(l, flipped, c.x, c.y), BAN_HIT_BOX + k) << k;
            }
        }
    }
}

TEST(BanHitTest, EdgesOfSlotsAndSquares) {
    for (int size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        const BanLayout& l = g_ban_layouts[size];
        // Hand slots and box cells: the left and top edges are inside, the right and bottom edges outside.
        for (int k = 1; k <= 7; ++k) {
            const BanRect n = l.hand_slots[0][k].Normalized();
            EXPECT_EQ(HitTest(l, false, n.left, n.top), BAN_HIT_HAND + k) << k;
            EXPECT_NE(HitTest(l, false, n.right, n.bottom - 1), BAN_HIT_HAND + k) << k;
            EXPECT_NE(HitTest(l, false, n.right - 1, n.bottom), BAN_HIT_HAND + k) << k;
        }
        // Box cells overlap their neighbours; the king's cell is tested first.
        const BanRect king_cell = l.box_cells[0];
        EXPECT_EQ(HitTest(l, false, king_cell.left, king_cell.top), BAN_HIT_BOX);
        EXPECT_NE(HitTest(l, false, king_cell.right, king_cell.top), BAN_HIT_BOX);
        EXPECT_NE(HitTest(l, false, king_cell.left, king_cell.bottom), BAN_HIT_BOX);
        // Squares: a column's left edge belongs to it; the board's own outer edges are outside.
        const int ox = l.board_origin.x, oy = l.board_origin.y, sw = l.square_width, sh = l.square_height;
        EXPECT_EQ(HitTest(l, false, ox + sw, oy + sh), 2 * 16 + 8);
        EXPECT_EQ(HitTest(l, false, ox + sw - 1, oy + sh - 1), 1 * 16 + 9);
        EXPECT_EQ(HitTest(l, false, ox + 9 * sw - 1, oy + 9 * sh - 1), 9 * 16 + 1);
        EXPECT_FALSE(IsBoardCode(HitTest(l, false, ox + 9 * sw, oy + 4 * sh)));
        EXPECT_FALSE(IsBoardCode(HitTest(l, false, ox + 4 * sw, oy + 9 * sh)));
        EXPECT_EQ(HitTest(l, false, 0, l.window.bottom - 1), BAN_HIT_NONE);
    }
}

TEST(BanInput, PickDragAndDropMakeTheMoveWord) {
    const BanLayout& l = g_ban_layouts[2];
    BanPosition pos = position_of("lnsgkgsnl/1r5b1/pppppppp1/9/9/9/PPPPPPPP1/1B5R1/LNSGKGSNL b Pp 1");
    const BanPoint pawn = square_centre(l, false, 7, 7), target = square_centre(l, false, 7, 6);
    EXPECT_TRUE(CanPick(pos, l, pawn.x, pawn.y, BAN_SIDE_TO_MOVE));
    const BanPoint enemy = square_centre(l, false, 7, 3);
    EXPECT_FALSE(CanPick(pos, l, enemy.x, enemy.y, BAN_SIDE_TO_MOVE));
    EXPECT_FALSE(CanPick(pos, l, target.x, target.y, BAN_SIDE_TO_MOVE));

    SetDragPoint(pos, pawn.x, pawn.y);
    EXPECT_EQ(PickUp(pos, l, pawn.x, pawn.y), 7 * 16 + 7);
    EXPECT_EQ(pos.EntryAt(7, 7), BAN_NONE) << "the held piece leaves the board index";
    EXPECT_EQ(PickUp(pos, l, target.x, target.y), BAN_HIT_NONE) << "one piece at a time";
    EXPECT_TRUE(IsHeldOrigin(pos, l, pawn.x, pawn.y));
    EXPECT_FALSE(IsHeldOrigin(pos, l, target.x, target.y));

    SetDragPoint(pos, target.x, target.y);
    const BanDragStep step = DragTo(pos, l);
    EXPECT_EQ(step.erase.left, pawn.x - l.piece_width / 2);
    EXPECT_EQ(step.draw.top, target.y - l.piece_height / 2);
    EXPECT_EQ(step.both.top, step.draw.top);
    EXPECT_EQ(step.both.bottom, step.erase.bottom);
    EXPECT_EQ(pos.prev_drag_y, target.y);

    const move_word m = DropMove(pos, l, target.x, target.y);
    EXPECT_EQ(m, make_move(sq(7, 7), sq(7, 6), PAWN, false));
    EXPECT_EQ(DropMove(pos, l, 1, 1), 0u) << "off the board";
    EXPECT_TRUE(pos.ReturnHeldPiece());
    EXPECT_TRUE(IsLegalMove(pos, m));

    // A drop from the hand: the pawn is refused on a file with a pawn (nifu).
    const BanPoint hand = centre(l.hand_slots[0][H_PAWN]);
    ASSERT_TRUE(CanPick(pos, l, hand.x, hand.y, BAN_SIDE_TO_MOVE));
    EXPECT_EQ(PickUp(pos, l, hand.x, hand.y), BAN_HIT_HAND + H_PAWN);
    EXPECT_EQ(pos.HandCount(FIRST, H_PAWN), 0);
    const move_word drop = DropMove(pos, l, target.x, target.y);
    EXPECT_EQ(drop, make_drop(sq(7, 6), PAWN));
    pos.ReturnHeldPiece();
    EXPECT_EQ(pos.HandCount(FIRST, H_PAWN), 1);
    EXPECT_FALSE(IsLegalMove(pos, drop));
    // The second player's hand cannot be picked by the first player; the box only in board edit.
    const BanPoint other_hand = centre(l.hand_slots[1][H_PAWN]);
    EXPECT_FALSE(CanPick(pos, l, other_hand.x, other_hand.y, BAN_SIDE_TO_MOVE));
    EXPECT_TRUE(CanPick(pos, l, other_hand.x, other_hand.y, SECOND));
}

TEST(BanInput, FlippedLowerRightHandIsTheSecondPlayers) {
    const BanLayout& l = g_ban_layouts[1];
    BanPosition pos = position_of("4k4/9/9/9/9/9/9/9/4K4 w G 1");
    pos.flipped = true;
    const BanPoint lower_right_gold = centre(l.hand_slots[0][H_GOLD]);
    EXPECT_FALSE(CanPick(pos, l, lower_right_gold.x, lower_right_gold.y, BAN_SIDE_TO_MOVE));
    pos = position_of("4k4/9/9/9/9/9/9/9/4K4 w g 1");
    pos.flipped = true;
    EXPECT_TRUE(CanPick(pos, l, lower_right_gold.x, lower_right_gold.y, BAN_SIDE_TO_MOVE));
    EXPECT_EQ(PickUp(pos, l, lower_right_gold.x, lower_right_gold.y), BAN_HIT_HAND + 16 + H_GOLD);
}

TEST(BanInput, ATrialCaptureLeavesEveryListAsItWas) {
    // The first player already holds a pawn and takes another; a second-player pawn waits in its hand too.
    BanPosition pos = position_of("4k4/9/9/9/4p4/4P4/9/9/4K4 b 2Pp 1");
    pos.last_move = make_move(sq(5, 4), sq(5, 5), PAWN, false);
    pos.ply = 7;
    pos.last_ply = 9;
    const lists_snapshot before(pos);
    EXPECT_TRUE(IsLegalMove(pos, make_move(sq(5, 6), sq(5, 5), PAWN, false)));
    EXPECT_TRUE(lists_snapshot(pos) == before);
    EXPECT_FALSE(IsLegalMove(pos, make_drop(sq(5, 2), PAWN))) << "nifu once the capture is undone";
    EXPECT_TRUE(lists_snapshot(pos) == before);
}

TEST(BanInput, PromotionNeedAndPositionCheck) {
    BanPosition pos = position_of("4k4/9/9/9/9/9/9/9/4K4 w - 1");
    EXPECT_EQ(PromotionNeed(pos, make_move(sq(5, 1), sq(5, 2), KING, false)), 0);
    EXPECT_TRUE(CheckPosition(pos, false));
    pos = position_of("9/9/9/9/9/9/9/9/4K4 b - 1");
    EXPECT_FALSE(CheckPosition(pos, false));
    EXPECT_TRUE(CheckPosition(pos, true));
}

TEST(BanEdit, DropOnTheOpponentsKingSendsItToTheBox) {
    const BanLayout& l = g_ban_layouts[2];
    BanPosition pos = position_of("4k4/9/9/9/9/9/9/9/4K3R b - 1", ViewMode::board_edit);
    const BanPoint rook = square_centre(l, false, 1, 9), king = square_centre(l, false, 5, 1);
    ASSERT_EQ(PickUp(pos, l, rook.x, rook.y), 9 * 16 + 1);
    const BanEditResult r = EditDrop(pos, l, king.x, king.y);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.box);
    piece_entry p;
    ASSERT_TRUE(pos.PieceAt(5, 1, p));
    EXPECT_EQ(p.kind, ROOK);
    EXPECT_EQ(pos.box[0].size(), 1u);
    EXPECT_EQ(pos.pieces[pos.box[0][0]].owner, 0);
    EXPECT_EQ(pos.held, BAN_NONE);
}

TEST(BanEdit, AKingDroppedOnAHandStaysWhereItWas) {
    const BanLayout& l = g_ban_layouts[0];
    BanPosition pos = position_of("4k4/9/9/9/9/9/9/9/4K4 b - 1", ViewMode::board_edit);
    const BanPoint king = square_centre(l, false, 5, 9), hand = centre(l.hand_slots[0][H_GOLD]);
    ASSERT_EQ(PickUp(pos, l, king.x, king.y), 9 * 16 + 5);
    EXPECT_FALSE(EditDrop(pos, l, hand.x, hand.y).changed);
    EXPECT_EQ(pos.EntryAt(5, 9), 0);
}

TEST(BanEdit, CapturedPiecesGoUnpromotedToTheMoversHandAndPiecesReachHandsAndBox) {
    BanPosition pos = position_of("4k4/9/9/9/4+r4/9/9/4G4/4K4 b - 1", ViewMode::board_edit);
    // The gold lands on the dragon: the dragon becomes a rook in the first player's hand.
    EditMovePiece(pos, 8 * 16 + 5, 5 * 16 + 5);
    EXPECT_EQ(pos.HandCount(FIRST, H_ROOK), 1);
    EXPECT_EQ(pos.pieces[pos.hands[H_ROOK][0]].kind, ROOK);
    // The rook goes from the first player's hand into the second player's hand (any slot of it).
    EditMovePiece(pos, BAN_HIT_HAND + H_ROOK, BAN_HIT_HAND + 16 + H_PAWN);
    EXPECT_EQ(pos.HandCount(SECOND, H_ROOK), 1);
    // Into the box (whatever cell): unpromoted, owner 0, at the back of its kind's list.
    const std::size_t rooks_in_box = pos.box[1].size();
    EditMovePiece(pos, BAN_HIT_HAND + 16 + H_ROOK, BAN_HIT_BOX + 5);
    ASSERT_EQ(pos.box[1].size(), rooks_in_box + 1);
    EXPECT_EQ(pos.pieces[pos.box[1].back()], (piece_entry{ROOK, 0, 0}));
    // Nowhere: nothing moves.
    EXPECT_FALSE(EditMovePiece(pos, BAN_HIT_BOX + 1, BAN_HIT_NONE).changed);
    EXPECT_EQ(pos.box[1].size(), rooks_in_box + 1);
}

TEST(BanEdit, RightClicksCycleARook) {
    const BanLayout& l = g_ban_layouts[3];
    BanPosition pos = position_of("4k4/9/9/9/4R4/9/9/9/4K4 b - 1", ViewMode::board_edit);
    const BanPoint c = square_centre(l, false, 5, 5);
    const piece_entry cycle[] = {{DRAGON, sq(5, 5), FIRST}, {ROOK, sq(5, 5), SECOND}, {DRAGON, sq(5, 5), SECOND},
                                 {ROOK, sq(5, 5), FIRST}};
    for (const piece_entry& expected : cycle) {
        EXPECT_TRUE(EditTogglePiece(pos, l, c.x, c.y).changed);
        piece_entry p;
        ASSERT_TRUE(pos.PieceAt(5, 5, p));
        EXPECT_EQ(p, expected);
    }
    const BanPoint empty = square_centre(l, false, 1, 1);
    EXPECT_FALSE(EditTogglePiece(pos, l, empty.x, empty.y).changed);
}

}  // namespace
