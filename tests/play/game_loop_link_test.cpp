// The game loop's remote link: a session over an in-memory channel, driven through the loop as the board view
// drives it, with the real think controller and engine. What goes out, what a received line does, and the
// commands the link bars.
#include "play/game_loop.h"

#include <gtest/gtest.h>

#include "tests/play/game_loop_fixture.h"

namespace {

using namespace game_loop_testing;

class GameLoopLinkTest : public GameLoopTest {
protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        sio.open("");
        host.link = &session;
        host.loop = loop.get();
        host.options.link_configured = true;
    }
    // The peer's line, then the clock timer's next update with its poll.
    void Receive(const std::string& line) {
        sio.Deliver(line + "\n");
        host.tick += 100;
        loop->OnTimer(TIMER_GAME_CLOCK);
    }
    bool UntilPly(int ply) { return RunUntil([&] { return host.ply == ply && host.mode == ViewMode::game_running; }); }
    // The lines sent since the last look.
    std::vector<std::string> Sent() {
        std::vector<std::string> out(sio.sent.begin() + static_cast<long>(seen), sio.sent.end());
        seen = sio.sent.size();
        return out;
    }

    LinkSession session{std::make_unique<MemorySio>()};
    MemorySio& sio = static_cast<MemorySio&>(session.channel());
    std::size_t seen = 0;
};

TEST_F(GameLoopLinkTest, TheEngineAgainstTheLink) {
    sio.Deliver("%TORYO\n");  // the end of an earlier game: dropped at the start, it ends nothing
    ASSERT_TRUE(loop->StartNormalGame(Players(0, 1)));
    EXPECT_EQ(session.link_side(), SECOND);
    ASSERT_TRUE(UntilPly(1));
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << "the engine's first move";
    EXPECT_EQ(sent[0][0], '+');
    EXPECT_FALSE(host.enabled[game_cmd::take_back]) << "待った is grey while the link is open";
    EXPECT_TRUE(host.indeterminate[game_cmd::take_back]);

    // The user may not resign for the link side; the clock timer keeps running for the poll.
    EXPECT_FALSE(host.enabled[game_cmd::resign]) << "the link side's turn is no turn of the user's";
    loop->OnResign();
    EXPECT_EQ(host.mode, ViewMode::game_running);
    EXPECT_TRUE(view.timer_armed(TIMER_GAME_CLOCK));

    Receive("-3334FU");
    ASSERT_TRUE(UntilPly(3)) << "the link's move made, and the engine's reply";
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << "the link's move is not sent back";
    EXPECT_EQ(sent[0][0], '+');
    EXPECT_NE(controller->record().root().next()->next()->notation.find("３四"), std::string::npos);

    // The link resigns while the engine thinks: the link side loses all the same, and the engine's move that
    // was on its way is neither made nor sent.
    Receive("-8384FU");
    ASSERT_TRUE(RunUntil([&] { return host.ply == 4; }));
    Receive("%TORYO");
    EXPECT_TRUE(loop->ended);
    EXPECT_EQ(host.mode, ViewMode::idle);
    RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(host.ply, 4);
    const kifu_node* end = controller->record().root().line_end();
    EXPECT_EQ(end->kind, node_result);
    EXPECT_EQ(end->result_winner(), 1) << "the link side lost";
    EXPECT_TRUE(Sent().empty()) << "the link side's loss sends nothing";
}

TEST_F(GameLoopLinkTest, TwoUsersOneOfThemOverTheLink) {
    // Not flipped: the link plays the first player at the bottom, the user the second at the top.
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 1)));
    EXPECT_EQ(session.link_side(), FIRST);
    loop->OnTakeBack();
    loop->OnResign();
    EXPECT_EQ(host.mode, ViewMode::game_running) << "neither 待った nor 投了 on the link side's turn";

    EXPECT_FALSE(host.enabled[game_cmd::resign]);
    Receive("+7776FU");
    ASSERT_TRUE(UntilPly(1));
    EXPECT_TRUE(Sent().empty()) << "the link's move is not sent back";
    EXPECT_TRUE(host.enabled[game_cmd::resign]) << "the user's turn";
    HumanPlays("3c3d");
    EXPECT_EQ(Sent(), std::vector<std::string>{"-3334FU"});

    loop->OnTakeBack();
    EXPECT_EQ(host.ply, 2) << "待った is refused while the link is open";
    EXPECT_TRUE(Sent().empty()) << "and no %MATTA goes out";

    // A move with the user's sign on the link side's turn: shown, and the game suspended.
    g_boxes.clear();
    Receive("-8384FU");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "通信");
    EXPECT_EQ(g_boxes[0].text, "手番ではない指し手を受信しました");
    EXPECT_EQ(host.mode, ViewMode::idle);
    EXPECT_EQ(host.ply, 2);
    loop->OnResume();
    Receive("+2726FU");
    EXPECT_TRUE(UntilPly(3)) << "the resumed game takes the link's next move";

    // A move framed with NUL bytes on the link side's turn: refused with a message, as a move that does not
    // read, not dropped in silence.
    HumanPlays("8c8d");
    g_boxes.clear();
    Receive(std::string("\0+7776FU\0", 9));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "通信");
    EXPECT_EQ(g_boxes[0].text, kLinkIllegalText);
    EXPECT_EQ(host.mode, ViewMode::idle);
    EXPECT_EQ(host.ply, 4);
}

TEST_F(GameLoopLinkTest, ResultWordsAtTheEnd) {
    struct {
        const char* what;
        std::array<int, 2> kinds;  // the link plays the first player in both set-ups
        int loser, reason;
        std::vector<std::string> sent;
    } const cases[] = {
        {"the engine resigned", {1, 0}, SECOND, reason_resign, {"%TORYO"}},
        {"the engine was mated", {1, 0}, SECOND, reason_mate, {"%TORYO"}},
        {"the link side lost on time", {1, 0}, FIRST, reason_time, {}},
        {"a repetition draw", {1, 0}, kNoLoser, reason_repetition, {}},
        {"the user resigned, once between two users", {1, 1}, SECOND, reason_resign, {"%TORYO"}},
        {"the link side was mated between two users", {1, 1}, FIRST, reason_mate, {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(loop->StartNormalGame(Players(c.kinds[0], c.kinds[1]))) << c.what;
        Sent();
        loop->OnGameOver(c.loser, c.reason);
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
}

}  // namespace
