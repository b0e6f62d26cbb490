// A normal game in the real board view, offscreen: 通常対局 from the menu, 対局開始 in its dialog, a move of the
// user (made as the board input makes it), the engine's reply, then 投了 from the menu: the result box, the result
// node, the menus after the game.
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "game/user_ini.h"
#include "platform/gui/message_box.h"
#include "play/play_dialog.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

std::vector<message_box_request> g_boxes;

int record_box(const message_box_request& request) {
    g_boxes.push_back(request);
    return default_answer(request.flags);
}

bool box_said(const std::string& caption, const std::string& text) {
    return std::any_of(g_boxes.begin(), g_boxes.end(),
                       [&](const message_box_request& b) { return b.caption == caption && b.text == text; });
}

// Presses a button of the game dialog once it is shown.
void press_when_shown(int button) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button] {
        auto* dialog = dynamic_cast<CPlayDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        static_cast<QPushButton*>(dialog->Item(button))->click();
    });
    poll->start(10);
}

struct view_game_fixture : ::testing::Test {
    view_test_env env;
    screen_size saved_screen = g_screen_size;
    std::unique_ptr<CHayaApp> app;
    std::unique_ptr<CMainFrame> frame;
    CHayaView* view = nullptr;

    void SetUp() override {
        g_screen_size = {1280, 1024};
        env.program.file("original.hjs", 9981628);
        // The pictures and the weights the build made into the program folder.
        for (const char* folder : {"bmp", "kifuu"})
            std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + folder,
                                                      env.program.path / folder);
        ASSERT_TRUE(WriteIniInt("normal", "level1", 0, env.ini()));
        app = std::make_unique<CHayaApp>();
        frame = std::make_unique<CMainFrame>();
        view = frame->View();
        view->StartInitialGame();
        g_boxes.clear();
        set_message_box_handler(&record_box);
    }
    void TearDown() override {
        set_message_box_handler(nullptr);
        frame.reset();
        app.reset();
        g_screen_size = saved_screen;
    }

    // The user plays a move written in USI as the board input does: the clock timer stops, the view applies it.
    void user_plays(const std::string& text) {
        ThinkController& c = *view->Controller();
        shogiban copy(c.board());
        move_list moves;
        generate_legal_moves(copy, moves);
        move_word move = 0;
        for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
            if (move_to_usi(p->move) == text)
                move = p->move;
        ASSERT_NE(move, 0u) << text;
        kill_timer(view->handle(), TIMER_GAME_CLOCK);
        view->SetMode(2);
        ASSERT_TRUE(c.OnOpponentMove(move, false));
    }
    int line_moves() {
        int n = 0;
        for (const kifu_node* node = view->Controller()->record().root().next(); node; node = node->next())
            n += node->kind == node_move;
        return n;
    }
};

TEST_F(view_game_fixture, ANormalGameFromTheMenuToTheResignation) {
    ASSERT_TRUE(frame->IsCommandEnabled(40005));
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40005));
    EXPECT_EQ(view->Mode(), 1);
    EXPECT_TRUE(box_said("対局開始", "先手 あなた\n\n           vs \n\n後手 疾風<全戦型> 14級\n\nの対局を始めます"));
    EXPECT_TRUE(app->ask_to_save);
    EXPECT_EQ(frame->MessageText(), "あなたの手番です");
    EXPECT_TRUE(frame->IsCommandEnabled(40036));
    EXPECT_FALSE(frame->IsCommandEnabled(40005)) << "a game greys the other modes";

    g_boxes.clear();
    EXPECT_FALSE(view->CanClose()) << "the program does not close during a game";
    EXPECT_EQ(g_boxes.size(), 1u);

    user_plays("7g7f");
    ASSERT_TRUE(pump_until([&] { return line_moves() == 2 && view->Mode() == 1; }, 60000)) << "the engine replied";
    EXPECT_EQ(frame->MessageText(), "あなたの手番です");
    EXPECT_EQ(view->Painter().Ply(), 2) << "the board shows both moves";
    const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    frame->show();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / "view_game_middle.png").string())));

    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return !g_boxes.empty(); }, 10000));
    EXPECT_TRUE(box_said("対局終了", "あなた が投了しました\n\n2 手をもちまして 疾風<全戦型> 14級 の勝ちです"));
    EXPECT_EQ(view->Mode(), 0);
    const kifu_node* end = view->Controller()->record().root().line_end();
    EXPECT_EQ(end->kind, node_result);
    EXPECT_EQ(end->result_winner(), 2);
    EXPECT_FALSE(frame->IsCommandEnabled(40036));
    EXPECT_TRUE(frame->IsCommandEnabled(40005));
    EXPECT_EQ(ReadIniInt("normal", "level1", -1, env.ini()), 0) << "the dialog wrote the settings back";

    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / "view_game_end.png").string())));
}

TEST_F(view_game_fixture, AMateInOneFromTheShownPositionEndsWithMate) {
    // The second player's king in the corner; a gold drop beside the first player's gold mates.
    const char* position =
        "P1 *  *  *  *  *  *  *  * -OU\n"
        "P2 *  *  *  *  *  *  *  *  * \n"
        "P3 *  *  *  *  *  *  *  * +KI\n"
        "P4 *  *  *  *  *  *  *  *  * \n"
        "P5 *  *  *  *  *  *  *  *  * \n"
        "P6 *  *  *  *  *  *  *  *  * \n"
        "P7 *  *  *  *  *  *  *  *  * \n"
        "P8 *  *  *  *  *  *  *  *  * \n"
        "P9 *  *  *  * +OU *  *  *  * \n"
        "P+00KI\n"
        "P-00AL\n"
        "+\n";
    ASSERT_TRUE(view->Painter().LoadKifuText(position));
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40035));
    ASSERT_EQ(view->Mode(), 1);
    g_boxes.clear();
    user_plays("G*1b");
    ASSERT_TRUE(pump_until([&] { return view->Mode() == 0; }, 10000));
    EXPECT_TRUE(box_said("対局終了", "詰みです\n\n1 手をもちまして あなた の勝ちです"));
    EXPECT_EQ(view->Controller()->record().root().line_end()->result_winner(), 1);
}

TEST_F(view_game_fixture, TheToolbarsStartFromTheInitialOrTheShownPosition) {
    press_when_shown(2);
    ASSERT_TRUE(view->OnCommand(40035));
    EXPECT_EQ(view->Play().from_current, 1);
    EXPECT_EQ(view->Mode(), 0) << "cancelled";
    press_when_shown(2);
    ASSERT_TRUE(view->OnCommand(40034));
    EXPECT_EQ(view->Play().from_current, 0);
}

} // namespace
