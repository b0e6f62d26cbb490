// A new user's character game and teaching game from the menu, on a display (xvfb-run): the dialogs answered,
// a move each way, 投了 from the menu; the character's dialog comes back after its game.
#include "play/chara_play_dialog.h"
#include "play/shidou_dialog.h"
#include "view_game_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

namespace {

using namespace view_game_support;

struct chara_walk : game_window_fixture {
    std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(WriteIniInt("kifu", "haichaku", 0, env.ini()));  // no review question after the games
        ASSERT_TRUE(WriteIniInt("chara", "level", 0, env.ini()));
        ASSERT_TRUE(WriteIniInt("shidou", "level", 0, env.ini()));
        const QSize screen = QGuiApplication::primaryScreen()->size();
        std::filesystem::create_directories(out);
        make({screen.width(), screen.height()}, true);
    }
    void shot(const char* name) {
        settle();
        EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / name).string())));
    }
    // The user's move, the engine's reply, then 投了 from the menu.
    void play_a_move_and_resign(int reply_plies) {
        ASSERT_FALSE(user_plays(*view, {"7g7f", "2g2f", "3c3d", "8c8d"}).empty());
        ASSERT_TRUE(pump_until([&] { return line_moves() == reply_plies && view->Mode() == ViewMode::game_running; }, 60000));
        g_boxes.clear();
        frame->MenuAction(40036)->trigger();
        ASSERT_TRUE(pump_until([&] { return g_boxes.size() >= 2; }, 10000)) << "the question, then the result";
        EXPECT_EQ(g_boxes[1].caption, "対局終了");
    }
};

TEST_F(chara_walk, ACharacterGameThenATeachingGameFromTheMenu) {
    ASSERT_TRUE(frame->IsCommandEnabled(40150));
    ASSERT_TRUE(frame->IsCommandEnabled(40104));
    const auto grab_then_start = [this](QDialog& d, const char* name) {
        settle();
        EXPECT_TRUE(d.grab().toImage().save(QString::fromStdString((out / name).string())));
        static_cast<QPushButton*>(d.findChild<QWidget*>("1"))->click();
    };
    when_shown<CCharaPlayDialog>([&](CCharaPlayDialog& d) { grab_then_start(d, "chara_walk_dialog.png"); });
    frame->MenuAction(40150)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    shot("chara_walk_start.png");
    int again = 0;
    press_in<CCharaPlayDialog>(2, &again);
    play_a_move_and_resign(2);
    ASSERT_TRUE(pump_until([&] { return again == 1 && view->Mode() == ViewMode::idle; }, 10000)) << "the dialog came back";

    app->ask_to_save = false;  // the finished game is not to be saved first
    when_shown<CShidouDialog>([&](CShidouDialog& d) { grab_then_start(d, "teaching_walk_dialog.png"); });
    frame->MenuAction(40104)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(view->Controller()->teaching());
    shot("teaching_walk_start.png");
    play_a_move_and_resign(2);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    shot("teaching_walk_end.png");
}

}  // namespace
