#pragma once
// The real main window on a display (xvfb), in this process, as the program starts it: scratch folders, the
// pictures the build drew, the frame, the start-up board and the record window. Screenshots go to the build's
// test-output/ folder.
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/window_layout.h"
#include "display/ban_layout.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

inline std::string output_path(const std::string& name) {
    std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
    return std::string(HAYATEBAN_TEST_OUTPUT) + name;
}

inline void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The centre of a board square in the view's client coordinates, as the board is shown now.
inline QPoint square_center(CHayaView* view, int file, int rank) {
    const BanLayout& l = view->Painter().Layout();
    const BanPoint c = BanSquareCell(l, view->Painter().Position().flipped, file, rank);
    return {c.x + l.square_width / 2, c.y + l.square_height / 2};
}

// A drag with the left button, through the midpoint, as a hand makes it.
inline void drag(CHayaView* view, QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    settle();
}

// The frame fits its panes around the board a moment after each change, and a fitting passes the view through
// sizes of its own: waits until no snap or fitting is pending and the view has the board's own size (a few
// seconds at most), then a moment more in which it must stay so; returns whether it has.
inline bool board_fitted(CHayaView* view) {
    const auto at_rest = [view] {
        const int size = view->BoardSize();
        return !view->Frame()->Settling() &&
               view->size() == QSize(BoardWindowSize(size).width, BoardViewHeight(size));
    };
    const bool fitted = pump_until(at_rest, 8000);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return fitted && at_rest();
}

struct board_fixture : ::testing::Test {
    QApplication& qt = qt_display_test_app(); // the display even when the other window tests run offscreen
    view_test_env env;
    screen_size saved_screen = g_screen_size;
    std::unique_ptr<CHayaApp> app;
    std::unique_ptr<CMainFrame> frame;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        QSize screen = QGuiApplication::primaryScreen()->size();
        g_screen_size = {screen.width(), screen.height()};
        env.program.file("original.hjs", 9981628);
        // The pictures the build drew into the program folder.
        std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + "bmp", env.program.path / "bmp");
    }
    void TearDown() override {
        frame.reset();
        app.reset();
        g_screen_size = saved_screen;
    }
    // The main window as the program starts it: frame, start-up board, record window.
    CHayaView* start() {
        app = std::make_unique<CHayaApp>();
        frame = std::make_unique<CMainFrame>();
        frame->show();
        frame->View()->StartInitialGame();
        frame->View()->Side().ShowKifuWindow();
        settle();
        board_fitted(frame->View());
        return frame->View();
    }
};

