// The training modes' progress files and rules, without a window.
#include "platform/file_io.h"
#include "records/csa_filter.h"
#include "records/kifu_tree.h"
#include "training/diagram_text.h"
#include "training/progress_file.h"
#include "training/hundred_levels_records.h"
#include "training/rokudan_records.h"
#include "training/trophies.h"
#include "training/tsume_machine_records.h"
#include "search/searcher.h"
#include "search/engine_tsume.h"
#include "core/shogiban.h"

#include <filesystem>
#include "training/training_modes.h"
#include "training/tsume_dojo_records.h"

#include "../app/test_files.h"

#include "fixed_clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Paths are built by plain concatenation, so the trailing slash is needed.
const std::string kData = std::string(HAYATEBAN_TEST_DATA) + "training/";


// Gives each test an empty user folder, the fixture problems as program folder and a clock fixed
// to 14 March. The tests drive tsume_dojo_records through its methods and then compare the raw
// bytes of tsumedojo.dat, because the file format is part of what they hold fixed.
struct dojo_fixture : ::testing::Test {
    scratch_folder user;
    std::string program = kData;
    void SetUp() override { SetProgressClockForTest(march_14); }
    // The clock override is shared by the whole process, so it is taken back here before tests
    // outside this fixture run.
    void TearDown() override { SetProgressClockForTest(nullptr); }
    std::string file() const {
        std::string bytes;
        read_whole_file(user.folder() + "tsumedojo.dat", bytes);
        return bytes;
    }
};

TEST_F(dojo_fixture, AMissingFileIsBuiltFromTheProblemsFirstLinesAndWrittenAtOnce) {
    tsume_dojo_records records(user.folder(), program);
    // The fixture's first problems say "'difficulty 5" and "'difficulty 9"; the rest do not exist.
    EXPECT_EQ(records.entries()[0].difficulty, 1);
    EXPECT_EQ(records.entries()[1].difficulty, 5);
    EXPECT_EQ(records.entries()[2].difficulty, 0);
    const std::string bytes = file();
    // A line holds difficulty, hints used, date and best score, with "." as the date of a problem
    // not tried yet. Two lines of 9 bytes and the first 4 bytes of the third make 22. The third
    // difficulty is 0 because that problem has no file.
    EXPECT_EQ(bytes.substr(0, 22), "1 0 . 0\r\n5 0 . 0\r\n0 0 ");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1000);
}

TEST_F(dojo_fixture, TheFileRoundTripsByteForByte) {
    std::string text;
    // The remainders mix the fields so that different combinations occur: k = 3 gives "3 3 12/31
    // 5" and k = 1 gives "1 1 . 0". The second shows that hints used on a problem without a date
    // must survive loading and saving too.
    for (int k = 0; k < 1000; ++k)
        text += std::to_string(k % 7) + " " + std::to_string(k % 4) + " " + (k % 3 ? "." : "12/31") + " " +
                std::to_string(k % 3 ? 0 : 5) + "\r\n";
    ASSERT_TRUE(write_file_atomic(user.folder() + "tsumedojo.dat", text));
    tsume_dojo_records records(user.folder(), program);
    EXPECT_EQ(records.entries()[3].date, "12/31");
    ASSERT_TRUE(records.SaveRecords());
    EXPECT_EQ(file(), text);
}

// A line is taken whole or not at all: the score of 11 is not cut to 10, and the valid hint count
// beside it is dropped as well. A bad line does not stop the reading of the problems around it.
TEST_F(dojo_fixture, MalformedOrMissingLinesReadAsNeverTriedAndExtraLinesAreIgnored) {
    std::string text = "1 2 03/01 5\r\n"      // good
                       "garbage\r\n"          // not four fields
                       "5 1 3/1 5\r\n"        // a date that is not %m/%d
                       "5 1 03/01 11\r\n";    // a score above 10
    ASSERT_TRUE(write_file_atomic(user.folder() + "tsumedojo.dat", text));
    tsume_dojo_records records(user.folder(), program);
    const auto& e = records.entries();
    EXPECT_EQ(e[0].score, 5);
    // Entries 1 to 3 have bad lines; 4 and 999 lie past the end of the four-line file.
    for (int k : {1, 2, 3, 4, 999}) {
        EXPECT_EQ(e[k].date, ".") << k;
        EXPECT_EQ(e[k].score, 0) << k;
        EXPECT_EQ(e[k].hints, 0) << k;
    }
    EXPECT_EQ(e[1].difficulty, 5) << "the difficulty of a bad line comes from its problem";
}

// UpdateResult returns the points gained over the best score so far, not the points of the
// attempt. A failed first try returns 0 but still sets the date, and the clean solve after it
// gains the full 10.
TEST_F(dojo_fixture, UpdateResultKeepsTheBestScoreAndDatesEveryAttempt) {
    tsume_dojo_records records(user.folder(), program);
    EXPECT_EQ(records.UpdateResult(0, false), 0);
    EXPECT_EQ(records.entries()[0].date, "03/14");
    EXPECT_EQ(records.entries()[0].score, 0);
    EXPECT_EQ(records.UpdateResult(0, true), 10);
    // entries() gives write access, so the hints are set directly instead of through GrantHint.
    // With 3 hints a solve is worth 1 point, which is below the stored 10.
    records.entries()[0].hints = 3;
    EXPECT_EQ(records.UpdateResult(0, true), 0) << "a solve with 3 hints after one with none gains nothing";
    EXPECT_EQ(records.UpdateResult(0, false), 0);
    EXPECT_EQ(records.entries()[0].score, 10);
    EXPECT_EQ(file().substr(0, 13), "1 3 03/14 10\r");
    EXPECT_EQ(tsume_dojo_records(user.folder(), program).entries()[0].score, 10) << "saved at once";
}

TEST_F(dojo_fixture, ResetClearsProgressAndKeepsTheDifficulty) {
    tsume_dojo_records records(user.folder(), program);
    // One hint makes the solve worth 5 points, so hints, date and score all differ from a fresh
    // entry when Reset runs. Reset writes the file itself; no SaveRecords call follows.
    records.entries()[1].hints = 1;
    records.UpdateResult(1, true);
    records.Reset();
    EXPECT_EQ(file().substr(0, 18), "1 0 . 0\r\n5 0 . 0\r\n");
}

TEST(tsume_dojo_rules, PointsHalveWithEveryHintDownToOne) {
    // The halving is a whole-number division, 10, 5, 2, 1, and the value then stays at 1 so that a
    // solve still gains something after many hints.
    const int expected[] = {10, 5, 2, 1, 1, 1};
    for (int hints = 0; hints < 6; ++hints)
        EXPECT_EQ(TsumeDojoPoints(hints), expected[hints]) << hints;
}

TEST_F(dojo_fixture, HintsNeverRevealTheLastThreeMoves) {
    // Each hint uses up two plies, the attacker's move and the reply, and three must remain: 9
    // plies allow (9 - 3) / 2 = 3 hints.
    struct { int plies; int granted; } cases[] = {{1, 0}, {3, 0}, {5, 1}, {7, 2}, {9, 3}};
    for (const auto& c : cases) {
        tsume_dojo_records records(user.folder(), program);
        // The cases share one user folder and one problem, so the hint count has to go back to 0
        // before each of them.
        records.Reset();
        int granted = 0;
        // Only a refusal from GrantHint ends this loop.
        while (records.GrantHint(5, c.plies))
            ++granted;
        EXPECT_EQ(granted, c.granted) << c.plies << " plies";
    }
}

TEST(tsume_dojo_rules, GradeTexts) {
    // A grade is 500 points wide and changes exactly on the boundary: 499 is still the lowest
    // grade with 1 point to go, while 500 is the next one with a full 500 to go. The top total,
    // 10000, is 1000 problems at 10 points, and there the distance gives way to the completion
    // text.
    struct { int total; const char* grade; const char* next; } cases[] = {
        {0, "あなたの終盤力は 10級 （0点） です。", "昇級まであと 500点。"},
        {499, "あなたの終盤力は 10級 （499点） です。", "昇級まであと 1点。"},
        {500, "あなたの終盤力は ９級 （500点） です。", "昇級まであと 500点。"},
        {5500, "あなたの終盤力は 初段半 （5500点） です。", "昇級まであと 500点。"},
        {10000, "あなたの終盤力は 六段 （10000点） です。", "☆★☆　完全クリア　☆★☆"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TsumeDojoGradeText(c.total), c.grade);
        EXPECT_EQ(TsumeDojoNextGradeText(c.total), c.next);
    }
    EXPECT_EQ(RemainingProblemsText(1, 1000), "完全制覇まであと 999 問。");
}

TEST(trophy_rule, AwardsAtEveryHundredSolvedAfterAGain) {
    // The count is solved / 100, so 300 gives 3. A gain is required as well, so that solving an
    // old problem again while the total stands at 100 does not award the same trophy twice.
    struct { int gain, solved; int count; const char* text; } cases[] = {
        {10, 100, 1, "　100問解答しました。おめでとうございます！"},
        {5, 300, 3, "　300問解答しました。おめでとうございます！"},
        {10, 1000, 10, "　1000問すべて解答しました。おめでとうございます！"},
        {0, 100, 0, nullptr},   // no gain
        {10, 101, 0, nullptr},  // not a multiple of 100
        {10, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<trophy_award> award = TrophyAfterGame(c.gain, c.solved);
        // A null text in the table stands for no award.
        ASSERT_EQ(award.has_value(), c.text != nullptr) << c.solved;
        if (award) {
            EXPECT_EQ(award->count, c.count);
            EXPECT_EQ(award->text, c.text);
        }
    }
    EXPECT_FALSE(TrophiesHeld(99));
    // The number held is rounded down: 250 solved problems make 2 trophies, and 99 make none.
    EXPECT_EQ(TrophiesHeld(250)->text, "これまでに 2 個のトロフィーを獲得しました。");
}

kifu_tree read_problem(const std::string& name) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    csa_filter filter;
    // The fatal ASSERT macros need a function returning void, so this helper can only use EXPECT
    // and returns the tree even after a failed read.
    EXPECT_TRUE(filter.read_file(kData + "tsumedojo/" + name, tree, shown));
    return tree;
}

TEST(tsume_dojo_rules, SolvedNeedsAWinAndACheckAtEveryAttackerMove) {
    kifu_tree tree = read_problem("0002.csa");
    kifu_node* end = tree.root().line_end();
    // The check marks are set by hand on all moves, so the first refusal below can only come from
    // the lack of a winner.
    for (kifu_node* n = tree.root().next(); n; n = n->next())
        n->check = 1;
    EXPECT_FALSE(TsumeDojoSolved(tree)) << "no result node: no winner";
    // The defender mated: its side lost.
    end->add_child(kifu_node_data::set_result_side(node_result, result_mate, -1), true);
    EXPECT_TRUE(TsumeDojoSolved(tree));
    // Moves alternate from the attacker's first one, so the third is the attacker's and the
    // second, changed further down, is the defender's. The mark is put back in between so that
    // each expectation depends on one change.
    tree.root().next()->next()->next()->check = 0;  // the third move, an attacker's
    EXPECT_FALSE(TsumeDojoSolved(tree));
    tree.root().next()->next()->next()->check = 1;
    tree.root().next()->next()->check = 0;  // a defender's move needs no check
    EXPECT_TRUE(TsumeDojoSolved(tree));
}

TEST(diagram_text, HandColumnsAndLabels) {
    kifu_tree tree = read_problem("0001.csa");
    const kifu_position position(tree);
    // Side 0 is the first player and -1 the second. The last argument picks the handicap names 下手
    // and 上手 instead of 先手 and 後手, and a given name replaces either.
    EXPECT_EQ(DiagramHandText(position, 0, nullptr, false), "▲先手　銀桂");
    EXPECT_EQ(DiagramHandText(position, -1, nullptr, true), "△上手　飛二角金四銀二桂三香四歩十七");
    const std::string name = "杉か 一　郎";
    // Both blanks, the half-width and the full-width one, are left out of the printed name, and so
    // is the か.
    EXPECT_EQ(DiagramHandText(position, 0, &name, false), "▲杉一郎　銀桂");
    EXPECT_EQ(DiagramCaption(position, nullptr), "先手番");
    EXPECT_EQ(DiagramCaption(position, tree.root().next()), tree.root().next()->notation + "まで");

    kifu_position empty(tree);
    kifu_piece_list pieces = position.pieces();
    // Moves the first player's hand to the opponent; square 1 marks a piece in hand in this list.
    // The silver and knight then show up on the other side, whose counts go from 銀二桂三 to 銀三桂四.
    for (kifu_piece& p : pieces)
        if (p.square == 1 && p.owner == 0)
            p.owner = -1;
    ASSERT_TRUE(empty.set(pieces, 0));
    EXPECT_EQ(DiagramHandText(empty, 0, nullptr, true), "▲下手　なし");
    EXPECT_EQ(DiagramHandText(empty, -1, nullptr, false), "△後手　飛二角金四銀三桂四香四歩十七");

    // One piece is written without a number, so 1 gives an empty text just as 0 does.
    const std::string counts[] = {"", "", "二", "九", "十", "十一", "十八"};
    const int numbers[] = {0, 1, 2, 9, 10, 11, 18};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(KanjiCount(numbers[i]), counts[i]);
    // A run of ASCII characters stays together as one unit, while each Japanese character is a
    // unit of its own, so a count such as 十八 is split in two.
    EXPECT_EQ(DiagramUnits("▲AB12歩十八"), (std::vector<std::string>{"▲", "AB12", "歩", "十", "八"}));
}

} // namespace

namespace {

TEST(hundred_levels, StrengthsNumbersAndOutcomes) {
    // Numbers are padded with blanks to three characters so that the levels line up in a list.
    struct { int level, strength; const char* number; } cases[] = {
        {1, 101, "  1"}, {9, 209, "  9"}, {10, 222, " 10"}, {99, 1427, " 99"}, {100, 1441, "100"}};
    for (const auto& c : cases) {
        EXPECT_EQ(HundredLevelsStrength(c.level), c.strength) << c.level;
        EXPECT_EQ(HundredLevelsNumber(c.level), c.number);
    }
    EXPECT_EQ(HundredLevelsRowLabel(5), "　　  5");
    EXPECT_EQ(HundredLevelsHighestText(0), "なし");
    // Winner 1 is the first player and 2 the second, while side uses 0 and -1 for the same two. A
    // winner value of 0, 3 or 4 names neither player and counts as no win and no loss.
    struct { int winner, side, outcome; } outcomes[] = {
        {1, 0, 1}, {2, -1, 1}, {2, 0, -1}, {1, -1, -1}, {3, 0, 0}, {4, -1, 0}, {0, 0, 0}};
    for (const auto& o : outcomes)
        EXPECT_EQ(HundredLevelsOutcome(o.winner, o.side), o.outcome) << o.winner << " " << o.side;
}

TEST(hundred_levels, FileRoundTripAndUpdates) {
    scratch_folder user;
    hundred_levels_records records(user.folder());
    std::string bytes;
    ASSERT_TRUE(read_whole_file(records.FilePath(), bytes));
    EXPECT_EQ(bytes.size(), 100u * 7) << "100 lines of \"0 0 0\\r\\n\"";
    // Levels are passed as 1 to 100 but stored from index 0, so level 100 is read back from
    // entries()[99]. An outcome of 1 adds a win, -1 a loss and 0 a draw, and the file keeps them
    // in the order wins, losses, draws.
    records.UpdateResult(100, 1);
    records.UpdateResult(100, 0);
    records.UpdateResult(3, -1);
    records.UpdateResult(101, 1);  // no such level: nothing
    hundred_levels_records again(user.folder());
    EXPECT_EQ(HundredLevelsScore(again.entries()[99]), "1勝 0敗 1分");
    EXPECT_EQ(HundredLevelsScore(again.entries()[2]), "0勝 1敗 0分");
    // The highest level won counts by itself: 100 is reported although level 3 was lost and the
    // others were not played.
    EXPECT_EQ(HundredLevelsHighestText(again.HighestWon()), "100");
    ASSERT_TRUE(read_whole_file(records.FilePath(), bytes));
    ASSERT_TRUE(again.SaveRecords());
    std::string after;
    ASSERT_TRUE(read_whole_file(records.FilePath(), after));
    EXPECT_EQ(after, bytes);
    EXPECT_EQ(after.substr(after.size() - 7), "1 0 1\r\n");
}

} // namespace

namespace {

TEST(rokudan, FreshLevelsUpdatesAndReset) {
    SetProgressClockForTest(march_14);
    scratch_folder user;
    rokudan_records records(user.folder());
    std::string bytes;
    ASSERT_TRUE(read_whole_file(records.FilePath(), bytes));
    // The lines have no hint field as the dojo's do, which is why a win here is worth a flat 10
    // points.
    EXPECT_EQ(bytes.substr(0, 9), "0  . 0\r\n0") << "level, two blanks, date, blank, score";
    EXPECT_EQ(records.entries()[999].level, 9);
    EXPECT_EQ(RokudanLevelName(records.entries()[0].level), "３級");
    EXPECT_EQ(RokudanLevelName(9), "四段");
    EXPECT_EQ(records.UpdateResult(250, true), 10);
    EXPECT_EQ(records.UpdateResult(250, false), 0) << "a loss after a win keeps the points";
    EXPECT_EQ(records.entries()[250].date, "03/14");
    EXPECT_EQ(records.entries()[250].score, 10);
    rokudan_records again(user.folder());
    EXPECT_EQ(again.Total(), 10);
    again.Reset();
    // Levels rise with the index, 0 at the first problem, 2 at 250 and 9 at 999. They describe the
    // problem and not the player, so Reset leaves them alone.
    EXPECT_EQ(again.entries()[250].level, 2) << "the reset keeps the levels";
    EXPECT_EQ(again.Won(), 0);
    SetProgressClockForTest(nullptr);
}

TEST(rokudan, GradeTexts) {
    // Steps are 500 points wide, as in the dojo, but carry other grade names: 510 points are 10
    // into a step and leave 490.
    struct { int total; const char* grade; const char* next; } cases[] = {
        {0, "あなたの棋力は 14級 （0点） です。", "昇級まであと 500点。"},
        {500, "あなたの棋力は 13級 （500点） です。", "昇級まであと 500点。"},
        {510, "あなたの棋力は 13級 （510点） です。", "昇級まであと 490点。"},
        {10000, "あなたの棋力は 四段 （10000点） です。", "☆★☆　完全クリア　☆★☆"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RokudanGradeText(c.total), c.grade);
        EXPECT_EQ(RokudanNextGradeText(c.total), c.next);
    }
}

} // namespace

namespace {

TEST(tsume_machine, RatingChangesLevelsAndTargets) {
    scratch_folder user;
    tsume_machine_records fresh(user.folder());
    EXPECT_EQ(TsumeMachineRatingText(fresh.stats.rating), "1000点（６級）");
    EXPECT_EQ(TsumeMachineRatioText(0, 0), "0 / 0 = 0.000");
    EXPECT_FALSE(std::filesystem::exists(fresh.FilePath())) << "nothing written before the first change";
    // The change grows with the surprise: 16 either way at equal strength, but 32 for solving a
    // problem 400 above the rating and only 1 for one 800 below it. Failing that easy one costs
    // 48, so the limits for gain and loss differ.
    struct { int rating; double level; bool solved; int change; } cases[] = {
        {1000, 1000, true, 16}, {1000, 1000, false, -16}, {1000, 1400, true, 32},
        {1000, 1400, false, -1}, {1400, 600, true, 1}, {1400, 600, false, -48},
    };
    for (const auto& c : cases) {
        tsume_machine_records r(user.folder());
        // Each case writes the same file and the next constructor loads it, so all the stats are
        // overwritten here to make the cases independent.
        r.stats = TsumeMachineStats{c.rating, c.rating, 0, 1, 0};
        EXPECT_EQ(r.UpdateResult(c.level, c.solved), c.change) << c.rating << " " << c.level;
    }
    std::string bytes;
    ASSERT_TRUE(read_whole_file(fresh.FilePath(), bytes));
    // What the last case left: 1400 - 48 = 1352, with the second number still at 1400 since a loss
    // does not lower it. The final number went from 0 to 1 with the attempt.
    EXPECT_EQ(bytes, "1352\r\n1400\r\n0\r\n1\r\n1\r\n");
    EXPECT_EQ(tsume_machine_records(user.folder()).stats.rating, 1352) << "read back";
    EXPECT_EQ(TsumeMachineTarget(600, 0), 0.0) << "easier than the lowest: limited to 0";
    EXPECT_EQ(TsumeMachineTarget(3000, 2), 11.0);
    EXPECT_EQ(TsumeMachineTarget(1000, 1), 2.0);
    EXPECT_EQ(TsumeMachineLevelValue(2.26), 1100);
    struct { int rating; const char* name; } names[] = {{600, "10級"}, {1600, "初段"}, {2200, "四段"}};
    for (const auto& n : names)
        EXPECT_EQ(RatingLevelName(n.rating), n.name);
    fresh.Reset(8);
    // The start level chosen in Reset sets the rating: 8 gives 2200, the rating named 四段 above.
    EXPECT_EQ(fresh.stats.rating, 2200);
    EXPECT_EQ(fresh.stats.creation_level, 1);
}

TEST(tsume_machine, TheGeneratorMakesAMateForTheFirstPlayerFromItsSeedAndStopsWhenCancelled) {
    Searcher engine(1u << 16);
    kifu_tree a, b;
    std::string error;
    const double lv = GenerateRatingProblem(engine, 2.0, 7, a, nullptr, error);
    // A negative result means that no problem was made, so nothing below could use the tree.
    ASSERT_GE(lv, 0) << error;
    EXPECT_LT(std::abs(lv - 2.0), 3.0) << "near the target level";
    EXPECT_EQ(a.start().side(), FIRST);
    shogiban board;
    ASSERT_TRUE(a.set_up_board(board));
    // Checks the mate with a separate proof search on the board instead of relying on the level
    // returned.
    EXPECT_GT(tsume_proof_nodes(engine, board, 100000), 0) << "the first player mates";
    // The engine has already been used by the first run and the proof, so this also shows that the
    // result depends on the seed and not on what the engine still holds. The levels must be
    // exactly equal.
    EXPECT_EQ(GenerateRatingProblem(engine, 2.0, 7, b, nullptr, error), lv);
    EXPECT_TRUE(a.start().same_position(b.start())) << "the same seed, the same problem";
    // The flag is already set before the call, so the run has to notice it and return -2 instead
    // of a level.
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(GenerateRatingProblem(engine, 2.0, 7, b, &cancelled, error), -2);
}

} // namespace
