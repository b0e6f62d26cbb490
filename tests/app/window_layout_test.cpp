#include "app/window_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameSizing, RightEdgeSnapsToTheNearestSizeTheMidpointGoingUp) {
    struct {
        int width;
        int size;
        int snapped_width;
        const char* why;
    } cases[] = {
        {886, 1, 750, "w2 = 1772 < 750 + 1024: stays size 1"},
        {887, 2, 1024, "w2 = 1774: size 2"},
        {659, 0, 570, "below the midpoint of sizes 0 and 1"},
        {660, 1, 750, "the midpoint itself goes to the larger size"},
        {100, 0, 570, "narrower than every size"},
        {5000, 3, 1280, "wider than every size"},
    };
    for (const auto& c : cases) {
        sizing_result r = FrameSizing(sizing_edge::right, {100, 50, 100 + c.width, 50 + 300});
        EXPECT_EQ(r.size, c.size) << c.why;
        EXPECT_EQ(r.rect, (layout_rect{100, 50, 100 + c.snapped_width, 50 + BoardWindowSize(c.size).height}))
            << c.why;
    }
}

TEST(FrameSizing, EveryEdgeKeepsTheEdgesNotDragged) {
    // A 900 x 700 proposal around a fixed box: sides decide by width, top and bottom by height, corners by either.
    const layout_rect proposed{100, 100, 1000, 800};
    struct {
        sizing_edge edge;
        int size;
        layout_rect rect;
    } cases[] = {
        {sizing_edge::left, 2, {1000 - 1024, 100, 1000, 100 + 736}},
        {sizing_edge::right, 2, {100, 100, 100 + 1024, 100 + 736}},
        {sizing_edge::top, 2, {100, 800 - 736, 100 + 1024, 800}},
        {sizing_edge::bottom, 2, {100, 100, 100 + 1024, 100 + 736}},
        {sizing_edge::top_left, 2, {1000 - 1024, 800 - 736, 1000, 800}},
        {sizing_edge::top_right, 2, {100, 800 - 736, 100 + 1024, 800}},
        {sizing_edge::bottom_left, 2, {1000 - 1024, 100, 1000, 100 + 736}},
        {sizing_edge::bottom_right, 2, {100, 100, 100 + 1024, 100 + 736}},
    };
    for (const auto& c : cases) {
        sizing_result r = FrameSizing(c.edge, proposed);
        EXPECT_EQ(r.size, c.size) << static_cast<int>(c.edge);
        EXPECT_EQ(r.rect, c.rect) << static_cast<int>(c.edge);
    }
}

TEST(FrameSizing, BottomLeftCornerKeepsTheTopRightCorner) {
    sizing_result r = FrameSizing(sizing_edge::bottom_left, {40, 60, 900, 700});
    EXPECT_EQ(r.size, 1) << "h2 = 1280 < 568 + 736 and w2 = 1720 < 750 + 1024";
    EXPECT_EQ(r.rect.right, 900);
    EXPECT_EQ(r.rect.top, 60);
    EXPECT_EQ(r.rect.width(), 750);
    EXPECT_EQ(r.rect.height(), 568);
}

TEST(FrameSizing, CornerTakesTheSmallerOfWidthAndHeight) {
    // Wide enough for size 3 but only tall enough for size 1.
    EXPECT_EQ(FrameSizing(sizing_edge::bottom_right, {0, 0, 1400, 600}).size, 1);
    EXPECT_EQ(FrameSizing(sizing_edge::right, {0, 0, 1400, 600}).size, 3) << "a side edge looks at the width only";
    EXPECT_EQ(FrameSizing(sizing_edge::bottom, {0, 0, 1400, 600}).size, 1) << "the bottom edge at the height only";
}

TEST(DraggedEdge, TheSidesThatMovedAloneNameTheEdge) {
    const layout_rect before{100, 100, 850, 668};
    EXPECT_EQ(DraggedEdge(before, {100, 100, 900, 668}), sizing_edge::right);
    EXPECT_EQ(DraggedEdge(before, {50, 100, 850, 668}), sizing_edge::left);
    EXPECT_EQ(DraggedEdge(before, {100, 80, 850, 668}), sizing_edge::top);
    EXPECT_EQ(DraggedEdge(before, {100, 100, 850, 700}), sizing_edge::bottom);
    EXPECT_EQ(DraggedEdge(before, {50, 100, 850, 700}), sizing_edge::bottom_left);
    EXPECT_EQ(DraggedEdge(before, {100, 80, 900, 668}), sizing_edge::top_right);
    EXPECT_EQ(DraggedEdge(before, {50, 80, 850, 668}), sizing_edge::top_left);
    EXPECT_EQ(DraggedEdge(before, {100, 100, 900, 700}), sizing_edge::bottom_right);
    EXPECT_EQ(DraggedEdge(before, before), std::nullopt);
    EXPECT_EQ(DraggedEdge(before, before.moved(30, 40)), std::nullopt) << "a move is no resize";
}

TEST(BoardSize, LargestThatFitsTheScreen) {
    struct {
        int width;
        int height;
        int size;
    } cases[] = {
        {1024, 768, 2}, {1280, 960, 2}, {1280, 970, 3}, {800, 600, 1}, {640, 480, 0}, {1920, 1080, 3}, {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargestFittingBoardSize(c.width, c.height), c.size) << c.width << " x " << c.height;
    EXPECT_EQ(BoardWindowRect(2), (layout_rect{0, 0, 1024, 736}));
    EXPECT_EQ(BoardWindowRect(999), (layout_rect{0, 0, 200, 200}));
}

TEST(Placement, StoredRectanglesAreUsedOnlyWhenTheyPassEveryCheck) {
    const layout_rect fallback{1, 2, 3, 4};
    struct {
        const char* stored;
        bool main_window;
        bool used;
        const char* why;
    } cases[] = {
        {"100 50 850 618", true, true, "size 1 inside the screen"},
        {"0 0 1280 970", true, true, "size 3 fits a 1280 x 1024 screen exactly"},
        {"300 50 1324 786", true, false, "size 2 whose right edge is off a 1280-wide screen"},
        {"100 50 900 618", true, false, "not a board size"},
        {"100 50 900 618", false, true, "a side window may have any size"},
        {"-1 50 100 200", false, false, "left off screen"},
        {"10 50 10 200", false, false, "empty width"},
        {"10 200 100 50", false, false, "upside down"},
        {"10 50 100", false, false, "three numbers"},
        {"a b c d", false, false, "no numbers"},
        {"", false, false, "empty"},
        {"10 50 100 99999999999", false, false, "beyond int"},
        {"10 50 100 200 junk", false, true, "anything after the fourth number is ignored"},
    };
    for (const auto& c : cases) {
        layout_rect r = ChoosePlacement(c.stored, fallback, c.main_window, 1280, 1024);
        EXPECT_EQ(r != fallback, c.used) << c.stored << ": " << c.why;
    }
    EXPECT_EQ(ParsePlacement(FormatPlacement({-5, 6, 70, 800})), (layout_rect{-5, 6, 70, 800}));
}

TEST(Placement, ColumnWidthsNeedSevenNumbersInsideTheWindow) {
    EXPECT_EQ(ParseColumnWidths("45 80 60 70 60 100 115", 200), (std::vector<int>{45, 80, 60, 70, 60, 100, 115}));
    EXPECT_EQ(ParseColumnWidths("45 80 60 70 60 100", 200), std::nullopt) << "six";
    EXPECT_EQ(ParseColumnWidths("45 80 60 70 60 100 115 1", 200), std::nullopt) << "eight";
    EXPECT_EQ(ParseColumnWidths("45 80 60 70 60 100 0", 200), std::nullopt) << "a width below 1";
    EXPECT_EQ(ParseColumnWidths("45 80 60 70 60 100 200", 200), std::nullopt) << "not below the window width";
    EXPECT_EQ(ParseColumnWidths("45 80 x 70 60 100 115", 200), std::nullopt) << "not a number";
}

} // namespace
