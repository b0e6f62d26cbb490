#include "gui_support/qt_test_app.h"
#include "platform/gui/qt_window.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>

#include <memory>
#include <thread>
#include <vector>

namespace {

struct received {
    unsigned msg;
    wparam_t wparam;
    lparam_t lparam;
    bool on_gui_thread;
};

// A widget that records every message it handles.
struct recording_widget {
    QWidget widget;
    std::vector<received> log;
    qt_window_binding binding{&widget, [this](unsigned m, wparam_t w, lparam_t l) -> lresult_t {
        log.push_back({m, w, l, QThread::currentThread() == widget.thread()});
        return static_cast<lresult_t>(m) + w + l;
    }};
};

TEST(WindowMessages, PostsFromEightThreadsArriveInOrderOnTheGuiThread) {
    qt_test_app();
    recording_widget target;
    recording_widget other;
    constexpr int threads = 8;
    constexpr int per_thread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                // Alternate between two windows: order must hold per window and across them.
                hwnd to = (i % 2) ? other.binding.handle() : target.binding.handle();
                ASSERT_TRUE(post_message(to, UM_JOB_PROGRESS, t, i));
            }
        });
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(pump_until([&] { return target.log.size() + other.log.size() == threads * per_thread; }));

    std::vector<int> next(threads, 0);
    std::vector<received> all = target.log;
    all.insert(all.end(), other.log.begin(), other.log.end());
    for (const auto* log : {&target.log, &other.log}) {
        std::vector<int> last(threads, -1);
        for (const received& r : *log) {
            EXPECT_TRUE(r.on_gui_thread);
            EXPECT_EQ(r.msg, UM_JOB_PROGRESS);
            ASSERT_GE(r.wparam, 0);
            ASSERT_LT(r.wparam, threads);
            EXPECT_GT(r.lparam, last[r.wparam]) << "thread " << r.wparam << " out of order";
            last[r.wparam] = static_cast<int>(r.lparam);
        }
    }
    EXPECT_EQ(target.log.size(), threads * per_thread / 2);
}

TEST(WindowMessages, SendAnswersAtOnceAndPostWaitsForTheLoop) {
    qt_test_app();
    recording_widget target;
    EXPECT_EQ(send_message(target.binding.handle(), UM_GOTO_PLY, 5, 2), lresult_t(UM_GOTO_PLY + 7));
    ASSERT_EQ(target.log.size(), 1u);
    EXPECT_TRUE(post_message(target.binding.handle(), UM_GAME_OVER, -1, 3));
    EXPECT_EQ(target.log.size(), 1u) << "a posted message must not run inside post_message";
    ASSERT_TRUE(pump_until([&] { return target.log.size() == 2; }));
    EXPECT_EQ(target.log[1].msg, UM_GAME_OVER);
    EXPECT_EQ(target.log[1].wparam, -1);
}

TEST(WindowMessages, ADestroyedWindowTakesNoMessages) {
    qt_test_app();
    auto target = std::make_unique<recording_widget>();
    hwnd handle = target->binding.handle();
    EXPECT_TRUE(post_message(handle, UM_THINK_DONE, 0, 0));
    target.reset(); // the queued message goes with the window
    QApplication::processEvents();
    EXPECT_FALSE(post_message(handle, UM_THINK_DONE, 0, 0));
    EXPECT_EQ(send_message(handle, UM_THINK_DONE, 0, 0), 0);
    EXPECT_FALSE(set_timer(handle, 1001, 10));
    EXPECT_EQ(widget_of(handle), nullptr);
    EXPECT_FALSE(post_message(hwnd::none, UM_THINK_DONE, 0, 0));
}

TEST(WindowMessages, TimersByIdDeliverTheirIdUntilKilled) {
    qt_test_app();
    recording_widget target;
    hwnd handle = target.binding.handle();
    ASSERT_TRUE(set_timer(handle, 1001, 5));
    ASSERT_TRUE(set_timer(handle, 49989, 5));
    auto count = [&](unsigned id) {
        int n = 0;
        for (const received& r : target.log)
            n += r.msg == WM_TIMER && static_cast<unsigned>(r.wparam) == id;
        return n;
    };
    ASSERT_TRUE(pump_until([&] { return count(1001) >= 2 && count(49989) >= 2; }));
    EXPECT_TRUE(kill_timer(handle, 49989));
    EXPECT_FALSE(kill_timer(handle, 49989)) << "already stopped";
    EXPECT_FALSE(kill_timer(handle, 7)) << "never armed";
    int stopped = count(49989);
    int running = count(1001);
    ASSERT_TRUE(pump_until([&] { return count(1001) >= running + 3; }));
    EXPECT_EQ(count(49989), stopped);
}

} // namespace
