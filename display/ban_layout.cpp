#include "display/ban_layout.h"

namespace {

struct SizeConstants {
    int width, height;
    BanPoint board, grid, hand, upper_corner;
    int hand_w, hand_h;
    BanPoint box, face;
    int sw, sh, pw, ph;
    BanPoint name0, name1, line1_0, line1_1, line2_0, line2_1;
    BanRect panel0, panel1;
    std::array<BanRect, 8> rel_slots;  // slot 0 zero
    std::array<BanRect, 8> rel_cells;
};

// The design data of the four sizes. The pawn slot and the pawn cell span two columns. The lower name, clock
// lines and clock panel stand clear of the lower hand's stand (its rim reaches 3 pixels past the hand area).
constexpr SizeConstants kSizes[4] = {
    {570, 448, {133, 13}, {141, 73}, {437, 218}, {124, 122}, 106, 122, {438, 2}, {439, 5}, 33, 35, 31, 33,
     {440, 160}, {26, 129}, {440, 178}, {26, 147}, {440, 191}, {26, 160},
     {440, 178, 560, 213}, {26, 147, 146, 182},
     {{{}, {0, 0, 50, 31}, {50, 0, 100, 31}, {0, 31, 50, 61}, {50, 31, 100, 61}, {0, 61, 50, 89},
       {50, 61, 100, 89}, {0, 89, 100, 117}}},
     {{{3, 8, 38, 38}, {37, 8, 72, 38}, {70, 8, 105, 38}, {3, 41, 38, 71}, {37, 41, 72, 71}, {70, 41, 105, 71},
       {3, 72, 38, 102}, {37, 72, 104, 102}}}},
    {750, 568, {180, 19}, {1, 1}, {586, 284}, {162, 164}, 130, 160, {577, 2}, {578, 7}, 43, 46, 40, 43,
     {581, 212}, {37, 179}, {581, 235}, {37, 202}, {581, 255}, {37, 222},
     {581, 235, 733, 279}, {37, 202, 189, 246},
     {{{}, {0, 0, 56, 41}, {56, 0, 112, 41}, {0, 41, 56, 80}, {56, 41, 112, 80}, {0, 80, 56, 117},
       {56, 80, 112, 117}, {0, 117, 112, 153}}},
     {{{5, 13, 56, 57}, {48, 13, 99, 57}, {92, 13, 143, 57}, {3, 56, 54, 100}, {48, 56, 99, 100},
       {91, 56, 142, 100}, {3, 97, 54, 141}, {48, 97, 145, 145}}}},
    {1024, 736, {243, 26}, {1, 1}, {806, 390}, {203, 222}, 170, 220, {785, 4}, {788, 8}, 58, 63, 55, 59,
     {794, 297}, {42, 246}, {794, 330}, {42, 279}, {794, 354}, {42, 303},
     {794, 330, 984, 385}, {42, 279, 232, 334},
     {{{}, {0, 0, 70, 53}, {70, 0, 140, 53}, {0, 53, 70, 104}, {70, 53, 140, 104}, {0, 104, 70, 154},
       {70, 104, 140, 154}, {0, 154, 140, 202}}},
     {{{4, 18, 74, 78}, {66, 18, 136, 78}, {126, 18, 196, 78}, {4, 77, 74, 137}, {66, 77, 136, 137},
       {127, 77, 197, 137}, {4, 135, 74, 195}, {66, 135, 201, 195}}}},
    {1280, 970, {296, 48}, {1, 1}, {1014, 524}, {245, 308}, 227, 287, {999, 24}, {997, 29}, 75, 82, 71, 77,
     {1009, 404}, {41, 338}, {1009, 449}, {41, 383}, {1009, 478}, {41, 412},
     {1009, 449, 1259, 519}, {41, 383, 291, 453},
     {{{}, {0, 0, 91, 71}, {91, 0, 182, 71}, {0, 71, 91, 139}, {91, 71, 182, 139}, {0, 139, 91, 204},
       {91, 139, 182, 204}, {0, 204, 182, 267}}},
     {{{6, 26, 97, 102}, {86, 26, 177, 102}, {165, 26, 256, 102}, {6, 102, 97, 178}, {86, 102, 177, 178},
       {165, 102, 256, 178}, {6, 176, 97, 252}, {86, 176, 261, 252}}}},
};

constexpr BanRect Moved(const BanRect& r, BanPoint by) {
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

constexpr BanLayout Build(int size) {
    BanLayout l{};
    l.size = size;
    if (size < 0 || size > 3)
        return l;
    const SizeConstants& c = kSizes[size];
    l.window = {0, 0, c.width, c.height};
    l.board_origin = c.board;
    l.grid_origin = c.grid;
    l.hand_origin = c.hand;
    l.upper_hand_corner = c.upper_corner;
    l.hand_width = c.hand_w;
    l.hand_height = c.hand_h;
    l.box_origin = c.box;
    l.face_origin = c.face;
    l.square_width = c.sw;
    l.square_height = c.sh;
    l.piece_width = c.pw;
    l.piece_height = c.ph;
    l.name_points = {c.name0, c.name1};
    l.clock_line1 = {c.line1_0, c.line1_1};
    l.clock_line2 = {c.line2_0, c.line2_1};
    l.clock_panels = {c.panel0, c.panel1};
    l.rel_hand_slots = c.rel_slots;
    l.rel_box_cells = c.rel_cells;
    // Slot 0 stays zero in both positions, so a point test never finds it.
    for (int k = 1; k < 8; ++k) {
        const BanRect& r = c.rel_slots[k];
        l.hand_slots[0][k] = Moved(r, c.hand);
        // The upper hand is the lower one turned by 180 degrees around its corner: stored reversed.
        l.hand_slots[1][k] = {c.upper_corner.x - r.left, c.upper_corner.y - r.top, c.upper_corner.x - r.right,
                              c.upper_corner.y - r.bottom};
    }
    for (int k = 0; k < 8; ++k)
        l.box_cells[k] = Moved(c.rel_cells[k], c.box);
    return l;
}

}  // namespace

BanLayout BuildBanLayout(int size) { return Build(size); }

constinit const std::array<BanLayout, 4> g_ban_layouts = {Build(0), Build(1), Build(2), Build(3)};

const char* BanSizeWord(int size) {
    static const char* const words[4] = {"640", "800", "1024", "1280"};
    return size >= 0 && size < 4 ? words[size] : words[0];
}
