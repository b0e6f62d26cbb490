// The board view's link: made from "serialio" at creation, and the game loop's link steps on a peer at
// 127.0.0.1.
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/remote_link_controller.h"
#include "game/game_setup.h"
#include "game/haya_sio.h"
#include "game/link_referee.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/gui/message_box.h"
#include "play/game_loop.h"
#include "play/play_settings.h"
#include "offscreen_view_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

struct view_link_fixture : offscreen_view_fixture {
    void TearDown() override {
        offscreen_view_fixture::TearDown();
        g_link_enabled = false;
    }
    CHayaView* make(const std::string& serialio) {
        WriteIniString("normal", "serialio", serialio, env.ini());
        return build_frame();
    }
};

// The link (human kind) first, the engine at the lowest level second.
PlaySettings link_first() {
    PlaySettings s;
    s.player = {GameSetup::kHuman, GameSetup::kComputer};
    s.level = {0, 0};
    return s;
}

bool log_holds(const std::string& text) {
    std::lock_guard lock(debug_log_mutex());
    return debug_log_state().buffer.find(text) != std::string::npos;
}

TEST_F(view_link_fixture, NoLinkForZeroAndAPortThatDoesNotOpenLeavesTheProgramUp) {
    CHayaView* view = make("0");
    EXPECT_EQ(view->RemoteLink().Session(), nullptr);
    EXPECT_FALSE(g_link_enabled);
    EXPECT_TRUE(view->RemoteLink().AllowsTakeBack());
    frame.reset();

    ClearDebugLog();
    view = make("/dev/hayateban-no-such-port");
    ASSERT_NE(view->RemoteLink().Session(), nullptr);
    EXPECT_TRUE(g_link_enabled);
    EXPECT_FALSE(view->RemoteLink().Session()->channel().is_open());
    EXPECT_TRUE(log_holds("open失敗"));
    view->RemoteLink().GameOver(0);  // nothing to send on a closed link, and nothing breaks
    view->RemoteLink().Poll();
}

TEST_F(view_link_fixture, AGameAgainstAPeerOn127001) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(WriteIniInt("kifu", "haichaku", 0, env.ini()));  // no review question at the end
    CHayaView* view = make("S127.0.0.1:" + std::to_string(server.serverPort()));
    ASSERT_NE(view->RemoteLink().Session(), nullptr);
    ASSERT_TRUE(pump_until([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    EXPECT_FALSE(view->RemoteLink().AllowsTakeBack());

    // The link plays first (human kind), the engine second.
    ASSERT_TRUE(view->Game().StartNormalGame(link_first()));
    EXPECT_EQ(view->RemoteLink().Session()->link_side(), FIRST);
    EXPECT_FALSE(view->RemoteLink().AllowsLocalMove());

    // The link's move is made; the engine's reply goes out, the link's own move does not.
    peer->write("+7776FU\n");
    ASSERT_TRUE(pump_until([&] { return peer->canReadLine(); }, 30000));
    const std::string reply = peer->readLine().toStdString();
    EXPECT_EQ(reply.substr(0, 1), "-") << reply;
    const kifu_node* first = view->Controller()->record().root().next();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->notation.find("７六歩"), std::string::npos) << first->notation;
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::game_running; }));

    // "%TORYO": the link's side loses; the local side did not lose, so nothing goes back.
    peer->write("%TORYO\n");
    ASSERT_TRUE(pump_until([&] { return view->Controller()->record().root().line_end()->kind == node_result; }));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(view->Controller()->record().root().line_end()->result_winner(), 2);
    view->RemoteLink().GameOver(FIRST);
    view->RemoteLink().GameOver(999);
    view->RemoteLink().GameOver(SECOND);
    ASSERT_TRUE(pump_until([&] { return peer->canReadLine(); }));
    EXPECT_EQ(peer->readLine().toStdString(), "%TORYO\n") << "only a local side's loss sends it";
    pump_until([] { return false; }, 200);
    EXPECT_FALSE(peer->canReadLine());
}

// A move out of turn, then a flood of illegal ones: the game is suspended at the first, and one box comes,
// outside the clock timer (which runs on while a box is up).
TEST_F(view_link_fixture, AMoveOutOfTurnSuspendsTheViewsGameAndAFloodBringsOneBox) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CHayaView* view = make("S127.0.0.1:" + std::to_string(server.serverPort()));
    ASSERT_TRUE(pump_until([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    static std::vector<message_box_request> boxes;
    static int depth = 0, deepest = 0;
    boxes.clear();
    set_message_box_handler([](const message_box_request& r) {
        boxes.push_back(r);
        if (r.caption != "通信") return default_answer(r.flags);
        // A link box stays up a while, the event loop running: no second one may open inside it.
        deepest = std::max(deepest, ++depth);
        pump_until([] { return false; }, 300);
        --depth;
        return default_answer(r.flags);
    });

    // The link plays first; the engine's sign on the link's turn is refused, and the game loop suspends.
    ASSERT_TRUE(view->Game().StartNormalGame(link_first()));
    EXPECT_EQ(view->RemoteLink().Session()->link_side(), FIRST);
    std::string lines = "-3334FU\n";
    for (int i = 0; i < 999; ++i) lines += "+7775FU\n";  // two squares at once
    peer->write(lines.data(), static_cast<qint64>(lines.size()));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && !boxes.empty() && boxes.back().caption == "通信"; }));
    pump_until([] { return false; }, 1500);
    set_message_box_handler(nullptr);
    // The offscreen board brings boxes of its own (the game's start and others): the link's are counted.
    std::vector<message_box_request> link_boxes;
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(link_boxes),
                 [](const message_box_request& r) { return r.caption == "通信"; });
    ASSERT_EQ(link_boxes.size(), 1u);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(link_boxes[0].text, "手番ではない指し手を受信しました");
    EXPECT_EQ(view->RemoteLink().Session()->counts().refused, 1);
    EXPECT_TRUE(frame->MenuAction(40032)->isEnabled()) << "再開 resumes the suspended game";
}

}  // namespace
