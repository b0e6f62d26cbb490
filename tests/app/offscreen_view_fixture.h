#pragma once
// The main frame and its view built offscreen on scratch folders, without showing them or drawing the board.
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/main_frame.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <memory>

struct offscreen_view_fixture : ::testing::Test {
    view_test_env env;
    screen_size saved_screen = g_screen_size;
    std::unique_ptr<CHayaApp> app;
    std::unique_ptr<CMainFrame> frame;
    CHayaView* view = nullptr;

    offscreen_view_fixture() {
        g_screen_size = {1280, 1024};
        env.program.file("original.hjs", 9981628);
    }
    // A test changes the screen, user.ini or the files beside the book before it builds the frame.
    CHayaView* build_frame() {
        app = std::make_unique<CHayaApp>();
        frame = std::make_unique<CMainFrame>();
        view = frame->View();
        return view;
    }
    void TearDown() override {
        frame.reset();
        app.reset();
        g_screen_size = saved_screen;
    }
};
