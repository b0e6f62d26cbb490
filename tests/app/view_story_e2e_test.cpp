// Story mode in the real main window, driven by the fake story program (fake_story_driver.cpp) started as the
// view starts the real one: games and problems end to end, the picture request, the child's loss, a stranger
// on the socket, and the launch failures.
#include "view_game_support.h"

#include "app/story_link.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <QClipboard>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace view_game_support;

// True once the driver that logged its process id (to HAYATEBAN_FAKE_STORY_LOG) has ended and this process has
// taken its exit.
bool driver_ended() {
    std::ifstream in(std::getenv("HAYATEBAN_FAKE_STORY_LOG"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("pid ", 0) == 0) {
            const pid_t pid = static_cast<pid_t>(std::stol(line.substr(4)));
            return ::kill(pid, 0) != 0 && errno == ESRCH;
        }
    return false;
}

struct view_story_fixture : game_window_fixture {
    std::string log_path;

    void SetUp() override {
        make({1280, 1024}, true);
        std::filesystem::create_directories(env.program.path / "story");
        std::filesystem::create_directory_symlink(std::string(HAYATEBAN_TEST_DATA) + "story",
                                                  env.program.path / "story" / "problems");
        log_path = (env.program.path / "driver.log").string();
        setenv("HAYATEBAN_FAKE_STORY_LOG", log_path.c_str(), 1);
    }
    void TearDown() override {
        game_window_fixture::TearDown();
        StoryLink::SetGreetingTimeoutForTest(0);
        unsetenv("HAYATEBAN_FAKE_STORY_SCRIPT");
        unsetenv("HAYATEBAN_FAKE_STORY_LOG");
    }
    // The fake driver in the program folder as the story program, with its script.
    void install_driver(const std::string& script) {
        std::filesystem::create_symlink(HAYATEBAN_FAKE_STORY, env.program.path / "HSS");
        const std::string path = (env.program.path / "script.txt").string();
        std::ofstream(path) << script;
        setenv("HAYATEBAN_FAKE_STORY_SCRIPT", path.c_str(), 1);
    }
    std::string driver_log() const {
        std::ifstream in(log_path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool logged(const std::string& line) const { return driver_log().find(line + "\n") != std::string::npos; }

    bool wait_logged(const std::string& line, int ms = 60000) {
        return pump_until([&] { return logged(line); }, ms);
    }
    // The user's turn of a story game or problem: mode 1 and the controller waiting for the user's move.
    bool wait_user_turn() {
        return pump_until([&] { return view->Mode() == ViewMode::game_running && view->Controller()->busy() && frame->isVisible(); },
                          60000);
    }
    void screenshot(const std::string& name) {
        const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
        std::filesystem::create_directories(out);
        frame->grab().toImage().save(QString::fromStdString((out / name).string()));
    }
};

TEST_F(view_story_fixture, StoryGameSetUpAndResigned) {
    install_driver("hello\nblock -1 0 10 第一章 あなた 香車の精\nresult\nend\n");
    ASSERT_TRUE(view->OnCommand(40163));
    EXPECT_EQ(view->Mode(), ViewMode::story);
    ASSERT_TRUE(wait_user_turn());
    EXPECT_TRUE(logged("switch -SAZANAMI"));
    EXPECT_TRUE(box_said("対局", "対局を開始します"));
    EXPECT_EQ(frame->windowTitle().toStdString(), "第一章");
    EXPECT_EQ(view->Painter().Position().names[1], "香車の精");
    EXPECT_EQ(view->Game().names[0], "あなた");
    EXPECT_FALSE(view->Flipped()) << "the human plays first, at the bottom";
    EXPECT_TRUE(view->ModeFlags().story.active);
    EXPECT_TRUE(frame->IsCommandEnabled(40036)) << "投了";
    for (int grey : {40037, 40038, 40040, 40005, 40058})
        EXPECT_FALSE(frame->IsCommandEnabled(grey)) << grey;
    EXPECT_EQ(frame->MessageText(), "あなたの手番です");
    EXPECT_EQ(view->Controller()->GetClock(FIRST).RemainingSeconds(), 600 + 30) << "10 minutes and the byo-yomi";
    screenshot("story_game.png");

    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(wait_logged("result 0 1"));
    EXPECT_FALSE(box_said("不正解", "問題をクリアできませんでした\nもう一度挑戦しますか？")) << "a story game is not retried";
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->IsCommandEnabled(40163));
    EXPECT_FALSE(view->ModeFlags().story.active);
}

TEST_F(view_story_fixture, HumanSecondIsFlippedAndWinsWhenTheSecondPlayerWins) {
    install_driver("hello\nblock 0 -1 -1 第二章 香車の精 あなた\nresult\nend\n");
    ASSERT_TRUE(view->OnCommand(40164));
    ASSERT_TRUE(pump_until([&] { return line_moves() == 1; }, 60000)) << "the engine moves first";
    ASSERT_TRUE(wait_user_turn());
    EXPECT_TRUE(logged("switch -PEBBLE"));
    EXPECT_TRUE(view->Flipped());
    // The engine gives up: the first player loses.
    post_message(view->handle(), UM_GAME_OVER, FIRST, 0);
    ASSERT_TRUE(wait_logged("result 1 0"));
}

TEST_F(view_story_fixture, NextMoveProblemAnsweredRight) {
    install_driver("hello\nproblem 2 0\nresult\nend\n");
    ASSERT_TRUE(view->OnCommand(40163));
    ASSERT_TRUE(wait_user_turn());
    EXPECT_TRUE(box_said("問題", "次の一手問題です\nあきらめるときは投了してください"));
    EXPECT_EQ(frame->windowTitle().toStdString(), "次の一手　第一問");
    EXPECT_EQ(user_plays(*view, {"7g7f"}), "7g7f");
    ASSERT_TRUE(wait_logged("result 1 0"));
    EXPECT_TRUE(box_said("判定", "正解です"));
}

TEST_F(view_story_fixture, WrongNextMoveAnswerIsRetriedWithTheHint) {
    install_driver("hello\nproblem 2 0\nresult\nend\n");
    ASSERT_TRUE(view->OnCommand(40163));
    ASSERT_TRUE(wait_user_turn());
    EXPECT_EQ(user_plays(*view, {"2g2f"}), "2g2f");
    // The box answers Yes to the retry question: the same problem again, now with its hint.
    ASSERT_TRUE(pump_until([&] {
        return box_said("問題", "次の一手問題です\nあきらめるときは投了してください\n\nヒント: 角道を開けましょう");
    }));
    // A quiet reply is not said, nor any value; the answer stays back for the retry.
    const std::string verdict = box_text("判定");
    EXPECT_EQ(verdict.rfind("不正解です", 0), 0u) << verdict;
    EXPECT_EQ(verdict.find("指した後の形勢"), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find("７六歩"), std::string::npos) << "no answer before the retry: " << verdict;
    EXPECT_TRUE(box_said("不正解", "問題をクリアできませんでした\nもう一度挑戦しますか？"));
    ASSERT_TRUE(wait_user_turn());
    EXPECT_EQ(view->Painter().Ply(), 0) << "the retry starts from the problem's position";
    EXPECT_EQ(user_plays(*view, {"7g7f"}), "7g7f");
    ASSERT_TRUE(wait_logged("result 1 0"));
}

TEST_F(view_story_fixture, MateProblemDefenceFollowsTheAnswerLine) {
    install_driver("hello\nproblem 10003 0\nresult\nend\n");
    ASSERT_TRUE(view->OnCommand(40163));
    ASSERT_TRUE(wait_user_turn());
    EXPECT_TRUE(box_said("問題", "詰将棋問題です\nこの局面から勝ちきってください\nあきらめるときは投了してください"));
    EXPECT_FALSE(view->Painter().HasKing(FIRST)) << "the attacker has no king";
    EXPECT_EQ(user_plays(*view, {"G*2c"}), "G*2c");
    ASSERT_TRUE(pump_until([&] { return line_moves() == 2; }, 60000));
    EXPECT_EQ(move_to_usi(view->Controller()->LastMove()), "1b2c") << "the reply the answer line prescribes";
    ASSERT_TRUE(wait_user_turn());
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(wait_logged("result 0 1"));
}

TEST_F(view_story_fixture, MissingProblemIsReportedUnsolved) {
    install_driver("hello\nproblem 10044 0\nresult\nend\n");
    ASSERT_TRUE(view->OnCommand(40163));
    ASSERT_TRUE(wait_logged("result 0 1"));
    EXPECT_TRUE(box_said("問題エラー", "問題の読み込みに失敗しました"));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }));
}

TEST_F(view_story_fixture, PictureRequestPutsTheBoardOnTheClipboard) {
    if (QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "the clipboard is shared between processes only on a display";
    const std::string picture = (env.program.path / "picture.png").string();
    setenv("HAYATEBAN_FAKE_STORY_PICTURE", picture.c_str(), 1);
    install_driver("hello\nproblem 312 -1\nresult\npicture\nend\n");
    const int size = view->BoardSize();
    view->OnFlipBoard(40006);
    const bool flipped = view->Flipped();
    ASSERT_TRUE(view->OnCommand(40190));
    ASSERT_TRUE(wait_logged("did picture"));
    unsetenv("HAYATEBAN_FAKE_STORY_PICTURE");
    EXPECT_TRUE(logged("switch -TAPESTRY"));
    EXPECT_TRUE(logged("picture 750x568"));
    EXPECT_TRUE(logged("result 0 1"));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }));
    EXPECT_EQ(view->BoardSize(), size) << "the size comes back";
    EXPECT_EQ(view->Flipped(), flipped) << "and the flip";
    const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    std::filesystem::copy_file(picture, out / "story_picture.png", std::filesystem::copy_options::overwrite_existing);
}

TEST_F(view_story_fixture, DriverKilledMidGameBringsTheWindowBack) {
    install_driver("hello\nblock -1 0 -1 第三章 あなた 香車の精\nhang\n");
    ASSERT_TRUE(view->OnCommand(40163));
    ASSERT_TRUE(wait_user_turn());
    ASSERT_TRUE(wait_logged("hanging"));
    const std::string log = driver_log();
    const std::size_t at = log.find("pid ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(kill(std::stoi(log.substr(at + 4)), SIGKILL), 0);
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(view->ModeFlags().story.active);
    EXPECT_TRUE(frame->IsCommandEnabled(40005));
    EXPECT_FALSE(view->Controller()->busy());
}

TEST_F(view_story_fixture, StrangerWithAWrongTokenIsRefused) {
    install_driver("hello\nintruder\nsleep 200\nend\n");
    ASSERT_TRUE(view->OnCommand(40163));
    ASSERT_TRUE(wait_logged("intruder refused"));
    EXPECT_EQ(view->Mode(), ViewMode::story) << "the stranger's UM_STORY_END was not heard";
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }));
}

// Without the story program in the program folder the three items are grey and say why; with it they open.
TEST_F(view_story_fixture, TheItemsAreGreyWithoutTheStoryProgram) {
    g_boxes.clear();
    for (int id : {40163, 40164, 40190}) {
        SCOPED_TRACE(id);
        QAction* item = frame->MenuAction(id);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(item->toolTip().toStdString(), "ストーリーモードのプログラムがインストールされていません");
        item->trigger();
        settle();
        EXPECT_EQ(view->Mode(), ViewMode::idle) << "a grey item starts nothing";
        EXPECT_TRUE(g_boxes.empty()) << g_boxes.front().text;
    }
    // Installed while the program runs, the items come on when their menu opens.
    install_driver("hello\nend\n");
    for (QObject* holder : frame->MenuAction(40163)->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder))
            emit menu->aboutToShow();
    for (int id : {40163, 40164, 40190}) {
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
        EXPECT_EQ(frame->MenuAction(id)->toolTip().toStdString().find("インストール"), std::string::npos) << id;
    }
}

TEST_F(view_story_fixture, LaunchFailuresEndStoryMode) {
    struct failure_case {
        const char* what;
        const char* script;  // nullptr: no story program at all
        int greeting_ms;     // how long the view waits for the greeting
        const char* caption;
        const char* text;
    };
    // Only the program that never greets may meet the greeting's time limit: the others end on their own, however
    // long a loaded machine takes to start them, so their limit is far beyond the wait for the box.
    const failure_case cases[] = {
        {"no story program", nullptr, 3600000, "起動失敗", "ストーリーモードを起動できませんでした"},
        {"ends before its greeting", "exit\n", 3600000, "初期化失敗", "ストーリーモードを初期化できませんでした"},
        {"never greets", "hang\n", 3000, "失敗", "ストーリーモードのウィンドウが見つかりません"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(env.program.path / "HSS");
        if (c.script) install_driver(c.script);
        StoryLink::SetGreetingTimeoutForTest(c.greeting_ms);
        g_boxes.clear();
        ASSERT_TRUE(view->OnCommand(40163));
        ASSERT_TRUE(pump_until([&] { return !g_boxes.empty(); }, 120000));
        EXPECT_TRUE(box_said(c.caption, c.text)) << g_boxes.front().caption << ": " << g_boxes.front().text;
        EXPECT_EQ(view->Mode(), ViewMode::idle);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->IsCommandEnabled(40014));
    }
}

// A box runs its own event loop, as a real one does; the story program leaves while the problem's box is up.
// The socket it spoke through goes away meanwhile, and the window must come back intact when the box closes.
TEST_F(view_story_fixture, TheStoryProgramLeavingWhileABoxIsUpEndsStoryModeCleanly) {
    install_driver("hello\nproblem 2 0\nsleep 300\nexit\n");  // leaves while the box is up
    set_message_box_handler([](const message_box_request& request) {
        g_boxes.push_back(request);
        // The box stays up until the story program has ended and this process has taken its exit, and one
        // round more for what that sets off, however slowly a loaded machine runs it.
        QEventLoop loop;
        QTimer poll;
        bool gone = false;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (gone) loop.quit();
            gone = driver_ended();
        });
        poll.start(20);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a stuck test ends; the checks below then fail
        loop.exec();
        EXPECT_TRUE(gone) << "the story program did not end while the box was up";
        return default_answer(request.flags);
    });
    ASSERT_TRUE(view->OnCommand(40163));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }, 60000));
    EXPECT_TRUE(box_said("問題", "次の一手問題です\nあきらめるときは投了してください"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(view->ModeFlags().story.active);
    EXPECT_FALSE(view->Controller()->busy());
}

}  // namespace
