#include "play/game_loop_rules.h"

#include <gtest/gtest.h>

#include "tests/game/fake_time.h"

namespace {

TEST(GameLoopTables, PieceSounds) {
    EXPECT_EQ(PieceSoundName(0), "");
    EXPECT_EQ(PieceSoundName(1), "koma_s1.wav");
    EXPECT_EQ(PieceSoundName(2), "koma_s2.wav");
    EXPECT_EQ(PieceSoundName(3), "koma_b1.wav");
    EXPECT_EQ(PieceSoundName(4), "koma_b2.wav");
    EXPECT_EQ(PieceSoundName(5), "");
}

TEST(GameLoopTables, FaceDigits) {
    struct {
        const char* key;
        int value;
        bool character_game;
        char digit;
    } const cases[] = {
        {"hinoki", 3001, false, '1'}, {"hinoki", 3000, false, '2'}, {"hinoki", 301, false, '3'},
        {"hinoki", 300, false, '4'},  {"hinoki", -299, false, '4'}, {"hinoki", -300, false, '5'},
        {"hinoki", -1000, false, '6'}, {"hinoki", -3000, false, '7'}, {"hinoki", 500, true, '3'},
        {"suzuran", 1001, false, '2'}, {"suzuran", 0, false, '4'},  {"suzuran", -300, false, '5'},
        {"ajisai", -1000, false, '6'},
        {"suzuran", -300, true, '4'} /* a character game uses the three faces */,
        {"hagi", 1001, false, '2'},    {"hagi", -999, false, '4'},   {"hagi", -1000, false, '6'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaceDigit(c.key, c.value, c.character_game), c.digit) << c.key << " " << c.value;
    EXPECT_EQ(FaceValue(500, true, false, 2), 500);
    EXPECT_EQ(FaceValue(500, false, false, 2), -500) << "the engine's own side";
    EXPECT_EQ(FaceValue(-1000, true, true, 1), -230);
    EXPECT_EQ(FaceValue(0, true, true, 2), 950);
    EXPECT_EQ(FaceValue(0, true, true, 3), 1720);
    EXPECT_EQ(FaceValue(0, true, true, 0), 0);
}

TEST(GameLoopTables, ReadAloudSideWord) {
    EXPECT_EQ(ReadAloudSideVoice(true, 0, true), "sente.wav");
    EXPECT_EQ(ReadAloudSideVoice(true, 0, false), "gote.wav");
    EXPECT_EQ(ReadAloudSideVoice(true, 3, true), "shitate.wav");
    EXPECT_EQ(ReadAloudSideVoice(true, 10, false), "uwate.wav");
    EXPECT_EQ(ReadAloudSideVoice(false, 0, true), "semekata.wav");
    EXPECT_EQ(ReadAloudSideVoice(false, 0, false), "gyokukata.wav");
}

TEST(GameLoopTables, GameOverTexts) {
    const std::array<std::string, 2> names = {"あなた", "疾風<全戦型> ５級"};
    struct {
        int loser, reason;
        const char* text;
    } const cases[] = {
        {0, reason_resign, "あなた が投了しました\n\n57 手をもちまして 疾風<全戦型> ５級 の勝ちです"},
        {-1, reason_mate, "詰みです\n\n57 手をもちまして あなた の勝ちです"},
        {0, reason_time, "時間切れです\n\n57 手をもちまして 疾風<全戦型> ５級 の勝ちです"},
        {kNoLoser, reason_repetition, "千日手です"},
        {kNoLoser, reason_jishogi, "持将棋規定により引き分けです"},
        {-1, reason_jishogi, "持将棋規定により\n\n57 手をもちまして あなた の勝ちです"},
        {0, reason_perpetual_check, "連続王手の千日手です\n\n57 手をもちまして 疾風<全戦型> ５級 の勝ちです"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameOverText(c.loser, c.reason, 57, names), c.text) << c.reason;
}

TEST(GameLoopTables, EndSoundsByReason) {
    using e = end_sound;
    using S = SoundMode;
    const auto sounds = [](int loser, int reason, bool byoyomi_voices = false, int loser_byoyomi = 0) {
        end_sound_context c;
        c.loser = loser;
        c.reason = reason;
        c.byoyomi_voices = byoyomi_voices;
        c.loser_byoyomi = loser_byoyomi;
        return GameEndSounds(c);
    };
    EXPECT_EQ(sounds(0, reason_mate), (std::vector<e>{{e::voice_folder, "tsumi.wav", S::replace}, {e::voice_folder, "blank.wav", S::queue}}));
    EXPECT_EQ(sounds(0, reason_time, true, 30),
              (std::vector<e>{{e::byoyomi_folder, "10.wav", S::replace}, {e::voice_folder, "jikangire.wav", S::queue},
                              {e::voice_folder, "blank.wav", S::queue}}));
    EXPECT_EQ(sounds(0, reason_time, true, 0),
              (std::vector<e>{{e::voice_folder, "jikangire.wav", S::replace}, {e::voice_folder, "blank.wav", S::queue}}))
        << "no byo-yomi, no count";
    EXPECT_EQ(sounds(0, reason_time, false, 30),
              (std::vector<e>{{e::voice_folder, "jikangire.wav", S::replace}, {e::voice_folder, "blank.wav", S::queue}}));
    EXPECT_EQ(sounds(kNoLoser, reason_repetition),
              (std::vector<e>{{e::voice_folder, "sennichi.wav", S::replace}, {e::voice_folder, "blank.wav", S::queue}}));
    EXPECT_EQ(sounds(kNoLoser, reason_jishogi),
              (std::vector<e>{{e::voice_folder, "jishogi.wav", S::replace}, {e::voice_folder, "blank.wav", S::queue},
                              {e::voice_folder, "blank.wav", S::replace}}));
    EXPECT_EQ(sounds(0, reason_resign), (std::vector<e>{{e::voice_folder, "blank.wav", S::replace}}));
    EXPECT_EQ(sounds(0, reason_perpetual_check), (std::vector<e>{{e::voice_folder, "blank.wav", S::replace}}));
}

TEST(GameLoopTables, EndGreetingOfTheCharacter) {
    end_sound_context c;
    c.loser = 0;
    c.reason = reason_resign;
    c.exactly_one_human = true;
    c.greeting = true;
    c.loser_is_human = true;
    EXPECT_EQ(GameEndSounds(c).back(), (end_sound{end_sound::character_folder, "haya_win.wav", SoundMode::queue}));
    c.loser_is_human = false;
    EXPECT_EQ(GameEndSounds(c).back(), (end_sound{end_sound::character_folder, "haya_lose.wav", SoundMode::queue}));
    c.loser = kNoLoser;
    EXPECT_EQ(GameEndSounds(c).back(), (end_sound{end_sound::character_folder, "haya_win.wav", SoundMode::queue})) << "a draw";
    c.exactly_one_human = false;
    EXPECT_EQ(GameEndSounds(c).size(), 1u) << "no greeting between two humans";
    c.exactly_one_human = true;
    c.story = true;
    EXPECT_EQ(GameEndSounds(c).size(), 1u) << "a story game keeps only the greeting";
}

}  // namespace

namespace {

TEST(GameLoopRules, TimeOuts) {
    fake_time time;
    GameClock clock(&time);
    clock.Init(0, 10, 0);
    clock.Start();
    time.advance_ms(9900);
    clock.Update(GameClock::kTruncate);
    EXPECT_EQ(TimeoutAction(clock, true, 0), timeout_action::none);
    time.advance_ms(200);
    clock.Update(GameClock::kTruncate);
    ASSERT_LT(clock.units_left(), 0);
    EXPECT_EQ(TimeoutAction(clock, true, 30000), timeout_action::lose) << "a human loses on time";
    EXPECT_EQ(TimeoutAction(clock, false, 1000), timeout_action::lose) << "an engine limited to 1000 ms too";
    EXPECT_EQ(TimeoutAction(clock, false, 1001), timeout_action::force_move) << "a longer limit: move at once";
    GameClock untimed(&time);
    untimed.Start();
    time.advance_ms(10000000);
    untimed.Update(GameClock::kTruncate);
    EXPECT_EQ(TimeoutAction(untimed, true, 0), timeout_action::none);
}

TEST(GameLoopRules, SaveQuestionBeforeANormalGame) {
    struct {
        const char* what;
        bool ask, moves, from_current;
        int shown, last;
        bool branching;
        int string;
    } const cases[] = {
        {"nothing changed", false, true, false, 5, 5, false, 0},
        {"no moves", true, false, false, 0, 0, false, 0},
        {"a new game loses the record", true, true, false, 5, 5, false, 4},
        {"from the last ply nothing is lost", true, true, true, 5, 5, false, 0},
        {"from the middle the rest is lost", true, true, true, 3, 5, false, 5},
        {"branching keeps the rest", true, true, true, 3, 5, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveQuestionString(c.ask, c.moves, c.from_current, c.shown, c.last, c.branching), c.string) << c.what;
}

TEST(GameLoopRules, TheHumanPlaysFromTheBottom) {
    EXPECT_FALSE(FlipForHuman({1, 0}, false, false));
    EXPECT_TRUE(FlipForHuman({1, 0}, false, true));
    EXPECT_TRUE(FlipForHuman({0, 1}, false, false));
    EXPECT_FALSE(FlipForHuman({0, 1}, false, true));
    EXPECT_FALSE(FlipForHuman({1, 1}, false, true)) << "two humans: the board stays";
    EXPECT_FALSE(FlipForHuman({0, 1}, true, false)) << "a link game keeps its board";
}

TEST(GameLoopRules, EndsOfRepetitionAndJishogi) {
    EXPECT_EQ(RepetitionGameOver(repetition_result::draw, 0, -1), (game_over{kNoLoser, reason_repetition}));
    EXPECT_EQ(RepetitionGameOver(repetition_result::mover_loses, -1, 0), (game_over{-1, reason_perpetual_check}));
    EXPECT_EQ(RepetitionGameOver(repetition_result::side_to_move_loses, -1, 0), (game_over{0, reason_perpetual_check}));
    EXPECT_FALSE(RepetitionGameOver(repetition_result::none, 0, -1));

    EXPECT_EQ(JishogiGameOver(1, 0), (game_over{-1, reason_jishogi})) << "the first player's claim holds";
    EXPECT_EQ(JishogiGameOver(2, -1), (game_over{0, reason_jishogi}));
    EXPECT_EQ(JishogiGameOver(3, 0), (game_over{kNoLoser, reason_jishogi}));
    EXPECT_FALSE(JishogiGameOver(0, 0)) << "a false claim plays on";
    EXPECT_FALSE(JishogiGameOver(2, 0)) << "the other side's points are no claim of the side to move";
}

TEST(GameLoopRules, ResultNodes) {
    const auto loss = GameResultNode(-1, reason_mate);
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->kind, node_result);
    EXPECT_EQ(loss->result_code, result_resign) << "every loss is recorded as 投了";
    EXPECT_EQ(loss->result_side, -1);
    EXPECT_EQ(loss->evals[0].value, kifu_no_value);
    EXPECT_EQ(GameResultNode(kNoLoser, reason_repetition)->result_code, result_repetition);
    EXPECT_EQ(GameResultNode(kNoLoser, reason_jishogi)->result_code, result_jishogi);
    EXPECT_FALSE(GameResultNode(kNoLoser, reason_quiz_right));
}

TEST(GameLoopRules, ReviewQuestion) {
    EXPECT_EQ(ReviewQuestionText(31, "▲６八飛", "▲２六歩"),
              "敗着はおそらく、31手目の▲６八飛です。\n推薦手は▲２六歩です。\n31手目の直前から継続して対局を行いますか？");
    EXPECT_EQ(ReviewQuestionText(8, "△３二金", "▲パス"),
              "敗着はおそらく、8手目の△３二金です。\n推薦手は▲パスです。\n8手目の直前から継続して対局を行いますか？");
    EXPECT_EQ(ReviewQuestionText(8, "△３二金", "パス"),
              "敗着はおそらく、8手目の△３二金です。\n落ち着いて指したい局面ですね。\n8手目の直前から継続して対局を行いますか？");
    EXPECT_EQ(ReviewQuestionText(8, "△３二金", ""),
              "敗着はおそらく、8手目の△３二金です。\n8手目の直前から継続して対局を行いますか？");
}

TEST(GameLoopRules, CloseRefusals) {
    using M = ViewMode;
    for (M mode : {M::idle, M::board_edit, M::printing, M::story})
        EXPECT_EQ(CloseRefusalText(mode), "") << static_cast<int>(mode);
    EXPECT_EQ(CloseRefusalText(M::consideration), "検討モード中は疾風を終了できません\n検討ウィンドウを閉じてください");
    EXPECT_EQ(CloseRefusalText(M::book_edit), "定跡編集中は疾風を終了できません\n定跡編集を終了させてください");
    EXPECT_NE(CloseRefusalText(M::game_running), "");
    EXPECT_NE(CloseRefusalText(M::move_being_applied), "");
}

}  // namespace
