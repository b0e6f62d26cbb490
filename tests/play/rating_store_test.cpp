/*
 * Checks the rating store from its text files to the numbers shown on screen: loading and saving
 * three profiles, drawing the next opponent, rating a finished game, and deriving dialog texts and
 * chart layouts. The file tests work in a folder of their own and convert between UTF-8 literals
 * and the CP932 files. The rating tests build a game record move by move, hand it to RateGame and
 * compare the new ratings with values worked out by hand. Random draws and the date are replaced
 * by fixed functions where a result depends on them.
 */
#include "play/rating_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include "core/movegen.h"
#include "core/pool.h"
#include "core/shogiban.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/text_encoding.h"
#include "game/levels.h"
#include "play/skill_chart.h"
#include "records/kifu_array.h"
#include "records/kifu_position.h"

namespace {

class RatingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name and is wiped at the start, not at the end, so the
        // files of a failed test can still be looked at.
        dir_ = std::string(HAYATEBAN_TEST_OUTPUT "rating_files/") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetUserFolderForTest(dir_);
        // The log buffer is shared by the whole process. It is emptied under its lock, so that
        // Log() holds only what this test caused.
        std::lock_guard<std::recursive_mutex> lock(debug_log_mutex());
        debug_log_state().buffer.clear();
    }
    void TearDown() override { SetUserFolderForTest(""); }
    // Literals are written with plain line feeds in UTF-8; the file gets CRLF and CP932. Line ends
    // are converted first, while the text is still UTF-8.
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(write_file_atomic(dir_ + name, utf8_to_cp932(to_crlf(text))));
    }
    // Uses EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a
    // value. A missing file gives a recorded failure and an empty text.
    std::string Read(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(read_whole_file(dir_ + name, bytes));
        return cp932_to_utf8(to_lf(bytes));
    }
    static std::string Log() {
        std::lock_guard<std::recursive_mutex> lock(debug_log_mutex());
        return debug_log_state().buffer;
    }
    std::string dir_;
};

// Draws from a fixed list, round and round.
std::function<int()> draws(std::vector<int> values) {
    // The position lives behind a shared pointer so that copies of the returned function go on in
    // one sequence. It also lets the lambda advance without being mutable. The list must not be
    // empty, since its size is the divisor.
    auto next = std::make_shared<std::size_t>(0);
    return [values, next] { return values[(*next)++ % values.size()]; };
}

const char* kProfile =
    "定跡力 1210点 (+10) ~~~~\n"
    "1500 1210 1400 1300 1200 1100\n"
    "1500 1210 1400 1300 1200 1100 疾風<振飛車>　四段 1600 -1 0 0 2\n"
    "1480 1200 1400 1300 1200 1100 疾風<居飛車>　三段 1500 0 1 1212 1\n"
    "1490 1205 1400 1300 1200 1100 疾風<全戦型>　四段 1500 -1 -1 1213 0 3\n";

TEST_F(RatingFiles, FirstStartMarksProfilesNotSetUp) {
    Rating r;
    r.random = draws({0});
    EXPECT_FALSE(r.Load());
    EXPECT_EQ(r.current, 0);
    for (int p = 0; p < 3; ++p) EXPECT_FALSE(r.IsSetUp(p));
    // An opponent is chosen even for a profile that is not set up, at 200, the same floor as in
    // the level cases below.
    EXPECT_EQ(r.next[0].opponent_rating, 200);
}

TEST_F(RatingFiles, MissingProfileLeavesTheOthersIntact) {
    Write("rating.txt", "2\n");
    Write("rating0.txt", kProfile);
    Write("rating2.txt", kProfile);
    Rating r;
    // False means that at least one profile could not be loaded, not that nothing was. A caller
    // has to ask IsSetUp for the single profile.
    EXPECT_FALSE(r.Load());
    EXPECT_EQ(r.current, 2);
    EXPECT_TRUE(r.IsSetUp(0));
    EXPECT_FALSE(r.IsSetUp(1));
    EXPECT_TRUE(r.IsSetUp(2));
    EXPECT_EQ(r.history[0].size(), 2u);
    EXPECT_EQ(r.history[2].size(), 2u);
}

TEST_F(RatingFiles, RoundTripKeepsEveryNumber) {
    Write("rating.txt", "1\n");
    for (int p = 0; p < 3; ++p) Write("rating" + std::to_string(p) + ".txt", kProfile);
    Rating r;
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(r.current, 1);
    EXPECT_EQ(r.records[0].review, "定跡力 1210点 (+10) ~~~~");
    EXPECT_EQ(r.records[0].ratings[RATING_BOOK], 1210);
    const RatingGame& next = r.next[0];
    EXPECT_EQ(next.opponent, "疾風<振飛車>　四段");
    EXPECT_EQ(next.opponent_rating, 1600);
    EXPECT_EQ(next.side, -1);
    EXPECT_EQ(next.style, 2);
    ASSERT_EQ(r.history[0].size(), 2u);
    EXPECT_EQ(r.history[0][0].opening, 13);  // a line of 12 fields from an older version
    EXPECT_EQ(r.history[0][0].date, 1212);
    // The second game has the thirteenth field, so its own opening is kept instead of the 13 given
    // to the shorter line.
    EXPECT_EQ(r.history[0][1].opening, 3);
    EXPECT_EQ(r.history[0][1].result, -1);

    r.history[0][0].ratings.review = "not kept";
    ASSERT_TRUE(r.Save());
    // The text equals the input except for one number: the short game line now ends in 13, so a
    // file in the old form is brought up to date by the first save. The review set on a past game
    // has no place in its line and is dropped.
    EXPECT_EQ(Read("rating0.txt"),
              "定跡力 1210点 (+10) ~~~~\n"
              "1500 1210 1400 1300 1200 1100\n"
              "1500 1210 1400 1300 1200 1100 疾風<振飛車>　四段 1600 -1 0 0 2\n"
              "1480 1200 1400 1300 1200 1100 疾風<居飛車>　三段 1500 0 1 1212 1 13\n"
              "1490 1205 1400 1300 1200 1100 疾風<全戦型>　四段 1500 -1 -1 1213 0 3\n");
    EXPECT_EQ(Read("rating.txt"), "1\n");
}

TEST_F(RatingFiles, MalformedLinesAreSkippedAndLogged) {
    Write("rating0.txt",
          "\n1500 1500 1500 1500 1500 1500\n1500 1500 three\n"
          "1480 1200 1400\n"
          "1490 1205 1400 1300 1200 1100 疾風<全戦型>　四段 1500 -1 -1 1213 0 3\n");
    Rating r;
    // For 1500 points these draws mean one level up, style 1 and side 0: 15 + 1 = 16, hence the
    // opponent at 1600.
    r.random = draws({1, 1, 0});
    r.Load();
    ASSERT_TRUE(r.IsSetUp(0));
    EXPECT_EQ(r.history[0].size(), 1u);
    EXPECT_EQ(r.next[0].opponent, "疾風<居飛車>　" + std::string(LevelName(16)));  // line 3 unreadable: a new one
    EXPECT_EQ(r.next[0].opponent_rating, 1600);
    EXPECT_NE(Log().find("Rating::bad line 4"), std::string::npos);
}

TEST_F(RatingFiles, FailedWriteKeepsTheOldFileAndTheOthersAreWritten) {
    Rating r;
    r.random = draws({0});
    for (int p = 0; p < 3; ++p) r.SetUpProfile(p, 800);
    // A directory with the file's name makes the write fail without relying on access rights. It
    // blocks the middle profile, so profile 2 shows that Save goes on after a failure.
    std::filesystem::create_directories(dir_ + "rating1.txt");  // cannot be replaced by a file
    EXPECT_FALSE(r.Save());
    EXPECT_NE(Log().find("Rating::cannot open file"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "rating1.txt"));
    // rfind with start 0 tests for a prefix. The leading line feed is the empty review; then come
    // the present ratings and the next game, which begins with the same six numbers.
    EXPECT_EQ(Read("rating2.txt").rfind("\n800 800 800 800 800 800\n800 800 800 800 800 800 ", 0), 0u);
}

// The level is the overall rating divided by 100 plus the first draw, held between 2 and 36. So
// 2499 with a draw of 1 gives 24 + 1 = 25, or 2500; 150 with 0 is raised from 1 to 2, and 3650
// with 1 is lowered from 37 to 36.
TEST(RatingOpponent, LevelAroundTheOverallRating) {
    const struct {
        int overall;
        std::vector<int> draws;  // level bit, style, side
        int rating;
        const char* name;
        int side;
    } cases[] = {
        {150, {0, 0, 0}, 200, "疾風<全戦型>　14級", 0},
        {150, {1, 2, 1}, 200, "疾風<振飛車>　14級", -1},
        {3650, {1, 0, 0}, 3600, nullptr, 0},
        {3650, {0, 0, 0}, 3600, nullptr, 0},
        {2400, {0, 1, 1}, 2400, "疾風<居飛車>　五段", -1},
        {2499, {1, 4, 2}, 2500, nullptr, 0},
    };
    for (const auto& c : cases) {
        Rating r;
        r.records[0] = RatingRecord(c.overall);
        r.random = draws(c.draws);
        r.ChooseNextOpponent();
        SCOPED_TRACE(c.overall);
        EXPECT_EQ(r.next[0].opponent_rating, c.rating);
        if (c.name) {
            EXPECT_EQ(r.next[0].opponent, c.name);
        }
        EXPECT_EQ(r.next[0].side, c.side);
        EXPECT_EQ(r.next[0].result, 0);
        // The next game already carries the ratings held before it is played.
        EXPECT_EQ(r.next[0].ratings.ratings[0], c.overall);
    }
}

TEST(RatingOpponent, GameSetupFollowsTheProfile) {
    Rating r;
    for (int p = 0; p < 3; ++p) r.SetUpProfile(p, 1500);
    r.current = 2;
    r.next[2].opponent = "疾風<振飛車>　初段";
    r.next[2].opponent_rating = 1600;
    r.next[2].style = 2;
    // This is the user's side, so the computer takes index 0 and the user index 1.
    r.next[2].side = SECOND;
    const GameSetup s = r.MakeGameSetup(true, 3);
    EXPECT_EQ(s.handicap, 0);
    EXPECT_EQ(s.player_kind, (std::array<int, 2>{GameSetup::kComputer, GameSetup::kHuman}));
    EXPECT_EQ(s.name, (std::array<std::string, 2>{"疾風<振飛車>　初段", "あなた（1500点）"}));
    // The strength follows from the opponent's rating: 1600 / 100 is level 16.
    EXPECT_EQ(s.strength[0], LevelRating(16));
    EXPECT_EQ(s.opening_mask, (std::array<int, 2>{2, 0}));
    EXPECT_EQ(s.main_time, (std::array<int, 2>{1500, 1500}));  // 切れ負け: no byo-yomi
    EXPECT_EQ(s.byoyomi, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(s.consideration, (std::array<int, 2>{0, 0}));
    // The argument names the winner: 1 the first player, 2 the second, 3 a draw. The user is
    // second here, so 2 is a win.
    EXPECT_EQ(r.ResultForUser(2), 1);
    EXPECT_EQ(r.ResultForUser(1), -1);
    EXPECT_EQ(r.ResultForUser(3), 0);
    // The clock depends on the profile: number 1 adds 30 seconds of byo-yomi, while number 2 has
    // main time only.
    r.current = 1;
    EXPECT_EQ(r.MakeGameSetup(true, 3).byoyomi, (std::array<int, 2>{30, 30}));
}

TEST(RatingDialogTexts, StreaksCountsAndRows) {
    // Builds a history from results alone. The other fields follow from the index: ratings rise by
    // 10 a game, opponents alternate between 1500 and 1600, and every third game has opening 4.
    auto with_results = [](std::vector<int> results) {
        Rating r;
        r.SetUpProfile(0, 1500);
        int i = 0;
        for (int result : results) {
            RatingGame g = r.next[0];
            g.ratings = RatingRecord(1500 + 10 * i);
            g.result = result;
            g.opponent_rating = i % 2 ? 1600 : 1500;
            g.opening = i % 3 == 0 ? 4 : 13;
            // The index moves on here, in its last use of the round, so the fields above see the
            // same value.
            g.date = 1201 + i++;
            r.history[0].push_back(g);
        }
        return BuildRatingDialogTexts(r);
    };
    const RatingDialogTexts none = with_results({});
    EXPECT_EQ(none.results, "対局結果　　0勝 0敗 0分 (勝率 0.000)");
    EXPECT_EQ(none.win_streak, "連勝記録  なし");
    EXPECT_EQ(none.loss_streak, "連敗記録  なし");
    EXPECT_TRUE(none.games.empty() && none.by_opening.empty() && none.by_opponent.empty());

    // A run needs at least two games to be named, and the longest one is shown. It is marked as
    // continuing only if it reaches the last game. In the fourth row two runs of 2 tie, and the
    // later one is reported.
    const struct {
        std::vector<int> results;
        const char* win;
        const char* loss;
    } streaks[] = {
        {{1}, "連勝記録  なし", "連敗記録  なし"},
        {{-1, 1, 1}, "連勝記録  2連勝（継続中）", "連敗記録  なし"},
        {{1, 1, 1, -1, -1, 0, 1}, "連勝記録  3連勝", "連敗記録  2連敗"},
        {{1, 1, 0, 1, 1}, "連勝記録  2連勝（継続中）", "連敗記録  なし"},  // a draw ends the run
        {{-1, -1, 1, -1, -1, -1}, "連勝記録  なし", "連敗記録  3連敗（継続中）"},
    };
    for (const auto& c : streaks) {
        const RatingDialogTexts t = with_results(c.results);
        EXPECT_EQ(t.win_streak, c.win) << ::testing::PrintToString(c.results);
        EXPECT_EQ(t.loss_streak, c.loss) << ::testing::PrintToString(c.results);
    }

    const RatingDialogTexts t = with_results({1, -1, 0, 1});
    // Draws are left out of the rate: 2 wins in 2 + 1 decided games give 0.667.
    EXPECT_EQ(t.results, "対局結果　　2勝 1敗 1分 (勝率 0.667)");
    EXPECT_EQ(t.current, "1500点（" + std::string(LevelName(15)) + "）");
    EXPECT_EQ(t.best, "1530点（" + std::string(LevelName(15)) + "）");  // the best recorded before a game
    ASSERT_EQ(t.games.size(), 4u);
    // The date 1202 appears as 12/2, without a leading zero. The opponent column is taken from the
    // row itself, so only the other five are compared.
    EXPECT_EQ(t.games[1], (std::array<std::string, 6>{"12/2", "1510", "その他", t.games[1][3], "1600", "●"}));
    EXPECT_EQ(t.games[2][5], "△");
    // One row per opponent rating, the highest first; one per opening type in type order.
    ASSERT_EQ(t.by_opponent.size(), 2u);
    EXPECT_EQ(t.by_opponent[0][0], std::string(LevelName(16)));
    EXPECT_EQ(t.by_opponent[0][1], "  1勝   1敗  0分 (勝率 0.500)");
    // Games 0 and 2 were played against 1500: a win and a draw, so the rate is 1.000.
    EXPECT_EQ(t.by_opponent[1][1], "  1勝   0敗  1分 (勝率 1.000)");
    ASSERT_EQ(t.by_opening.size(), 2u);
    EXPECT_EQ(t.by_opening[0][0], "四間飛車");
    EXPECT_EQ(t.by_opening[1][0], "その他");
}

TEST(RatingChange, ScoreAndOpponentDistance) {
    // The change is trunc(16 * s) + t, with t = trunc(0.04 * (opponent - rating)). A loss at 1500
    // against 1000 gives -16 - 20 = -36. A score beyond 1 in size means there is nothing to rate,
    // and t is then dropped as well.
    const struct {
        double s;
        int rating, opponent, change;
    } cases[] = {
        {1, 1500, 1500, 16},     {0.848, 1200, 1200, 13}, {-1, 1500, 1500, -16},
        {0, 1500, 1600, 4},      // a draw moves towards the opponent
        {-1, 1500, 1000, -36},   {1, 1500, 1524, 16},     // t = trunc(0.96) = 0
        {-2, 1500, 2500, 0},     // no score: no change at all
        {1.02, 1500, 1500, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RatingChange(c.s, c.rating, c.opponent), c.change) << c.s << " " << c.opponent;
    // The squash turns an open-ended score into one below 1: 16 * 0.848 = 13.57, cut to the +13
    // that several tests below expect.
    EXPECT_NEAR(RatingSquash(2.5), 0.848, 0.001);
}

// A game from the start: legal moves chosen by a fixed rule (a capture first when `captures`), ending with the
// result entry. Values: value(board, ply) for the moves of the side `engine`, none for the others.
kifu_array play_game(int plies, bool captures, int engine, const std::function<int(shogiban&, int)>& value) {
    kifu_array a(0, 0);
    auto board = std::make_unique<shogiban>();
    EXPECT_TRUE(a.set_up_board(*board));
    for (int ply = 1; ply <= plies; ++ply) {
        move_list legal;
        // The game ends early when the side to move has no legal move, so it can be shorter than
        // asked for.
        if (generate_legal_moves(*board, legal) == 0) break;
        std::vector<move_word> moves;
        for (const list_node& n : legal) moves.push_back(n.move);
        // Spreads the choice over the move list without chance, so the same game arises in every
        // run.
        move_word m = moves[(ply * 7) % moves.size()];
        if (captures)
            for (move_word c : moves)
                if (board->occupant(move_to(c)) != 0) m = c;
        // Taken before the move is made, so the callback sees the position the engine moves from.
        const int v = board->side() == engine ? value(*board, ply) : kifu_no_value;
        // The order matters: the value and the check flag go to the entry appended last, and the
        // flag can be read only after the move, when the side to move is the one that may stand in
        // check.
        a.append_move(m);
        a.set_value(0, v);
        board->do_move(m);
        a.set_check(board->in_check() ? 1 : 0);
    }
    a.append_move(0);
    return a;
}

// A profile ready for RateGame without any file. The ratings are copied into the next game because
// that entry goes into the history with the values from before the game. The side is the user's,
// and the date is fixed at 13 December.
Rating rating_at(int value, int opponent, int side) {
    Rating r;
    r.records[0] = RatingRecord(value);
    r.next[0].ratings = r.records[0];
    r.next[0].opponent_rating = opponent;
    r.next[0].side = side;
    r.today = [] { return 1213; };
    return r;
}

TEST(RatingRateGame, BookRunScoresBookKnowledge) {
    // The engine plays first; its moves up to ply 21 come from the book (value 0).
    kifu_array game = play_game(24, false, FIRST, [](shogiban&, int ply) { return ply <= 21 ? 0 : 50; });
    Rating r = rating_at(1200, 1200, SECOND);
    r.RateGame(1, game);
    // Both sides stand at 1200, so t is 0 and the score alone moves the rating.
    EXPECT_EQ(r.records[0].ratings[RATING_BOOK], 1213);  // trunc(16 q(2.5))
    EXPECT_NE(r.records[0].review.find("定跡力 1213点 (+13) ~~　● 20手まで定跡通りの展開です~~~~"), std::string::npos)
        << r.records[0].review;
    ASSERT_EQ(r.history[0].size(), 1u);
    EXPECT_EQ(r.history[0][0].result, 1);
    EXPECT_EQ(r.history[0][0].date, 1213);
    EXPECT_EQ(r.history[0][0].ratings.ratings[RATING_BOOK], 1200);  // the ratings from before the game
}

TEST(RatingRateGame, OpeningLossMovesOnlyOverallAndBook) {
    kifu_array game = play_game(6, false, SECOND, [](shogiban&, int) { return -30; });
    Rating r = rating_at(1200, 1200, FIRST);
    // RateGame returns the size of the overall change without its sign: 16 here, although the
    // rating falls from 1200 to 1184.
    EXPECT_EQ(r.RateGame(-1, game), 16);
    const auto& after = r.records[0].ratings;
    EXPECT_EQ(after[RATING_OVERALL], 1184);
    EXPECT_EQ(after[RATING_BOOK], 1185);  // trunc(16 q(-8))
    // Six plies do not get beyond the opening, so the later skills have no score and must stay
    // exactly where they were.
    for (int i = RATING_OPENING; i <= RATING_MATE; ++i) EXPECT_EQ(after[i], 1200) << i;
    // Five blocks, the overall rating has none; each is followed by an empty line.
    EXPECT_EQ(r.records[0].review,
              "定跡力 1185点 (-15) ~~~~序盤力 1200点 (0) ~~~~中盤力 1200点 (0) ~~~~終盤力 1200点 (0) ~~~~"
              "詰将棋 1200点 (0) ~~~~");
}

TEST(RatingRateGame, DrawMovesTowardsTheOpponent) {
    kifu_array game = play_game(4, false, SECOND, [](shogiban&, int) { return 10; });
    Rating r = rating_at(1500, 1600, FIRST);
    // A draw scores 0, which leaves only t = trunc(0.04 * 100) = 4.
    EXPECT_EQ(r.RateGame(0, game), 4);
    EXPECT_EQ(r.records[0].ratings[RATING_OVERALL], 1504);
}

TEST(RatingRateGame, PhasesScoreOpeningMiddleAndEndGame) {
    // A long game of captures; the engine's value follows the phase of the position it moves in.
    int highest = 0;
    // Phases up to 12 count as opening, up to 88 as middle game, and above that as end game. The
    // highest phase is kept so that the check below can tell a game that stops too early from a
    // wrong rating.
    kifu_array game = play_game(300, true, SECOND, [&](shogiban& b, int) {
        const int p = b.eval.phase();
        highest = std::max(highest, p);
        return p <= 12 ? -100 : p <= 88 ? 400 : -2000;
    });
    ASSERT_GT(highest, 88) << "the fixture game must reach the end game";
    // Values are seen from the first player, here the user. The user leaves the opening with 400,
    // drops to -2000 by the end game and still wins, so the middle game loses points and the end
    // game gains them.
    Rating r = rating_at(1500, 1500, FIRST);
    r.RateGame(1, game);
    const auto& after = r.records[0].ratings;
    EXPECT_EQ(after[RATING_OPENING], 1512);  // b = 400: trunc(16 q(2))
    EXPECT_EQ(after[RATING_MIDDLE], 1485);   // d - b = -2400: trunc(16 q(-6))
    EXPECT_EQ(after[RATING_END], 1513);      // won from d = -2000: trunc(16 q(2.5))
    EXPECT_EQ(after[RATING_MATE], 1500);
    const std::string& review = r.records[0].review;
    EXPECT_NE(review.find("　● 互角以上の序盤です~~~~"), std::string::npos) << review;
    EXPECT_NE(review.find("中盤力 1485点 (-15) ~~~~"), std::string::npos) << review;
    EXPECT_NE(review.find("　● 終盤で苦しい将棋を逆転しました~~~~"), std::string::npos) << review;
}

TEST(RatingRateGame, MateFoundAfterTheUsersCheck) {
    // Both kings on the board, every other piece in the first player's hand.
    kifu_piece_list pieces = handicap_setup(0);
    for (piece_entry& p : pieces)
        if (p.kind != KING) p = {p.kind, 1, 0};
    for (piece_entry& p : pieces)
        if (p.kind == KING) p.square = p.owner == 0 ? make_square(5, 9) : make_square(5, 1);
    kifu_array game(0, 0);
    game.set_start(pieces, FIRST);
    // The king can take this gold, so the board itself shows no mate. The record carries it as a
    // check followed by a mate value.
    game.append_move(make_drop(make_square(5, 2), GOLD));
    game.set_check(1);
    game.set_value(0, 95000);  // stored only when the engine played it
    game.append_move(make_move(make_square(5, 1), make_square(5, 2), KING, false));
    game.set_value(0, 95000);  // the engine sees its own mate coming
    game.append_move(0);
    Rating r = rating_at(1500, 1600, FIRST);
    r.RateGame(1, game);
    // The opponent is 100 points stronger, so t is 4 and the gain is 16 + 4 = 20. For the loss
    // below the same t softens the fall to -16 + 4 = -12.
    EXPECT_EQ(r.records[0].ratings[RATING_MATE], 1520);  // +16 + t
    EXPECT_NE(r.records[0].review.find("　● 相手玉の詰み筋を発見しました~~~~"), std::string::npos);

    // The same game with the engine first: its checking move foresees the user's mate, and the user lost.
    Rating mated = rating_at(1500, 1600, SECOND);
    mated.RateGame(-1, game);
    EXPECT_EQ(mated.records[0].ratings[RATING_MATE], 1488);  // -16 + t
    EXPECT_NE(mated.records[0].review.find("　● 相手に詰まされました~~~~"), std::string::npos);
}

TEST(RatingRateGame, IllegalMoveStopsTheReplay) {
    kifu_array game(0, 0);
    const move_word moves[] = {make_move(make_square(7, 7), make_square(7, 6), PAWN, false),
                               make_move(make_square(3, 3), make_square(3, 4), PAWN, false),
                               make_move(make_square(2, 7), make_square(2, 5), PAWN, false),  // two squares
                               make_move(make_square(8, 3), make_square(8, 4), PAWN, false)};
    for (move_word m : moves) {
        game.append_move(m);
        // A value of 0 marks a book move. All four moves have it, so only the illegal one can cut
        // the run short.
        game.set_value(0, 0);
    }
    game.append_move(0);
    {
        // The lock is held just for clearing and is released before RateGame runs. This test has
        // no fixture to empty the log for it.
        std::lock_guard<std::recursive_mutex> lock(debug_log_mutex());
        debug_log_state().buffer.clear();
    }
    Rating r = rating_at(1500, 1500, FIRST);
    r.RateGame(1, game);
    // The book value of ply 4 lies behind the illegal move: the run stops at ply 2.
    EXPECT_EQ(r.records[0].review.find("手まで定跡通り"), std::string::npos) << r.records[0].review;
    std::lock_guard<std::recursive_mutex> lock(debug_log_mutex());
    EXPECT_NE(debug_log_state().buffer.find("warning: illegal_move"), std::string::npos);
    // The game is still entered in the history although its moves could not be replayed to the
    // end.
    EXPECT_EQ(r.history[0].size(), 1u);
}

// A past game of which only the ratings matter, as the charts read nothing else here.
RatingGame game_at(int value) {
    RatingGame g;
    g.ratings = RatingRecord(value);
    return g;
}

TEST(RatingSkillChart, ItemsScalesAndLayouts) {
    Rating r;
    r.records[0] = RatingRecord(1300);
    SkillChartData empty;
    empty.LoadGames(r);
    // The present ratings alone make no item. Once there are games they are added as the last one,
    // so three games give four items.
    EXPECT_EQ(empty.ItemCount(), 0);
    RatingGraphLayout none(empty, 0, 400, 200);
    EXPECT_EQ(none.top, 500);
    EXPECT_TRUE(none.line.empty());

    for (int i = 0; i < 3; ++i) r.history[0].push_back(game_at(1300));
    r.records[0].ratings[RATING_BOOK] = 3000;  // beyond the scale: capped at the full radius
    SkillChartData data;
    data.LoadGames(r);
    ASSERT_EQ(data.ItemCount(), 4);
    // Skills are percentages of 2600: 1300 is 50, and 3000 is capped at 100.
    EXPECT_EQ(data.current, (std::array<int, 5>{100, 50, 50, 50, 50}));
    EXPECT_EQ(data.earlier, (std::array<int, 5>{}));
    // The first argument is the item, with -1 for the full scale, and the second is the series.
    // Series 0 adds up the five skills, 5 * 50 = 250 of 500, while a single skill has a full scale
    // of 100.
    EXPECT_DOUBLE_EQ(data.ComputeScale(0, 0), 250);
    EXPECT_DOUBLE_EQ(data.ComputeScale(-1, 0), 500);
    EXPECT_DOUBLE_EQ(data.ComputeScale(-1, 3), 100);
    EXPECT_DOUBLE_EQ(data.ComputeScale(0, 6), 50);

    // Series 0 with five skills at 1300: 250 on a scale whose top reads 1560.
    SkillChartData flat;
    // Takes back the 3000 set above, since the line is flat only if the present ratings equal
    // those of the past games.
    r.records[0].ratings[RATING_BOOK] = 1300;
    flat.LoadGames(r);
    RatingGraphLayout g(flat, 0, 400, 200);
    EXPECT_EQ(g.top, 300);
    // The label turns the scale back into points: 300 of 500 is 0.6, and 0.6 * 2600 = 1560.
    EXPECT_EQ(g.top_label, 1560);
    EXPECT_EQ(g.y0, 180);
    EXPECT_EQ(g.xr, 360);
    EXPECT_EQ(g.line.front(), (ChartPoint{40, 180 - 250 * 170 / 300}));
    EXPECT_EQ(g.line.back(), (ChartPoint{360, 180 - 250 * 170 / 300}));
    // With fewer than 11 items there is no point ten games back to mark.
    EXPECT_EQ(g.back_tick, -1);
    EXPECT_EQ(g.small_ticks, std::vector<int>{40});

    // Three old games, 21 new ones and the present ratings make 25 items, so the earlier polygon
    // is item 25 - 11 = 14.
    for (int i = 0; i < 21; ++i) r.history[0].push_back(game_at(1300));
    r.history[0][14].ratings.ratings[RATING_END] = 2600;  // item n - 11 of 25
    SkillChartData many;
    many.LoadGames(r);
    // The overall rating is not among the five skills, so the end game is entry 3 here but series
    // 4 in the graph below.
    EXPECT_EQ(many.earlier, (std::array<int, 5>{50, 50, 50, 100, 50}));
    RatingGraphLayout h(many, 4, 400, 200);
    EXPECT_EQ(h.top, 100);
    EXPECT_EQ(h.top_label, 2600);
    // Items spread over 320 pixels from x = 40: 14 * 320 / 25 is 179 in integers, so the mark
    // stands at 219. The small ticks come every 20 items, at 40 and 296.
    EXPECT_EQ(h.back_tick, 14 * 320 / 25 + 40);
    EXPECT_EQ(h.small_ticks, (std::vector<int>{40, 20 * 320 / 25 + 40}));

    SkillRadarLayout radar(200, 200);
    EXPECT_EQ(radar.cx, 100);
    EXPECT_EQ(radar.cy, 105);
    EXPECT_DOUBLE_EQ(radar.radius, 80);
    EXPECT_EQ(radar.axis_end[0], (ChartPoint{100, 25}));
    EXPECT_EQ(radar.Corner(0, data.current[0]), radar.axis_end[0]);
    // Corners go round in steps of a fifth of a turn. A skill of 50 lies at half the radius, 40 of
    // 80 pixels. The cosine is subtracted because y grows downwards, and both coordinates are cut
    // to whole pixels.
    EXPECT_EQ(radar.Corner(1, 50), (ChartPoint{static_cast<int>(100 + 40 * std::sin(6.2831853 / 5)),
                                               static_cast<int>(105 - 40 * std::cos(6.2831853 / 5))}));
}

}  // namespace
