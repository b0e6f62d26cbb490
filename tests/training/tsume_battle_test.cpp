// The mate-problem battle's progress in "user.ini", its texts and the problem reader.
#include "game/user_ini.h"
#include "training/tsume_battle_records.h"

#include "../app/test_files.h"

#include <gtest/gtest.h>

namespace {

struct battle_fixture : ::testing::Test {
    scratch_folder user;
    std::string ini() const { return user.folder() + "user.ini"; }
    tsume_battle_progress load() const {
        tsume_battle_progress p;
        p.Load(ini());
        return p;
    }
};

TEST_F(battle_fixture, AnEmptyIniStartsAtLevelOneWithNothingChosen) {
    const tsume_battle_progress p = load();
    EXPECT_EQ(p.clevel, 0);
    EXPECT_EQ(p.tlevel, 0);
    EXPECT_EQ(p.problem, tsume_battle_progress::kNone);
    EXPECT_EQ(p.ProgressText(), "完全制覇まであと 216 問\n達成率 216問中0問 0%\n勝率   0勝0敗 0%");
    EXPECT_EQ(p.InfoText(), "");
}

TEST_F(battle_fixture, StoredValuesAreClampedAndTouchedIsReadWhole) {
    std::string touched(216, '0');
    touched[215] = '1';  // the last problem: past any 999-character cut of the other keys
    touched[3] = '9';
    touched[4] = 'x';
    touched.resize(216);
    WriteIniStrings("tsumebattle", {{"problem", "12"}, {"clevel", "30"}, {"tlevel", "99"}, {"solved", "1a1"},
                                    {"touched", touched}},
                    ini());
    const tsume_battle_progress p = load();
    EXPECT_EQ(p.tlevel, 23);
    EXPECT_EQ(p.clevel, 23);
    EXPECT_EQ(p.problem, tsume_battle_progress::kNone) << "a problem outside 0..8 is none";
    EXPECT_TRUE(p.solved[0]);
    EXPECT_FALSE(p.solved[1]);
    EXPECT_TRUE(p.solved[2]);
    EXPECT_EQ(p.touched[23][8], 1);
    EXPECT_EQ(p.touched[0][3], -1);
    EXPECT_EQ(p.touched[0][4], -1) << "any character but 0 and 1 is a failed first attempt";
    WriteIniString("tsumebattle", "touched", "1", ini());
    EXPECT_EQ(load().touched[0][1], 0) << "a short string leaves the rest untried";
}

TEST_F(battle_fixture, FirstAttemptsSolvesAndTheNextLevel) {
    tsume_battle_progress p = load();
    p.problem = 0;
    p.RecordFailure();
    p.RecordSolved();
    EXPECT_EQ(p.touched[0][0], -1) << "failed first, solved later: still a loss";
    EXPECT_TRUE(p.solved[0]);
    for (int n = 1; n < 9; ++n) {
        p.problem = n;
        p.RecordSolved();
    }
    EXPECT_EQ(p.tlevel, 1);
    EXPECT_EQ(p.clevel, 0) << "the level just completed stays chosen";
    EXPECT_EQ(p.InfoText(), "おめでとうございます。\n次のレベルに挑戦できます。");
    EXPECT_TRUE(p.Revealed(4));
    EXPECT_EQ(p.ProgressText(), "完全制覇まであと 207 問\n達成率 216問中9問 4%\n勝率   8勝1敗 88%");
    p.problem = 2;
    EXPECT_TRUE(p.OffersAnswer()) << "a level below the highest offers the solution";
    p.RecordSolved();
    EXPECT_EQ(p.touched[0][2], 1) << "a replay below the highest level changes nothing";
    p.Save(ini());
    EXPECT_EQ(ReadIniString("tsumebattle", "touched", "", ini()).substr(0, 10), "9111111110");
    EXPECT_EQ(ReadIniString("tsumebattle", "solved", "", ini()), "000000000");
    EXPECT_EQ(load().tlevel, 1);
}

TEST_F(battle_fixture, TheLastLevelStaysAndShowsTheEnd) {
    tsume_battle_progress p;
    p.clevel = p.tlevel = 23;
    for (int n = 0; n < 9; ++n) {
        p.problem = n;
        p.RecordSolved();
    }
    EXPECT_EQ(p.tlevel, 23);
    EXPECT_EQ(p.ProgressText(), "完全制覇おめでとうございます");
}

TEST(tsume_battle, TheLineShownIsTheFirstMoveCommentedRight) {
    const kifu_tree tree = LoadTsumeBattleProblem(std::string(HAYATEBAN_TEST_DATA) + "training/", 8, 8);
    ASSERT_NE(tree.root().next(), nullptr);
    EXPECT_NE(tree.root().next()->comment.find("正解"), std::string::npos);
    EXPECT_EQ(LineLength(tree), 1);
    EXPECT_EQ(LineLength(LoadTsumeBattleProblem("/nonexistent/", 0, 0)), 0) << "unreadable: empty";
    EXPECT_EQ(TsumeBattleResultText(true, 1, 1), "正解です！");
    EXPECT_EQ(TsumeBattleResultText(false, 4, 3), "最短手数で詰みませんでした");
    EXPECT_EQ(TsumeBattleResultText(false, 2, 3), "詰みませんでした");
}

} // namespace
