#include "play/challenge_match.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/levels.h"
#include "platform/file_io.h"

namespace {

int zero_bit() { return 0; }

TEST(ChallengeMatch, ScoreKeys) {
    const struct {
        std::vector<int> results;
        const char* key;
    } cases[] = {
        {{}, "0-0"},
        {{0, 0, 2}, "0-2"},
        {{1, 0, 2, 2}, "1-1"},           // looks back past the two draws to the 0; W = L has no suffix
        {{1, 1, 0, 2, 2, 2}, "2-1x"},    // at most three elements are looked at
        {{1, 0, 1}, "2-1o"},
        {{1, 0, 0}, "1-2x"},
        {{0, 1, 2, 0, 1, 1}, "3-2o"},
        {{1, 1, 1, 1}, "4-0"},
        {{1, 0, 1, 0, 1, 1}, "4-n"},
        {{1, 1, 1, 0, 0, 0, 0}, "n-4"},
        {{0, 0, 0, 0}, "n-4"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChallengeScoreKey(c.results), c.key) << ::testing::PrintToString(c.results);
}

TEST(ChallengeMatch, LevelAndSideForTheNextGame) {
    const struct {
        int handicap;
        int first;
        std::vector<int> results;
        int level;
        int side;
    } cases[] = {
        {0, 0, {}, 27, 0},
        {0, 0, {0}, 28, -1},
        {0, 0, {0, 2}, 28, 0},        // a draw raises nothing but the side still alternates
        {0, 0, {0, 1, 0}, 29, -1},
        {0, 0, {0, 1, 0, 1, 0}, 30, -1},
        {0, 0, {0, 0, 0, 1, 1, 1}, 30, 0},  // capped after the third win
        {0, 1, {}, 27, -1},
        {0, 1, {1}, 27, 0},
        {3, 1, {}, 27, 0},            // the user always moves first with a handicap
        {1, 0, {2}, 27, 0},
    };
    for (const auto& c : cases) {
        ChallengeRecords r(zero_bit);
        r.handicap = c.handicap;
        r.Current().first = c.first;
        r.Current().results = c.results;
        SCOPED_TRACE(::testing::PrintToString(c.results));
        EXPECT_EQ(r.OpponentLevel(), c.level);
        EXPECT_EQ(r.UserSide(), c.side);
    }
}

TEST(ChallengeMatch, HandicapsOpenOneAfterAnother) {
    ChallengeRecords r(zero_bit);
    r.handicap = 3;
    EXPECT_EQ(r.LockedText(), "");
    r.handicap = 1;
    EXPECT_EQ(r.LockedText(), "角落ちで挑戦するには、飛車落ちの七番勝負に勝利する必要があります。");
    r.records[1][2].won = 1;  // the other professional's win opens nothing
    EXPECT_NE(r.LockedText(), "");
    r.records[0][2].won = 1;
    EXPECT_EQ(r.LockedText(), "");
}

TEST(ChallengeMatch, GameResultsCountMatches) {
    ChallengeRecords r(zero_bit);
    // The user as the second player wins when the second player wins.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(r.RecordGameResult(0, 3, 2, -1).match_finished);
    EXPECT_EQ(r.RecordGameResult(0, 3, 0, -1).appended, 2);
    ChallengeGameOutcome fourth = r.RecordGameResult(0, 3, 2, -1);
    EXPECT_TRUE(fourth.user_won_match);
    EXPECT_EQ(r.records[0][3].Format(), "1 1 0 00020-");

    ChallengeMatch& lost = r.records[1][0];
    for (int i = 0; i < 4; ++i) r.RecordGameResult(1, 0, 1, -1);
    EXPECT_EQ(lost.matches, 1);
    EXPECT_EQ(lost.won, 0);
    EXPECT_TRUE(lost.Finished());

    // 挑戦 on a finished match starts a new one; on a running one it keeps it.
    r.professional = 1;
    r.handicap = 0;
    r.BeginIfFinished();
    EXPECT_TRUE(lost.results.empty());
    EXPECT_EQ(lost.matches, 1);
    lost.results = {0};
    r.BeginIfFinished();
    EXPECT_EQ(lost.results.size(), 1u);
}

TEST(ChallengeMatch, GiveUpAndReset) {
    ChallengeRecords r(zero_bit);
    EXPECT_EQ(r.GiveUpRefusal(), "七番勝負はまだ開始していません。");
    r.Current().results = {1, 1, 1, 1};
    EXPECT_EQ(r.GiveUpRefusal(), "今回の七番勝負はすでに決着しています。");
    r.Current() = ChallengeMatch{2, 1, 1, {0, 1}};
    EXPECT_EQ(r.GiveUpRefusal(), "");
    r.GiveUp();
    EXPECT_EQ(r.Current().Format(), "3 1 1 -");  // a lost match; the first-move bit stays
    r.ResetAll();
    EXPECT_EQ(r.Current().Format(), "0 0 0 -");
}

TEST(ChallengeMatch, IniRoundTripAndMalformedValues) {
    const std::string dir = HAYATEBAN_TEST_OUTPUT "challenge_ini/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string ini = dir + "user.ini";

    ChallengeRecords saved(zero_bit);
    saved.professional = 1;
    saved.handicap = 2;
    saved.records[0][0] = {3, 1, 1, {}};
    saved.records[1][2] = {5, 2, 0, {0, 1, 2, 0}};
    ASSERT_TRUE(saved.Save(ini));
    std::string text;
    ASSERT_TRUE(read_whole_file(ini, text));
    EXPECT_NE(text.find("results00=3 1 1 -"), std::string::npos);
    EXPECT_NE(text.find("results12=5 2 0 0120-"), std::string::npos);

    ChallengeRecords loaded([] { return 1; });
    loaded.Load(ini);
    EXPECT_EQ(loaded.professional, 1);
    EXPECT_EQ(loaded.handicap, 2);
    for (int p = 0; p < 2; ++p)
        for (int h = 0; h < 4; ++h) EXPECT_EQ(loaded.records[p][h].Format(), saved.records[p][h].Format());

    ASSERT_TRUE(write_file_atomic(ini, "[challenge]\r\nkishi=7\r\nteai=2\r\nresults00=1 2\r\nresults01=-1 0 0 -\r\n"
                                       "results02=1 0 3 -\r\nresults03=2 1 0 0x1-\r\n"));
    ChallengeRecords odd([] { return 1; });
    odd.Load(ini);
    EXPECT_EQ(odd.professional, 0);  // out of range: kept
    EXPECT_EQ(odd.handicap, 2);
    EXPECT_EQ(odd.records[0][0].Format(), "0 0 1 -");  // as constructed
    EXPECT_EQ(odd.records[0][1].Format(), "0 0 1 -");
    EXPECT_EQ(odd.records[0][2].Format(), "0 0 1 -");
    EXPECT_EQ(odd.records[0][3].Format(), "2 1 0 01-");  // other characters are skipped
}

TEST(ChallengeMatch, ChatLinesAndPictures) {
    EXPECT_EQ(ChallengeChatLines().size(), 75u);
    for (const char* key : kChallengeScoreKeys)
        for (const ChallengeProfessional& p : kChallengeProfessionals) {
            const std::string line = ChallengeChatLine(p.key, key);
            EXPECT_FALSE(line.empty()) << p.key << key;
            EXPECT_NE(line, ChallengeChatLine("meijin", key)) << p.key << key;
        }
    EXPECT_EQ(ChallengeChatLine("nobody", "4-n"), "ありがとうございました。またよろしくお願いします。");
    EXPECT_EQ(ChallengeMarks({0, 1, 2}), "今回　　　　○●＝");
    EXPECT_EQ(ChallengePicturePath("/p/", "suzuran", "2-1x"), "/p/bmp/suzuran/challenge/2_1x.bmp");
    EXPECT_EQ(ChallengePicturePath("/p/", "ajisai", "n-4"), "/p/bmp/ajisai/challenge/n_4.bmp");
}

TEST(ChallengeMatch, GameSetupAndStartMessage) {
    ChallengeRecords r(zero_bit);
    r.professional = 1;
    r.handicap = 0;
    r.Current().first = 1;  // the user moves second in the first even game
    GameSetup even = r.MakeGameSetup(true, 2);
    EXPECT_EQ(even.handicap, 0);
    EXPECT_EQ(even.player_kind, (std::array<int, 2>{GameSetup::kComputer, GameSetup::kHuman}));
    EXPECT_EQ(even.name, (std::array<std::string, 2>{"北岡里緒", "あなた"}));
    EXPECT_EQ(even.strength[0], LevelRating(27));
    EXPECT_EQ(even.opening_mask, (std::array<int, 2>{-1, 0}));
    EXPECT_EQ(even.main_time, (std::array<int, 2>{900, 900}));
    EXPECT_EQ(even.byoyomi, (std::array<int, 2>{30, 30}));
    EXPECT_EQ(even.consideration, (std::array<int, 2>{10, 10}));
    EXPECT_EQ(even.style_key, "ajisai");
    EXPECT_TRUE(even.ponder);
    EXPECT_EQ(MatchStartMessage(even.name, even.handicap), "「北岡里緒（先手） vs あなた（後手）」\n\nの対局を始めます");

    r.handicap = 3;
    r.Current().results = {0, 0, 0};
    GameSetup two_pieces = r.MakeGameSetup(false, 1);
    EXPECT_EQ(two_pieces.handicap, 5);
    EXPECT_EQ(two_pieces.name[0], "あなた");
    EXPECT_EQ(two_pieces.strength[1], LevelRating(30));
    EXPECT_EQ(MatchStartMessage(two_pieces.name, 5), "「あなた（下手） vs 北岡里緒（上手）」\n\nの対局を始めます");
}

}  // namespace
