#include "app/debug_dialog.h"
#include "gui_support/qt_test_app.h"
#include "platform/debug_log.h"
#include "search/move_text.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

struct debug_window_fixture : ::testing::Test {
    void SetUp() override {
        qt_test_app();
        ClearDebugLog();
        window.Start();
        GetDebugWindow()->show();
        pump_until([] { return GetDebugWindow()->Text().isEmpty(); });
    }
    void TearDown() override { window.Stop(); }
    static bool shows(const char* text) {
        return pump_until([text] { return GetDebugWindow()->Text().contains(QString::fromUtf8(text)); }, 3000);
    }
    DebugWindowThread window;
};

TEST_F(debug_window_fixture, WritesFromAnyThreadAppear) {
    std::thread writer([] { GetDebugDialog() << "info depth " << 7 << " nodes " << 1234 << std::endl; });
    writer.join();
    ASSERT_TRUE(shows("info depth 7 nodes 1234"));
    EXPECT_FALSE(GetDebugWindow()->Text().contains('\r'));
}

TEST_F(debug_window_fixture, SearchLinesInRecordNotationEndAtTheirNullMove) {
    const move_word line[] = {make_move(make_square(2, 6), make_square(2, 8), ROOK, false),
                              make_move(make_square(2, 2), make_square(8, 8), HORSE, true),
                              make_move(make_square(7, 9), make_square(8, 8), SILVER, false), with_cost(0, 100),
                              make_drop(make_square(4, 5), BISHOP)};
    GetDebugDialog() << progress_line(SECOND, 800, line, -123) << std::endl;
    ASSERT_TRUE(shows("[ 8](  123) "));
    EXPECT_EQ(GetDebugWindow()->Text(), QString::fromUtf8("[ 8](  123) △２八飛▲８八角成△同銀\n"))
        << "the promotion and the recapture as the record writes them; nothing from the pass on";
    // A bound is marked as the first player reads it: the second player's lower bound is the first's upper.
    GetDebugDialog() << progress_line(SECOND, 800, line, -123, 1) << std::endl;
    GetDebugDialog() << progress_line(FIRST, 800, line, 255, 1) << std::endl;
    GetDebugDialog() << progress_line(FIRST, 800, line, -190, -1) << std::endl;
    ASSERT_TRUE(shows("[ 8](  123以下) "));
    EXPECT_TRUE(shows("[ 8](  255以上) "));
    EXPECT_TRUE(shows("[ 8]( -190以下) "));
}

TEST_F(debug_window_fixture, ClearWhileTextIsPendingEmptiesEverything) {
    GetDebugDialog() << "old line" << std::endl;
    ASSERT_TRUE(shows("old line"));
    GetDebugDialog() << "pending old" << std::endl;
    ClearDebugLog();
    GetDebugDialog() << "new game" << std::endl;
    ASSERT_TRUE(shows("new game"));
    EXPECT_EQ(GetDebugWindow()->Text(), QStringLiteral("new game\n"));
}

TEST_F(debug_window_fixture, ScrolledUpWindowKeepsStillUntilBackAtTheEnd) {
    for (int i = 0; i < 200; ++i)
        GetDebugDialog() << "line " << i << std::endl;
    ASSERT_TRUE(shows("line 199"));
    QScrollBar* bar = GetDebugWindow()->Editor()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    GetDebugDialog() << "while scrolled up" << std::endl;
    EXPECT_FALSE(shows("while scrolled up"));
    EXPECT_EQ(bar->value(), 0) << "the view does not move";
    bar->setValue(bar->maximum());
    GetDebugDialog() << "back at the end" << std::endl;
    ASSERT_TRUE(shows("back at the end"));
    EXPECT_TRUE(GetDebugWindow()->Text().contains("while scrolled up"));
}

TEST_F(debug_window_fixture, NearTheLimitTheOldestThirdGoes) {
    GetDebugWindow()->SetTextLimitForTest(12000); // trims above 2000 characters, 4000 at a time
    GetDebugDialog() << "first" << std::string(2500, 'a') << std::endl;
    ASSERT_TRUE(shows("first"));
    GetDebugDialog() << "newest" << std::endl;
    ASSERT_TRUE(shows("newest"));
    QString text = GetDebugWindow()->Text();
    EXPECT_FALSE(text.contains("first"));
    EXPECT_LT(text.size(), 2000);
}

TEST_F(debug_window_fixture, KeysAreSwallowed) {
    GetDebugDialog() << "keep" << std::endl;
    ASSERT_TRUE(shows("keep"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(GetDebugWindow()->Editor(), &key);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(GetDebugWindow()->Editor(), &escape);
    EXPECT_TRUE(GetDebugWindow()->isVisible());
    EXPECT_EQ(GetDebugWindow()->Text(), QStringLiteral("keep\n"));
}

} // namespace
