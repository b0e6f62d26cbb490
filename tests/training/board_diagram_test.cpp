// The problem diagram drawn offscreen at two scales, compared with golden pictures that were checked by eye.
#include "../gui_support/qt_test_app.h"
#include "records/csa_filter.h"
#include "records/kifu_tree.h"
#include "training/board_diagram.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kData = std::string(HAYATEBAN_TEST_DATA) + "training/";

// A 5-move problem after its first move (a heavy piece, the caption); and a handicap-like position whose first
// player has 18 pawns in hand and the second nothing.
struct diagram_case {
    const char* name;
    const char* text;
    int plies;
    bool handicap;
};

const char* const kPawns =
    "P1 *  *  *  *  * -OU *  *  * \n"
    "P2 *  *  *  *  *  *  *  *  * \n"
    "P3 *  *  *  *  *  *  *  *  * \n"
    "P4 *  *  *  *  *  *  *  *  * \n"
    "P5 *  *  *  *  *  *  *  *  * \n"
    "P6 *  *  *  *  *  *  *  *  * \n"
    "P7 *  *  *  *  *  *  *  *  * \n"
    "P8 *  *  *  *  *  *  *  *  * \n"
    "P9 *  *  *  * +OU *  *  *  * \n"
    "P+00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU\n"
    "-\n";

TEST(board_diagram, GoldenPicturesAtBothScales) {
    qt_test_app();
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    std::filesystem::create_directories(out);
    std::string problem;
    ASSERT_TRUE(read_record_text(kData + "tsumedojo/0002.csa", problem));
    const diagram_case cases[] = {{"heavy_last_move", problem.c_str(), 1, false}, {"pawns_18", kPawns, 0, true}};
    for (const diagram_case& c : cases) {
        kifu_tree tree;
        kifu_node* shown = nullptr;
        ASSERT_TRUE(csa_filter().read(c.text, tree, shown)) << c.name;
        const kifu_node* node = c.plies ? tree.step(&tree.root(), c.plies) : nullptr;
        kifu_position position(tree);
        if (node)
            tree.set_position_at(node, position);
        for (double scale : {1.0, 1.25}) {
            const QImage image = DrawBoardDiagram(scale, position, node, nullptr, c.handicap);
            EXPECT_EQ(image.width(), static_cast<int>(314 * scale));
            EXPECT_EQ(image.height(), static_cast<int>(306 * scale));
            const std::string file = std::string("diagram_") + c.name + (scale > 1 ? "_125" : "_100") + ".png";
            image.save(QString::fromStdString((out / file).string()));
            // The board's frame: the 2-pixel rectangle at (L, T) of this scale.
            const int L = static_cast<int>(7 * scale) + static_cast<int>(35 * scale), T = static_cast<int>(12 * scale);
            EXPECT_EQ(image.pixelColor(L, T + 100).lightness(), 0) << file;
            const QImage golden(QString::fromStdString(kData + "golden/" + file));
            EXPECT_FALSE(golden.isNull()) << file;
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), golden.convertToFormat(QImage::Format_RGB32)) << file;
        }
    }
}

} // namespace
