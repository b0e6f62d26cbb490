// The stop box: how it ends, its texts, and a completion that arrives after the user aborted.
#include "display/chudan_dialog.h"
#include "gui_support/qt_test_app.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs the box and, once it shows, calls `act` on it; returns ShowMessage's result.
int run_box(CChudanDialog& box, const std::function<void()>& act) {
    QTimer::singleShot(0, &box, [&] {
        pump_until([&] { return box.isVisible(); }, 2000);
        act();
    });
    return box.ShowMessage("棋譜解析中", "棋譜を解析しています");
}

TEST(ChudanDialog, CompletionClosesWithOkAndShowsTheTexts) {
    qt_test_app();
    CChudanDialog box;
    QString title, text;
    bool closed = false;
    const int result = run_box(box, [&] {
        title = box.windowTitle();
        text = box.MessageLabel()->text();
        closed = box.CloseDone();
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(box.Cancelled());
    EXPECT_EQ(title.toStdString(), "棋譜解析中");
    EXPECT_EQ(text.toStdString(), "棋譜を解析しています");
    EXPECT_FALSE(box.CloseDone()) << "a completion after the box closed does nothing";
}

TEST(ChudanDialog, EnterEscapeAndTheButtonAbort) {
    qt_test_app();
    const std::function<void(CChudanDialog&)> aborts[] = {
        [](CChudanDialog& b) { QTest::keyClick(&b, Qt::Key_Return); },
        [](CChudanDialog& b) { QTest::keyClick(&b, Qt::Key_Enter); },
        [](CChudanDialog& b) { QTest::keyClick(&b, Qt::Key_Escape); },
        [](CChudanDialog& b) { QTest::mouseClick(b.AbortButton(), Qt::LeftButton); },
    };
    for (const auto& abort : aborts) {
        CChudanDialog box;
        bool late_close = true;
        const int result = run_box(box, [&] {
            abort(box);
            // The work finishes just after the user aborted: the box must not be closed a second time.
            late_close = box.CloseDone();
        });
        EXPECT_NE(result, 1);
        EXPECT_TRUE(box.Cancelled());
        EXPECT_FALSE(late_close);
    }
}

TEST(ChudanDialog, EveryRunClearsTheCancelledFlag) {
    qt_test_app();
    CChudanDialog box;
    run_box(box, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
    ASSERT_TRUE(box.Cancelled());
    EXPECT_EQ(run_box(box, [&] { EXPECT_FALSE(box.Cancelled()); box.CloseDone(); }), 1);
}

}  // namespace
