// The game loop driven as the board view drives it, with a recording host in place of the window and the real
// think controller and engine: games started, moves made by the user and the engine, clock ticks on a fake time,
// the ends of games with their texts, records and sounds, and the in-game commands.
#include "play/game_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "core/movegen.h"
#include "core/sfen.h"
#include "game/headless_view.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/gui/message_box.h"
#include "tests/game/fake_time.h"

namespace {

using namespace std::chrono_literals;

std::vector<message_box_request> g_boxes;
int g_answer = 0;  // 0: the default button

int record_box(const message_box_request& request) {
    g_boxes.push_back(request);
    return g_answer != 0 ? g_answer : default_answer(request.flags);
}

// The window as far as the game loop sees it: a painter that follows the controller's record, and records of
// everything shown, enabled and played.
class recording_host final : public game_loop_host {
public:
    ThinkController* controller = nullptr;
    ThinkViewState* view_state = nullptr;
    game_loop_options options;
    int mode = 0;
    int side = FIRST;
    int ply = 0;
    std::array<int, 2> kinds{1, 0};
    std::int64_t tick = 1000;
    std::vector<std::string> sounds;  // "name:mode", the path after the program folder
    std::map<int, bool> enabled;
    std::map<int, bool> indeterminate;
    std::string status;
    bool ask_to_save = false;
    int shown_moves = 0;
    int review_graphs = 0;
    bool continued = false;
    bool kings = true;
    std::vector<int> questions;  // the save questions asked
    bool answer_save = true;
    game_mode_flags flags;

    game_loop_options Options() override { return options; }
    game_mode_flags ModeFlags() override { return flags; }
    void ClearModeFlags() override { flags = {}; }
    bool CheckPosition() override { return kings; }
    bool AskSaveKifu(int string) override {
        questions.push_back(string);
        return answer_save;
    }
    int Mode() override { return mode; }
    void SetMode(int m) override {
        mode = m;
        view_state->view_mode = m;
    }
    void SetAskToSave(bool on) override { ask_to_save = on; }
    void EnableCommand(int id, bool on) override { enabled[id] = on; }
    void SetButtonIndeterminate(int id, bool on) override { indeterminate[id] = on; }
    void SetStatusText(const std::string& text) override { status = text; }
    void PlaySound(const std::string& path, int m) override {
        sounds.push_back(path.substr(options.program_folder.size()) + ":" + std::to_string(m));
    }
    std::int64_t TickCount() override { return tick; }

    int PainterSide() override { return side; }
    int PainterPly() override { return ply; }
    int PainterLastPly() override { return LineMoves(); }
    int PainterPlayerKind(int index) override { return kinds[index]; }
    void SetPainterPlayerKind(int index, int kind) override { kinds[index] = kind; }
    void SetPainterPlayers(const std::array<std::string, 2>&, const std::array<int, 2>& k) override { kinds = k; }
    int MoveSoundKind() override { return 1; }
    void ShowMove(move_word, int mover, bool) override {
        side = ~mover;
        ++ply;
        ++shown_moves;
    }
    void GotoPly(int n) override {
        n = std::clamp(n, 0, LineMoves());
        kifu_node* node = &controller->record().root();
        for (int i = 0; i < n; ++i) node = node->next();
        ASSERT_TRUE(controller->GotoNode(node));
        ply = n;
        side = controller->board().side();
    }
    void ShowEvalGraph(const std::vector<GraphRow>&, int) override { ++review_graphs; }
    void RunNormalGameFromShownPosition() override { continued = true; }

    int LineMoves() const {
        int n = 0;
        for (const kifu_node* node = controller->record().root().next(); node; node = node->next())
            n += node->kind == node_move;
        return n;
    }
    bool Played(const std::string& entry) const {
        return std::find(sounds.begin(), sounds.end(), entry) != sounds.end();
    }
};

class GameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        g_answer = 0;
        set_message_box_handler(record_box);
        settings.learn = 0;
        settings.yosouyomi = 0;
        ThinkEnvironment env;
        env.view = view.handle();
        env.view_state = &view_state;
        env.table_entries = 1 << 16;
        env.clock_source = &clock;
        env.settings = &settings;
        controller = std::make_unique<ThinkController>(env);
        host.controller = controller.get();
        host.view_state = &view_state;
        host.options.program_folder = "/prog/";
        host.options.ponder = false;
        host.options.search_threads = 1;
        loop = std::make_unique<GameLoop>(host, *controller, view.handle());
        g_boxes.clear();  // what building the engine had to say
    }
    void TearDown() override {
        controller->AbortThink();
        set_message_box_handler(nullptr);
    }

    // The lowest level on both sides; the kinds as given.
    PlaySettings Players(int first, int second) {
        PlaySettings s;
        s.player = {first, second};
        s.level = {0, 0};
        s.name = {first == 1 ? "あなた" : "疾風A", second == 1 ? "あなた" : "疾風B"};
        return s;
    }

    // The first player plays with ten seconds a move and nothing else; the second is untimed.
    PlaySettings TenSecondsForTheFirst(int first, int second) {
        PlaySettings s = Players(first, second);
        s.limit = {1, 0};
        s.mochi = {0, 10};
        s.byouyomi = {1, 3};
        s.kouryo = {0, 0};
        return s;
    }

    // Handles the view's messages until `done` holds (false when the wait runs out).
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            view_message msg;
            if (!view.WaitMessage(msg, 100ms)) {
                if (std::chrono::steady_clock::now() > end) return false;
                continue;
            }
            Dispatch(msg);
        }
        return true;
    }
    void Dispatch(const view_message& msg) {
        switch (msg.msg) {
            case UM_MOVE_MADE: loop->OnMoveMade(static_cast<int>(msg.lparam)); break;
            case UM_THINK_DONE: loop->OnThinkDone(); break;
            case UM_GAME_OVER: loop->OnGameOver(static_cast<int>(msg.wparam), static_cast<int>(msg.lparam)); break;
            case WM_TIMER: loop->OnTimer(static_cast<unsigned>(msg.wparam)); break;
            default: break;
        }
    }
    // Waits until a human is to move in a running game.
    bool UntilHumansTurn() {
        return RunUntil([&] { return host.mode == 1 && host.kinds[side_index(host.side)] == 1 && controller->busy(); });
    }

    // The user plays a move written in USI, as the board input does.
    void HumanPlays(const std::string& text) {
        shogiban copy(controller->board());
        move_list moves;
        generate_legal_moves(copy, moves);
        move_word move = 0;
        for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
            if (move_to_usi(p->move) == text) move = p->move;
        ASSERT_NE(move, 0u) << text;
        kill_timer(view.handle(), TIMER_GAME_CLOCK);
        host.SetMode(2);
        ASSERT_TRUE(controller->OnOpponentMove(move, false));
        ASSERT_TRUE(RunUntil([&] { return host.mode != 2; }));
    }

    // Plays two moves each, then gives the engine's records the values of a lost third move: the engine expected
    // ▲６八飛 after its first move, and after the user's other move its value fell by 1500. The user resigns with
    // the review's question answered `answer`. Returns the losing move's notation.
    std::string LoseWithAMarkedMove(int answer) {
        EXPECT_TRUE(loop->StartNormalGame(Players(1, 0)));
        for (const char* move : {"7g7f", "2g2f"}) {
            EXPECT_TRUE(UntilHumansTurn());
            HumanPlays(move);
        }
        EXPECT_TRUE(UntilHumansTurn());
        kifu_node* n2 = controller->record().root().next()->next();
        kifu_node* n3 = n2->next();
        n2->evals[0] = {0, {"▲６八飛"}};
        n3->next()->evals[0] = {-1500, {"▲５八金"}};
        g_boxes.clear();
        g_answer = answer;
        loop->OnResign();
        EXPECT_TRUE(RunUntil([&] { return loop->ended; }));
        return n3->notation;
    }

    bool BoxSaid(const std::string& text) const {
        return std::any_of(g_boxes.begin(), g_boxes.end(), [&](const auto& b) { return b.text == text; });
    }

    HeadlessView view;
    ThinkViewState view_state;
    ComputerSettings settings;
    fake_time clock;
    std::unique_ptr<ThinkController> controller;
    recording_host host;
    std::unique_ptr<GameLoop> loop;
};

TEST_F(GameLoopTest, AGameAgainstTheEngineToTheUsersResignation) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes[0].caption, "対局開始");
    EXPECT_EQ(g_boxes[0].text, "先手 あなた\n\n           vs \n\n後手 疾風B\n\nの対局を始めます");
    EXPECT_EQ(host.mode, 1);
    EXPECT_TRUE(host.ask_to_save);
    EXPECT_EQ(host.status, "あなたの手番です");
    EXPECT_TRUE(host.enabled[game_cmd::resign]);
    EXPECT_FALSE(host.enabled[game_cmd::resume]);
    EXPECT_TRUE(view.timer_armed(TIMER_GAME_CLOCK));

    for (const char* move : {"7g7f", "2g2f", "6i7h"}) {
        ASSERT_TRUE(UntilHumansTurn());
        HumanPlays(move);
    }
    EXPECT_TRUE(host.Played("wav/voice/koma_s1.wav:1")) << "the piece sound of each move";
    ASSERT_TRUE(UntilHumansTurn());
    EXPECT_EQ(host.ply, 6) << "three moves each";
    EXPECT_EQ(host.LineMoves(), 6);
    EXPECT_EQ(host.status, "あなたの手番です");

    g_boxes.clear();
    loop->OnResign();
    ASSERT_TRUE(RunUntil([&] { return loop->ended; }));
    EXPECT_EQ(host.mode, 0);
    EXPECT_FALSE(view.timer_armed(TIMER_GAME_CLOCK));
    EXPECT_TRUE(BoxSaid("あなた が投了しました\n\n6 手をもちまして 疾風B の勝ちです"));
    const kifu_node* end = controller->record().root().line_end();
    EXPECT_EQ(end->kind, node_result);
    EXPECT_EQ(end->result_code, result_resign);
    EXPECT_EQ(end->result_winner(), 2);
    EXPECT_EQ(controller->current_node(), end);
    EXPECT_TRUE(host.Played("wav/voice/blank.wav:3"));
    EXPECT_TRUE(host.Played("wav/voice/haya_win.wav:0")) << "the engine's greeting at its win";
    EXPECT_FALSE(host.enabled[game_cmd::resign]);
    EXPECT_EQ(host.review_graphs, 1) << "the review fills the evaluation graph";
}

TEST_F(GameLoopTest, StartingFromAPositionWithOneKingStartsNothing) {
    PlaySettings s = Players(1, 0);
    s.from_current = 1;
    host.kings = false;
    EXPECT_FALSE(loop->StartNormalGame(s));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "玉が片方しか存在しません");
    EXPECT_EQ(host.mode, 0);
    EXPECT_FALSE(controller->busy());
}

TEST_F(GameLoopTest, TheSaveQuestionOfTheStart) {
    // A record of two moves, shown at its first move.
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 1)));
    HumanPlays("7g7f");
    HumanPlays("3c3d");
    loop->OnSuspend();
    host.GotoPly(1);
    host.questions.clear();
    PlaySettings s = Players(1, 1);
    s.from_current = 1;
    host.answer_save = false;
    EXPECT_FALSE(loop->StartNormalGame(s)) << "a cancelled question starts nothing";
    EXPECT_EQ(host.questions, std::vector<int>{5});
    host.options.branching = true;
    host.answer_save = true;
    EXPECT_TRUE(loop->StartNormalGame(s)) << "with branching the following moves stay: nothing to ask";
    EXPECT_EQ(host.questions, std::vector<int>{5});
    s.from_current = 0;
    loop->OnSuspend();
    EXPECT_TRUE(loop->StartNormalGame(s));
    EXPECT_EQ(host.questions, (std::vector<int>{5, 4})) << "a new game asks with string 4";
}

TEST_F(GameLoopTest, NoGreetingBetweenTwoUsers) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 1)));
    EXPECT_FALSE(host.Played("wav/voice/start.wav:3"));
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    EXPECT_TRUE(host.Played("wav/voice/start.wav:3"));
}

TEST_F(GameLoopTest, EndsByReason) {
    struct {
        int loser, reason;
        const char* text;
        int result_code;  // -1: no result node
        const char* sound;
    } const cases[] = {
        {SECOND, reason_mate, "詰みです\n\n0 手をもちまして あなた の勝ちです", result_resign, "wav/voice/tsumi.wav:3"},
        {FIRST, reason_time, "時間切れです\n\n0 手をもちまして 疾風B の勝ちです", result_resign, "wav/voice/jikangire.wav:3"},
        {kNoLoser, reason_repetition, "千日手です", result_repetition, "wav/voice/sennichi.wav:3"},
        {kNoLoser, reason_jishogi, "持将棋規定により引き分けです", result_jishogi, "wav/voice/jishogi.wav:3"},
        {SECOND, reason_perpetual_check, "連続王手の千日手です\n\n0 手をもちまして あなた の勝ちです", result_resign,
         "wav/voice/blank.wav:3"},
        {kNoLoser, reason_quiz_right, "", -1, "wav/voice/blank.wav:3"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
        host.sounds.clear();
        g_boxes.clear();
        loop->OnGameOver(c.loser, c.reason);
        EXPECT_EQ(host.mode, 0);
        ASSERT_FALSE(g_boxes.empty());
        EXPECT_EQ(g_boxes[0].text, c.text) << c.reason;
        EXPECT_EQ(g_boxes[0].caption, "対局終了");
        const kifu_node* end = controller->record().root().line_end();
        if (c.result_code < 0) {
            EXPECT_NE(end->kind, node_result) << c.reason;
        } else {
            EXPECT_EQ(end->kind, node_result) << c.reason;
            EXPECT_EQ(end->result_code, c.result_code) << c.reason;
        }
        EXPECT_TRUE(host.Played(c.sound)) << c.reason;
        EXPECT_EQ(host.review_graphs, 0) << "no moves, no review";
    }
}

TEST_F(GameLoopTest, AHumansTimeOutLosesTheGame) {
    PlaySettings s = TenSecondsForTheFirst(1, 0);
    ASSERT_TRUE(loop->StartNormalGame(s));
    host.sounds.clear();
    for (int second = 1; second <= 9; ++second) {
        clock.advance_ms(1000);
        host.tick += 1000;
        loop->OnTimer(TIMER_GAME_CLOCK);
    }
    EXPECT_EQ(host.mode, 1);
    EXPECT_TRUE(host.Played("wav/voice_byou/5.wav:3")) << "the seconds of the last ten are called";
    clock.advance_ms(1100);
    host.tick += 1000;
    g_boxes.clear();
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.mode, 0);
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes[0].text, "時間切れです\n\n0 手をもちまして 疾風B の勝ちです");
    EXPECT_TRUE(host.Played("wav/voice_byou/10.wav:3"));
    EXPECT_TRUE(host.Played("wav/voice/jikangire.wav:0"));
    EXPECT_EQ(controller->record().root().line_end()->result_side, FIRST);
}

TEST_F(GameLoopTest, AClockUpdateWithinTheTickStampDoesNothing) {
    PlaySettings s = TenSecondsForTheFirst(1, 0);
    ASSERT_TRUE(loop->StartNormalGame(s));
    loop->OnTimer(TIMER_GAME_CLOCK);
    clock.advance_ms(20000);
    host.tick += 50;
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.mode, 1) << "the update waits for the stamp";
    host.tick += 50;
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.mode, 0);
}

TEST_F(GameLoopTest, AnEngineLimitedToASecondLosesOnTime) {
    PlaySettings s = TenSecondsForTheFirst(0, 1);
    host.options.max_search_ms = 1000;
    ASSERT_TRUE(loop->StartNormalGame(s));
    EXPECT_EQ(controller->think_limit_ms(), 1000);
    clock.advance_ms(10500);
    host.tick += 1000;
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.mode, 0);
    EXPECT_EQ(controller->record().root().line_end()->result_side, FIRST);
    EXPECT_FALSE(controller->busy());
    RunUntil([] { return false; }, 300ms);  // a late answer of the engine changes nothing
    EXPECT_EQ(host.LineMoves(), 0);
}

TEST_F(GameLoopTest, AnEngineWithALongerLimitIsMadeToMove) {
    PlaySettings s = TenSecondsForTheFirst(0, 1);
    ASSERT_TRUE(loop->StartNormalGame(s));
    EXPECT_GT(controller->think_limit_ms(), 1000);
    clock.advance_ms(10500);
    host.tick += 1000;
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_NE(host.mode, 0) << "the game goes on";
    EXPECT_GE(controller->GetClock(FIRST).units_left(), 0);
    ASSERT_TRUE(UntilHumansTurn());
    EXPECT_EQ(host.LineMoves(), 1) << "the engine moved";
}

TEST_F(GameLoopTest, TakeBackAfterTheEnginesFirstMoveGoesBackToTheStart) {
    ASSERT_TRUE(loop->StartNormalGame(Players(0, 1)));
    ASSERT_TRUE(UntilHumansTurn());
    ASSERT_EQ(host.LineMoves(), 1);
    EXPECT_TRUE(host.enabled[game_cmd::take_back]);
    loop->OnTakeBack();
    EXPECT_EQ(host.ply, 0);
    EXPECT_EQ(controller->current_node(), &controller->record().root());
    EXPECT_EQ(host.LineMoves(), 0) << "the engine's move is gone";
    ASSERT_TRUE(UntilHumansTurn()) << "the engine moves again";
    EXPECT_EQ(host.LineMoves(), 1);
    EXPECT_EQ(host.ply, 1);
}

TEST_F(GameLoopTest, AFalseJishogiClaimPlaysOn) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    g_boxes.clear();
    loop->OnJishogi();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "持将棋ではありません");
    EXPECT_EQ(g_boxes[0].caption, "持将棋判定");
    EXPECT_EQ(host.mode, 1);
    EXPECT_TRUE(controller->busy()) << "the user's turn runs again";
    EXPECT_TRUE(view.timer_armed(TIMER_GAME_CLOCK));
    HumanPlays("7g7f");
    EXPECT_EQ(host.LineMoves(), 1);
}

TEST_F(GameLoopTest, FourfoldRepetitionBetweenTwoUsersIsADraw) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 1)));
    const char* cycle[] = {"5i4h", "5a4b", "4h5i", "4b5a"};
    for (int round = 0; round < 4 && host.mode != 0; ++round) {
        for (const char* move : cycle) {
            if (host.mode == 0) break;
            HumanPlays(move);
        }
    }
    EXPECT_EQ(host.LineMoves(), 13) << "the position after the first move is the first to occur four times";
    EXPECT_EQ(host.mode, 0);
    EXPECT_TRUE(BoxSaid("千日手です"));
    EXPECT_EQ(controller->record().root().line_end()->result_code, result_repetition);
    EXPECT_EQ(host.review_graphs, 0) << "no review between two users";
}

// Plays two moves each, then gives the engine's records the values of a lost third move: the engine expected
// ▲６八飛 after its first move, and after the user's other move its value fell by 1500. The user resigns with the
// review's question answered `answer`. Returns the losing move's notation.

TEST_F(GameLoopTest, TheReviewNamesTheLosingMoveAndOffersToPlayOn) {
    const std::string losing = LoseWithAMarkedMove(IDYES);
    ASSERT_GE(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].caption, "敗着指摘");
    EXPECT_EQ(g_boxes[1].text,
              "敗着はおそらく、3手目の" + losing + "です。\n推薦手は▲６八飛です。\n3手目の直前から継続して対局を行いますか？");
    EXPECT_EQ(host.ply, 2) << "the position before the losing move";
    EXPECT_TRUE(host.continued);
}

TEST_F(GameLoopTest, TheReviewIsNotOfferedWithTheSettingOff) {
    host.options.review = false;
    LoseWithAMarkedMove(IDYES);
    EXPECT_EQ(g_boxes.size(), 1u) << "only the result";
    EXPECT_EQ(host.review_graphs, 1) << "the graph is still filled";
    EXPECT_FALSE(host.continued);
}

TEST_F(GameLoopTest, SuspendAndResume) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    HumanPlays("7g7f");
    ASSERT_TRUE(UntilHumansTurn());
    loop->OnSuspend();
    EXPECT_EQ(host.mode, 0);
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(host.enabled[game_cmd::resume]);
    EXPECT_FALSE(view.timer_armed(TIMER_GAME_CLOCK));
    EXPECT_TRUE(loop->CanClose()) << "a suspended game may be closed";
    host.SetMode(0);
    loop->OnResume();
    EXPECT_EQ(host.mode, 1);
    EXPECT_TRUE(controller->busy());
    EXPECT_EQ(host.ply, 2);
    HumanPlays("2g2f");
    EXPECT_EQ(host.LineMoves(), 3);
}

TEST_F(GameLoopTest, CloseIsRefusedDuringAGame) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    g_boxes.clear();
    EXPECT_FALSE(loop->CanClose());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "注意");
    host.SetMode(9);
    EXPECT_FALSE(loop->CanClose());
    EXPECT_EQ(g_boxes.back().text, "検討モード中は疾風を終了できません\n検討ウィンドウを閉じてください");
}

}  // namespace
