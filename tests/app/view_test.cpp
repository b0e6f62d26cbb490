// The board view offscreen: its creation from "user.ini", the side windows and their placements, the
// View-menu toggles, the flip, the sizing snap and the menus that reach every mode.
#include "analysis/graph_frame.h"
#include "analysis/joseki_dialog.h"
#include "analysis/kento_frame.h"
#include "analysis/side_window_layout.h"
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/pane_dock.h"
#include "app/viewing_controller.h"
#include "app/window_layout.h"
#include "display/kifu_frame.h"
#include "display/kifu_frame_layout.h"
#include "game/kento_table.h"
#include "game/user_ini.h"
#include "gui_support/qt_test_app.h"
#include "platform/gui/message_box.h"
#include "platform/gui/side_window.h"
#include "platform/string_utils.h"
#include "res/command_table.h"
#include "training/kouza_frame.h"
#include "offscreen_view_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QMenuBar>

#include <memory>
#include <set>

namespace {

struct view_fixture : offscreen_view_fixture {
    CHayaView* make() { return build_frame(); }
    std::string ini(const char* section, const char* key) { return ReadIniString(section, key, "<none>", env.ini()); }
};

TEST_F(view_fixture, FirstStartUsesTheStandardBookAndTheLargestBoardThatFits) {
    g_screen_size = {1024, 768};
    CHayaView* view = make();
    ASSERT_TRUE(frame->Created());
    EXPECT_EQ(view->BookFileName(), env.program.folder() + "original.hjs") << "no user.hjs yet";
    // The largest size whose frame, bars included, fits the screen.
    const int size = view->BoardSize();
    EXPECT_EQ(size, frame->LargestSizeOnScreen()) << "the bars take " << frame->Chrome().height() << " pixels";
    EXPECT_GE(size, 1);
    EXPECT_EQ(view->Settings().graphic.size, size) << "the screen page holds the chosen size";
    EXPECT_EQ(frame->BoardRect().width(), BoardWindowRect(size).width()) << "the window of that size";
    EXPECT_EQ(frame->BoardRect().height(), BoardWindowRect(size).height());
    EXPECT_FALSE(frame->testAttribute(Qt::WA_Moved)) << "placed by the window manager, not at (0, 0) by the program";
    frame->show();
    QApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(BoardWindowSize(size).width, BoardViewHeight(size))) << "the view holds the board";
    EXPECT_EQ(view->KifuFrame()->Placement().rect.top, KifuFrameRect(size).top);
    EXPECT_EQ(view->KentoFrame()->Placement().rect.top, KentoFrameRect(size).top);
    EXPECT_EQ(view->BackBuffer().size(), QSize(1024, 768)) << "the back buffer has the screen's size";
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(view->Flipped());
    view->SaveLayout();
    EXPECT_EQ(ini("graphic", "size"), std::to_string(size)) << "kept when the window closes";
}

TEST_F(view_fixture, ABoardSizeThatNamesNoSizeIsTreatedAsNeverChosen) {
    g_screen_size = {800, 600};
    ASSERT_TRUE(WriteIniInt("graphic", "size", 7, env.ini()));
    CHayaView* view = make();
    EXPECT_EQ(view->BoardSize(), 1);
    EXPECT_EQ(view->Settings().graphic.size, 1);
}

TEST_F(view_fixture, TheUsersOwnBookIsPreferredAndWrittenBackAtTheEnd) {
    std::string own = env.user.file("user.hjs", 9981628);
    CHayaView* view = make();
    EXPECT_EQ(view->BookFileName(), own);
    frame.reset();
    EXPECT_EQ(ini("jouseki", "fname"), own) << "the destructor writes the book in use";
    EXPECT_EQ(ini("kifusyu", "target_dir"), "");
}

TEST_F(view_fixture, EveryCommandHasAVisibleItemAndUnhandledOnesAreGrey) {
    make();
    // Every command some part handles, by menu; the accelerator 57637, the print command 57607 and the web
    // page 40125 have no item of their own.
    std::vector<int> commands = {
        57601, 57603, 40100, 40101, 40103, 40102, 40121, 40132, 40051, 40169, 40075, 40011,
        40005, 40034, 40035, 40052, 40120, 40104, 40155, 40214, 40175, 40154, 40140, 40196, 40036, 40038, 40095,
        40084, 40037, 40032, 40040, 40058, 40059, 40060, 40061, 40097, 40074, 40110, 40112, 40039, 40063, 40015,
        40080, 40227, 40082, 40028, 40017, 40083, 40096, 40118, 40106, 40105, 40114, 40116, 40117, 40119, 40006,
        40013, 40014, 40098, 40099, 40086, 40087, 40089, 40090, 40091, 40092, 40093, 59392, 59393, 40150,
        40163, 40164, 40190, 40127, 40128, 40129, 40130, 40131, 40184, 40189, 40191, 40203, 40217, 40219, 40220,
        40223, 40186, 40188, 40145, 40148, 40156, 40158, 40159, 40165, 40166, 40167, 40170, 40171, 40172, 40173,
        40177, 40181, 40182, 40192, 40193, 40194, 40197, 40198, 40199, 40200, 40201, 40202, 40204, 40205, 40206,
        40207, 40208, 40209, 40210, 40211, 40212, 57664, 40076, 40077, 40078, 40142,
    };
    for (int k = 0; k < 10; ++k) {
        commands.push_back(40064 + k);
        commands.push_back(40018 + k);
    }
    // Board editing's own commands (the layouts, 先後反転, 詰将棋, 編集終了) wait for editing.
    std::set<int> grey_at_start = {40032, 40015, 40017, 40090, 40112, 40082, 40080, 40227};
    // A game's own commands (投了, 待った, ココセ, 持将棋, 中断) wait for a game.
    grey_at_start.insert({40036, 40038, 40095, 40084, 40037});
    // So do book editing's 元に戻す and 初期化.
    grey_at_start.insert({40083, 40096, 40118});
    for (int k = 0; k < 10; ++k)
        grey_at_start.insert(40064 + k);
    // The tournament's season items are left off the menu while their season has no games, which this program
    // folder lacks.
    std::set<int> seasons;
    for (int id : KansyoCommandIds())
        if (id != 40169) {
            grey_at_start.insert(id);
            seasons.insert(id);
        }
    for (int id : commands) {
        QAction* item = frame->MenuAction(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_NE(item->isVisible(), seasons.count(id) == 1) << id;
        if (!frame->HandlesCommand(id)) {
            EXPECT_FALSE(item->isEnabled()) << id << " has no handler: grey";
        } else if (!grey_at_start.count(id)) {
            EXPECT_TRUE(item->isEnabled()) << id;
        }
    }
    for (int id : KansyoCommandIds()) {
        if (id != 40169) {
            EXPECT_FALSE(frame->IsCommandEnabled(id)) << id << ": a season without games is grey";
        }
    }
    for (int id : {40004, 40008, 40031, 40122, 40133})
        EXPECT_EQ(frame->MenuAction(id), nullptr) << id << " is handled nowhere";
    for (int id : {40006, 40013, 40014, 40098, 40099})
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id << " works now";
    EXPECT_EQ(frame->MenuAction(cmd::title_screen), nullptr) << "there is no title screen to offer";
}

TEST_F(view_fixture, OneToolbarButtonAndThePasteKey) {
    make();
    ToolBarSetIndeterminate(40040, true);
    EXPECT_TRUE(frame->IsButtonIndeterminate(40040));
    ToolBarSetIndeterminate(40040, false);
    EXPECT_FALSE(frame->IsButtonIndeterminate(40040));
    // Ctrl+V is the paste accelerator 57637 (not the menu's 40100).
    QAction* paste = nullptr;
    for (QAction* a : frame->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Paste))
            paste = a;
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->shortcutContext(), Qt::WindowShortcut);
}

TEST_F(view_fixture, TheMenuBarIsOneRowAtTheSmallestBoard) {
    make();
    QMenuBar* bar = frame->View()->GetFrameMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->heightForWidth(570), bar->heightForWidth(4000)) << "the seven menus fit 570 pixels";
    EXPECT_EQ(frame->View()->GetToolBar(), frame->ToolBar());
}

TEST_F(view_fixture, FlipTurnsBothGraphsOverAndBack) {
    CHayaView* view = make();
    EXPECT_EQ(view->EvalGraph()->Side(), 1);
    frame->MenuAction(cmd::view_flip)->trigger();
    EXPECT_TRUE(view->Flipped());
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_flip));
    EXPECT_EQ(view->EvalGraph()->Side(), -1);
    EXPECT_EQ(view->AnalysisGraph()->Side(), -1);
    frame->MenuAction(cmd::view_flip)->trigger();
    EXPECT_FALSE(view->Flipped());
    EXPECT_EQ(view->EvalGraph()->Side(), 1);
    EXPECT_EQ(view->AnalysisGraph()->Side(), 1);
}

TEST_F(view_fixture, OnlyTheAnalysisGraphGetsTheRootRow) {
    CHayaView* view = make();
    kifu_node_data move;
    move.kind = node_move;
    move.notation = "▲７六歩";
    move.evals[0] = {40, {"△３四歩"}};
    move.evals[1] = {35, {}};
    view->Controller()->record().root().add_child(move, true);
    view->Side().UpdateGraph(false);
    view->Side().UpdateGraph(true);
    const std::vector<GraphRow>& eval = view->EvalGraph()->Rows();
    ASSERT_EQ(eval.size(), 2u);
    EXPECT_EQ(eval[0].text, "初期局面") << "the graph's own start row, not the record's root";
    EXPECT_EQ(eval[1].text, "▲７六歩");
    EXPECT_EQ(eval[1].value, 40);
    const std::vector<GraphRow>& analysis = view->AnalysisGraph()->Rows();
    ASSERT_EQ(analysis.size(), 2u);
    EXPECT_EQ(analysis[0].text, "初期盤面");
    EXPECT_EQ(analysis[1].value, 35);
    EXPECT_EQ(view->AnalysisGraph()->CurrentPly(), 1) << "the last row is current";

    view->AnalysisGraph()->SetCurrentPly(0);
    EXPECT_EQ(view->AnalysisGraph()->CurrentPly(), 0);
    view->AnalysisGraph()->SetCurrentPly(2);
    EXPECT_EQ(view->AnalysisGraph()->CurrentPly(), 0) << "no such row: ignored";
    view->AnalysisGraph()->Clear();
    ASSERT_EQ(view->AnalysisGraph()->Rows().size(), 1u);
    EXPECT_EQ(view->AnalysisGraph()->Rows()[0], (GraphRow{"初期盤面", {}, 0, false}));
    view->EvalGraph()->Clear();
    ASSERT_EQ(view->EvalGraph()->Rows().size(), 1u);
    EXPECT_EQ(view->EvalGraph()->Rows()[0], (GraphRow{"初期局面", {}, 0, true}));
}

TEST_F(view_fixture, ViewMenuTogglesFollowTheirMarks) {
    CHayaView* view = make();
    view->Side().ShowKifuWindow();
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_kifu_window));
    EXPECT_TRUE(view->KifuFrame()->isVisibleTo(frame.get()));
    frame->MenuAction(cmd::view_kifu_window)->trigger();
    EXPECT_FALSE(frame->IsCommandChecked(cmd::view_kifu_window));
    EXPECT_FALSE(view->KifuFrame()->isVisibleTo(frame.get()));
    // The record window's close box goes through the same command.
    view->Side().ShowKifuWindow();
    frame->CheckCommand(cmd::view_kifu_window, true);
    view->KifuFrame()->close();
    EXPECT_FALSE(view->KifuFrame()->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->IsCommandChecked(cmd::view_kifu_window));
    EXPECT_NE(view->KifuFrame(), nullptr) << "closing never destroys it";

    for (auto [id, graph] : {std::pair{cmd::view_eval_graph, view->EvalGraph()},
                             std::pair{cmd::view_analysis_graph, view->AnalysisGraph()}}) {
        frame->MenuAction(id)->trigger();
        EXPECT_TRUE(graph->isVisibleTo(frame.get())) << id;
        EXPECT_TRUE(frame->IsCommandChecked(id)) << id;
        graph->close();
        EXPECT_FALSE(graph->isVisibleTo(frame.get())) << id;
        EXPECT_FALSE(frame->IsCommandChecked(id)) << id;
    }
    view->Side().ShowEvalGraph();
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_eval_graph));
    view->Side().DismissEvalGraph();
    EXPECT_FALSE(view->EvalGraph()->isVisibleTo(frame.get()));
}

TEST_F(view_fixture, NoSideWindowOutlivesTheView) {
    auto side_windows = [] {
        int n = 0;
        // In panes or windows of their own.
        for (QWidget* w : QApplication::allWidgets())
            n += dynamic_cast<side_window*>(w) != nullptr;
        return n;
    };
    make();
    EXPECT_EQ(side_windows(), 9) << "record, consideration, two graphs, book, collection, lesson, two viewers";
    frame.reset();
    EXPECT_EQ(side_windows(), 0);
}

TEST_F(view_fixture, TitleScreenToggleWritesItsSetting) {
    make();
    frame->OnCommand(cmd::title_screen);
    EXPECT_EQ(ini("window", "displaytitle"), "0") << "on by default";
    frame->OnCommand(cmd::title_screen);
    EXPECT_EQ(ini("window", "displaytitle"), "1");
}

TEST_F(view_fixture, StoredPlacementsComeBackAndBadOnesAreIgnored) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    ASSERT_TRUE(WriteIniStrings("window",
                                {{"main", "40 30 790 598"},
                                 {"kento", "900 40 1150 400"},
                                 {"kento_column", "40 90 50 50 50 60 70"},
                                 {"kifu", "20 300 220 600"},
                                 {"graph", "5000 100 5500 500"},
                                 {"analyze", "300 130 800"},
                                 {"kouza", "10 10 310 510"}},
                                env.ini()));
    ASSERT_TRUE(WriteIniStrings("kento", {{"chikuseki", "1"}, {"joseki", "1"}}, env.ini()));
    ASSERT_TRUE(WriteIniInt("computer", "kento", 5, env.ini()));
    CHayaView* view = make();
    // An older "main" (a frame rectangle) places the frame once the window manager has framed it.
    frame->show();
    pump_until([&] { return frame->frameGeometry().topLeft() == QPoint(40, 30); }, 3000);
    EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(40, 30));
    EXPECT_EQ(frame->BoardRect(), (layout_rect{40, 30, 790, 598}));
    EXPECT_EQ(view->KentoFrame()->GetColumnWidth(1), 90);
    EXPECT_EQ(view->KentoFrame()->GetColumnWidth(6), 70);
    // The rectangles stored for the windows that are now panes are not used: the panes' arrangement is.
    for (const side_window* w : {static_cast<side_window*>(view->KentoFrame()), static_cast<side_window*>(view->KifuFrame()),
                                 static_cast<side_window*>(view->EvalGraph()), static_cast<side_window*>(view->AnalysisGraph()),
                                 static_cast<side_window*>(view->KouzaFrame())})
        EXPECT_FALSE(w->isWindow()) << w->windowTitle().toStdString();
    EXPECT_EQ(view->KentoFrame()->Accumulation(), 1);
    EXPECT_EQ(view->KentoFrame()->BookUse(), 1);
    EXPECT_EQ(view->KentoFrame()->CandidateCount(), 6);
    kento_table& table = kento_table::instance();
    EXPECT_EQ(table.wanted_count, 6);
    EXPECT_EQ(table.accumulation, 1);
    EXPECT_EQ(table.book_use, 1);
}

TEST_F(view_fixture, AMainPlacementOfNoBoardSizeOrOffTheScreenIsIgnored) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    for (const char* stored : {"40 30 800 598", "600 30 1624 766", "40 30 790"}) {
        ASSERT_TRUE(WriteIniString("window", "main", stored, env.ini()));
        make();
        EXPECT_EQ(frame->BoardRect().width(), BoardWindowRect(1).width()) << stored;
        EXPECT_FALSE(frame->testAttribute(Qt::WA_Moved)) << stored << ": the window manager places the window";
        frame.reset();
        app.reset();
    }
}

TEST_F(view_fixture, SaveLayoutStoresTheRealRectanglesOfHiddenWindows) {
    CHayaView* view = make();
    move_window_to(view->KifuFrame(), {33, 44, 233, 344});
    view->KifuFrame()->hide();
    move_window_to(view->KentoFrame(), {500, 60, 700, 360});
    view->KentoFrame()->SetColumnWidth(2, 77);
    view->KentoFrame()->SetBookUse(1);
    const layout_rect graph = view->EvalGraph()->WindowRect();
    view->SaveLayout();
    // In panes, their places are the panes' arrangement.
    EXPECT_EQ(ini("window", "kifu"), "<none>");
    EXPECT_EQ(ini("window", "kento"), "<none>");
    EXPECT_NE(ini("window", "panes"), "<none>");
    std::vector<int> widths;
    ParseNumberList(ini("window", "kento_column"), widths);
    ASSERT_EQ(widths.size(), 7u);
    EXPECT_EQ(widths[2], 77);
    EXPECT_EQ(ini("kento", "joseki"), "1");
    EXPECT_EQ(ini("window", "main"), FormatPlacement(frame->BoardRect()));
    EXPECT_EQ(ini("window", "graph"), "<none>") << "in a pane: " << FormatPlacement(graph);
    EXPECT_NE(ini("computer", "kento"), "<none>") << "the engine page is saved too";
    EXPECT_EQ(view->KifuFrame(), nullptr) << "the record window goes with the layout";
    EXPECT_EQ(view->EvalGraph(), nullptr);
    // Commands that still arrive find the windows gone and only move their marks.
    for (int id : {cmd::view_kifu_window, cmd::view_eval_graph, cmd::view_analysis_graph, cmd::view_flip})
        EXPECT_TRUE(frame->OnCommand(id)) << id;
}

// The two graphs as tabs of one pane beside the board: the frame makes room for one column of the size's width,
// whatever width the tab behind had when it was made; the board keeps its size.
TEST_F(view_fixture, PanesTabbedTogetherTakeOneColumn) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    CHayaView* view = make();
    auto pane = [&](QWidget* w) { return dynamic_cast<CPaneDock*>(w->parentWidget()); };
    view->KifuFrame()->hide();
    view->Side().ShowEvalGraph();
    view->Side().ShowAnalysisGraph();
    frame->tabifyDockWidget(pane(view->EvalGraph()), pane(view->AnalysisGraph()));
    frame->show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1500 || frame->Settling())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(view->size(), QSize(BoardWindowSize(1).width, BoardViewHeight(1))) << "the view holds the board";
    EXPECT_EQ(pane(view->AnalysisGraph())->width(), PaneWidth(1)) << "the tab in front";
    view->SaveLayout(); // the close's part: the graphs are put away before the frame goes
}

TEST_F(view_fixture, ResizingSnapsToABoardSizeAndLaysTheSideWindowsOut) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    CHayaView* view = make();
    frame->show();
    // The panes are fitted shortly after the frame is shown.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 800)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const layout_rect start = frame->BoardRect();
    ASSERT_EQ(start, BoardWindowRect(1));
    // The user drags the right edge: the frame grows by that much.
    QRect dragged;
    const auto drag_right_to = [&](int board_width) {
        frame->resize(frame->width() + board_width - frame->BoardRect().width(), frame->height());
        QApplication::processEvents();
        dragged = frame->geometry();
        frame->SnapToBoardSize();
        QApplication::processEvents();
    };
    drag_right_to(886);
    EXPECT_EQ(frame->BoardRect().width(), 750) << "886 pixels stay size 1";
    EXPECT_EQ(view->BoardSize(), 1);
    drag_right_to(887);
    EXPECT_EQ(frame->BoardRect(), (layout_rect{start.left, start.top, start.left + 1024, start.top + 736}));
    EXPECT_EQ(view->size(), QSize(1024, BoardViewHeight(2))) << "the view holds the whole board";
    EXPECT_EQ(view->BoardSize(), 2);
    EXPECT_EQ(view->Settings().graphic.size, 2);
    EXPECT_EQ(view->KifuFrame()->Placement().rect.top, KifuFrameRect(2).top);
    EXPECT_EQ(view->KentoFrame()->Placement().rect.top, KentoFrameRect(2).top);

    // No larger size than fits the screen with the frame's bars: a drag far beyond size 3 on a screen of
    // 1280 x 900 stays at size 2.
    g_screen_size = {1280, 900};
    drag_right_to(1400);
    EXPECT_EQ(view->BoardSize(), 2);
    EXPECT_EQ(frame->BoardRect().width(), 1024);
    // A window manager that puts the window back where the snap started from wins: no endless resizing.
    g_screen_size = {1600, 1200};
    drag_right_to(1300);
    EXPECT_EQ(view->BoardSize(), 3);
    // (Asked once more first: the last step of a drag may come after the snap.)
    frame->setGeometry(dragged);
    QApplication::processEvents();
    frame->SnapToBoardSize();
    EXPECT_EQ(view->size(), QSize(1280, BoardViewHeight(3))) << "asked once more";
    frame->setGeometry(dragged);
    QApplication::processEvents();
    const layout_rect refused = frame->BoardRect();
    frame->SnapToBoardSize();
    EXPECT_EQ(frame->BoardRect(), refused);
    EXPECT_EQ(frame->geometry(), dragged);
}

TEST_F(view_fixture, AnotherBoardFromTheSettingsMovesTheFrameAndLaysTheSideWindowsOut) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    ASSERT_TRUE(WriteIniString("window", "main", "40 30 790 598", env.ini()));
    CHayaView* view = make();
    // A font change alone lays the record and lesson windows out for the size again, in the new font; in
    // their panes a move of the window itself is the pane's, not the window's.
    EXPECT_EQ(view->KifuFrame()->MoveList()->font().pointSize(), 9);
    view->Side().ShowKifuWindow();
    const layout_rect start = frame->BoardRect();
    const QRect in_pane = view->KifuFrame()->geometry();
    view->KifuFrame()->MoveWindow({500, 500, 700, 800});
    EXPECT_EQ(view->KifuFrame()->geometry(), in_pane);
    view->Settings().graphic.kfontsize = 3;
    view->RelayoutSideWindows();
    EXPECT_EQ(view->KifuFrame()->MoveList()->font().pointSize(), 12);
    EXPECT_EQ(view->KifuFrame()->CommentBox()->font().pointSize(), 12);
    EXPECT_EQ(view->KifuFrame()->Placement().rect, KifuFrameRect(1));
    EXPECT_EQ(view->KouzaFrame()->Placement().rect, LessonFrameRect(1));
    EXPECT_EQ(frame->BoardRect(), start) << "the frame stays";
    EXPECT_EQ(start.width(), BoardWindowSize(1).width);
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_board_size + 1)) << "表示 → 盤のサイズ marks the size";

    frame->MenuAction(cmd::view_board_size + 2)->trigger();
    EXPECT_EQ(view->BoardSize(), 2);
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_board_size + 2));
    EXPECT_FALSE(frame->IsCommandChecked(cmd::view_board_size + 1));
    EXPECT_EQ(view->Settings().graphic.size, 2);
    EXPECT_EQ(frame->BoardRect(), (layout_rect{start.left, start.top, start.left + 1024, start.top + 736}))
        << "at the same corner";
    EXPECT_EQ(view->KifuFrame()->Placement().rect, KifuFrameRect(2));
    EXPECT_EQ(view->KentoFrame()->Placement().rect.top, KentoFrameRect(2).top) << "right of the board";
    EXPECT_EQ(view->KouzaFrame()->Placement().rect.top, LessonFrameRect(2).top) << "right of the main window";
}

TEST_F(view_fixture, TheSideWindowsArePanesOfTheMainWindowAndTheBookWindowFollowsIt) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 0, env.ini()));
    CHayaView* view = make();
    // The record window with its branch list left of the board, the others right of it: each in a pane of the
    // main window that bears its title, none a window of its own.
    const struct {
        QWidget* window;
        Qt::DockWidgetArea area;
    } panes[] = {{view->KifuFrame(), Qt::LeftDockWidgetArea},  {view->KifuFrame()->BranchFrame(), Qt::LeftDockWidgetArea},
                 {view->EvalGraph(), Qt::RightDockWidgetArea}, {view->AnalysisGraph(), Qt::RightDockWidgetArea},
                 {view->KentoFrame(), Qt::RightDockWidgetArea}, {view->KouzaFrame(), Qt::RightDockWidgetArea}};
    for (const auto& p : panes) {
        const std::string title = p.window->windowTitle().toStdString();
        EXPECT_FALSE(p.window->isWindow()) << title;
        auto* pane = dynamic_cast<CPaneDock*>(p.window->parentWidget());
        ASSERT_NE(pane, nullptr) << title;
        EXPECT_EQ(pane->windowTitle(), p.window->windowTitle());
        EXPECT_EQ(frame->dockWidgetArea(pane), p.area) << title;
        EXPECT_FALSE(pane->isFloating()) << title;
    }
    // The book window stays a window of its own that follows the main window.
    view->FollowFrameMove(30, 40);
    EXPECT_EQ(view->JosekiDialog()->WindowRect(), (layout_rect{30, 280, 30 + 204, 280 + 300}))
        << "the book window: 204 wide, 240 down from the main window";
    view->FollowFrameMove(100, 120);
    EXPECT_EQ(view->JosekiDialog()->WindowRect(), (layout_rect{100, 360, 100 + 204, 360 + 300}));
}

TEST_F(view_fixture, ThePanesArrangementIsKeptInUserIni) {
    CHayaView* view = make();
    // The user floats the consideration pane and stacks the graph as a tab on the record's.
    auto pane = [&](QWidget* w) { return dynamic_cast<CPaneDock*>(w->parentWidget()); };
    pane(view->KentoFrame())->setFloating(true);
    frame->tabifyDockWidget(pane(view->KifuFrame()), pane(view->EvalGraph()));
    view->KentoFrame()->show();
    view->SaveLayout();
    const std::string stored = ini("window", "panes");
    ASSERT_NE(stored, "<none>");
    EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos)
        << "one line of base64 text";

    frame.reset();
    app.reset();
    view = make();
    EXPECT_TRUE(pane(view->KentoFrame())->isFloating()) << "floating again";
    EXPECT_EQ(frame->dockWidgetArea(pane(view->EvalGraph())), Qt::LeftDockWidgetArea) << "in the record's column";
    EXPECT_FALSE(view->KentoFrame()->isVisibleTo(frame.get())) << "shown only when its window asks";
    EXPECT_FALSE(frame->RestorePaneState("not an arrangement"));
    EXPECT_TRUE(pane(view->KentoFrame())->isFloating()) << "a broken value changes nothing";
}

message_box_request g_box;
int record_box(const message_box_request& request) {
    g_box = request;
    return IDOK;
}

TEST_F(view_fixture, RunningOutOfMemoryEndsStartUpWithCode1) {
    // A table whose byte size does not fit is refused as an allocation failure.
    CHayaView::SetEngineTableEntries(0xFFFFFFF0u);
    {
        CHayaApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.ExitCode(), 1);
        EXPECT_EQ(app.Frame(), nullptr);
        app.ExitInstance();
    }
    set_message_box_handler(&record_box);
    {
        CMainFrame failed;
        EXPECT_FALSE(failed.Created());
    }
    set_message_box_handler(nullptr);
    CHayaView::SetEngineTableEntries(1 << 16);
    EXPECT_EQ(g_box.caption, "メモリ確保エラー");
    EXPECT_EQ(g_box.text, "メモリ不足です\n同時に起動しているソフトを減らすなどしてください");
}

} // namespace
