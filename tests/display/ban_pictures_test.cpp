// The pictures the build draws into the program folder's bmp/: every file the painter loads exists at its size,
// with the depth its sheet needs, and every entry's image lies inside its own grid cell and inside its mask.
#include "display/ban_layout.h"
#include "display/ban_pictures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The path is relative, so the pictures are found only when the tests run with the folder that
// holds bmp/ as the working directory.
const std::string kBmp = "bmp/";

// Bits per pixel from a BMP file's header; 0 when it is not one.
int BmpDepth(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Thirty bytes reach just past the 16-bit depth field at offsets 28 and 29; a missing or
    // shorter file fails the read and gives 0.
    unsigned char header[30] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 'B' || header[1] != 'M')
        return 0;
    // The low byte comes first, so bytes 24 and 0 give 24. Being unsigned, the bytes cannot
    // sign-extend into the higher bits.
    return header[28] | header[29] << 8;
}

QImage Load(const std::string& path) { return QImage(QString::fromStdString(path)); }

TEST(BanPictures, BoardsAndBoxesHaveTheWindowAndCellSizes) {
    for (int size = 0; size < 4; ++size)
        for (int bg = 0; bg < 2; ++bg) {
            SCOPED_TRACE(std::to_string(size) + "/" + std::to_string(bg));
            const BanLayout& l = g_ban_layouts[size];
            const std::string board = kBmp + BanBoardFile(size, bg);
            // A picture that fails to load is a null QImage of size 0 by 0, so this comparison
            // also catches a missing file.
            EXPECT_EQ(Load(board).size(), QSize(l.window.right, l.window.bottom));
            EXPECT_EQ(BmpDepth(board), 24);
            const QImage box = Load(kBmp + BanBoxFile(size, bg));
            ASSERT_FALSE(box.isNull());
            // The box picture may be larger than needed; it only has to reach the right and bottom
            // edge of each cell.
            for (const BanRect& c : l.rel_box_cells) {
                EXPECT_GE(box.width(), c.right);
                EXPECT_GE(box.height(), c.bottom);
            }
        }
    // The indices count from 0 while the numbers in the names count from 1: background 0 gives _1
    // and style 4 gives koma_05.
    EXPECT_EQ(BanBoardFile(0, 0), "ban_640_1.bmp");
    EXPECT_EQ(BanPieceFolder(3, 4), "koma_05_1280/");
}

TEST(BanPictures, FacesFitBetweenTheFaceOriginTheNameAndTheRightEdge) {
    for (int size = 0; size < 4; ++size)
        for (const char* key : kBanFaceStyleKeys)
            for (const char* digit : kBanFaceDigits) {
                const BanLayout& l = g_ban_layouts[size];
                const QImage face = Load(kBmp + BanFaceFile(size, std::string(key) + "/" + digit));
                ASSERT_FALSE(face.isNull()) << key << digit << " " << size;
                // A face may touch the window's right edge or the height of the first name point,
                // but not pass either.
                EXPECT_LE(l.face_origin.x + face.width(), l.window.right);
                EXPECT_LE(l.face_origin.y + face.height(), l.name_points[0].y);
            }
}

TEST(BanPictures, EveryPieceFileAtItsSizeWithEachEntryInsideItsCellAndMask) {
    for (int size = 0; size < 4; ++size)
        for (int style = 0; style < kBanPieceStyles; ++style) {
            const BanLayout& l = g_ban_layouts[size];
            const std::string folder = kBmp + BanPieceFolder(size, style);
            const int pw = l.piece_width;
            // Red pictures are looked for only in rows 2 and 3, so each folder is checked for six
            // rows: four plain and two red.
            for (int red = 0; red < 2; ++red)
                for (int row = red ? 2 : 0; row < 4; ++row) {
                    SCOPED_TRACE(folder + " row " + std::to_string(row) + (red ? " red" : ""));
                    // Indexed by the sheet's enum value: 0 piece, 1 mask, 2 shadow, in the order
                    // of the three loads below.
                    std::string names[3];
                    for (const BanPieceFile& f : kBanPieceFiles)
                        if (f.row == row)
                            names[static_cast<int>(f.sheet)] = folder + BanPieceFileName(f, red);
                    const QImage pieces = Load(names[0]).convertToFormat(QImage::Format_RGB32);
                    const QImage masks = Load(names[1]).convertToFormat(QImage::Format_RGB32);
                    const QImage shadows = Load(names[2]).convertToFormat(QImage::Format_Grayscale8);
                    // These size checks must end the test on failure: the loops below read the
                    // masks at the pieces' coordinates and turn a pixel into a cell by division,
                    // so a wrong size could run outside the mask or the 9 by 9 table.
                    ASSERT_EQ(pieces.size(), QSize(l.grid_origin.x + 9 * pw, l.grid_origin.y + 9 * l.piece_height));
                    ASSERT_EQ(masks.size(), pieces.size());
                    // Shadow cells are 10 pixels taller than piece cells, which adds 90 pixels
                    // over the nine rows.
                    ASSERT_EQ(shadows.size(),
                              QSize(l.grid_origin.x + 9 * pw, l.grid_origin.y + 9 * (l.piece_height + 10)));
                    // The depth is read from the file because the conversions above have already
                    // replaced the images' own formats.
                    EXPECT_EQ(BmpDepth(names[0]), 24);
                    EXPECT_EQ(BmpDepth(names[2]), 8);
                    // Which grid cell holds an entry.
                    bool used[9][9] = {};
                    for (int e = 0; e < 40; ++e)
                        used[BanEntryCell(e).column][BanEntryCell(e).row] = true;
                    for (int y = 0; y < pieces.height(); ++y)
                        for (int x = 0; x < pieces.width(); ++x) {
                            const int cx = x - l.grid_origin.x, cy = y - l.grid_origin.y;
                            // The sign tests must come first: division truncates toward zero, so
                            // cx = -1 would otherwise land in column 0 and count the margin as
                            // part of a cell.
                            const bool in_cell = cx >= 0 && cy >= 0 && used[cx / pw][cy / l.piece_height];
                            const QRgb m = masks.pixel(x, y) & 0xffffff;
                            ASSERT_TRUE(m == 0 || m == 0xffffff) << x << "," << y;  // white on black only
                            ASSERT_TRUE(in_cell || m == 0) << x << "," << y;
                            // Outside the mask the piece picture is black, so "AND mask, OR piece" is exact.
                            ASSERT_TRUE(m != 0 || (pieces.pixel(x, y) & 0xffffff) == 0) << x << "," << y;
                        }
                    // Each entry's cell holds a piece of a sensible area.
                    for (int e = 0; e < 40; ++e) {
                        const BanCell c = BanEntryCell(e);
                        // The loop above only forbids stray pixels, so an empty cell would pass
                        // it. Counting the white mask pixels here demands more than a third of the
                        // cell.
                        int white = 0;
                        for (int y = 0; y < l.piece_height; ++y)
                            for (int x = 0; x < pw; ++x)
                                white += (masks.pixel(l.grid_origin.x + c.column * pw + x,
                                                      l.grid_origin.y + c.row * l.piece_height + y) & 0xffffff) != 0;
                        EXPECT_GT(white, pw * l.piece_height / 3) << e;
                    }
                }
        }
}

}  // namespace
