// The think controller and the engine turn, driven through a window without a screen as the board view drives
// them: set-up and reset, the human's and the engine's turn, pondered answers, hash moves, given moves, the
// repetition guard, resignation, thread-start failure, and a whole engine-vs-engine game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "game/headless_view.h"
#include "game/levels.h"
#include "game/self_play.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/debug_log.h"
#include "platform/errors.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "search/search_rules.h"
#include "book/joban_hash.h"
#include "fake_time.h"
#include "platform/program_rng.h"
#include "book/joseki_file.h"

namespace {

using namespace std::chrono_literals;

// The legal move of the board written in USI ("7g7f", "P*3c"); 0 when there is none.
move_word usi(const shogiban& board, const std::string& text) {
    shogiban copy(board);
    move_list moves;
    generate_legal_moves(copy, moves);
    for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
        if (move_to_usi(p->move) == text) return p->move;
    return 0;
}

// True when the thinking log holds the text.
bool LogHolds(const std::string& text) {
    std::lock_guard lock(debug_log_mutex());
    return debug_log_state().buffer.find(text) != std::string::npos;
}

class ThinkControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.learn = 0;
        Make({});
    }

    void Make(std::function<void()> before_thread_start) {
        controller.reset();
        ThinkEnvironment env;
        env.view = view.handle();
        env.view_state = &view_state;
        env.table_entries = 1 << 16;
        env.clock_source = &clock;
        env.settings = &settings;
        env.before_thread_start = std::move(before_thread_start);
        controller = std::make_unique<ThinkController>(env);
    }

    // Both sides as given (kinds), level 0 engines, untimed unless main_time is given.
    void Players(int first_kind, int second_kind, int main_time = -1, int byoyomi = 0, int units = 0) {
        GameSetup setup;
        setup.player_kind = {first_kind, second_kind};
        setup.strength = {static_cast<double>(LevelRating(10)), static_cast<double>(LevelRating(10))};
        setup.name = {"先手さん", "後手さん"};
        setup.main_time = {main_time, main_time};
        setup.byoyomi = {byoyomi, byoyomi};
        setup.consideration = {units, units};
        setup.search_threads = 1;
        controller->SetPlayers(setup);
    }

    // The human side to move plays a USI move; the message UM_MOVE_MADE it posts is taken from the queue.
    void HumanPlays(const std::string& text) {
        const move_word m = usi(controller->board(), text);
        ASSERT_NE(m, 0u) << text;
        ASSERT_TRUE(controller->StartThink(29500));
        ASSERT_TRUE(controller->OnOpponentMove(m, false));
        view_message msg;
        ASSERT_TRUE(view.WaitMessage(msg, 0ms));
        EXPECT_EQ(msg.msg, UM_MOVE_MADE);
    }

    // Waits for a posted message, answering the think-time timer on the way.
    view_message Next(std::chrono::milliseconds timeout = 60s) {
        view_message msg;
        for (;;) {
            if (!view.WaitMessage(msg, timeout)) return {};
            if (msg.msg == WM_TIMER && msg.wparam == TIMER_THINK_LIMIT) ThinkLimitTimerProc(*controller);
            else return msg;
        }
    }

    HeadlessView view;
    ThinkViewState view_state;
    ComputerSettings settings;  // learning off (SetUp), so that no test writes the user's learning files
    fake_time clock;
    std::unique_ptr<ThinkController> controller;
};

TEST_F(ThinkControllerTest, SearchThreadCountOfASetUp) {
    const struct {
        int requested;
        int expected;
    } cases[] = {{0, DefaultThreadCount()}, {-3, DefaultThreadCount()}, {9, DefaultThreadCount()},
                 {1, 1},  {4, 4},  {8, 8}};
    for (const auto& c : cases) {
        GameSetup setup;
        setup.search_threads = c.requested;
        controller->SetPlayers(setup);
        EXPECT_EQ(controller->GetSearcher().control().worker_count(), c.expected) << c.requested;
        GameSetup back;
        controller->GetPlayers(back);
        EXPECT_EQ(back.search_threads, c.expected);
    }
    EXPECT_GE(DefaultThreadCount(), 1);
    EXPECT_LE(DefaultThreadCount(), 8);
}

TEST_F(ThinkControllerTest, GetPlayersReportsSixtySecondsInTheConsiderationPhase) {
    GameSetup setup;
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.strength = {0, 1234};
    setup.opening_mask = {3, 5};
    setup.player_book = {2, 3};
    setup.name = {"a", "b"};
    setup.main_time = {0, 600};
    setup.byoyomi = {0, 30};
    setup.consideration = {2, 0};
    setup.ponder = true;
    setup.style_key = "key";
    controller->SetPlayers(setup);
    controller->Reset(0, false);
    ASSERT_TRUE(controller->StartThink(29500));  // the human (first player) turn: the clock runs
    clock.advance_ms(1000);
    controller->UpdateClock(FIRST);
    ASSERT_EQ(controller->GetClock(FIRST).phase(), GameClock::kConsideration);

    GameSetup back;
    back.player_book = {7, 7};
    controller->GetPlayers(back);
    EXPECT_EQ(back.byoyomi[0], 60);
    EXPECT_EQ(back.byoyomi[1], 30);
    EXPECT_EQ(back.main_time[1], 600);
    EXPECT_EQ(back.consideration[0], 2);
    EXPECT_EQ(back.player_book[0], 7) << "player books are not reported";
    EXPECT_EQ(back.strength[1], 1234);
    EXPECT_EQ(back.opening_mask[1], 5);
    EXPECT_EQ(back.name[0], "a");
    EXPECT_TRUE(back.ponder);
    EXPECT_EQ(back.style_key, "key");
    controller->AbortThink();
}

TEST_F(ThinkControllerTest, ResetToAHandicapSetup) {
    controller->Reset(3, false);  // rook handicap: the second player's rook is gone and it moves first
    EXPECT_EQ(controller->board().side(), SECOND);
    EXPECT_EQ(to_sfen(controller->board()).substr(0, 36), "lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPP");
    EXPECT_EQ(controller->record().handicap, 3);
    EXPECT_EQ(controller->current_node(), &controller->record().root());
    EXPECT_EQ(controller->LastJosekiComment(), "no_last_joseki_str");
}

TEST_F(ThinkControllerTest, ResetToTheEditingLayoutsAndAnEditedPosition) {
    controller->Reset(layout_mate_problem, true);  // the second player's king on 5一, the rest in its hand
    EXPECT_EQ(controller->board().side(), SECOND);
    EXPECT_EQ(controller->board().king_square(FIRST), 0);
    EXPECT_EQ(controller->record().handicap, handicap_other);
    int in_hand = 0;
    for (const piece_entry& p : controller->record().start().pieces()) in_hand += p.square == 1 && p.owner == -1;
    EXPECT_EQ(in_hand, 38);

    controller->Reset(layout_all_in_box, true);
    for (const piece_entry& p : controller->record().start().pieces()) EXPECT_EQ(p.square, 0);
    EXPECT_FALSE(controller->board().in_check());

    // An edited position: the second player's king attacked by a gold, the second player to move.
    piece_list pieces = handicap_setup(layout_all_in_box);
    pieces[0] = {KING, make_square(5, 9), 0};
    pieces[1] = {KING, make_square(5, 1), -1};
    int gold = 0;
    while (pieces[gold].kind != GOLD) ++gold;
    pieces[gold] = {GOLD, make_square(5, 2), 0};
    ASSERT_TRUE(controller->StartFromPosition(pieces, -1));
    EXPECT_EQ(controller->board().side(), SECOND);
    EXPECT_EQ(controller->current_node(), &controller->record().root());
    EXPECT_EQ(controller->record().root().check, 1);
    EXPECT_EQ(controller->record().handicap, handicap_other);
    EXPECT_EQ(controller->record().root().key[0], controller->board().key().low);

    // Not the standard set: refused, nothing changes.
    piece_list bad = pieces;
    bad[5].kind = 6;
    EXPECT_FALSE(controller->StartFromPosition(bad, 0));
    EXPECT_EQ(controller->board().side(), SECOND);
}

TEST_F(ThinkControllerTest, RestartFromTheShownPositionKeepsOrCutsTheFollowingMoves) {
    const struct {
        const char* name;
        ViewMode view_mode;
        bool branching;
        bool keeps;
    } cases[] = {
        {"branching on", ViewMode::game_running, true, true},
        {"branching off", ViewMode::game_running, false, false},
        {"consideration mode keeps", ViewMode::consideration, false, true},
        {"book edit always cuts", ViewMode::book_edit, true, false},
    };
    for (const auto& c : cases) {
        view_state = {};
        Players(GameSetup::kHuman, GameSetup::kHuman);
        controller->Reset(0, false);
        HumanPlays("7g7f");
        HumanPlays("3c3d");
        kifu_node* middle = controller->record().root().next();
        view_state.view_mode = c.view_mode;
        view_state.branching = c.branching;
        controller->GotoNode(middle);
        EXPECT_EQ(controller->board().side(), SECOND);
        controller->Reset(GameSetup::kKeepPosition, true);
        EXPECT_EQ(controller->current_node(), middle) << c.name;
        EXPECT_EQ(middle->children().size(), c.keeps ? 1u : 0u) << c.name;
        EXPECT_EQ(controller->board().side(), SECOND) << c.name;
    }
}

TEST_F(ThinkControllerTest, RestartOnAResultNodeStepsBackBeforeCutting) {
    Players(GameSetup::kHuman, GameSetup::kHuman);
    controller->Reset(0, false);
    HumanPlays("7g7f");
    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_TRUE(controller->OnOpponentMove(0, true));  // the second player resigns
    view_message msg;
    ASSERT_TRUE(view.WaitMessage(msg, 0ms));
    EXPECT_EQ(msg.msg, UM_GAME_OVER);
    EXPECT_EQ(msg.wparam, SECOND);
    EXPECT_EQ(controller->winner(), 0);
    kifu_node* last = controller->current_node();
    kifu_node* result = last->add_child(kifu_node_data::set_result_side(node_result, result_resign, SECOND), true);
    controller->GotoNode(result);
    controller->Reset(GameSetup::kKeepPosition, true);
    EXPECT_EQ(controller->current_node(), last);
    EXPECT_TRUE(last->children().empty()) << "the result is cut";
    EXPECT_EQ(controller->winner(), -1);
}

TEST_F(ThinkControllerTest, HumanTurnMakesTheMoveAndReportsIt) {
    Players(GameSetup::kHuman, GameSetup::kHuman);
    controller->Reset(0, false);
    EXPECT_FALSE(controller->OnOpponentMove(0, false)) << "no turn is running";
    ASSERT_TRUE(controller->StartThink(29500));
    EXPECT_FALSE(controller->StartThink(29500)) << "busy";
    clock.advance_ms(300);
    const move_word m = usi(controller->board(), "7g7f");
    ASSERT_TRUE(controller->OnOpponentMove(m, false));
    view_message msg;
    ASSERT_TRUE(view.WaitMessage(msg, 0ms));
    EXPECT_EQ(msg.msg, UM_MOVE_MADE);
    EXPECT_EQ(msg.wparam, 0);
    EXPECT_EQ(msg.lparam, 0);
    const kifu_node* node = controller->current_node();
    EXPECT_EQ(move_body(node->engine_move()), move_body(m));
    EXPECT_EQ(node->notation, "▲７六歩");
    EXPECT_EQ(node->time, 1) << "a 300 ms turn costs one second";
    EXPECT_EQ(node->key[0], controller->board().key().low);
    ASSERT_EQ(controller->history(0).size(), 1u);
    EXPECT_EQ(controller->history(0)[0].key_low, controller->board().key().low);
    EXPECT_EQ(controller->board().side(), SECOND);
    EXPECT_EQ(controller->LastJosekiComment(), "▲パス") << "no book in use: the null move's text";
}

TEST_F(ThinkControllerTest, EngineTurnThinksWithinTheLimitAndMoves) {
    Players(GameSetup::kHuman, GameSetup::kComputer, 100, 0, 0);
    controller->Reset(0, false);
    HumanPlays("7g7f");
    ASSERT_TRUE(controller->StartThink(59500));
    EXPECT_EQ(controller->think_limit_ms(), 59500) << "100 s left";
    EXPECT_TRUE(view.timer_armed(TIMER_THINK_LIMIT));
    const view_message done = Next();
    ASSERT_EQ(done.msg, UM_THINK_DONE);
    EXPECT_EQ(done.wparam, 1);
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_FALSE(view.timer_armed(TIMER_THINK_LIMIT));
    const view_message made = Next(0ms);
    ASSERT_EQ(made.msg, UM_MOVE_MADE);
    EXPECT_EQ(made.wparam, 1);
    EXPECT_EQ(controller->board().side(), FIRST);
    const kifu_node* node = controller->current_node();
    EXPECT_EQ(node->kind, node_move);
    EXPECT_EQ(node->evals[0].value, controller->value());
    EXPECT_EQ(controller->record().ply_of(node), 2);
    EXPECT_FALSE(controller->busy());
}

// A turn that ends while the engine still thinks (a new game, a move that overtakes the think) stops the search:
// left running, its stop byte was cleared by the next turn's start, which then waited for it on the thread that
// delivers the think-time timer, so a 1 s move searched on for as long as its depth budget took.
TEST_F(ThinkControllerTest, ATurnEndedWhileThinkingStopsTheSearch) {
    const struct {
        const char* name;
        bool by_move;  // the opponent's move, or a new game
    } cases[] = {{"new game", false}, {"opponent's move", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make({});  // the last case's controller stops and joins its worker as it goes
        GameSetup setup;
        setup.player_kind = {GameSetup::kComputer, GameSetup::kComputer};
        const double strongest = LevelRating(kLevelCount - 1);
        setup.strength = {strongest, strongest};
        setup.main_time = {-1, -1};
        setup.search_threads = 1;
        controller->SetPlayers(setup);
        controller->Reset(0, false);
        for (const char* m : {"1g1f", "9c9d", "1f1e", "9d9e"}) controller->ApplyMove({usi(controller->board(), m)});
        const long long before = searched_nodes();
        ASSERT_TRUE(controller->StartThink(3600000));
        for (int wait = 0; wait < 600 && searched_nodes() == before; ++wait) std::this_thread::sleep_for(100ms);
        ASSERT_NE(searched_nodes(), before) << "the engine never started searching";
        if (c.by_move) {
            ASSERT_TRUE(controller->OnOpponentMove(usi(controller->board(), "5g5f"), false));
        } else {
            controller->Reset(0, false);
        }
        const long long ended = searched_nodes();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(searched_nodes(), ended) << "the search goes on after its turn ended";
        for (view_message msg; view.WaitMessage(msg, 0ms);) {
        }
    }
}

TEST_F(ThinkControllerTest, TeachingGameVerifiesItsMoveWithTheReply) {
    GameSetup setup;
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.strength = {0, static_cast<double>(LevelRating(10))};
    setup.teaching = true;
    setup.search_threads = 1;
    controller->SetPlayers(setup);
    controller->Reset(0, false);
    HumanPlays("7g7f");
    ClearDebugLog();
    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_EQ(Next().msg, UM_THINK_DONE);
    EXPECT_TRUE(LogHolds("指導手は "));
    EXPECT_FALSE(LogHolds("最善手は "));
    const std::vector<move_word> line = controller->chosen_line();
    ASSERT_FALSE(line.empty());
    for (move_word m : line) EXPECT_NE(m, BOOK_MARKER) << "the verified line carries no book marker";
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_EQ(Next(0ms).msg, UM_MOVE_MADE);
}

TEST_F(ThinkControllerTest, ThinkLimitWithLittleTimeLeft) {
    Players(GameSetup::kComputer, GameSetup::kComputer, 1, 0, 0);
    controller->Reset(0, false);
    ASSERT_TRUE(controller->StartThink(59500));
    EXPECT_EQ(controller->think_limit_ms(), 500);
    controller->AbortThink();
    EXPECT_FALSE(controller->busy());
    EXPECT_FALSE(view.timer_armed(TIMER_THINK_LIMIT));
}

TEST_F(ThinkControllerTest, LevelCutOnShortMainTime) {
    const struct {
        int main_time;
        int byoyomi;
        double expected;
    } cases[] = {{9, 0, 800}, {25, 0, 1000}, {400, 0, 1809}, {9, 10, 1809}};
    for (const auto& c : cases) {
        GameSetup setup;
        setup.player_kind = {GameSetup::kComputer, GameSetup::kHuman};
        setup.strength = {1809, 0};
        setup.main_time = {c.main_time, c.main_time};
        setup.byoyomi = {c.byoyomi, c.byoyomi};
        setup.search_threads = 1;
        controller->SetPlayers(setup);
        controller->Reset(0, false);
        ClearDebugLog();
        ASSERT_TRUE(controller->StartThink(500));
        ASSERT_EQ(Next().msg, UM_THINK_DONE);
        controller->AbortThink();
        while (view.WaitMessage(*std::make_unique<view_message>(), 0ms)) {}
        EXPECT_EQ(controller->strength(0), c.expected) << c.main_time << " s, byo-yomi " << c.byoyomi;
        EXPECT_EQ(LogHolds("残り時間の不足により思考レベルを下げます"), c.expected != 1809) << c.main_time;
    }
}

TEST_F(ThinkControllerTest, EnginesOfDifferentStrengthsDoNotShareTheTable) {
    // The engines search (the shipped standard book would answer the start position without the table).
    const std::string book = testing::TempDir() + "empty_book_" + std::to_string(::getpid()) + ".hjs";
    joseki_file empty;
    ASSERT_TRUE(empty.create(book, 1) && empty.close());
    view_state.user_book = book;
    for (const bool differ : {false, true}) {
        GameSetup setup;
        setup.player_kind = {GameSetup::kComputer, GameSetup::kComputer};
        setup.strength = {static_cast<double>(LevelRating(12)), static_cast<double>(LevelRating(differ ? 13 : 12))};
        setup.search_threads = 1;
        controller->SetPlayers(setup);
        controller->Reset(0, false);
        ASSERT_TRUE(controller->StartThink(29500));
        ASSERT_EQ(Next().msg, UM_THINK_DONE);
        ASSERT_TRUE(controller->OnThinkDone());
        EXPECT_EQ(controller->GetSearcher().trans_table().used_count() == 0, differ)
            << (differ ? "different" : "equal");
        ASSERT_EQ(Next(0ms).msg, UM_MOVE_MADE);
    }
    std::remove(book.c_str());
}

TEST_F(ThinkControllerTest, PredictedMoveIsAnsweredWithoutASearch) {
    Players(GameSetup::kHuman, GameSetup::kComputer);
    controller->Reset(0, false);
    shogiban after(controller->board());
    const move_word first = usi(after, "2g2f");
    const move_word played = usi(after, "7g7f");
    after.do_move(played);
    const move_word answer = usi(after, "8c8d");
    controller->StorePrediction(0, first, {usi(controller->board(), "3c3d")}, 11);
    controller->StorePrediction(1, played, {answer}, -123);
    HumanPlays("7g7f");
    ClearDebugLog();
    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_EQ(Next().msg, UM_THINK_DONE);
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_TRUE(LogHolds("予想あたり!"));
    EXPECT_EQ(controller->value(), -123);
    EXPECT_EQ(move_body(controller->LastMove()), move_body(answer));
}

TEST_F(ThinkControllerTest, HashMoveOnTheEngineTurnIsPostedWithoutAThread) {
    Players(GameSetup::kComputer, GameSetup::kHuman);
    controller->Reset(0, false);
    joban_hash hash(16);
    const move_word m = usi(controller->board(), "5g5f");
    hash.add(controller->board().key(), joseki_move_pair{m, 0});
    ASSERT_TRUE(controller->StartThink(29500, &hash));
    view_message msg;
    ASSERT_TRUE(view.WaitMessage(msg, 0ms)) << "posted before StartThink returns";
    EXPECT_EQ(msg.msg, UM_THINK_DONE);
    EXPECT_FALSE(view.timer_armed(TIMER_THINK_LIMIT));
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_EQ(move_body(controller->LastMove()), move_body(m));

    // On the human's turn the same kind of hit only marks the turn.
    hash.add(controller->board().key(), joseki_move_pair{usi(controller->board(), "3c3d"), 0});
    ASSERT_TRUE(view.WaitMessage(msg, 0ms));  // UM_MOVE_MADE of 5g5f
    ASSERT_TRUE(controller->StartThink(29500, &hash));
    EXPECT_FALSE(view.WaitMessage(msg, 0ms));
    EXPECT_TRUE(controller->busy());
    ASSERT_TRUE(controller->OnOpponentMove(usi(controller->board(), "8c8d"), false));
}

TEST_F(ThinkControllerTest, NullHashMoveResigns) {
    Players(GameSetup::kComputer, GameSetup::kHuman);
    controller->Reset(0, false);
    joban_hash hash(16);
    hash.add(controller->board().key(), joseki_move_pair{0, 0});
    ASSERT_TRUE(controller->StartThink(29500, &hash));
    ASSERT_EQ(Next(0ms).msg, UM_THINK_DONE);
    ASSERT_TRUE(controller->OnThinkDone());
    const view_message over = Next(0ms);
    EXPECT_EQ(over.msg, UM_GAME_OVER);
    EXPECT_EQ(over.wparam, FIRST);
    EXPECT_EQ(controller->winner(), 1);
    EXPECT_EQ(controller->current_node(), &controller->record().root()) << "nothing is moved";
}

TEST_F(ThinkControllerTest, GivenMoveFromAnAnswerRecord) {
    Players(GameSetup::kComputer, GameSetup::kComputer);
    controller->Reset(0, false);
    kifu_tree answer;
    shogiban b;
    const move_word a1 = usi(b, "7g7f");
    kifu_node* n1 = answer.root().add_child(kifu_node_data::from_move(a1, FIRST), true);
    b.do_move(a1);
    const move_word a2 = usi(b, "3c3d");
    n1->add_child(kifu_node_data::from_move(a2, SECOND), true);

    ASSERT_TRUE(controller->PlayGivenMove(&answer));
    ASSERT_EQ(Next(0ms).msg, UM_THINK_DONE);
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_EQ(move_body(controller->LastMove()), move_body(a1));
    ASSERT_EQ(Next(0ms).msg, UM_MOVE_MADE);
    ASSERT_TRUE(controller->PlayGivenMove(&answer));
    ASSERT_EQ(Next(0ms).msg, UM_THINK_DONE);
    ASSERT_TRUE(controller->OnThinkDone());
    ASSERT_EQ(Next(0ms).msg, UM_MOVE_MADE);
    // At the last move of the answer record the engine resigns.
    ClearDebugLog();
    ASSERT_TRUE(controller->PlayGivenMove(&answer));
    ASSERT_EQ(Next(0ms).msg, UM_THINK_DONE);
    EXPECT_TRUE(controller->resign_flag());
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_EQ(Next(0ms).msg, UM_GAME_OVER);
    EXPECT_TRUE(LogHolds("が投了しました。")) << "a Japanese sentence ends in 「。」";
    EXPECT_TRUE(LogHolds("の勝ちです。"));
}

// Both walks back to the engine's own move that led into a repetition in which it lost a pawn: the second
// player pushes 3c3d, the rook takes it, the pawn is dropped back on 3c and the rook returns.
// Off the answer record the check-reply solver answers: the side in check escapes.
TEST_F(ThinkControllerTest, GivenMoveOffTheRecordFromTheCheckReplySolver) {
    Players(GameSetup::kHuman, GameSetup::kHuman);
    controller->Reset(0, false);
    for (const char* m : {"7g7f", "3c3d", "8h3c+"}) HumanPlays(m);  // the horse on 3c checks the king on 5a
    Players(GameSetup::kHuman, GameSetup::kComputer);
    kifu_tree unrelated;
    ASSERT_TRUE(controller->PlayGivenMove(&unrelated));
    ASSERT_EQ(Next(0ms).msg, UM_THINK_DONE);
    EXPECT_FALSE(controller->resign_flag());
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_EQ(Next(0ms).msg, UM_MOVE_MADE);
    const int king = controller->board().king_square(SECOND);
    EXPECT_EQ(controller->board().count_attackers(king, FIRST), 0) << "the reply leaves the king safe";
}

TEST_F(ThinkControllerTest, RepetitionGuardForbidsTheEnginesOwnMoveIntoTheRepetition) {
    Players(GameSetup::kHuman, GameSetup::kHuman);
    controller->Reset(0, false);
    for (const char* m : {"2g2f", "8c8d", "2f2e", "8d8e", "2e2d", "2c2d", "2h2d", "3c3d", "2d3d", "P*3c"})
        HumanPlays(m);
    const kifu_node* own = controller->current_node()->prev()->prev();  // 3c3d
    ASSERT_EQ(move_to_usi(own->engine_move()), "3c3d");

    // The ponder thread's reading, one ply deeper: the first player's history before its predicted 3d2d.
    shogiban after(controller->board());
    after.do_move(usi(after, "3d2d"));
    EXPECT_TRUE(RepetitionLosesMaterial(controller->history(0), 2, after.key(), after.side()));
    EXPECT_EQ(WalkBackNodes(controller->current_node(), 3), own);

    HumanPlays("3d2d");
    // The think thread's reading: the position after the first player's move three records back.
    EXPECT_TRUE(RepetitionLosesMaterial(controller->history(0), 3, controller->board().key(), SECOND));
    EXPECT_FALSE(RepetitionLosesMaterial(controller->history(0), 3, controller->board().key(), FIRST));
    EXPECT_EQ(WalkBackNodes(controller->current_node(), 4), own);

    Players(GameSetup::kHuman, GameSetup::kComputer);
    ClearDebugLog();
    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_EQ(Next().msg, UM_THINK_DONE);
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_EQ(move_to_usi(controller->last_forbidden_move()), "3c3d");
    EXPECT_TRUE(LogHolds("同一局面駒損  禁止手　３四歩"));
    EXPECT_NE(move_to_usi(controller->LastMove()), "3c3d");
}

// The search holds the game's positions as draws; a check that returns to one after a series of the engine's
// checks is forbidden, since carried on it loses. The rook has checked the bare king from 3a and 3b and is back.
TEST_F(ThinkControllerTest, PerpetualCheckGuardForbidsTheCheckBackIntoTheCycle) {
    piece_list pieces;
    int side = 0;
    ASSERT_TRUE(parse_sfen("8k/9/pp4R2/9/9/9/9/9/K8 b - 1", pieces, side));
    ASSERT_TRUE(controller->StartFromPosition(pieces, side));
    Players(GameSetup::kHuman, GameSetup::kHuman);
    for (const char* m : {"3c3a", "1a1b", "3a3b", "1b1a"}) HumanPlays(m);

    Players(GameSetup::kComputer, GameSetup::kHuman);
    ClearDebugLog();
    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_EQ(Next().msg, UM_THINK_DONE);
    ASSERT_TRUE(controller->OnThinkDone());
    EXPECT_TRUE(LogHolds("連続王手の千日手  禁止手　３一飛"));
    EXPECT_FALSE(LogHolds("連続王手の千日手  禁止手　１二飛")) << "a check into no earlier position stays allowed";
    EXPECT_NE(move_to_usi(controller->LastMove()), "3b3a");
}

// The search sees a return to any earlier position after the mover's own moves as a repetition, its newest
// one included: that position lies two plies behind the root and comes back after our move, theirs and ours.
TEST_F(ThinkControllerTest, EngineTurnSeesItsLastPositionAsARepetition) {
    Players(GameSetup::kHuman, GameSetup::kHuman);
    controller->Reset(0, false);
    for (const char* m : {"7g7f", "3c3d", "2g2f", "4a3b", "2f2e"}) HumanPlays(m);
    const std::vector<position_record> own = controller->history(1);
    ASSERT_EQ(own.size(), 2u);
    const position_key root = controller->board().key();

    Players(GameSetup::kHuman, GameSetup::kComputer);
    ASSERT_TRUE(controller->StartThink(29500));
    ASSERT_EQ(Next().msg, UM_THINK_DONE);
    for (const position_record& r : own) {
        SCOPED_TRACE(r.key_low);
        int depth = 0, value = -1, bound = 0;
        move_word move = 1;
        ASSERT_TRUE(controller->GetSearcher().trans_table().probe(position_key{r.key_low, r.key_high, r.hand}, depth,
                                                                  value, bound, move));
        EXPECT_EQ(depth, 9999);
        EXPECT_EQ(value, 0);
    }
    int depth = 0, value = 0, bound = 0;
    move_word move = 0;
    if (controller->GetSearcher().trans_table().probe(root, depth, value, bound, move)) {
        EXPECT_NE(depth, 9999) << "the root is no repetition";
    }
    ASSERT_TRUE(controller->OnThinkDone());
}

TEST_F(ThinkControllerTest, ThreadStartFailureGivesUpAfterAFewTries) {
    int tries = 0;
    Make([&tries] {
        ++tries;
        throw l_thread_error("no thread");
    });
    Players(GameSetup::kComputer, GameSetup::kComputer);
    controller->Reset(0, false);
    EXPECT_FALSE(controller->StartThink(29500));
    EXPECT_EQ(tries, kThreadStartTries);
    EXPECT_FALSE(controller->busy());
    EXPECT_FALSE(view.timer_armed(TIMER_THINK_LIMIT));
    EXPECT_EQ(controller->GetClock(FIRST).state(), GameClock::kPaused);
}

// A controller posting to `view`, with its own settings (no learning) and a table of `table_entries`.
struct GameController {
    GameController(HeadlessView& view, std::uint32_t table_entries) {
        settings.learn = 0;
        ThinkEnvironment env;
        env.view = view.handle();
        env.table_entries = table_entries;
        env.settings = &settings;
        controller = std::make_unique<ThinkController>(env);
    }
    ComputerSettings settings;
    std::unique_ptr<ThinkController> controller;
};

TEST(ThinkControllerGame, EngineGameRunsToGameOverAndTheRecordReadsBack) {
    HeadlessView view;
    GameController game(view, 1 << 18);
    ThinkController& controller = *game.controller;
    SelfPlayOptions options;
    options.level = {10, 10};
    options.move_ms = 200;
    options.max_moves = 400;
    const SelfPlayResult r = PlayEngineGame(controller, view, options);
    EXPECT_GT(r.moves, 0);
    // Every move made is in the record, then the result.
    int moves = 0;
    const kifu_node* last = nullptr;
    for (const kifu_node* p = controller.record().root().next(); p != nullptr; p = p->next()) {
        if (p->kind == node_move) ++moves;
        last = p;
    }
    EXPECT_EQ(moves, r.moves);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->kind, node_result);
    EXPECT_TRUE(r.game_over) << "ended by " << r.result_code << " after " << r.moves << " moves";

    const std::string base = ::testing::TempDir() + "think_game";
    kaki_kifu_filter kif;
    csa_filter csa;
    for (kifu_filter* f : {static_cast<kifu_filter*>(&kif), static_cast<kifu_filter*>(&csa)}) {
        const std::string path = base + (f == &kif ? ".kif" : ".csa");
        ASSERT_TRUE(f->write_file(path, controller.record(), nullptr));
        kifu_tree back;
        kifu_node* shown = nullptr;
        ASSERT_TRUE(f->read_file(path, back, shown)) << f->error();
        int back_moves = 0;
        for (const kifu_node* p = back.root().next(); p != nullptr; p = p->next()) back_moves += p->kind == node_move;
        EXPECT_EQ(back_moves, moves) << path;
    }
}

// A small book with three first moves of equal weight: the seed of the program's generator picks the
// opening, so self-play games of one run differ.
TEST(ThinkControllerGame, RandomBookChoiceVariesTheOpening) {
    const std::string book_path = ::testing::TempDir() + "think_three_moves.hjs";
    {
        joseki_file book;
        ASSERT_TRUE(book.create(book_path, 97));
        shogiban start;
        for (const char* m : {"7g7f", "2g2f", "5g5f"})
            ASSERT_TRUE(book.add_move(start.key(), joseki_move_pair{with_cost(usi(start, m), 100), 0}));
        ASSERT_TRUE(book.close());
    }
    HeadlessView view;
    ThinkViewState view_state;
    view_state.user_book = book_path;
    ThinkEnvironment env;
    env.view = view.handle();
    env.view_state = &view_state;
    env.table_entries = 1 << 16;
    ComputerSettings settings;
    settings.learn = 0;
    env.settings = &settings;
    ThinkController controller(env);
    SelfPlayOptions options;
    options.level = {10, 10};
    options.max_moves = 1;
    std::set<std::string> openings;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        seed_program_rng(seed);
        PlayEngineGame(controller, view, options);
        const kifu_node* first = controller.record().root().next();
        ASSERT_NE(first, nullptr);
        openings.insert(move_to_usi(first->engine_move()));
        EXPECT_EQ(first->evals[0].pv, std::vector<std::string>{"定跡手"}) << "a book move's expected line";
    }
    EXPECT_GE(openings.size(), 2u);
    for (const std::string& m : openings) EXPECT_TRUE(m == "7g7f" || m == "2g2f" || m == "5g5f") << m;
}

// An outside player on the second side: it sees the opening and every move, answers with its own moves
// (here: the first legal one) and ends the game by resigning; a player that fails abandons the game.
TEST(ThinkControllerGame, OutsidePlayerTakesTheSecondSide) {
    HeadlessView view;
    GameController game(view, 1 << 16);
    ThinkController& controller = *game.controller;
    SelfPlayOptions options;
    options.level = {10, 10};
    options.move_ms = 100;
    shogiban start;
    options.opening = {usi(start, "2g2f")};
    std::vector<std::size_t> seen;
    options.outside = [&](const shogiban& board, const std::vector<move_word>& moves, move_word& move, bool& resign) {
        seen.push_back(moves.size());
        EXPECT_EQ(move_to_usi(moves.front()), "2g2f");
        if (moves.size() >= 4) {
            resign = true;
            return true;
        }
        auto copy = std::make_unique<shogiban>(board);
        move_list list;
        generate_legal_moves(*copy, list);
        move = list.first()->move;
        return true;
    };
    options.outside_side = 1;
    SelfPlayResult r = PlayEngineGame(controller, view, options);
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 3, 5}));
    EXPECT_TRUE(r.game_over);
    EXPECT_EQ(r.loser, SECOND);
    EXPECT_FALSE(r.outside_failed);

    options.outside = [](const shogiban&, const std::vector<move_word>&, move_word&, bool&) { return false; };
    r = PlayEngineGame(controller, view, options);
    EXPECT_TRUE(r.outside_failed);
    EXPECT_FALSE(r.game_over);
}

TEST(ThinkControllerGame, EloEstimateOfAScore) {
    struct {
        int wins, draws, losses;
        double elo, margin;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {10, 0, 10, 0, 152},
        {5, 10, 5, 0, 108},
        {15, 0, 5, 191, 176},
        {20, 0, 0, 636, 78},  // a clean sweep counts as half a game short of it
    };
    for (const auto& c : cases) {
        double elo = 0, margin = 0;
        EloEstimate(c.wins, c.draws, c.losses, elo, margin);
        EXPECT_NEAR(elo, c.elo, 1) << c.wins << "-" << c.draws << "-" << c.losses;
        EXPECT_NEAR(margin, c.margin, 1) << c.wins << "-" << c.draws << "-" << c.losses;
    }
}

}  // namespace
