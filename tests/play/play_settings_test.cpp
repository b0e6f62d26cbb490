/*
 * Pins down how play settings travel from an ini file into a PlaySettings object and on into a
 * GameSetup, a computer's display name and the text that announces a game. The file tests write to
 * a temporary folder, so no user file is touched; the mapping tests set fields directly and need
 * no file. In the paired arrays index 0 is the first player and index 1 the second. A player value
 * of 1 is a human and 0 a computer.
 */
#include "play/play_settings.h"

#include <gtest/gtest.h>

#include "game/levels.h"
#include "game/user_ini.h"
#include "tests/platform/temp_folder.h"

namespace {

TEST(PlaySettings, MissingFileKeepsTheDefaults) {
    TempFolder folder;
    PlaySettings s;
    s.LoadSettings(folder / "user.ini");
    EXPECT_EQ(s.player, (std::array<int, 2>{1, 0}));
    EXPECT_EQ(s.level, (std::array<int, 2>{9, 9}));
    EXPECT_EQ(s.name[1], "疾風<全戦型> ５級");
    EXPECT_EQ(s.tmp_name, (std::array<std::string, 2>{"疾風<全戦型> ５級", "あなた"}));
    EXPECT_EQ(s.byouyomi, (std::array<int, 2>{3, 3}));
    // The default computer name is the name the dialog builds for the default computer.
    EXPECT_EQ(ComputerPlayerName(s.senkei[1], s.kifuu[1], s.level[1]), s.name[1]);
}

TEST(PlaySettings, SaveAndLoadKeepEveryKeyAndLeaveOtherKeysAlone) {
    TempFolder folder;
    const std::string ini = folder / "user.ini";
    // This key belongs to another part of the program but shares the section, so it would vanish
    // if the save rewrote the section instead of single keys.
    ASSERT_TRUE(WriteIniString("normal", "serialio", "COM3", ini));
    PlaySettings s;
    s.teai = 4;
    s.player = {0, 1};
    s.kifuu = {2, 0};
    s.level = {34, 3};
    s.name = {"疾風<北岡里緒> Pro+6", "太郎"};
    s.tmp_name = {"疾風<北岡里緒> Pro+6", "太郎"};
    // Set away from the default, so that the 0 read back can only come from the fresh object.
    s.from_current = 1;
    s.senkei = {1, 2};
    s.limit = {1, 0};
    s.mochi = {999, 0};
    s.kouryo = {0, 5};
    s.byouyomi = {6, 1};
    ASSERT_TRUE(s.SaveSettings(ini));

    PlaySettings r;
    r.LoadSettings(ini);
    EXPECT_EQ(r.teai, 4);
    EXPECT_EQ(r.player, s.player);
    EXPECT_EQ(r.kifuu, s.kifuu);
    EXPECT_EQ(r.level, s.level);
    EXPECT_EQ(r.name, s.name);
    EXPECT_EQ(r.tmp_name, s.tmp_name);
    EXPECT_EQ(r.from_current, 0) << "the start choice is not stored";
    EXPECT_EQ(r.senkei, s.senkei);
    EXPECT_EQ(r.limit, s.limit);
    EXPECT_EQ(r.mochi, s.mochi);
    EXPECT_EQ(r.kouryo, s.kouryo);
    EXPECT_EQ(r.byouyomi, s.byouyomi);
    EXPECT_EQ(ReadIniString("normal", "serialio", "", ini), "COM3");
    // The file holds the row of the strength list, not the level number: row 34 is level 36 in the
    // mapping cases below.
    EXPECT_EQ(ReadIniString("normal", "level0", "", ini), "34");
}

TEST(PlaySettings, HandEditedValuesStayInsideTheLists) {
    TempFolder folder;
    const std::string ini = folder.write("user.ini",
                                         "[normal]\r\nteai=12\r\nkifuu1=7\r\nlevel0=99\r\nbyouyomi1=9\r\nmochi0=5000\r\n");
    PlaySettings s;
    s.LoadSettings(ini);
    // Values past the end are pulled to the last valid entry rather than replaced by the default:
    // 12 becomes 9, and 5000 minutes become 999.
    EXPECT_EQ(s.teai, 9);
    EXPECT_EQ(s.kifuu[1], 2);
    EXPECT_EQ(s.level[0], kStrengthRows - 1);
    EXPECT_EQ(s.byouyomi[1], 6);
    EXPECT_EQ(s.mochi[0], 999);
}

TEST(PlaySettings, ANameCp932CannotHoldIsStoredWithAQuestionMark) {
    TempFolder folder;
    const std::string ini = folder / "user.ini";
    PlaySettings s;
    // CP932 has a code for the first character but none for the emoji. The four UTF-8 bytes of the
    // emoji must turn into one question mark, not four.
    s.name[0] = "あ😀";
    ASSERT_TRUE(s.SaveSettings(ini)) << "the other keys are not lost for one character";
    EXPECT_EQ(ReadIniString("normal", "name0", "", ini), "あ?");
}

TEST(PlaySettings, ComputerPlayerName) {
    // The arguments are opening style, play style and strength row. Kyu rows count downwards: row
    // 0 is 14級, row 9 is 14 - 9 = ５級, and row 14 is the first dan grade.
    EXPECT_EQ(ComputerPlayerName(0, 0, 9), "疾風<全戦型> ５級");
    EXPECT_EQ(ComputerPlayerName(2, 0, 0), "疾風<振飛車> 14級");
    EXPECT_EQ(ComputerPlayerName(2, 1, 34), "疾風<清瀬沙耶> Pro+6") << "a play style replaces the opening style";
    EXPECT_EQ(ComputerPlayerName(0, 2, 14), "疾風<北岡里緒> 初段");
}

// The settings of a computer (second player) against a human, timed on both sides.
PlaySettings timed_game() {
    PlaySettings s;
    s.player = {1, 0};
    s.limit = {1, 1};
    s.mochi = {30, 999};
    // These are list rows, not seconds: row 6 comes out as 60 seconds of byo-yomi. The main time
    // above is in minutes, so 999 becomes 999 * 60 seconds.
    s.byouyomi = {3, 6};
    s.kouryo = {2, 10};
    return s;
}

// Long thinking needs four things at once: a computer player, the last strength row, a time limit
// and 999 minutes. The cases take one away at a time. Without it the level is the row plus 2, as
// in 34 + 2 = 36; with it the top row plays at 41.
TEST(GameSetupMapping, StrengthAndLongThink) {
    struct {
        const char* what;
        int player, level, limit, mochi;
        int budget_level;
        bool long_think;
    } const cases[] = {
        {"level 36 with 999 minutes thinks long", 0, 34, 1, 999, 41, true},
        {"998 minutes plays level 36", 0, 34, 1, 998, 36, false},
        {"untimed never thinks long", 0, 34, 0, 999, 36, false},
        {"one row below the last", 0, 33, 1, 999, 35, false},
        {"a human is never long-thinking", 1, 34, 1, 999, 36, false},
        {"level 11", 0, 9, 0, 10, 11, false},
    };
    for (const auto& c : cases) {
        PlaySettings s;
        s.player = {1, c.player};
        s.level[1] = c.level;
        s.limit[1] = c.limit;
        s.mochi[1] = c.mochi;
        const GameSetup setup = MakeGameSetup(s, {});
        EXPECT_EQ(setup.strength[1], LevelRating(c.budget_level)) << c.what;
        EXPECT_EQ(s.IsLongThink(1), c.long_think) << c.what;
        const std::string text = StartMessageText(s, 0, {});
        // The announcement must carry the long-think mark in exactly the cases where IsLongThink
        // says so.
        EXPECT_EQ(text.find("（長考）") != std::string::npos, c.long_think) << c.what;
    }
}

TEST(GameSetupMapping, ClocksKindsBooksAndFlags) {
    PlaySettings s = timed_game();
    s.kifuu = {2, 1};
    s.senkei = {2, 1};
    // The first side keeps its 30 minutes, its byo-yomi row and its consideration time in the
    // settings. Switching off the limit must override all three, giving -1, 0 and 0.
    s.limit[0] = 0;
    // The braces hold the handicap of the shown record, the pondering switch and the number of
    // search threads.
    const GameSetup setup = MakeGameSetup(s, {0, true, 3});
    EXPECT_EQ(setup.player_kind, (std::array<int, 2>{1, 0}));
    EXPECT_EQ(setup.main_time, (std::array<int, 2>{-1, 999 * 60})) << "untimed is -1";
    EXPECT_EQ(setup.byoyomi, (std::array<int, 2>{0, 60}));
    EXPECT_EQ(setup.consideration, (std::array<int, 2>{0, 10}));
    EXPECT_EQ(setup.player_book, (std::array<int, 2>{0, 1})) << "a human has no book";
    EXPECT_EQ(setup.opening_mask, (std::array<int, 2>{2, 1}));
    // The style comes from the second side, the computer. The human's own value of 2 has no
    // effect.
    EXPECT_EQ(setup.style_key, "suzuran");
    EXPECT_TRUE(setup.ponder);
    EXPECT_FALSE(setup.teaching);
    EXPECT_EQ(setup.search_threads, 3);
    EXPECT_EQ(setup.name, s.name);

    EXPECT_FALSE(MakeGameSetup(s, {0, false, 0}).ponder) << "pondering off";
    s.player = {1, 1};
    EXPECT_FALSE(MakeGameSetup(s, {0, true, 0}).ponder) << "human against human";
    EXPECT_EQ(MakeGameSetup(s, {}).style_key, "") << "no computer, no style";
}

TEST(GameSetupMapping, TheSecondComputerStyleWinsAndHandicapFollowsTheStart) {
    PlaySettings s;
    s.player = {0, 0};
    s.kifuu = {1, 2};
    s.teai = 3;
    EXPECT_EQ(MakeGameSetup(s, {}).style_key, "ajisai");
    s.kifuu = {1, 0};
    // With no play style on the second side, the first computer's style is used instead.
    EXPECT_EQ(MakeGameSetup(s, {}).style_key, "suzuran");
    EXPECT_EQ(MakeGameSetup(s, {7, true, 0}).handicap, 3) << "from the initial position: the chosen handicap";
    s.from_current = 1;
    EXPECT_EQ(MakeGameSetup(s, {7, true, 0}).handicap, 7) << "from the shown position: the record's handicap";
}

TEST(StartMessage, EvenHandicapAndStyles) {
    PlaySettings s;
    EXPECT_EQ(StartMessageText(s, 0, {}),
              "先手 あなた\n\n           vs \n\n後手 疾風<全戦型> ５級\n\nの対局を始めます");
    // A handicap other than 0 also changes the side titles from 先手 and 後手 to 下手 and 上手.
    EXPECT_EQ(StartMessageText(s, 2, {"駒得+10 ", "駒得+10 寄せ-20 "}),
              "下手 あなた\n\n           vs \n\n上手 疾風<全戦型> ５級 (棋風：駒得+10 寄せ-20 ) \n\nの対局を始めます")
        << "a style is shown for the computer only";
}

}  // namespace
