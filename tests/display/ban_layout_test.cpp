#include "display/ban_layout.h"

#include <gtest/gtest.h>

namespace {

// The design values, one line a field, sizes 0..3 across (transposed from the layout's own table).
struct Expected {
    int width[4] = {570, 750, 1024, 1280};
    int height[4] = {448, 568, 736, 970};
    BanPoint board[4] = {{133, 13}, {180, 19}, {243, 26}, {296, 48}};
    BanPoint grid[4] = {{141, 73}, {1, 1}, {1, 1}, {1, 1}};
    BanPoint hand[4] = {{437, 218}, {586, 284}, {806, 390}, {1014, 524}};
    BanPoint corner[4] = {{124, 122}, {162, 164}, {203, 222}, {245, 308}};
    int hand_w[4] = {106, 130, 170, 227};
    int hand_h[4] = {122, 160, 220, 287};
    BanPoint box[4] = {{438, 2}, {577, 2}, {785, 4}, {999, 24}};
    BanPoint face[4] = {{439, 5}, {578, 7}, {788, 8}, {997, 29}};
    int sw[4] = {33, 43, 58, 75};
    int sh[4] = {35, 46, 63, 82};
    int pw[4] = {31, 40, 55, 71};
    int ph[4] = {33, 43, 59, 77};
    BanPoint name0[4] = {{440, 160}, {581, 212}, {794, 297}, {1009, 404}};
    BanPoint name1[4] = {{26, 129}, {37, 179}, {42, 246}, {41, 338}};
    BanPoint line1_0[4] = {{440, 178}, {581, 235}, {794, 330}, {1009, 449}};
    BanPoint line1_1[4] = {{26, 147}, {37, 202}, {42, 279}, {41, 383}};
    BanPoint line2_0[4] = {{440, 191}, {581, 255}, {794, 354}, {1009, 478}};
    BanPoint line2_1[4] = {{26, 160}, {37, 222}, {42, 303}, {41, 412}};
    BanRect panel0[4] = {{440, 178, 560, 213}, {581, 235, 733, 279}, {794, 330, 984, 385}, {1009, 449, 1259, 519}};
    BanRect panel1[4] = {{26, 147, 146, 182}, {37, 202, 189, 246}, {42, 279, 232, 334}, {41, 383, 291, 453}};
    // Hand slots rook..pawn.
    BanRect slots[4][7] = {
        {{0, 0, 50, 31}, {50, 0, 100, 31}, {0, 31, 50, 61}, {50, 31, 100, 61}, {0, 61, 50, 89}, {50, 61, 100, 89},
         {0, 89, 100, 117}},
        {{0, 0, 56, 41}, {56, 0, 112, 41}, {0, 41, 56, 80}, {56, 41, 112, 80}, {0, 80, 56, 117},
         {56, 80, 112, 117}, {0, 117, 112, 153}},
        {{0, 0, 70, 53}, {70, 0, 140, 53}, {0, 53, 70, 104}, {70, 53, 140, 104}, {0, 104, 70, 154},
         {70, 104, 140, 154}, {0, 154, 140, 202}},
        {{0, 0, 91, 71}, {91, 0, 182, 71}, {0, 71, 91, 139}, {91, 71, 182, 139}, {0, 139, 91, 204},
         {91, 139, 182, 204}, {0, 204, 182, 267}},
    };
    // Box cells king..pawn.
    BanRect cells[4][8] = {
        {{3, 8, 38, 38}, {37, 8, 72, 38}, {70, 8, 105, 38}, {3, 41, 38, 71}, {37, 41, 72, 71}, {70, 41, 105, 71},
         {3, 72, 38, 102}, {37, 72, 104, 102}},
        {{5, 13, 56, 57}, {48, 13, 99, 57}, {92, 13, 143, 57}, {3, 56, 54, 100}, {48, 56, 99, 100},
         {91, 56, 142, 100}, {3, 97, 54, 141}, {48, 97, 145, 145}},
        {{4, 18, 74, 78}, {66, 18, 136, 78}, {126, 18, 196, 78}, {4, 77, 74, 137}, {66, 77, 136, 137},
         {127, 77, 197, 137}, {4, 135, 74, 195}, {66, 135, 201, 195}},
        {{6, 26, 97, 102}, {86, 26, 177, 102}, {165, 26, 256, 102}, {6, 102, 97, 178}, {86, 102, 177, 178},
         {165, 102, 256, 178}, {6, 176, 97, 252}, {86, 176, 261, 252}},
    };
};

TEST(BanLayout, EveryFieldAtEverySizeMatchesTheDesignTable) {
    const Expected x;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const BanLayout& l = g_ban_layouts[s];
        EXPECT_EQ(l.size, s);
        EXPECT_EQ(l.window, (BanRect{0, 0, x.width[s], x.height[s]}));
        EXPECT_EQ(l.board_origin, x.board[s]);
        EXPECT_EQ(l.grid_origin, x.grid[s]);
        EXPECT_EQ(l.hand_origin, x.hand[s]);
        EXPECT_EQ(l.upper_hand_corner, x.corner[s]);
        EXPECT_EQ(l.hand_width, x.hand_w[s]);
        EXPECT_EQ(l.hand_height, x.hand_h[s]);
        EXPECT_EQ(l.box_origin, x.box[s]);
        EXPECT_EQ(l.face_origin, x.face[s]);
        EXPECT_EQ(l.square_width, x.sw[s]);
        EXPECT_EQ(l.square_height, x.sh[s]);
        EXPECT_EQ(l.piece_width, x.pw[s]);
        EXPECT_EQ(l.piece_height, x.ph[s]);
        EXPECT_EQ(l.name_points[0], x.name0[s]);
        EXPECT_EQ(l.name_points[1], x.name1[s]);
        EXPECT_EQ(l.clock_line1[0], x.line1_0[s]);
        EXPECT_EQ(l.clock_line1[1], x.line1_1[s]);
        EXPECT_EQ(l.clock_line2[0], x.line2_0[s]);
        EXPECT_EQ(l.clock_line2[1], x.line2_1[s]);
        EXPECT_EQ(l.clock_panels[0], x.panel0[s]);
        EXPECT_EQ(l.clock_panels[1], x.panel1[s]);
        EXPECT_EQ(l.rel_hand_slots[0], BanRect{});
        for (int k = 1; k < 8; ++k) {
            SCOPED_TRACE(k);
            const BanRect& r = x.slots[s][k - 1];
            EXPECT_EQ(l.rel_hand_slots[k], r);
            EXPECT_EQ(l.hand_slots[0][k],
                      (BanRect{r.left + x.hand[s].x, r.top + x.hand[s].y, r.right + x.hand[s].x,
                               r.bottom + x.hand[s].y}));
            const BanRect& u = l.hand_slots[1][k];
            EXPECT_GT(u.left, u.right);
            EXPECT_GT(u.top, u.bottom);
            EXPECT_EQ(u, (BanRect{x.corner[s].x - r.left, x.corner[s].y - r.top, x.corner[s].x - r.right,
                                  x.corner[s].y - r.bottom}));
        }
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(k);
            const BanRect& c = x.cells[s][k];
            EXPECT_EQ(l.rel_box_cells[k], c);
            EXPECT_EQ(l.box_cells[k],
                      (BanRect{c.left + x.box[s].x, c.top + x.box[s].y, c.right + x.box[s].x, c.bottom + x.box[s].y}));
        }
        // Slot 0 of both positions is zero, so a point test never finds it (not even the origin).
        EXPECT_EQ(l.hand_slots[0][0], BanRect{});
        EXPECT_EQ(l.hand_slots[1][0], BanRect{});
        EXPECT_FALSE(l.hand_slots[1][0].Contains(0, 0));
    }
}

// Each clock panel, as the board picture draws it (one pixel above its top), stays off the hand stand beside it
// (the stand's rim 3 pixels past the hand area) with a gap, at every size.
TEST(BanLayout, ClockPanelsStandClearOfTheHandStands) {
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const BanLayout& l = g_ban_layouts[s];
        const BanRect lower_stand{l.hand_origin.x - 3, l.hand_origin.y - 3, l.hand_origin.x + l.hand_width + 3,
                                  l.hand_origin.y + l.hand_height + 3};
        const BanRect upper_stand{l.upper_hand_corner.x - l.hand_width - 3, l.upper_hand_corner.y - l.hand_height - 3,
                                  l.upper_hand_corner.x + 3, l.upper_hand_corner.y + 3};
        const BanRect& lower = l.clock_panels[0];
        const BanRect& upper = l.clock_panels[1];
        EXPECT_LE(lower.bottom + 2, lower_stand.top) << "the lower panel ends above its stand";
        EXPECT_GE(upper.top - 1, upper_stand.bottom + 2) << "the upper panel starts below its stand";
        // The clock's two lines stay inside their panels.
        for (int q = 0; q < 2; ++q) {
            EXPECT_GE(l.clock_line1[q].y, l.clock_panels[q].top);
            EXPECT_LT(l.clock_line2[q].y, l.clock_panels[q].bottom);
        }
    }
}

TEST(BanLayout, UpperRookSlotOfTheSmallestSizeNormalises) {
    EXPECT_EQ(g_ban_layouts[0].hand_slots[1][1].Normalized(), (BanRect{74, 91, 124, 122}));
    // Left and top edges are inside, right and bottom outside.
    const BanRect r = g_ban_layouts[0].hand_slots[1][1];
    EXPECT_TRUE(r.Contains(74, 91));
    EXPECT_FALSE(r.Contains(124, 100));
    EXPECT_FALSE(r.Contains(100, 122));
}

TEST(BanLayout, BuilderOutsideTheFourSizesGivesAnEmptyRecord) {
    const BanLayout l = BuildBanLayout(4);
    EXPECT_EQ(l.size, 4);
    EXPECT_EQ(l.square_width, 0);
    EXPECT_TRUE(l.window.IsEmpty());
}

TEST(BanLayout, SquareCellsTurnWithTheBoard) {
    const BanLayout& l = g_ban_layouts[0];
    // File 9 rank 1 is the top-left cell; flipped it is the bottom-right one.
    EXPECT_EQ(BanSquareCell(l, false, 9, 1), (BanPoint{133, 13}));
    EXPECT_EQ(BanSquareCell(l, true, 9, 1), (BanPoint{133 + 8 * 33, 13 + 8 * 35}));
    EXPECT_EQ(BanSquareCell(l, false, 1, 9), BanSquareCell(l, true, 9, 1));
}

}  // namespace
