#include "play/game_loop_tables.h"

#include <gtest/gtest.h>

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
    const auto sounds = [](int loser, int reason, bool byoyomi_voices = false, int loser_byoyomi = 0) {
        end_sound_context c;
        c.loser = loser;
        c.reason = reason;
        c.byoyomi_voices = byoyomi_voices;
        c.loser_byoyomi = loser_byoyomi;
        return GameEndSounds(c);
    };
    EXPECT_EQ(sounds(0, reason_mate), (std::vector<e>{{e::voice_folder, "tsumi.wav", 3}, {e::voice_folder, "blank.wav", 0}}));
    EXPECT_EQ(sounds(0, reason_time, true, 30),
              (std::vector<e>{{e::byoyomi_folder, "10.wav", 3}, {e::voice_folder, "jikangire.wav", 0},
                              {e::voice_folder, "blank.wav", 0}}));
    EXPECT_EQ(sounds(0, reason_time, true, 0),
              (std::vector<e>{{e::voice_folder, "jikangire.wav", 3}, {e::voice_folder, "blank.wav", 0}}))
        << "no byo-yomi, no count";
    EXPECT_EQ(sounds(0, reason_time, false, 30),
              (std::vector<e>{{e::voice_folder, "jikangire.wav", 3}, {e::voice_folder, "blank.wav", 0}}));
    EXPECT_EQ(sounds(kNoLoser, reason_repetition),
              (std::vector<e>{{e::voice_folder, "sennichi.wav", 3}, {e::voice_folder, "blank.wav", 0}}));
    EXPECT_EQ(sounds(kNoLoser, reason_jishogi),
              (std::vector<e>{{e::voice_folder, "jishogi.wav", 3}, {e::voice_folder, "blank.wav", 0},
                              {e::voice_folder, "blank.wav", 3}}));
    EXPECT_EQ(sounds(0, reason_resign), (std::vector<e>{{e::voice_folder, "blank.wav", 3}}));
    EXPECT_EQ(sounds(0, reason_perpetual_check), (std::vector<e>{{e::voice_folder, "blank.wav", 3}}));
}

TEST(GameLoopTables, EndGreetingOfTheCharacter) {
    end_sound_context c;
    c.loser = 0;
    c.reason = reason_resign;
    c.exactly_one_human = true;
    c.greeting = true;
    c.loser_is_human = true;
    EXPECT_EQ(GameEndSounds(c).back(), (end_sound{end_sound::character_folder, "haya_win.wav", 0}));
    c.loser_is_human = false;
    EXPECT_EQ(GameEndSounds(c).back(), (end_sound{end_sound::character_folder, "haya_lose.wav", 0}));
    c.loser = kNoLoser;
    EXPECT_EQ(GameEndSounds(c).back(), (end_sound{end_sound::character_folder, "haya_win.wav", 0})) << "a draw";
    c.exactly_one_human = false;
    EXPECT_EQ(GameEndSounds(c).size(), 1u) << "no greeting between two humans";
    c.exactly_one_human = true;
    c.story = true;
    EXPECT_EQ(GameEndSounds(c).size(), 1u) << "a story game keeps only the greeting";
}

}  // namespace
