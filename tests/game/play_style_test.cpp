#include "game/play_style.h"

#include <gtest/gtest.h>

#include "game/user_ini.h"
#include "platform/file_io.h"
#include "tests/platform/temp_folder.h"

namespace {

TEST(PlayStyle, FormatSignedInt) {
    EXPECT_EQ(FormatSignedInt(0), " 0");
    EXPECT_EQ(FormatSignedInt(7), "+7");
    EXPECT_EQ(FormatSignedInt(-7), "-7");
    EXPECT_EQ(FormatSignedInt(-50), "-50");
}

TEST(PlayStyle, TheDefaultStyleIsNeutral) {
    const PlayStyle style;
    EXPECT_TRUE(style.IsDefaultStyle());
    EXPECT_EQ(style.StyleText(), "");
    EXPECT_EQ(style.StyleWeights(), (std::array<int, 4>{64, 64, 64, 64}));
}

TEST(PlayStyle, WeightsAndText) {
    struct {
        int komadoku, hataraki, yose, nyugyoku;
        std::array<int, 4> weights;  // material, activity, entering king, attack
        const char* text;
    } const cases[] = {
        {0, 50, 50, 50, {32, 64, 64, 64}, "駒得-50 "},
        {100, 50, 50, 50, {96, 64, 64, 64}, "駒得+50 "},
        {50, 1, 50, 50, {64, 32, 64, 64}, "働き-49 "},  // 1 / 2 truncates to 0
        {50, 50, 0, 50, {64, 64, 64, 0}, "寄せ-50 "},
        {50, 50, 100, 50, {64, 64, 64, 128}, "寄せ+50 "},
        {50, 50, 50, 0, {64, 64, 0, 64}, "入玉-50 "},
        {50, 50, 50, 99, {64, 64, 126, 64}, "入玉+49 "},
        {60, 50, 30, 50, {70, 64, 64, 38}, "駒得+10 寄せ-20 "},
    };
    for (const auto& c : cases) {
        PlayStyle style;
        style.komadoku = c.komadoku;
        style.hataraki = c.hataraki;
        style.yose = c.yose;
        style.nyugyoku = c.nyugyoku;
        EXPECT_FALSE(style.IsDefaultStyle()) << c.text;
        EXPECT_EQ(style.StyleWeights(), c.weights) << c.text;
        EXPECT_EQ(style.StyleText(), c.text);
    }
}

TEST(PlayStyle, BookChoice) {
    PlayStyle style;
    style.joseki_filename = "/books/mine.hjs";
    const struct {
        int choice;
        const char* book;
    } cases[] = {{0, "/home/u/user.hjs"}, {1, ""}, {2, "/books/mine.hjs"}, {3, ""}, {-1, ""}};
    for (const auto& c : cases) {
        style.joseki = c.choice;
        EXPECT_EQ(style.GetBookFileName("/home/u/user.hjs"), c.book) << c.choice;
    }
}

class PlayStyleFile : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder / "user.ini";
};

TEST_F(PlayStyleFile, EachSideHasItsOwnSection) {
    PlayStyle first(0);
    first.komadoku = 70;
    first.joseki = 2;
    first.joseki_filename = "定跡/振り飛車.hjs";
    first.use_kifuu_file = 1;
    first.kifuu_filename = "棋風.mdl";
    ASSERT_TRUE(first.SaveSettings(path));
    PlayStyle second(-1);
    second.yose = 10;
    ASSERT_TRUE(second.SaveSettings(path));

    const PlayStyle a = LoadPlayStyle(0, path);
    EXPECT_EQ(a.komadoku, 70);
    EXPECT_EQ(a.yose, 50);
    EXPECT_EQ(a.joseki, 2);
    EXPECT_EQ(a.joseki_filename, "定跡/振り飛車.hjs");
    EXPECT_EQ(a.use_kifuu_file, 1);
    EXPECT_EQ(a.kifuu_filename, "棋風.mdl");
    const PlayStyle b = LoadPlayStyle(-1, path);
    EXPECT_EQ(b.komadoku, 50);
    EXPECT_EQ(b.yose, 10);
    EXPECT_EQ(ReadIniInt("kifuu2", "yose", 0, path), 10);
}

TEST_F(PlayStyleFile, MissingKeysKeepCurrentValuesExceptTheStyleFile) {
    ASSERT_TRUE(write_file_atomic(path, "[kifuu1]\r\nhataraki=20\r\n"));
    PlayStyle style(0);
    style.yose = 80;
    style.joseki_filename = "kept.hjs";
    style.kifuu_filename = "dropped.mdl";
    style.LoadSettings(path);
    EXPECT_EQ(style.hataraki, 20);
    EXPECT_EQ(style.yose, 80);
    EXPECT_EQ(style.joseki_filename, "kept.hjs");
    EXPECT_EQ(style.kifuu_filename, "");
}

TEST_F(PlayStyleFile, PreferencesOutsideTheSliderRangeAreKeptInRange) {
    ASSERT_TRUE(write_file_atomic(path, "[kifuu1]\r\nkomadoku=2147483647\r\nhataraki=-20\r\nyose=101\r\n"));
    const PlayStyle style = LoadPlayStyle(0, path);
    EXPECT_EQ(style.komadoku, 100);
    EXPECT_EQ(style.hataraki, 0);
    EXPECT_EQ(style.yose, 100);
    EXPECT_EQ(style.StyleWeights(), (std::array<int, 4>{96, 32, 64, 128}));
}

}  // namespace
