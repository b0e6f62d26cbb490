// Pondering: the predictions of the human's moves with the engine's answers, and the next think taking a
// prepared answer.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "test_controller.h"
#include "game/levels.h"
#include "game/think_controller.h"
#include "platform/debug_log.h"
#include "search/move_text.h"

namespace {

using namespace std::chrono_literals;

class PonderTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = make_test_controller(view, &view_state);
    }

    // The human plays the first player against a weak engine.
    void Players(bool ponder, bool teaching = false, int level = 10) {
        GameSetup setup;
        setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
        setup.strength = {static_cast<double>(LevelRating(level)), static_cast<double>(LevelRating(level))};
        setup.name = {"人間", "疾風"};
        setup.main_time = {-1, -1};
        setup.search_threads = 1;
        setup.ponder = ponder;
        setup.teaching = teaching;
        controller->SetPlayers(setup);
        controller->Reset(0, false);
    }

    void SetUpPosition(const char* sfen) {
        piece_list list;
        int side = 0;
        ASSERT_TRUE(parse_sfen(sfen, list, side));
        controller->record().reset(list, side);
        ASSERT_TRUE(controller->GotoNode(&controller->record().root()));
    }

    int PredictionCount() const {
        int n = 0;
        while (n < ThinkController::kPredictions && !is_null_move(controller->predicted_move(n))) ++n;
        return n;
    }

    view_message Next() {
        view_message msg;
        for (;;) {
            if (!view.WaitMessage(msg, 60s)) return {};
            if (msg.msg == WM_TIMER && msg.wparam == TIMER_THINK_LIMIT) ThinkLimitTimerProc(*controller);
            else return msg;
        }
    }

    HeadlessView view;
    ThinkViewState view_state;
    std::unique_ptr<ThinkController> controller;
};

TEST_F(PonderTest, PredictionsAreDifferentLegalMovesWithAnswers) {
    Players(false);
    const std::string before = to_sfen(controller->board());
    controller->PonderMain();  // the thread's body, run here to its end
    EXPECT_EQ(to_sfen(controller->board()), before);
    const int n = PredictionCount();
    ASSERT_GE(n, 3);
    std::set<move_word> seen;
    shogiban board(controller->board());
    move_list legal;
    generate_legal_moves(board, legal);
    std::set<move_word> legal_set;
    for (const auto* p = legal.first(); p != legal.sentinel(); p = p->next) legal_set.insert(move_body(p->move));
    for (int i = 0; i < n; ++i) {
        const move_word m = move_body(controller->predicted_move(i));
        EXPECT_TRUE(seen.insert(m).second) << "prediction " << i << " repeats " << move_to_usi(m);
        EXPECT_TRUE(legal_set.count(m)) << move_to_usi(m);
        EXPECT_FALSE(controller->predicted_line(i).empty()) << i;
    }
    EXPECT_EQ(controller->move_being_pondered(), 0u);
}

TEST_F(PonderTest, TheThirdPredictionIsAnsweredWithoutASearch) {
    Players(false);
    controller->PonderMain();
    ASSERT_GE(PredictionCount(), 3);
    const move_word third = controller->predicted_move(2);
    const std::vector<move_word> answer = controller->predicted_line(2);
    // Mark the answer so that only the prepared one can produce it: a value no search gives.
    controller->StorePrediction(2, third, answer, 4321);

    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_TRUE(controller->OnOpponentMove(third, false));
    ASSERT_EQ(Next().msg, UM_MOVE_MADE);
    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_EQ(Next().msg, UM_THINK_DONE);
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_EQ(controller->value(), 4321);
    EXPECT_EQ(move_body(controller->LastMove()), move_body(answer.front()));
}

TEST_F(PonderTest, TeachingGamePredictsNothing) {
    Players(false, true);
    controller->PonderMain();
    EXPECT_EQ(PredictionCount(), 0);
    view_state.master_dojo_mate = true;
    Players(false, false);
    controller->PonderMain();
    EXPECT_EQ(PredictionCount(), 0);
}

TEST_F(PonderTest, TheOpponentsMoveStopsThePonderThread) {
    Players(true);
    ASSERT_TRUE(controller->StartThink(29500));  // the human's turn starts the ponder thread
    std::this_thread::sleep_for(50ms);
    const move_word played = make_move(make_square(7, 7), make_square(7, 6), PAWN, false);
    ASSERT_TRUE(controller->OnOpponentMove(played, false));  // joins the thread
    ASSERT_EQ(Next().msg, UM_MOVE_MADE);
    // Stopped in the middle: the predictions filled so far are whole ones.
    for (int i = 0; i < PredictionCount(); ++i) EXPECT_FALSE(controller->predicted_line(i).empty());
    EXPECT_EQ(move_to_usi(controller->LastMove()), "7g7f");
}

// Pondering predicts at most 20 moves and stops there (30 legal moves at the start), or when the moves run
// out: the first king, in check from the rook on 9a with 8h and 9h covered, has 8i alone.
TEST_F(PonderTest, PredictionsStopAtTwentyOrWhenTheMovesRunOut) {
    struct Case {
        const char* sfen;
        int predictions;
    };
    const Case cases[] = {
        {nullptr, ThinkController::kPredictions},
        {"r7k/9/9/9/9/9/9/2r6/K8 b - 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sfen ? c.sfen : "start");
        Players(false);
        if (c.sfen != nullptr) SetUpPosition(c.sfen);
        controller->PonderMain();
        EXPECT_EQ(PredictionCount(), c.predictions);
        EXPECT_EQ(controller->move_being_pondered(), 0u);
    }
}

// The first moves of the progress lines the searches show for the first player (the human: the prediction
// searches), kept by the writer the thinking window would set.
std::mutex shown_lock;
std::vector<move_word> shown_first_moves;

std::string keep_first_player_move(std::span<const move_word> line, int side) {
    std::lock_guard hold(shown_lock);
    if (side == FIRST && !line.empty()) shown_first_moves.push_back(line.front());
    return {};
}

// The log's lines that start with `head`, with the rest of each line.
std::vector<std::string> LogLinesAfter(const std::string& log, const std::string& head) {
    std::vector<std::string> rests;
    for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1))
        if (at == 0 || log[at - 1] == '\n') rests.push_back(log.substr(at + head.size(), log.find("\r\n", at) - at - head.size()));
    return rests;
}

// The first king on 5i, the second player's horse on 6g: the king has two moves, 4h and 6i; its steps to 5h, 4i
// and 6h, which the horse attacks, are no moves. Pondering predicts the two; started again on the position (中断
// then 再開), it predicts them again, though the first run left them forbidden. No search shows an attacked step,
// not even one that finds every legal move forbidden, and every 予想手 and 最善手 line names its move.
TEST_F(PonderTest, PonderingAgainOnThePositionPredictsItsLegalMovesAgain) {
    Players(false, false, 17);  // a prediction budget (200 below the level's) that the root search shows
    SetUpPosition("4k4/9/9/9/9/9/3+b5/9/4K4 b - 1");
    shogiban board(controller->board());
    move_list legal;
    generate_legal_moves(board, legal);
    std::set<move_word> legal_set;
    for (const auto* p = legal.first(); p != legal.sentinel(); p = p->next) legal_set.insert(move_body(p->move));
    ASSERT_EQ(legal_set.size(), 2u);

    shown_first_moves.clear();
    set_progress_line_writer(&keep_first_player_move);
    ClearDebugLog();
    std::set<move_word> runs[2];
    for (std::set<move_word>& predicted : runs) {
        controller->PonderMain();
        for (int i = 0; i < PredictionCount(); ++i) predicted.insert(move_body(controller->predicted_move(i)));
    }
    set_progress_line_writer(nullptr);
    std::string log;
    {
        std::lock_guard hold(debug_log_mutex());
        log = debug_log_state().buffer;
    }
    EXPECT_EQ(runs[0], legal_set);
    EXPECT_EQ(runs[1], legal_set) << "pondering again";
    EXPECT_FALSE(shown_first_moves.empty());
    for (move_word m : shown_first_moves) EXPECT_TRUE(legal_set.count(move_body(m))) << "shown: " << move_to_usi(m);
    const std::vector<std::string> predictions = LogLinesAfter(log, "予想手 ");
    EXPECT_EQ(predictions.size(), 4u);
    for (const std::string& rest : predictions) EXPECT_NE(rest.rfind("に対して", 0), 0u) << "予想手 " << rest;
    const std::vector<std::string> answers = LogLinesAfter(log, "最善手は ");
    EXPECT_EQ(answers.size(), 4u);
    for (const std::string& rest : answers) EXPECT_FALSE(rest.empty()) << "最善手は with no move";
}

// The user's gold drop on 1b mates the engine's king on 1a: that prediction has no answer, and the log says so
// instead of naming no best move.
TEST_F(PonderTest, APredictedMateIsLoggedAsMate) {
    Players(false);
    SetUpPosition("8k/9/8P/9/9/9/9/9/K8 b G 1");
    ClearDebugLog();
    controller->PonderMain();
    ASSERT_GE(PredictionCount(), 1);
    EXPECT_EQ(move_to_usi(controller->predicted_move(0)), "G*1b");
    EXPECT_TRUE(controller->predicted_line(0).empty());
    std::string log;
    {
        std::lock_guard hold(debug_log_mutex());
        log = debug_log_state().buffer;
    }
    EXPECT_EQ(LogLinesAfter(log, "予想手で詰みです").size(), 1u) << log;
    for (const std::string& rest : LogLinesAfter(log, "最善手は ")) EXPECT_FALSE(rest.empty()) << "最善手は with no move";
}

}  // namespace
