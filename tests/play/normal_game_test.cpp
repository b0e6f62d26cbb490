// The normal game's command offscreen: its dialog answered as a user answers it, then the game it starts (or not).
#include "play/normal_game.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "game/user_ini.h"
#include "gui_support/qt_test_app.h"
#include "play/play_dialog.h"
#include "tests/platform/temp_folder.h"
#include "tests/play/game_loop_fixture.h"

namespace {

using namespace game_loop_testing;

class NormalGameCommandTest : public GameLoopTest {
protected:
    void SetUp() override {
        qt_test_app();
        GameLoopTest::SetUp();
    }

    // Presses a button of the game dialog once it is shown.
    void PressWhenShown(int button) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, button] {
            auto* dialog = dynamic_cast<CPlayDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll->stop();
            poll->deleteLater();
            static_cast<QPushButton*>(dialog->Item(button))->click();
        });
        poll->start(10);
    }

    TempFolder folder;
    const std::string ini = folder / "user.ini";
    PlaySettings settings;
};

TEST_F(NormalGameCommandTest, StartPlaysTheGameOfTheDialog) {
    ASSERT_TRUE(WriteIniInt("normal", "level1", 0, ini));
    ASSERT_TRUE(WriteIniInt("normal", "teai", 2, ini));
    PressWhenShown(1);
    EXPECT_TRUE(RunNormalGameCommand(*loop, settings, ini, ViewMode::idle, 0, nullptr));
    EXPECT_EQ(host.mode, ViewMode::game_running);
    EXPECT_EQ(settings.level[1], 0) << "the stored settings were loaded into the dialog";
    EXPECT_EQ(controller->record().handicap, 2);
    EXPECT_EQ(controller->player_kind(1), GameSetup::kComputer);
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes[0].caption, "対局開始");
    EXPECT_EQ(g_boxes[0].text.substr(0, 6), "下手") << "a handicap game names the sides 下手 and 上手";
    EXPECT_TRUE(RunUntil([&] { return host.LineMoves() == 1; })) << "the stronger side, the engine, moves first";
}

TEST_F(NormalGameCommandTest, CancelStartsNothingButWritesTheSettings) {
    PressWhenShown(2);
    EXPECT_FALSE(RunNormalGameCommand(*loop, settings, ini, ViewMode::idle, 1, nullptr));
    EXPECT_EQ(host.mode, ViewMode::idle);
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(settings.from_current, 1) << "the toolbar's start position is kept for the next time";
    EXPECT_EQ(ReadIniString("normal", "name0", "", ini), "あなた");
}

TEST_F(NormalGameCommandTest, NothingOutsideTheIdleMode) {
    host.SetMode(ViewMode::game_running);
    EXPECT_FALSE(RunNormalGameCommand(*loop, settings, ini, ViewMode::game_running, 0, nullptr));
    EXPECT_EQ(ReadIniString("normal", "name0", "", ini), "") << "no dialog was shown";
}

TEST(NormalGame, StoredStyleTexts) {
    TempFolder folder;
    const std::string ini = folder / "user.ini";
    ASSERT_TRUE(WriteIniInt("kifuu2", "yose", 70, ini));
    EXPECT_EQ(StoredStyleTexts(ini), (std::array<std::string, 2>{"", "寄せ+20 "}));
}

}  // namespace
