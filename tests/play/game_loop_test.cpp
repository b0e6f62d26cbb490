// The game loop driven as the board view drives it, with a recording host in place of the window and the real
// think controller and engine: games started, moves made by the user and the engine, clock ticks on a fake time,
// the ends of games with their texts, records and sounds, and the in-game commands.
#include "play/game_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "game/kento_table.h"
#include "book/joseki_file.h"
#include "tests/play/game_loop_fixture.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace game_loop_testing;

// The board's input hands the user's move to the loop, which makes it and starts the engine's turn in the same
// call: nothing goes round the view's message queue.
TEST_F(GameLoopTest, TheUsersMoveIsMadeAtOnceAndTheEnginesTurnStarts) {
    const auto move_of = [&](const std::string& text) {
        shogiban copy(controller->board());
        move_list moves;
        generate_legal_moves(copy, moves);
        for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
            if (move_to_usi(p->move) == text) return p->move;
        return move_word(0);
    };
    const move_word move = move_of("7g7f");
    ASSERT_NE(move, 0u);
    EXPECT_FALSE(loop->PlayUserMove(move)) << "no turn runs before the game";
    EXPECT_EQ(host.LineMoves(), 0);

    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    ASSERT_TRUE(UntilHumansTurn());
    host.SetMode(ViewMode::move_being_applied);  // as the board's input does before it hands the move over
    ASSERT_TRUE(loop->PlayUserMove(move));
    EXPECT_EQ(host.LineMoves(), 1);
    EXPECT_EQ(host.shown_moves, 1);
    EXPECT_EQ(host.side, SECOND);
    EXPECT_EQ(host.mode, ViewMode::game_running);
    EXPECT_EQ(host.status, "疾風Bが思考中です") << "the status names the opponent who thinks";
    EXPECT_TRUE(controller->busy()) << "the engine is thinking";
    view_message msg;
    while (view.WaitMessage(msg, 0ms)) EXPECT_NE(msg.msg, UM_MOVE_MADE) << "the user's move posts nothing";
}

TEST_F(GameLoopTest, AGameAgainstTheEngineToTheUsersResignation) {
    // The engine searches every move (the shipped standard book would answer the opening without values, and
    // the review offer reads the values).
    const std::string book = testing::TempDir() + "empty_book_" + std::to_string(::getpid()) + ".hjs";
    joseki_file empty;
    ASSERT_TRUE(empty.create(book, 1) && empty.close());
    view_state.user_book = book;
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes[0].caption, "対局開始");
    EXPECT_EQ(g_boxes[0].text, "先手 あなた\n\n           vs \n\n後手 疾風B\n\nの対局を始めます");
    EXPECT_EQ(host.mode, ViewMode::game_running);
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

    // 投了 asks first; No plays on.
    g_boxes.clear();
    g_first_answers = {IDNO};
    loop->OnResign();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "投了しますか？");
    EXPECT_EQ(g_boxes[0].caption, "確認");
    EXPECT_EQ(host.mode, ViewMode::game_running);
    EXPECT_FALSE(loop->ended);
    EXPECT_TRUE(view.timer_armed(TIMER_GAME_CLOCK));

    g_boxes.clear();
    loop->OnResign();
    ASSERT_TRUE(RunUntil([&] { return loop->ended; }));
    EXPECT_EQ(host.mode, ViewMode::idle);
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
    std::remove(book.c_str());
}

TEST_F(GameLoopTest, StartingFromAPositionWithOneKingStartsNothing) {
    PlaySettings s = Players(1, 0);
    s.from_current = 1;
    host.kings = false;
    EXPECT_FALSE(loop->StartNormalGame(s));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "玉が片方しか存在しません");
    EXPECT_EQ(host.mode, ViewMode::idle);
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
        EXPECT_EQ(host.mode, ViewMode::idle);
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
    EXPECT_EQ(host.mode, ViewMode::game_running);
    EXPECT_TRUE(host.Played("wav/voice_byou/5.wav:3")) << "the seconds of the last ten are called";
    clock.advance_ms(1100);
    host.tick += 1000;
    g_boxes.clear();
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.mode, ViewMode::idle);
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
    EXPECT_EQ(host.mode, ViewMode::game_running) << "the update waits for the stamp";
    host.tick += 50;
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.mode, ViewMode::idle);
}

TEST_F(GameLoopTest, AnEngineLimitedToASecondLosesOnTime) {
    PlaySettings s = TenSecondsForTheFirst(0, 1);
    host.options.max_search_ms = 1000;
    ASSERT_TRUE(loop->StartNormalGame(s));
    EXPECT_EQ(controller->think_limit_ms(), 1000);
    clock.advance_ms(10500);
    host.tick += 1000;
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.mode, ViewMode::idle);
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
    EXPECT_NE(host.mode, ViewMode::idle) << "the game goes on";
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
    EXPECT_EQ(host.mode, ViewMode::game_running);
    EXPECT_TRUE(controller->busy()) << "the user's turn runs again";
    EXPECT_TRUE(view.timer_armed(TIMER_GAME_CLOCK));
    HumanPlays("7g7f");
    EXPECT_EQ(host.LineMoves(), 1);
}

TEST_F(GameLoopTest, FourfoldRepetitionBetweenTwoUsersIsADraw) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 1)));
    const char* cycle[] = {"5i4h", "5a4b", "4h5i", "4b5a"};
    for (int round = 0; round < 4 && host.mode != ViewMode::idle; ++round) {
        for (const char* move : cycle) {
            if (host.mode == ViewMode::idle) break;
            HumanPlays(move);
        }
    }
    EXPECT_EQ(host.LineMoves(), 13) << "the position after the first move is the first to occur four times";
    EXPECT_EQ(host.mode, ViewMode::idle);
    EXPECT_TRUE(BoxSaid("千日手です"));
    EXPECT_EQ(controller->record().root().line_end()->result_code, result_repetition);
    EXPECT_EQ(host.review_graphs, 0) << "no review between two users";
}

// Plays two moves each, then gives the engine's records the values of a lost third move: the engine expected
// ▲６八飛 after its first move, and after the user's other move its value fell by 1500. The user resigns with the
// review's question answered `answer`. Returns the losing move's notation.

TEST_F(GameLoopTest, TheReviewNamesTheLosingMoveAndOffersToPlayOn) {
    const std::string losing = LoseWithAMarkedMove(IDYES);
    ASSERT_GE(g_boxes.size(), 3u) << "the resignation's question, the result, the review";
    EXPECT_EQ(g_boxes[2].caption, "敗着指摘");
    EXPECT_EQ(g_boxes[2].text,
              "敗着はおそらく、3手目の" + losing + "です。\n推薦手は▲６八飛です。\n3手目の直前から継続して対局を行いますか？");
    EXPECT_EQ(host.ply, 2) << "the position before the losing move";
    EXPECT_TRUE(host.continued);
}

TEST_F(GameLoopTest, TheReviewDeclinedShowsTheSamePlyOnBoardAndRecord) {
    LoseWithAMarkedMove(IDNO);
    EXPECT_EQ(host.ply, 2) << "the position before the losing move";
    EXPECT_EQ(host.selected_row, 2) << "the record window marks the ply the board shows, not the game's end";
    EXPECT_FALSE(host.continued);
}

TEST_F(GameLoopTest, TheReviewIsNotOfferedWithTheSettingOff) {
    host.options.review = false;
    LoseWithAMarkedMove(IDYES);
    EXPECT_EQ(g_boxes.size(), 2u) << "only the resignation's question and the result";
    EXPECT_EQ(host.review_graphs, 1) << "the graph is still filled";
    EXPECT_FALSE(host.continued);
}

TEST_F(GameLoopTest, SuspendAndResume) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    HumanPlays("7g7f");
    ASSERT_TRUE(UntilHumansTurn());
    loop->OnSuspend();
    EXPECT_EQ(host.mode, ViewMode::idle);
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(host.enabled[game_cmd::resume]);
    EXPECT_FALSE(view.timer_armed(TIMER_GAME_CLOCK));
    EXPECT_TRUE(loop->CanClose()) << "a suspended game may be closed";
    host.SetMode(ViewMode::idle);
    loop->OnResume();
    EXPECT_EQ(host.mode, ViewMode::game_running);
    EXPECT_TRUE(controller->busy());
    EXPECT_EQ(host.ply, 2);
    HumanPlays("2g2f");
    EXPECT_EQ(host.LineMoves(), 3);
}

TEST_F(GameLoopTest, ConsiderationModeRefreshesTheCandidatesWhenTheTableChanged) {
    host.SetMode(ViewMode::consideration);
    kento_table& table = kento_table::instance();
    table.changed = true;
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.candidate_updates, 1);
    EXPECT_FALSE(table.changed);
    EXPECT_TRUE(view.timer_armed(TIMER_GAME_CLOCK));
    loop->OnTimer(TIMER_GAME_CLOCK);
    EXPECT_EQ(host.candidate_updates, 1) << "nothing new, nothing shown";
    kill_timer(view.handle(), TIMER_GAME_CLOCK);
}

TEST_F(GameLoopTest, CloseDuringAGameAsksToResignAndConsiderationRefuses) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    g_boxes.clear();
    EXPECT_FALSE(loop->CanClose()) << "No, the default answer, keeps the game";
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "対局中です\n投了して疾風を終了しますか？");
    host.SetMode(ViewMode::consideration);
    EXPECT_FALSE(loop->CanClose());
    EXPECT_EQ(g_boxes.back().text, "検討モード中は疾風を終了できません\n検討ウィンドウを閉じてください");
}

}  // namespace

namespace {

TEST(GameLoopOptions, FromTheSettingsPages) {
    SetteiSettings settings;
    settings.sound.voice = 1;
    settings.sound.voice_byou = 0;
    settings.sound.komaoto = 0;
    settings.graphic.animation = 0;
    settings.saigen.haichaku = 0;
    settings.computer.max_search_time = 1;
    const game_loop_options o = GameLoopOptions(settings, "/p/", true);
    EXPECT_EQ(o.program_folder, "/p/");
    EXPECT_EQ(o.voice_folder, "wav/ajisai/");
    EXPECT_EQ(o.byoyomi_folder, "wav/suzuran/");
    EXPECT_FALSE(o.piece_sound);
    EXPECT_TRUE(o.greeting);
    EXPECT_FALSE(o.animation);
    EXPECT_FALSE(o.review);
    EXPECT_EQ(o.max_search_ms, 59500);
    EXPECT_TRUE(o.link_configured);
}

}  // namespace

namespace {

// The start every mode describes: the user second against the engine, untimed.
game_start UserSecond() {
    game_start start;
    start.setup.player_kind = {GameSetup::kComputer, GameSetup::kHuman};
    start.setup.name = {"疾風", "あなた"};
    start.setup.strength = {0, 0};
    start.start_message = "message";
    return start;
}

}  // namespace

TEST_F(GameLoopTest, StartsTheWayEachModeDescribes) {
    struct start_case {
        const char* what;
        bool no_help;
        bool greet;
        std::string greeting_after;
        std::string title;
        bool eval_graph;
        std::vector<std::string> sounds;
    } const cases[] = {
        {"a mode with help", false, true, "", "", false, {"wav/voice/start.wav:3"}},
        {"a teacher's greeting after the start voice", false, true, "wav/suzuran/s062.wav", "", true,
         {"wav/voice/start.wav:3", "wav/suzuran/s062.wav:0"}},
        {"the resignation challenge", true, true, "", "投了局面からチャレンジ - 疾風16", false, {"wav/voice/start.wav:3"}},
        {"no greeting (a character game)", false, false, "", "", false, {}},
    };
    for (const start_case& c : cases) {
        host.enabled.clear();
        host.sounds.clear();
        host.title.clear();
        host.eval_graph_windows = 0;
        g_boxes.clear();
        game_start start = UserSecond();
        start.no_help = c.no_help;
        start.greet = c.greet;
        start.greeting_after = c.greeting_after;
        start.title = c.title;
        start.show_eval_graph = c.eval_graph;
        ASSERT_TRUE(loop->StartGame(start)) << c.what;
        EXPECT_EQ(host.mode, ViewMode::game_running) << c.what;
        EXPECT_EQ(host.sounds, c.sounds) << c.what;
        EXPECT_EQ(host.title, c.title) << c.what;
        EXPECT_EQ(host.eval_graph_windows, c.eval_graph ? 1 : 0) << c.what;
        ASSERT_EQ(g_boxes.size(), 1u) << c.what;
        EXPECT_EQ(g_boxes[0].text, "message");
        EXPECT_EQ(host.enabled[game_cmd::hint], !c.no_help) << c.what;
        EXPECT_EQ(host.enabled[game_cmd::take_back], !c.no_help) << c.what;
        EXPECT_EQ(host.enabled[game_cmd::suspend], !c.no_help) << c.what;
        // The user plays second: resignation waits for the user's turn.
        if (c.no_help)
            EXPECT_EQ(host.enabled.count(game_cmd::resign), 0u) << "left as the game's menu set made it";
        else
            EXPECT_FALSE(host.enabled[game_cmd::resign]);
        controller->AbortThink();
        host.SetMode(ViewMode::idle);
    }
}

TEST_F(GameLoopTest, TheChallengeAsksNothingBeforeItStarts) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 1)));
    HumanPlays("7g7f");
    loop->OnSuspend();
    host.GotoPly(0);  // a record with a move, shown from before it
    host.questions.clear();
    game_start start = UserSecond();
    start.from_current = true;
    start.ask_save = false;
    ASSERT_TRUE(loop->StartGame(start));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.LineMoves(), 0) << "the game goes on from the shown position";
}

TEST_F(GameLoopTest, TheModesBookkeepingAddsToTheResultAndItsNextGameFollows) {
    ASSERT_TRUE(loop->StartNormalGame(Players(1, 0)));
    host.flags.resign_challenge.active = true;
    host.result_suffix = "\n\nwon";
    g_boxes.clear();
    loop->OnGameOver(SECOND, reason_resign);
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes[0].text, "疾風B が投了しました\n\n0 手をもちまして あなた の勝ちです\n\nwon");
    ASSERT_EQ(host.next_games.size(), 1u);
    EXPECT_TRUE(host.next_games[0].resign_challenge.active);
    EXPECT_FALSE(host.flags.resign_challenge.active) << "cleared before the next game";
}

TEST_F(GameLoopTest, ACharacterGameGoesOnFromBeforeItsLosingMoveWithItsStateKept) {
    host.flags.character_game.active = true;
    LoseWithAMarkedMove(IDYES);
    EXPECT_EQ(host.character_continued, 1);
    EXPECT_FALSE(host.continued) << "not as a normal game";
    EXPECT_TRUE(host.flags.character_game.active) << "the flag stays for the continued game";
    EXPECT_TRUE(host.next_games.empty());
}

TEST_F(GameLoopTest, ACharacterGameDeclinedAtTheReviewRunsItsNextGame) {
    host.flags.character_game.active = true;
    LoseWithAMarkedMove(IDNO);
    EXPECT_EQ(host.character_continued, 0);
    ASSERT_EQ(host.next_games.size(), 1u);
    EXPECT_TRUE(host.next_games[0].character_game.active);
    EXPECT_FALSE(host.flags.character_game.active);
}

namespace {

// Whatever an opponent says by voice it also says in text, in its own words: a character's greeting and its
// words at the game's end (heard in the read-aloud voice when it has no file of its own), a teacher's greeting.
TEST_F(GameLoopTest, TheOpponentSaysInTextWhatItsVoiceSays) {
    TempFolder folder;
    host.options.program_folder = folder.path() + "/";
    host.options.greeting = true;
    std::filesystem::create_directories(folder / "wav/aoi");
    std::filesystem::create_directories(folder / "wav/suzuran");
    folder.write("wav/aoi/lines.txt", "start\tよろしくお願いしますねえ。\nhaya_lose\t負けましたよ。\n");
    folder.write("wav/suzuran/lines.txt", "s062\t今日もよろしくお願いします。\n");

    game_start start = UserSecond();
    start.setup.style_key = "aoi";
    start.setup.name = {"葵", "あなた"};
    ASSERT_TRUE(loop->StartGame(start));
    EXPECT_EQ(host.speech, std::vector<std::string>{"葵「よろしくお願いしますねえ。」"});
    EXPECT_EQ(host.status, "葵が思考中です") << "the status names the opponent who thinks";
    host.speech.clear();
    loop->OnGameOver(FIRST, reason_resign);
    ASSERT_TRUE(RunUntil([&] { return loop->ended; }));
    EXPECT_TRUE(host.Played("wav/voice/haya_lose.wav:0"));
    EXPECT_EQ(host.speech, std::vector<std::string>{"葵「負けましたよ。」"});

    host.speech.clear();
    start = UserSecond();
    start.setup.style_key = "suzuran";
    start.greet = false;
    start.greeting_after = "wav/suzuran/s062.wav";
    ASSERT_TRUE(loop->StartGame(start));
    EXPECT_EQ(host.speech, std::vector<std::string>{"清瀬沙耶「今日もよろしくお願いします。」"});
    controller->AbortThink();
}

}  // namespace
