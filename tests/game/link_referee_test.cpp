// The link's rules: the link's side, what received lines do, what goes out; then on a controller's game.
#include <gtest/gtest.h>

#include <string>

#include "game/link_referee.h"
#include "link_harness.h"
#include "platform/debug_log.h"

namespace {

constexpr int H = GameSetup::kHuman, C = GameSetup::kComputer;
constexpr int kDraw = 999;

move_word csa_move(const LinkHarness& h, const std::string& line) {
    piece_list shown;
    h.controller->board().get_position(shown);
    move_word move = 0;
    int sign = 0;
    EXPECT_EQ(ParseLinkLine(line, shown, move, sign), kLinkLineMove) << line;
    return move;
}

TEST(LinkReferee, TheLinkPlaysTheHumanKindFacingAnEngineElseTheBottomSide) {
    const struct {
        std::array<int, 2> kinds;
        bool flipped;
        int side;
    } cases[] = {
        {{H, C}, false, FIRST},  {{H, C}, true, FIRST},   {{C, H}, false, SECOND}, {{C, H}, true, SECOND},
        {{H, H}, false, FIRST},  {{H, H}, true, SECOND},  {{C, C}, false, kNoLinkSide},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkSide(c.kinds, c.flipped), c.side) << c.kinds[0] << c.kinds[1] << c.flipped;
}

TEST(LinkReferee, StateAndEventToAction) {
    using A = LinkAction;
    using M = ViewMode;
    const struct {
        const char* what;
        ViewMode mode;
        int to_move, link, sign;
        LinkEvent event;
        bool legal;
        A action;
    } cases[] = {
        {"the link's legal move on its turn", M::game_running, SECOND, SECOND, SECOND, link_move, true, A::make_move},
        {"an illegal one", M::game_running, SECOND, SECOND, SECOND, link_move, false, A::refuse_illegal},
        {"a move on the local side's turn", M::game_running, FIRST, SECOND, SECOND, link_move, true, A::refuse_out_of_turn},
        {"a move with the local side's sign", M::game_running, SECOND, SECOND, FIRST, link_move, true, A::refuse_out_of_turn},
        {"a move while the engine's move is applied", M::move_being_applied, SECOND, SECOND, SECOND, link_move, true, A::refuse_out_of_turn},
        {"a move with no game", M::idle, SECOND, SECOND, SECOND, link_move, true, A::refuse_out_of_turn},
        {"a move with no link side", M::game_running, SECOND, kNoLinkSide, SECOND, link_move, true, A::refuse_out_of_turn},
        {"%TORYO on the link's turn", M::game_running, SECOND, SECOND, 0, link_toryo, false, A::link_side_resigns},
        {"%TORYO on the local side's turn", M::game_running, FIRST, SECOND, 0, link_toryo, false, A::link_side_resigns},
        {"%TORYO with no game", M::idle, FIRST, SECOND, 0, link_toryo, false, A::none},
        {"%MATTA", M::game_running, SECOND, SECOND, 0, link_matta, false, A::none},
        {"%CHUDAN", M::game_running, SECOND, SECOND, 0, link_chudan, false, A::none},
        {"%KACHI", M::game_running, SECOND, SECOND, 0, link_kachi, false, A::none},
        {"another result word", M::game_running, SECOND, SECOND, 0, link_unreadable, false, A::none},
        {"an unreadable move", M::game_running, SECOND, SECOND, 0, link_bad_move, false, A::refuse_illegal},
        {"an unreadable move on the local side's turn", M::game_running, FIRST, SECOND, 0, link_bad_move, false,
         A::refuse_out_of_turn},
        {"a plain line", M::game_running, SECOND, SECOND, 0, link_other_line, false, A::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeLinkEvent(c.mode, c.to_move, c.link, c.event, c.sign, c.legal), c.action) << c.what;
}

TEST(LinkReferee, WhatGoesOut) {
    // The user's move goes out with two human kinds when the mover is shown at the top, never for the link.
    EXPECT_TRUE(SendsUserMove(true, {H, H}, false, SECOND, FIRST));
    EXPECT_FALSE(SendsUserMove(true, {H, H}, false, FIRST, FIRST));   // the bottom side's move
    EXPECT_TRUE(SendsUserMove(true, {H, H}, true, FIRST, SECOND));
    EXPECT_FALSE(SendsUserMove(true, {H, H}, true, SECOND, SECOND));
    EXPECT_FALSE(SendsUserMove(true, {H, C}, false, SECOND, FIRST));  // an engine's move goes from its own step
    EXPECT_FALSE(SendsUserMove(false, {H, H}, false, SECOND, FIRST));
    // The engine's move goes out whatever the kinds, never the link's own move.
    EXPECT_TRUE(SendsEngineMove(true, SECOND, FIRST));
    EXPECT_TRUE(SendsEngineMove(true, FIRST, kNoLinkSide));
    EXPECT_FALSE(SendsEngineMove(true, FIRST, FIRST));
    EXPECT_FALSE(SendsEngineMove(false, SECOND, FIRST));
    // "%TORYO" only when a local side lost.
    EXPECT_TRUE(SendsToryo(true, SECOND, FIRST));
    EXPECT_FALSE(SendsToryo(true, FIRST, FIRST));
    EXPECT_FALSE(SendsToryo(true, kDraw, FIRST));
    EXPECT_FALSE(SendsToryo(false, SECOND, FIRST));
    // The board takes nothing from the user on the link's turn; no 待った while a link is open.
    EXPECT_FALSE(LocalMayMove(FIRST, FIRST));
    EXPECT_TRUE(LocalMayMove(SECOND, FIRST));
    EXPECT_FALSE(TakeBackAllowed(true));
    EXPECT_TRUE(TakeBackAllowed(false));
}

TEST(LinkSession, AGameStartDropsWaitingResultWordsAndKeepsMoves) {
    LinkSession session(std::make_unique<MemorySio>());
    auto& sio = static_cast<MemorySio&>(session.channel());
    sio.open("");
    sio.Deliver("%TORYO\n+7776FU\n%CHUDAN\n'comment\n%KACHI\n");
    ClearDebugLog();
    session.StartGame({H, C}, false);
    std::string line;
    std::vector<std::string> left;
    while (sio.poll() > 0) {
        sio.take_line(line);
        left.push_back(line);
    }
    EXPECT_EQ(left, (std::vector<std::string>{"+7776FU", "'comment"}));
    std::lock_guard lock(debug_log_mutex());
    EXPECT_NE(debug_log_state().buffer.find("[%TORYO]"), std::string::npos);
}

TEST(LinkSession, SendsOnlyTheLocalSidesMovesAndItsLoss) {
    LinkSession session(std::make_unique<MemorySio>());
    auto& sio = static_cast<MemorySio&>(session.channel());
    sio.open("");
    session.StartGame({C, H}, false);  // the link plays second
    const move_word pawn = make_move(make_square(7, 7), make_square(7, 6), PAWN, false);
    session.SendEngineMove(FIRST, pawn, true);
    session.SendEngineMove(FIRST, pawn, false);   // not legal on the shown position: not sent
    session.SendEngineMove(SECOND, pawn, true);   // the link's own move never goes back
    session.GameOver(SECOND);                     // the link lost: nothing
    session.GameOver(kDraw);
    session.GameOver(FIRST);                      // the engine lost: once
    EXPECT_EQ(sio.sent, (std::vector<std::string>{"+7776FU", "%TORYO"}));
}

TEST(LinkSession, ReceivedLinesOnAControllersGame) {
    LinkHarness h(true);  // the link plays second
    ASSERT_EQ(h.session.link_side(), SECOND);
    // Before the first move: the link's move is out of turn, and the game is suspended.
    EXPECT_EQ(h.Receive("-3334FU\n"), std::vector<LinkAction>{LinkAction::refuse_out_of_turn});
    EXPECT_EQ(h.host.refusals, std::vector<std::string>{kLinkOutOfTurnText});
    EXPECT_EQ(h.moves(), 0);
    h.Resume();
    h.LocalMove(csa_move(h, "+7776FU"));
    // The comment line is no move and goes in the same poll as the move after it; "%MATTA" changes nothing.
    EXPECT_EQ(h.Receive("'* 30 -3334FU\n-3334FU\n%MATTA\n"),
              (std::vector<LinkAction>{LinkAction::make_move, LinkAction::none}));
    EXPECT_EQ(h.moves(), 2);
    EXPECT_EQ(h.controller->LastMove(), make_move(make_square(3, 3), make_square(3, 4), PAWN, false));
    h.LocalMove(csa_move(h, "+2726FU"));
    // Illegal: the rook onto its own knight.
    EXPECT_EQ(h.Receive("-8281HI\n"), std::vector<LinkAction>{LinkAction::refuse_illegal});
    EXPECT_EQ(h.host.refusals, (std::vector<std::string>{kLinkOutOfTurnText, kLinkIllegalText}));
    EXPECT_EQ(h.moves(), 3);
    h.Resume();
    EXPECT_EQ(h.Receive("-8384FU\n"), std::vector<LinkAction>{LinkAction::make_move});
    // "%TORYO" on the local side's turn: the link's side loses all the same.
    ASSERT_EQ(h.side(), FIRST);
    EXPECT_EQ(h.Receive("%TORYO\n"), std::vector<LinkAction>{LinkAction::link_side_resigns});
    EXPECT_TRUE(h.host.over);
    EXPECT_EQ(h.host.loser, SECOND);
    EXPECT_EQ(h.moves(), 4);
}

// A hostile peer: lines that change nothing do not hold up the move behind them, and a flood of bad moves
// (illegal, or signed lines that do not read) brings one refusal, the game suspended, the rest left waiting.
TEST(LinkSession, FloodsOfJunkAndOfBadMoves) {
    LinkHarness h(true);  // the link plays second
    h.LocalMove(csa_move(h, "+7776FU"));
    std::string junk;
    for (int i = 0; i < 400; ++i) junk += i % 2 ? "'* -3334FU\n" : "junk " + std::to_string(i) + "\n";
    h.sio.Deliver(junk + "-3334FU\n");
    EXPECT_EQ(h.session.Poll(h.host), LinkAction::make_move) << "one clock tick answers the move";
    EXPECT_EQ(h.session.counts().ignored, 400);
    h.Settle();
    EXPECT_EQ(h.moves(), 2);

    h.LocalMove(csa_move(h, "+2726FU"));
    std::string bad;
    for (int i = 0; i < 1000; ++i) bad += "-8281HI\n";  // the rook onto its own knight
    h.sio.Deliver(bad);
    for (int tick = 0; tick < 100; ++tick) h.session.Poll(h.host);
    EXPECT_EQ(h.host.refusals, std::vector<std::string>{kLinkIllegalText});
    EXPECT_EQ(h.host.mode, ViewMode::idle) << "suspended";
    EXPECT_EQ(h.session.counts().lines, 400 + 1 + 1);
    EXPECT_LE(h.sio.Held(), 64u * 8 + HayaSio::kReadBlock) << "the waiting lines are bounded, the rest stays with the peer";
    // 再開: the next bad line brings the next refusal, one at a time.
    h.Resume();
    EXPECT_EQ(h.session.Poll(h.host), LinkAction::refuse_illegal);
    EXPECT_EQ(h.host.refusals.size(), 2u);
    EXPECT_EQ(h.moves(), 3);
    // A signed line that does not read ("-5555OU", a move with junk after it) is refused alike, not passed over.
    for (const char* line : {"-5555OU\n", "-3334FU junk\n"}) {
        LinkHarness fresh(true);
        fresh.LocalMove(csa_move(fresh, "+7776FU"));
        EXPECT_EQ(fresh.Receive(line), std::vector<LinkAction>{LinkAction::refuse_illegal}) << line;
        EXPECT_EQ(fresh.host.refusals, std::vector<std::string>{kLinkIllegalText}) << line;
    }
}

}  // namespace
