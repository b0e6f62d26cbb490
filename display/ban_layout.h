#pragma once
// The pixel layout of the board window at its four sizes: where the board, the hands, the piece box, the face,
// the names and the clock panels lie and how large squares and piece images are. Constant after start-up.
#include <array>

struct BanPoint {
    int x = 0;
    int y = 0;
    bool operator==(const BanPoint&) const = default;
};

// left, top, right, bottom. The upper hand's slots are stored reversed (left > right, top > bottom).
struct BanRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const BanRect&) const = default;

    // The same rectangle with left <= right and top <= bottom.
    constexpr BanRect Normalized() const {
        return {left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left,
                top < bottom ? bottom : top};
    }
    // Point test on the normalised rectangle: the left and top edges are inside, the right and bottom outside.
    constexpr bool Contains(int x, int y) const {
        const BanRect n = Normalized();
        return x >= n.left && x < n.right && y >= n.top && y < n.bottom;
    }
    constexpr bool IsEmpty() const { return left == right || top == bottom; }
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
};

// Window position 0 is the lower right of the window, position 1 the upper left.
struct BanLayout {
    int size = 0;                               // 0..3
    BanRect window;                             // (0, 0, width, height)
    BanPoint board_origin;                      // top-left of the 9 x 9 squares
    BanPoint grid_origin;                       // where the 9 x 9 grid starts inside the piece pictures
    BanPoint hand_origin;                       // top-left of the lower hand area
    BanPoint upper_hand_corner;                 // bottom-right of the upper hand area (the turned origin)
    int hand_width = 0;
    int hand_height = 0;
    BanPoint box_origin;                        // top-left of the piece-box picture
    BanPoint face_origin;                       // top-left of the face picture
    int square_width = 0;
    int square_height = 0;
    int piece_width = 0;
    int piece_height = 0;
    std::array<std::array<BanRect, 8>, 2> hand_slots{};  // [position][hand index 1..7]; slot 0 stays zero
    std::array<BanRect, 8> box_cells{};         // absolute, box order king, rook, ..., pawn
    std::array<BanPoint, 2> name_points{};
    std::array<BanPoint, 2> clock_line1{};
    std::array<BanPoint, 2> clock_line2{};
    std::array<BanRect, 2> clock_panels{};
    std::array<BanRect, 8> rel_hand_slots{};    // relative to the hand origin; slot 0 zero
    std::array<BanRect, 8> rel_box_cells{};     // relative to the piece-box origin
};

// Fills the record of one size (0..3): constants, then the absolute hand slots and box cells derived from the
// relative ones. A size outside 0..3 gives an all-zero record with that size index.
BanLayout BuildBanLayout(int size);

// The four layouts, index = size.
extern const std::array<BanLayout, 4> g_ban_layouts;

// Scale of the fonts and labels at a size: 0.6, 0.75, 1.0, 1.25.
constexpr double BanScale(int size) {
    constexpr double scales[4] = {0.6, 0.75, 1.0, 1.25};
    return size >= 0 && size < 4 ? scales[size] : 1.0;
}
// The size word of the picture names: "640", "800", "1024", "1280".
const char* BanSizeWord(int size);

// Top-left corner of the cell of square (file, rank) on screen: file 9 is the left column and rank 1 the top row,
// both turned when flipped.
constexpr BanPoint BanSquareCell(const BanLayout& l, bool flipped, int file, int rank) {
    const int column = flipped ? file - 1 : 9 - file;
    const int row = flipped ? 9 - rank : rank - 1;
    return {l.board_origin.x + column * l.square_width, l.board_origin.y + row * l.square_height};
}
