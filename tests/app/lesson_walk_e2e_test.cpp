// A new user's opening lessons and opening dojo from the menus, on a display (xvfb-run): a lesson of each course
// opened from its contents and played by clicks in the lesson window's list, a dojo game as the second player
// resigned from the menu, and the dojo's jump to the lesson that teaches its position.
#include "training/dojo_dialogs.h"
#include "training/kouza_frame.h"
#include "training/lesson_dialogs.h"
#include "training/progress_file.h"
#include "platform/file_io.h"
#include "view_game_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace view_game_support;

struct lesson_walk : game_window_fixture {
    std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        for (const char* folder : {"kouza", "dojo"})
            std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + folder,
                                                      env.program.path / folder);
        ASSERT_TRUE(WriteIniInt("kifu", "haichaku", 0, env.ini()));
        const QSize screen = QGuiApplication::primaryScreen()->size();
        std::filesystem::create_directories(out);
        make({screen.width(), screen.height()}, true);
    }
    void shot(QWidget& w, const std::string& name) {
        settle();
        EXPECT_TRUE(w.grab().toImage().save(QString::fromStdString((out / name).string())));
    }
    // Clicks row `row` of the lesson window's list as the user would.
    void click_row(int row) {
        auto* list = view->KouzaFrame()->findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        QTreeWidgetItem* item = list->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
};

TEST_F(lesson_walk, ALessonOfEachCourseIsPlayedFromItsList) {
    struct course {
        int command;
        std::vector<std::string> path;
        int ply;
    } courses[] = {
        {40127, {"居飛車", "第1章 矢倉", "第1講 矢倉の駒組み", "第１節"}, 1},
        {40128, {"振り飛車", "第1章 四間飛車", "第1講 四間飛車と美濃囲い", "第２節"}, 7},
        {40129, {"駒落ち", "第1章 香落ち", "第1講 香落ち 上手三間飛車への急戦", "第１節"}, 1},
    };
    for (const course& c : courses) {
        ASSERT_TRUE(frame->IsCommandEnabled(c.command));
        when_shown<CKouzaMokujiDialog>([&](CKouzaMokujiDialog& d) {
            ASSERT_TRUE(d.SelectPath(c.path));
            static_cast<QPushButton*>(d.findChild<QWidget*>("1"))->click();
        });
        frame->MenuAction(c.command)->trigger();
        settle();
        ASSERT_EQ(view->Mode(), ViewMode::lesson) << c.path[0];
        ASSERT_TRUE(view->KouzaFrame()->isVisible());
        ASSERT_EQ(view->Painter().Ply(), c.ply);
        // The first continuation, then one step back.
        const int rows = static_cast<int>(view->KouzaFrame()->RowTexts().size());
        ASSERT_GE(rows, 2) << c.path[0];
        click_row(1);
        ASSERT_TRUE(pump_until([&] { return view->Painter().Ply() == c.ply + 1; }, 5000)) << c.path[0];
        shot(*frame, "lesson_walk_" + std::to_string(c.command) + ".png");
        shot(*view->KouzaFrame(), "lesson_walk_window_" + std::to_string(c.command) + ".png");
        click_row(0);
        ASSERT_TRUE(pump_until([&] { return view->Painter().Ply() == c.ply; }, 5000)) << c.path[0];
    }
    // The handicap lesson is the upper hand's: its first move is △'s.
    EXPECT_EQ(view->Controller()->record().root().child_at(0)->notation.rfind("△", 0), 0u);
    view->KouzaFrame()->close();
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
}

TEST_F(lesson_walk, ADojoGameAsTheSecondPlayerAndTheJumpToItsLesson) {
    ASSERT_TRUE(WriteIniInt("dojo", "replayskip", 1, env.ini()));
    view->Settings().saigen.replayskip = 1;
    ASSERT_TRUE(WriteIniInt("dojo", "level", 0, env.ini()));
    when_shown<CDojoDialog>([&](CDojoDialog& d) {
        static_cast<QComboBox*>(d.Item(1199))->setCurrentIndex(1);
        shot(d, "dojo_walk_dialog.png");
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    frame->MenuAction(40131)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(view->Flipped());
    ASSERT_TRUE(pump_until([&] { return line_moves() == 13 && view->Controller()->busy(); }, 60000));
    shot(*frame, "dojo_walk_game.png");
    int again = 0;
    press_in<CDojoDialog>(2, &again);
    g_boxes.clear();
    frame->MenuAction(40036)->trigger();
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && again == 1; }, 20000));
    const std::string line = "ya010101 " + ProgressDate() + " 1 0 2\r\n";
    std::string bytes;
    ASSERT_TRUE(read_whole_file(env.user.folder() + "dojo.dat", bytes));
    EXPECT_EQ(bytes, line);

    // The game's record is not kept: the jump does not ask to save it.
    CHayaApp::Instance()->ask_to_save = false;
    when_shown<CDojoDialog>([](CDojoDialog& d) { static_cast<QPushButton*>(d.Item(1206))->click(); });
    frame->MenuAction(40131)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::lesson);
    EXPECT_EQ(frame->windowTitle().toStdString(), "定跡講座: 居飛車編/第1章 矢倉/第1講 矢倉の駒組み - 疾風16");
    EXPECT_NE(view->KouzaFrame()->CommentText().find("［"), std::string::npos);
    shot(*frame, "dojo_walk_lesson.png");
    view->KouzaFrame()->close();
    settle();
}

} // namespace
