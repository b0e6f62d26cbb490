#include "game/settings.h"

#include <gtest/gtest.h>

#include "game/user_ini.h"
#include "platform/file_io.h"
#include "tests/platform/temp_folder.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder / "user.ini";
};

TEST(ThreadCounts, AutomaticIsTheProcessorCountWithin1To8) {
    struct {
        int requested;
        int processors;
        int threads;
    } const cases[] = {
        {0, 4, 4},  {-3, 16, 8}, {9, 2, 2}, {9, 12, 8}, {0, 0, 1},
        {1, 16, 1}, {5, 2, 5},   {8, 1, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchThreadCount(c.requested, c.processors), c.threads) << c.requested << "/" << c.processors;
    }
    EXPECT_GE(DefaultThreadCount(), 1);
    EXPECT_LE(DefaultThreadCount(), 8);
}

TEST_F(SettingsTest, AFirstStartWithoutAFileHasTheDefaults) {
    ComputerSettings s;
    s.LoadSettings(path, 8);
    EXPECT_EQ(s.yosouyomi, 1);
    EXPECT_EQ(s.learn, 1);
    EXPECT_EQ(s.hint, 29);
    EXPECT_EQ(s.kento, 3);
    EXPECT_EQ(s.max_search_time, 0);
    EXPECT_EQ(s.search_parallel_num, 0);
    EXPECT_EQ(s.joseki_max(), "40");
    EXPECT_EQ(s.GetJosekiMax(), 40);
    EXPECT_EQ(s.GetMaxSearchTimeMs(), 29500);
    EXPECT_EQ(s.LevelSetting(), 29);
}

TEST_F(SettingsTest, MissingKeysKeepTheCurrentValues) {
    ASSERT_TRUE(write_file_atomic(path, "[computer]\r\nlearn=0\r\n"));
    ComputerSettings s;
    s.hint = 10;
    s.set_joseki_max("25");
    s.LoadSettings(path, 8);
    EXPECT_EQ(s.learn, 0);
    EXPECT_EQ(s.hint, 10);
    EXPECT_EQ(s.joseki_max(), "25");
}

TEST_F(SettingsTest, StoredThreadCountTooLargeForTheMachineIsAutomatic) {
    struct {
        int stored;
        int processors;
        int loaded;
    } const cases[] = {
        {12, 8, 0}, {8, 4, 0}, {8, 16, 8}, {4, 4, 4}, {-2, 4, -2}, {1, 0, 1}, {2, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteIniInt("computer", "search_parallel_num", c.stored, path));
        ComputerSettings s;
        s.LoadSettings(path, c.processors);
        EXPECT_EQ(s.search_parallel_num, c.loaded) << c.stored << " on " << c.processors;
    }
}

TEST_F(SettingsTest, CandidateCountStaysWithinTheTable) {
    const struct {
        int stored;
        int loaded;
    } cases[] = {{0, 0}, {9, 9}, {10, 9}, {-1, 0}, {2147483647, 9}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteIniInt("computer", "kento", c.stored, path));
        ComputerSettings s;
        s.LoadSettings(path, 8);
        EXPECT_EQ(s.kento, c.loaded) << c.stored;
    }
}

TEST(ComputerGetters, ThinkLimitJosekiMaxAndHintLevel) {
    ComputerSettings s;
    const struct {
        int setting;
        int ms;
    } limits[] = {{-1, 29500}, {0, 29500}, {1, 59500}, {2, 179500}, {3, 999000}, {4, 29500}};
    for (const auto& c : limits) {
        s.max_search_time = c.setting;
        EXPECT_EQ(s.GetMaxSearchTimeMs(), c.ms) << c.setting;
    }
    const struct {
        const char* text;
        int value;
    } joseki[] = {{"40", 40}, {"abc", 0}, {"", 0}, {"12a", 12}, {"0", 0}};
    for (const auto& c : joseki) {
        s.set_joseki_max(c.text);
        EXPECT_EQ(s.GetJosekiMax(), c.value) << c.text;
    }
    s.hint = 35;
    EXPECT_EQ(s.LevelSetting(), -1);
    s.hint = 34;
    EXPECT_EQ(s.LevelSetting(), 34);
}

TEST_F(SettingsTest, SaveThenLoadGivesTheSameSettings) {
    ComputerSettings a;
    a.yosouyomi = 0;
    a.learn = 0;
    a.hint = 12;
    a.kento = 9;
    a.max_search_time = 2;
    a.search_parallel_num = 3;
    a.set_joseki_max("abc");
    ASSERT_TRUE(a.SaveSettings(path));
    ComputerSettings b;
    b.LoadSettings(path, 4);
    EXPECT_EQ(b.yosouyomi, 0);
    EXPECT_EQ(b.learn, 0);
    EXPECT_EQ(b.hint, 12);
    EXPECT_EQ(b.kento, 9);
    EXPECT_EQ(b.max_search_time, 2);
    EXPECT_EQ(b.search_parallel_num, 3);
    EXPECT_EQ(b.joseki_max(), "abc");
}

}  // namespace
