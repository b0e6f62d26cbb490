// The board view's link: made from "serialio" at creation, and the game loop's link steps on a peer at
// 127.0.0.1.
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "game/game_setup.h"
#include "game/haya_sio.h"
#include "game/link_referee.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "offscreen_view_fixture.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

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

bool log_holds(const std::string& text) {
    std::lock_guard lock(debug_log_mutex());
    return debug_log_state().buffer.find(text) != std::string::npos;
}

TEST_F(view_link_fixture, NoLinkForZeroAndAPortThatDoesNotOpenLeavesTheProgramUp) {
    CHayaView* view = make("0");
    EXPECT_EQ(view->Link(), nullptr);
    EXPECT_FALSE(g_link_enabled);
    EXPECT_TRUE(view->LinkAllowsTakeBack());
    frame.reset();

    ClearDebugLog();
    view = make("/dev/hayateban-no-such-port");
    ASSERT_NE(view->Link(), nullptr);
    EXPECT_TRUE(g_link_enabled);
    EXPECT_FALSE(view->Link()->channel().is_open());
    EXPECT_TRUE(log_holds("open失敗"));
    view->LinkGameOver(0);  // nothing to send on a closed link, and nothing breaks
    view->LinkPoll();
}

TEST_F(view_link_fixture, AGameAgainstAPeerOn127001) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CHayaView* view = make("S127.0.0.1:" + std::to_string(server.serverPort()));
    ASSERT_NE(view->Link(), nullptr);
    ASSERT_TRUE(pump_until([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    EXPECT_FALSE(view->LinkAllowsTakeBack());

    int loser = -7, reason = -7, suspended = 0;
    view->LinkHooks().game_over = [&](int l, int r) { loser = l, reason = r; };
    view->LinkHooks().suspend = [&] { ++suspended; };

    // The link plays first (human kind), the engine second.
    ThinkController& think = *view->Controller();
    GameSetup setup;
    think.GetPlayers(setup);
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.ponder = false;
    think.SetPlayers(setup);
    think.Reset(0, false);
    view->LinkGameStarts(setup.player_kind);
    EXPECT_EQ(view->Link()->link_side(), FIRST);
    view->SetMode(1);
    think.StartThink(1000);
    EXPECT_FALSE(view->LinkAllowsLocalMove());

    peer->write("+7776FU\n");
    ASSERT_TRUE(pump_until([&] {
        view->LinkPoll();
        return view->Mode() == 2;
    }));
    EXPECT_EQ(think.LastMove(), make_move(make_square(7, 7), make_square(7, 6), PAWN, false));

    // The engine's reply goes out; the link's own move would not.
    const move_word reply = make_move(make_square(3, 3), make_square(3, 4), PAWN, false);
    view->LinkSendEngineMove(SECOND, reply);
    view->LinkSendEngineMove(FIRST, make_move(make_square(2, 7), make_square(2, 6), PAWN, false));
    ASSERT_TRUE(pump_until([&] { return peer->canReadLine(); }));
    EXPECT_EQ(peer->readLine().toStdString(), "-3334FU\n");

    // A move while no game waits is out of turn: shown, then the game is suspended.
    peer->write("+2726FU\n");
    ASSERT_TRUE(pump_until([&] {
        view->LinkPoll();
        return suspended == 1;
    }));
    EXPECT_EQ(view->Link()->counts().refused, 1);

    // "%TORYO": the link's side loses; the local side did not lose, so nothing goes back. The engine's turn that
    // the received move started is stopped first, and what it posted is handled, so the game loop leaves the
    // mode alone.
    think.AbortThink();
    pump_until([] { return false; }, 300);
    view->SetMode(1);
    peer->write("%TORYO\n");
    ASSERT_TRUE(pump_until([&] {
        view->LinkPoll();
        return loser != -7;
    }));
    EXPECT_EQ(loser, FIRST);
    EXPECT_EQ(reason, 0);
    view->LinkGameOver(FIRST);
    view->LinkGameOver(999);
    view->LinkGameOver(SECOND);
    ASSERT_TRUE(pump_until([&] { return peer->canReadLine(); }));
    EXPECT_EQ(peer->readLine().toStdString(), "%TORYO\n");
    pump_until([] { return false; }, 200);
    EXPECT_FALSE(peer->canReadLine());
}

}  // namespace
