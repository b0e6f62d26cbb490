// The rules of character games, teaching games, trophies and play on from a resignation position, without a
// window: the tables, the stored sections, the GameSetups, and the record of the challenges.
#include <gtest/gtest.h>

#include "game/engine_turn.h"
#include "game/levels.h"
#include "game/think_controller.h"
#include "game/user_ini.h"
#include "platform/file_io.h"
#include "play/characters.h"
#include "play/teaching.h"
#include "play/trophies.h"
#include "records/kifu_tree.h"
#include "tests/platform/temp_folder.h"
#include "viewing/toryo_fight.h"


namespace {

TEST(Characters, StyleRowsBecomeStoredStylesOfTheirSide) {
    struct row_case {
        int index;
        int side_word;
        std::array<int, 4> values;  // komadoku, hataraki, yose, nyugyoku
        const char* section;
        const char* book;
    } cases[] = {
        {0, 0, {30, 70, 25, 25}, "kifuu1", "/p/kifuu/aoi.hjs"},
        {3, -1, {50, 70, 50, 50}, "kifuu2", "/p/kifuu/kaicho.hjs"},
        {7, -1, {0, 85, 25, 20}, "kifuu2", "/p/kifuu/shira.hjs"},
        {99, 0, {0, 85, 25, 20}, "kifuu1", "/p/kifuu/shira.hjs"},  // out of the table: the last row
    };
    for (const row_case& c : cases) {
        const PlayStyle s = CharacterStyle(c.index, c.side_word, "/p/");
        EXPECT_EQ((std::array<int, 4>{s.komadoku, s.hataraki, s.yose, s.nyugyoku}), c.values) << c.index;
        EXPECT_STREQ(s.SectionName(), c.section) << c.index;
        EXPECT_EQ(s.joseki, PlayStyle::kFileBook);
        EXPECT_EQ(s.GetBookFileName("/user.hjs"), c.book) << c.index;
    }
    EXPECT_EQ(CharacterPicturePath("/p/", 1), "/p/bmp/rinka/4_1280.bmp");
}

TEST(Characters, SettingsReadOverFixedDefaultsAndStayInRange) {
    TempFolder folder;
    const std::string ini = folder / "user.ini";
    CharaSettings s;
    s.level = 30;  // a current value the file does not hold is not kept
    s.LoadSettings(ini);
    EXPECT_EQ(s.level, 6);
    ASSERT_TRUE(WriteIniInt("chara", "chara", 12, ini));
    ASSERT_TRUE(WriteIniInt("chara", "byouyomi1", 9, ini));
    s.LoadSettings(ini);
    EXPECT_EQ(s.chara, 7);
    EXPECT_EQ(s.byouyomi[1], 6);

    s.pname = "羽生";
    s.psengo = 1;
    s.mochi = {5, 30};
    ASSERT_TRUE(s.SaveSettings(ini));
    CharaSettings back;
    back.LoadSettings(ini);
    EXPECT_EQ(back.pname, "羽生");
    EXPECT_EQ(back.psengo, 1);
    EXPECT_EQ(back.mochi, (std::array<int, 2>{5, 30}));
}

TEST(Characters, GameSetupPutsTheCharacterOnTheOtherSide) {
    CharaSettings s;
    s.chara = 4;
    s.level = 14;
    s.psengo = 1;
    s.limit = {1, 0};
    s.mochi = {3, 10};
    s.byouyomi = {2, 3};
    s.kouryo = {1, 5};
    s.teai = 2;
    GameSetup g = CharacterGameSetup(s, {7, true, 2});
    EXPECT_EQ(s.CharacterSide(), 0);
    EXPECT_EQ(g.player_kind, (std::array<int, 2>{GameSetup::kComputer, GameSetup::kHuman}));
    EXPECT_EQ(g.name, (std::array<std::string, 2>{"辻本", "あなた"}));
    EXPECT_EQ(g.strength[0], LevelRating(16));
    EXPECT_EQ(g.strength[1], 8);
    EXPECT_EQ(g.main_time, (std::array<int, 2>{-1, 180})) << "index 0 of the times is the user's";
    EXPECT_EQ(g.byoyomi[1], 20);
    EXPECT_EQ(g.style_key, "tsuji");
    EXPECT_EQ(g.player_book, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(g.handicap, 2);
    s.from_current = 1;
    EXPECT_EQ(CharacterGameSetup(s, {7, true, 2}).handicap, 7) << "from the shown position: the record's";
    EXPECT_TRUE(CharaHandicapLabels(2, false));
    EXPECT_FALSE(CharaHandicapLabels(2, true));
    EXPECT_FALSE(CharaHandicapLabels(0, false));
}

TEST(Characters, TheThinkThreadsTakeTheCharactersStyleOnItsSideOnly) {
    TempFolder folder;
    const std::string ini = folder / "user.ini";
    ASSERT_TRUE(WriteIniInt("kifuu1", "yose", 90, ini));
    ThinkViewState view;
    view.character_game = true;
    view.character_style = CharacterStyle(7, -1, "/p/");
    EXPECT_EQ(TurnPlayStyle(view, -1, ini).hataraki, 85);
    EXPECT_EQ(TurnPlayStyle(view, 0, ini).yose, 90) << "the user's side keeps its stored style";
    view.character_game = false;
    EXPECT_EQ(TurnPlayStyle(view, -1, ini).hataraki, 50) << "after the game the stored style is back";
}

TEST(Teaching, SettingsSetupAndTexts) {
    TempFolder folder;
    const std::string ini = folder / "user.ini";
    ShidouSettings s;
    s.LoadSettings(ini);
    EXPECT_EQ(s.level, 14);
    EXPECT_STREQ(kTeachingStrengths[s.level], "初段");
    EXPECT_EQ(LevelName(s.level + 2), "初段") << "row 14 is level 16, named as the row";
    s.teban = 1;
    s.senkei = 2;
    s.kishi = 1;
    ASSERT_TRUE(s.SaveSettings(ini));
    ShidouSettings back;
    back.LoadSettings(ini);
    EXPECT_EQ(back.kishi, 1);
    EXPECT_EQ(back.teban, 1);

    const GameSetup g = TeachingGameSetup(s, 2, true, 1);
    EXPECT_EQ(g.player_kind, (std::array<int, 2>{GameSetup::kComputer, GameSetup::kHuman}));
    EXPECT_EQ(g.name, (std::array<std::string, 2>{"北岡里緒", "あなた"}));
    EXPECT_EQ(g.strength[0], LevelRating(16));
    EXPECT_EQ(g.opening_mask, (std::array<int, 2>{2, 0}));
    EXPECT_EQ(g.main_time, (std::array<int, 2>{-1, -1}));
    EXPECT_TRUE(g.teaching);
    EXPECT_EQ(g.style_key, "ajisai");
    EXPECT_EQ(g.handicap, 2);

    EXPECT_EQ(TeacherListText(0), "清瀬沙耶女流");
    EXPECT_EQ(TeacherNameVoice(1), "ajisai/ajisai.wav");
    EXPECT_EQ(TeacherGreetingVoice(0, 0), "suzuran/s061.wav");
    EXPECT_EQ(TeacherGreetingVoice(0, 7), "suzuran/s064.wav");
    EXPECT_EQ(QuotedStartMessage({"A", "B"}, 0), "「A（先手） vs B（後手）」\n\nの対局を始めます");
    EXPECT_EQ(QuotedStartMessage({"A", "B"}, 2), "「A（下手） vs B（上手）」\n\nの対局を始めます");
}

TEST(Trophies, LadderAndScale) {
    EXPECT_EQ(ClampTrophyLevel(0), 1);
    EXPECT_EQ(ClampTrophyLevel(11), 10);
    EXPECT_EQ(TrophyPicturePath("/p/", 12), "/p/bmp/trophy/10.bmp");

    EXPECT_EQ(TrophyDrawSize(300, 280, 96, 96), (trophy_size{300, 280}));
    EXPECT_EQ(TrophyDrawSize(300, 280, 144, 144), (trophy_size{375, 420})) << "width grows by half as much";
    EXPECT_EQ(TrophyDrawSize(301, 281, 144, 144), (trophy_size{376, 421})) << "cut to whole pixels";
}

TEST(ToryoFight, RecordRules) {
    TempFolder folder;
    const std::string path = folder.write("toryofight.dat", "1\r\n-1\r\n0\r\n-1\r\n");
    struct rule_case {
        int game;
        bool won;
        bool saved;
        int entry;
    } cases[] = {
        {0, false, true, 1},   // an earlier win stays
        {1, false, true, 0},   // not tried becomes lost
        {2, true, true, 1},    // a win stores 1
        {6, false, true, 0},   // past the end: padded with -1
        {-1, true, false, -1}, // no game: nothing written
    };
    for (const rule_case& c : cases) {
        ToryoFightRecord record(path, 4);
        EXPECT_EQ(record.SaveToryoFight(c.game, c.won), c.saved) << c.game;
        EXPECT_EQ(ToryoFightRecord(path).Entry(c.game), c.entry) << c.game;
    }
    std::string bytes;
    ASSERT_TRUE(read_whole_file(path, bytes));
    EXPECT_EQ(bytes, "1\r\n0\r\n1\r\n-1\r\n-1\r\n-1\r\n0\r\n");
    EXPECT_EQ(ToryoFightRecord(folder / "none.dat", 3).Entries(), (std::vector<int>{-1, -1, -1}));
}

TEST(ToryoFight, AFailedWriteIsReportedAndChangesNothing) {
    TempFolder folder;
    ToryoFightRecord record(folder / "gone/toryofight.dat", 2);
    EXPECT_FALSE(record.SaveToryoFight(1, true));
    EXPECT_EQ(record.Entry(1), -1) << "the record in memory stays as the file is";
}

TEST(ToryoFight, StartAndResult) {
    kifu_tree record;
    EXPECT_FALSE(ToryoFightStart(record)) << "a record without a move";
    kifu_node* first = record.root().add_child(
        kifu_node_data::from_move(make_move(make_square(7, 7), make_square(7, 6), PAWN, false), FIRST), true);
    kifu_node* second = first->add_child(
        kifu_node_data::from_move(make_move(make_square(3, 3), make_square(3, 4), PAWN, false), SECOND), true);
    second->add_child(kifu_node_data::set_result_side(node_result, result_resign, FIRST), true);
    const std::optional<toryo_fight_start> start = ToryoFightStart(record);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->last_move, second) << "the result node is passed over";
    EXPECT_EQ(start->ply, 2);
    EXPECT_EQ(start->user_side, SECOND);

    const GameSetup g = ToryoFightSetup(SECOND, false, 1);
    EXPECT_EQ(g.player_kind, (std::array<int, 2>{GameSetup::kComputer, GameSetup::kHuman}));
    EXPECT_EQ(g.strength[0], LevelRating(28));
    EXPECT_EQ(g.name[0], "疾風<全戦型> 七段");
    EXPECT_EQ(g.main_time, (std::array<int, 2>{-1, -1}));

    struct won_case {
        int winner;
        int user_side;
        bool won;
    } cases[] = {{1, FIRST, true}, {2, SECOND, true}, {1, SECOND, false}, {3, FIRST, false}, {0, FIRST, false}};
    for (const won_case& c : cases) EXPECT_EQ(ToryoFightWon(c.winner, c.user_side), c.won) << c.winner;
}

}  // namespace
