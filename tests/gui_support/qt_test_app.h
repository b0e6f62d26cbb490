#pragma once
// One QApplication for a GoogleTest executable (gtest_main owns main()): created on first use, on the thread
// that runs the tests, which becomes the GUI thread. It is never destroyed: Qt's objects do not survive being
// torn down among the other static objects at exit.
#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>

inline QApplication& qt_test_app() {
    static int argc = 1;
    static char name[] = "hayateban-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The application on the real display when there is one (xvfb-run or a desktop), whatever QT_QPA_PLATFORM asks
// of the other window tests. Call it before anything else builds the application.
inline QApplication& qt_display_test_app() {
    static const bool chosen = [] {
        if (std::getenv("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }();
    (void)chosen;
    return qt_test_app();
}

// Runs the GUI thread's events until `done` holds or `ms` milliseconds pass; returns whether `done` held.
inline bool pump_until(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
