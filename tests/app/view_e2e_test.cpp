// The board window on a real X display (xvfb), in this process: each board size gives the frame its size and
// the side windows their places, a stored placement comes back, and every menu opens. Screenshots go to the
// build's test-output/ folder.
#include "analysis/graph_frame.h"
#include "analysis/joseki_dialog.h"
#include "analysis/kento_frame.h"
#include "analysis/side_window_layout.h"
#include "board_window_fixture.h"
#include "display/ban_layout.h"
#include "display/kifu_frame.h"
#include "display/kifu_frame_layout.h"
#include "game/user_ini.h"
#include "platform/gui/side_window.h"
#include "training/kouza_frame.h"
#include "viewing/kifu_kansyo_dialog.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Every rectangle the board is drawn into at one size: squares, both hands and their slots, the piece box and
// its cells, the face and both clock panels.
std::vector<BanRect> layout_rectangles(const BanLayout& l) {
    std::vector<BanRect> rects = {
        {l.board_origin.x, l.board_origin.y, l.board_origin.x + 9 * l.square_width,
         l.board_origin.y + 9 * l.square_height},
        {l.hand_origin.x, l.hand_origin.y, l.hand_origin.x + l.hand_width, l.hand_origin.y + l.hand_height},
        {l.upper_hand_corner.x - l.hand_width, l.upper_hand_corner.y - l.hand_height, l.upper_hand_corner.x,
         l.upper_hand_corner.y},
        l.clock_panels[0],
        l.clock_panels[1],
    };
    for (int k = 1; k < 8; ++k) {
        rects.push_back(l.hand_slots[0][k].Normalized());
        rects.push_back(l.hand_slots[1][k].Normalized());
    }
    for (const BanRect& cell : l.box_cells)
        rects.push_back(cell);
    return rects;
}

using window_fixture = board_fixture;

TEST_F(window_fixture, EachBoardSizeGivesTheFrameItsSizeAndTheSideWindowsTheirPlaces) {
    for (int size = 0; size < 4; ++size) {
        const window_size s = BoardWindowSize(size);
        // The board with the record pane's column beside it (a screen as wide as the largest board has no room
        // for one: window_manager_e2e shows that size on a wider screen).
        if (s.width + PaneWidth(0) > g_screen_size.width || BoardViewHeight(size) + 100 > g_screen_size.height)
            continue;
        ASSERT_TRUE(WriteIniInt("graphic", "size", size, env.ini()));
        CHayaView* view = start();
        const QSize board_view(s.width, BoardViewHeight(size));
        layout_rect at = frame->BoardRect();
        EXPECT_EQ(at.width(), s.width) << size;
        EXPECT_EQ(at.height(), s.height) << size;
        EXPECT_EQ(view->size(), QSize(s.width, BoardViewHeight(size))) << size;
        EXPECT_EQ(view->BoardSize(), size);
        // The view, between the bars, holds the whole board of that size.
        for (const BanRect& r : layout_rectangles(g_ban_layouts[size]))
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= view->width() && r.bottom <= view->height())
                << "size " << size << ": " << r.left << " " << r.top << " " << r.right << " " << r.bottom
                << " outside " << view->width() << " x " << view->height();
        // The record window stands in its pane left of the board view, the consideration window in its pane
        // right of it.
        const auto view_left = [&] { return view->mapToGlobal(QPoint(0, 0)).x(); };
        EXPECT_LE(view->KifuFrame()->mapToGlobal(QPoint(view->KifuFrame()->width(), 0)).x(), view_left()) << size;
        view->KentoFrame()->show();
        EXPECT_TRUE(board_fitted(view)) << size;
        EXPECT_GE(view->KentoFrame()->mapToGlobal(QPoint(0, 0)).x(), view_left() + view->width()) << size;
        EXPECT_LE(view->KifuFrame()->mapToGlobal(QPoint(view->KifuFrame()->width(), 0)).x(), view_left()) << size;
        EXPECT_EQ(view->size(), board_view) << size;
        EXPECT_TRUE(view->KifuFrame()->isVisible());
        frame->grab().save(QString::fromStdString(output_path("board-window-size" + std::to_string(size) + ".png")));
        // The whole screen: the main window with the record window in its place.
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString(output_path("screen-size" + std::to_string(size) + ".png")));
        view->KifuFrame()->grab().save(
            QString::fromStdString(output_path("record-window-size" + std::to_string(size) + ".png")));
        view->KentoFrame()->grab().save(
            QString::fromStdString(output_path("consideration-window-size" + std::to_string(size) + ".png")));
        frame.reset();
        app.reset();
        std::filesystem::remove(env.ini());
    }
}

TEST_F(window_fixture, ASizeTheScreenCannotHoldStepsDownToOneItCan) {
    const int largest = kBoardSizes - 1;
    if (BoardWindowSize(largest).width + PaneWidth(0) <= g_screen_size.width)
        GTEST_SKIP() << "the screen holds every size with the record pane";
    ASSERT_TRUE(WriteIniInt("graphic", "size", largest, env.ini()));
    CHayaView* view = start();
    ASSERT_TRUE(pump_until([&] { return view->BoardSize() < largest; }, 5000));
    EXPECT_TRUE(board_fitted(view));
    const int size = view->BoardSize();
    EXPECT_LE(BoardWindowSize(size).width + PaneWidth(0), g_screen_size.width) << size;
    EXPECT_EQ(view->size(), QSize(BoardWindowSize(size).width, BoardViewHeight(size)));
    EXPECT_TRUE(view->KifuFrame()->isVisible());
    EXPECT_LE(frame->frameGeometry().right(), g_screen_size.width);
}

TEST_F(window_fixture, AStoredPlacementComesBack) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    ASSERT_TRUE(WriteIniStrings("window", {{"main", "100 80 850 648"}, {"kifu", "900 100 1100 400"}}, env.ini()));
    CHayaView* view = start();
    EXPECT_EQ(frame->BoardRect(), (layout_rect{100, 80, 850, 648}));
    // The record window is in its pane: a stored rectangle of its own is not used.
    EXPECT_FALSE(view->KifuFrame()->isWindow());
    // The user hides the record window; closing stores the main window and the panes' arrangement.
    frame->MenuAction(40013)->trigger();
    settle();
    ASSERT_FALSE(view->KifuFrame()->isVisible());
    frame->close();
    EXPECT_EQ(ReadIniString("window", "main", "", env.ini()), "100 80 850 648");
    EXPECT_NE(ReadIniString("window", "panes", "", env.ini()), "");
}

TEST_F(window_fixture, AResizeSnapsOnceItPauses) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    CHayaView* view = start();
    layout_rect before = frame->BoardRect();
    frame->resize(frame->width() + 150, frame->height()); // the right edge dragged past the midpoint of sizes 1 and 2
    settle();
    ASSERT_TRUE(pump_until([&] { return view->BoardSize() == 2; }, 3000));
    // The snap is followed by the panes' fitting, which passes the view through sizes of its own: the frame is
    // judged once it has come to rest.
    EXPECT_TRUE(board_fitted(view));
    EXPECT_EQ(frame->BoardRect(), (layout_rect{before.left, before.top, before.left + 1024, before.top + 736}));
    EXPECT_EQ(view->size(), QSize(1024, BoardViewHeight(2)));
    EXPECT_EQ(view->KifuFrame()->Placement().rect, KifuFrameRect(2));
}

TEST_F(window_fixture, EverySideWindowShowsItsFrame) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 2, env.ini()));
    CHayaView* view = start();
    kifu_node_data move;
    move.kind = node_move;
    move.notation = "▲７六歩";
    move.evals[0] = {40, {"△３四歩", "▲２六歩"}};
    view->Controller()->record().root().add_child(move, true);
    view->Side().UpdateGraph(false);
    view->Side().ShowEvalGraph();
    view->Side().ShowAnalysisGraph();
    struct {
        QWidget* window;
        const char* title;
        const char* file;
    } windows[] = {
        {view->KifuFrame(), "棋譜", "record-window.png"},
        {view->KentoFrame(), "検討", "consideration-window.png"},
        {view->EvalGraph(), "形勢評価", "evaluation-graph.png"},
        {view->AnalysisGraph(), "棋譜解析結果", "analysis-graph.png"},
        {(view->JosekiDialog()), "定跡", "book-window.png"},
        {(view->KouzaFrame()), "棋譜", "lesson-window.png"},
        {(view->KansyoDialog()), "棋譜鑑賞", "viewer-window.png"},
        {(view->KansyoJuniDialog()), "棋譜鑑賞", "league-viewer-window.png"},
    };
    for (const auto& w : windows) {
        w.window->show();
        settle();
        EXPECT_TRUE(w.window->isVisible()) << w.title;
        EXPECT_EQ(w.window->windowTitle().toStdString(), w.title);
        w.window->grab().save(QString::fromStdString(output_path(w.file)));
    }
}

TEST_F(window_fixture, EveryMenuOpens) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 0, env.ini()));
    start();
    frame->grab().save(QString::fromStdString(output_path("board-window-menus-size0.png")));
    int n = 0;
    // Every menu and submenu, depth first.
    std::vector<QMenu*> menus;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        menus.push_back(menu);
        for (QAction* item : menu->actions())
            if (item->menu())
                collect(item->menu());
    };
    for (QAction* top : frame->menuBar()->actions())
        collect(top->menu());
    for (QMenu* menu : menus) {
        ASSERT_NE(menu, nullptr);
        menu->popup(frame->mapToGlobal(QPoint(20, 20)));
        settle();
        EXPECT_TRUE(menu->isVisible()) << menu->title().toStdString();
        EXPECT_GT(menu->actions().size(), 0);
        menu->grab().save(QString::fromStdString(output_path("menu-" + std::to_string(n++) + ".png")));
        menu->close();
        settle();
    }
    EXPECT_EQ(n, 7 + 11 + 12) << "seven menus, eleven submenus (盤のサイズ among them) and the twelve seasons";
}

} // namespace
