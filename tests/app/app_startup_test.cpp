// The application's start-up in this process (the first copy), with a second copy's conversation run from
// another thread over the real local socket.
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/instance_server.h"
#include "app/main_frame.h"
#include "app/startup_checks.h"
#include "gui_support/qt_test_app.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "res/command_table.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QMenuBar>
#include <QTimer>

#include <cstdlib>
#include <thread>

namespace {

struct startup_fixture : ::testing::Test {
    scratch_folder program;
    scratch_folder user;
    void SetUp() override {
        qt_test_app();
        setenv("HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES", "1", 1);
        std::filesystem::create_directories(program.path / "run");
        std::filesystem::permissions(program.path / "run", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (program.folder() + "run").c_str(), 1);
        SetProgramFolderForTest(program.folder());
        SetUserFolderForTest(user.folder());
        CHayaView::SetEngineTableEntries(1 << 16);
    }
    void TearDown() override {
        SetProgramFolderForTest("");
        SetUserFolderForTest("");
    }

    // Runs a second copy's hand-over on another thread while this (GUI) thread keeps answering.
    hand_over_result second_copy(const std::string& command_line) {
        hand_over_result result;
        bool done = false;
        std::thread second([&] {
            instance_server client;
            EXPECT_FALSE(client.acquire()) << "the lock is the first copy's";
            result = HandOverToFirstCopy(command_line, client.connect_to_first_copy());
            done = true;
        });
        pump_until([&] { return done; }, 30000);
        second.join();
        return result;
    }
};

TEST_F(startup_fixture, FirstCopyStartsAndTakesAHandedOverFile) {
    program.file("original.hjs", standard_book_size);
    program.file("html/index.html", 20);
    std::string kif = program.file("棋譜 1.kif", 10);
    CHayaApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.Frame(), nullptr);
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_TRUE(DirectoryExists(GetUserFolder()));
    EXPECT_GT(g_screen_size.width, 0);

    // The File menu: 棋譜を印刷 follows the clipboard submenu; registering a record is in the Analysis menu.
    QMenu* file = app.Frame()->menuBar()->actions().at(0)->menu();
    EXPECT_EQ(file->actions().at(5)->data().toInt(), 40051);
    ASSERT_NE(app.Frame()->MenuAction(cmd::register_kifu), nullptr);

    hand_over_result taken = second_copy("\"" + kif + "\"");
    EXPECT_EQ(taken.message, "");
    // Answered first, opened from a queued call.
    EXPECT_TRUE(pump_until([&] { return GetView()->LastOpenedFile() == kif; }, 10000)) << GetView()->LastOpenedFile();

    GetView()->SetMode(ViewMode::game_running); // a game runs
    hand_over_result busy = second_copy(kif);
    EXPECT_EQ(busy.message, first_copy_busy_text);
    GetView()->SetMode(ViewMode::idle);

    EXPECT_EQ(second_copy("").message, second_copy_text);

    // Idle processing puts the last status text back into an emptied message pane.
    GetView()->SetStatusText("あなたの手番です");
    app.Frame()->SetMessageText("");
    QEventLoop idle; // a loop that waits, so it goes idle
    QTimer::singleShot(300, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_EQ(app.Frame()->MessageText(), "あなたの手番です");

    // The About box shows the product line and closes with OK.
    QString about_line;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        for (QLabel* label : box->findChildren<QLabel*>())
            about_line += label->text();
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("バージョン情報"));
        box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(app.Frame()->OnCommand(cmd::app_about));
    EXPECT_EQ(about_line, QString::fromUtf8("疾風16 Version 1.01"));

    app.ExitInstance();
    EXPECT_EQ(GetView(), nullptr);
    EXPECT_EQ(GetDebugWindow(), nullptr);
}

message_box_request g_last_box;
int record_box(const message_box_request& request) {
    g_last_box = request;
    return IDOK;
}

TEST_F(startup_fixture, HelpWithoutItsPageSaysWhy) {
    program.file("original.hjs", standard_book_size);
    CHayaApp app;
    ASSERT_TRUE(app.InitInstance()) << "a missing help page only warns";
    set_message_box_handler(&record_box);
    ASSERT_TRUE(app.Frame()->OnCommand(cmd::help_contents));
    EXPECT_EQ(g_last_box.caption, "ヘルプファイル表示失敗");
    EXPECT_EQ(g_last_box.text, "ヘルプファイルの表示に失敗しました\nヘルプファイルが見つかりません");
    EXPECT_EQ(g_last_box.flags & 0xF0, MB_ICONERROR);
    EXPECT_EQ(g_last_box.owner, GetViewHwnd());

    // The page is there but holds nothing to show: the box says the page could not be read.
    program.file("html/index.html", 0);
    g_last_box = {};
    ASSERT_TRUE(app.Frame()->OnCommand(cmd::help_contents));
    EXPECT_EQ(g_last_box.text, "ヘルプファイルの表示に失敗しました\nヘルプファイルを読み込めませんでした");
    set_message_box_handler(nullptr);
    app.ExitInstance();
}

TEST_F(startup_fixture, WebPageCommandsFollowTheirSetting) {
    program.file("original.hjs", standard_book_size);
    ASSERT_TRUE(WriteIniString("web", "seihin", "https://example.org/hayateban16"));
    EXPECT_EQ(WebPageAddress(cmd::web_product), "https://example.org/hayateban16");
    CHayaApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.Frame()->IsCommandEnabled(cmd::web_product));
    EXPECT_FALSE(app.Frame()->IsCommandEnabled(cmd::web_publisher)) << "no address: grey";
    EXPECT_FALSE(app.Frame()->OnCommand(cmd::web_publisher));
    app.ExitInstance();
}

TEST_F(startup_fixture, StartUpEndsOnABadStandardBook) {
    struct {
        std::int64_t size; // -1: missing
        const char* why;
    } cases[] = {{standard_book_size + 1, "wrong size"}, {-1, "missing"}};
    for (const auto& c : cases) {
        std::filesystem::remove(program.path / "original.hjs");
        if (c.size >= 0)
            program.file("original.hjs", static_cast<std::uintmax_t>(c.size));
        CHayaApp app;
        EXPECT_FALSE(app.InitInstance()) << c.why;
        EXPECT_EQ(app.ExitCode(), 1) << c.why;
        EXPECT_EQ(app.Frame(), nullptr) << c.why;
        app.ExitInstance();
    }
}

} // namespace
