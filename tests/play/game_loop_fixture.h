#pragma once
// A recording host in place of the board window and a fixture with the real think controller and engine, for
// the tests of the game loop and of the commands that start games.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "core/movegen.h"
#include "core/sfen.h"
#include "game/haya_sio.h"
#include "game/headless_view.h"
#include "game/link_referee.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/gui/message_box.h"
#include "play/game_loop.h"
#include "tests/game/fake_time.h"

namespace game_loop_testing {

using namespace std::chrono_literals;

inline std::vector<message_box_request> g_boxes;
inline std::deque<int> g_first_answers;  // the answers to the next boxes, in turn; then g_answer
inline int g_answer = 0;                 // 0: the default button

inline int record_box(const message_box_request& request) {
    g_boxes.push_back(request);
    if (!g_first_answers.empty()) {
        const int answer = g_first_answers.front();
        g_first_answers.pop_front();
        return answer;
    }
    return g_answer != 0 ? g_answer : default_answer(request.flags);
}

// The window as far as the game loop sees it: a painter that follows the controller's record, and records of
// everything shown, enabled and played.
class recording_host final : public game_loop_host, private link_game_host {
public:
    ThinkController* controller = nullptr;
    ThinkViewState* view_state = nullptr;
    game_loop_options options;
    ViewMode mode = ViewMode::idle;
    int side = FIRST;
    int ply = 0;
    std::array<int, 2> kinds{1, 0};
    std::int64_t tick = 1000;
    std::vector<std::string> sounds;  // "name:mode", the path after the program folder
    std::map<int, bool> enabled;
    std::map<int, bool> indeterminate;
    std::string status;
    std::vector<std::string> speech;  // what the opponents said in text
    bool ask_to_save = false;
    int shown_moves = 0;
    int selected_row = -1;  // the record window's row, as last selected
    int review_graphs = 0;
    int candidate_updates = 0;
    bool continued = false;
    bool kings = true;
    std::vector<int> questions;  // the save questions asked
    bool answer_save = true;
    ViewModeFlags flags;
    std::string title;
    int eval_graph_windows = 0;
    int character_continued = 0;
    std::vector<ViewModeFlags> next_games;  // the flags of each game whose mode's next game was asked for
    std::string result_suffix;                // what the mode's bookkeeping adds to the result box

    game_loop_options Options() override { return options; }
    const ViewModeFlags& ModeFlags() override { return flags; }
    void ClearModeFlags() override { flags = ViewModeFlags(); }
    bool CheckPosition() override { return kings; }
    bool AskSaveKifu(int string) override {
        questions.push_back(string);
        return answer_save;
    }
    ViewMode Mode() override { return mode; }
    void SetMode(ViewMode m) override {
        mode = m;
        view_state->view_mode = m;
    }
    void SetAskToSave(bool on) override { ask_to_save = on; }
    void EnableCommand(int id, bool on) override { enabled[id] = on; }
    void SetButtonIndeterminate(int id, bool on) override { indeterminate[id] = on; }
    void SetStatusText(const std::string& text) override { status = text; }
    void ShowSpeech(const std::string& text) override { speech.push_back(text); }
    void PlaySound(const std::string& path, SoundMode m) override {
        sounds.push_back(path.substr(options.program_folder.size()) + ":" + std::to_string(static_cast<int>(m)));
    }
    std::int64_t TickCount() override { return tick; }

    int PainterSide() override { return side; }
    int PainterPly() override { return ply; }
    int PainterLastPly() override { return LineMoves(); }
    int PainterPlayerKind(int index) override { return kinds[index]; }
    void SetPainterPlayerKind(int index, int kind) override { kinds[index] = kind; }
    void SetPainterPlayers(const std::array<std::string, 2>&, const std::array<int, 2>& k) override { kinds = k; }
    int MoveSoundKind() override { return 1; }
    void ShowMoveMade(move_word, int mover, bool, kifu_node*) override {
        side = ~mover;
        ++ply;
        ++shown_moves;
        controller->board().get_position(shown);
    }
    void GotoPly(int n) override {
        n = std::clamp(n, 0, LineMoves());
        kifu_node* node = &controller->record().root();
        for (int i = 0; i < n; ++i) node = node->next();
        ASSERT_TRUE(controller->GotoNode(node));
        ply = n;
        side = controller->board().side();
        controller->board().get_position(shown);
    }
    void SelectPly(int row) override { selected_row = row; }
    void ShowEvalGraph(const std::vector<GraphRow>&, int) override { ++review_graphs; }
    void UpdateCandidates(const analysis_record&) override { ++candidate_updates; }
    void RunNormalGameFromShownPosition() override { continued = true; }
    void SetTitle(const std::string& t) override { title = t; }
    void ShowEvalGraphWindow() override { ++eval_graph_windows; }
    void ModeResultText(int, int, std::string& text) override { text += result_suffix; }
    void ContinueCharacterGame() override { ++character_continued; }
    void RunNextGame(const ViewModeFlags& ended) override { next_games.push_back(ended); }

    // The remote link as the view runs it, when a test gives one: legality on the position shown, a refusal
    // shown captioned "通信" and the game suspended, the link side's resignation the game's end.
    LinkSession* link = nullptr;
    GameLoop* loop = nullptr;
    piece_list shown{};
    void LinkGameStarts(const std::array<int, 2>& k) override {
        if (link) link->StartGame(k, false);
    }
    void LinkSendUserMove(const std::array<int, 2>& k, int mover, move_word move) override {
        if (link) link->SendUserMove(k, false, mover, move, LinkMoveIsLegal(shown, mover, move));
    }
    void LinkSendEngineMove(int mover, move_word move) override {
        if (link) link->SendEngineMove(mover, move, LinkMoveIsLegal(shown, mover, move));
    }
    void LinkPoll() override {
        if (link) link->Poll(*this);
    }
    void LinkGameOver(int loser) override {
        if (link) link->GameOver(loser);
    }
    bool LinkAllowsTakeBack() override { return TakeBackAllowed(link && link->channel().is_open()); }
    bool LinkAllowsLocalMove() override { return !link || LocalMayMove(side, link->link_side()); }

private:
    ViewMode LinkMode() override { return mode; }
    int LinkSideToMove() override { return side; }
    void LinkShownPieces(piece_list& out) override { out = shown; }
    bool LinkIsLegal(move_word move) override { return LinkMoveIsLegal(shown, side, move); }
    void LinkMakeMove(move_word move) override {
        if (controller->OnOpponentMove(move, false)) SetMode(ViewMode::move_being_applied);
    }
    void LinkSideLoses(int loser) override {
        controller->AbortThink();
        loop->OnGameOver(loser, reason_resign);
    }
    void LinkRefuse(const char* text) override {
        message_box(text, kLinkCaption);
        loop->OnSuspend();
    }

public:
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
        g_first_answers.clear();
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
        return RunUntil([&] { return host.mode == ViewMode::game_running && host.kinds[side_index(host.side)] == 1 && controller->busy(); });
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
        host.SetMode(ViewMode::move_being_applied);
        ASSERT_TRUE(controller->OnOpponentMove(move, false));
        ASSERT_TRUE(RunUntil([&] { return host.mode != ViewMode::move_being_applied; }));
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
        g_first_answers = {IDYES};  // to the resignation's question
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

}  // namespace game_loop_testing
