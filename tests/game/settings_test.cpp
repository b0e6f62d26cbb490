#include "game/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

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
    EXPECT_EQ(s.GetMateTimeSeconds(), 60);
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
    // The think limit of a move and the mate check's limit (0: none) by the same choice of the two combos.
    const struct {
        int setting;
        int ms;
        int mate_seconds;
    } limits[] = {{-1, 29500, 60}, {0, 29500, 30}, {1, 59500, 60}, {2, 179500, 180}, {3, 999000, 0}, {4, 29500, 60}};
    for (const auto& c : limits) {
        s.max_search_time = c.setting;
        s.mate_time = c.setting;
        EXPECT_EQ(s.GetMaxSearchTimeMs(), c.ms) << c.setting;
        EXPECT_EQ(s.GetMateTimeSeconds(), c.mate_seconds) << c.setting;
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
    a.mate_time = 2;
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
    EXPECT_EQ(b.mate_time, 2);
    EXPECT_EQ(b.joseki_max(), "abc");
}

}  // namespace

namespace {

class PagesTest : public SettingsTest {};

TEST_F(PagesTest, AFirstStartWithoutAFileHasThePagesDefaults) {
    SetteiSettings s;
    s.LoadSettings(path, 8);
    const SoundSettings& snd = s.sound;
    EXPECT_EQ((std::array{snd.komaoto, snd.aisatsu, snd.byoyomi, snd.yomiage1, snd.yomiage2, snd.voice,
                          snd.voice_byou}),
              (std::array{1, 1, 1, 1, 1, 0, 0}));
    const GraphicSettings& g = s.graphic;
    EXPECT_EQ((std::array{g.size, g.moji, g.narigoma, g.bg, g.kfontsize, g.dansuji, g.animation, g.kao,
                          g.komakage, g.kouzaarrow}),
              (std::array{999, 0, 1, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(g.RecordFontPointSize(), 9);
    const SaigenSettings& k = s.saigen;
    EXPECT_EQ((std::array{k.speed, k.bunki, k.haichaku, k.regcsa, k.replayskip}), (std::array{50, 1, 1, 0, 0}));
    EXPECT_EQ(k.ReplayStepMs(), 2600);
    EXPECT_EQ(s.computer.kento, 3);
}

// A hand-edited value outside a page's choices must not index past a list of names, pictures or sizes.
TEST_F(PagesTest, StoredValuesOutsideAChoiceListFallBack) {
    const struct {
        const char* section;
        const char* key;
        int stored;
        int loaded;
    } cases[] = {
        {"sound", "voice", 2, 0},         {"sound", "voice", 1, 1},          {"sound", "voice", -1, 0},
        {"sound", "voice_byou", 5, 0},    {"sound", "voice_byou", 1, 1},     {"sound", "komaoto", 0, 0},
        {"graphic", "size", 999, 999},    {"graphic", "size", 3, 3},         {"graphic", "size", 4, 999},
        {"graphic", "size", -1, 999},     {"graphic", "moji", 4, 4},         {"graphic", "moji", 5, 0},
        {"graphic", "narigoma", 2, 1},    {"graphic", "narigoma", 0, 0},     {"graphic", "bg", 1, 1},
        {"graphic", "bg", 2, 0},          {"graphic", "kfontsize", 7, 7},    {"graphic", "kfontsize", 8, 0},
        {"graphic", "kfontsize", -3, 0},  {"graphic", "dansuji", 0, 0},      {"replay", "speed", 0, 0},
        {"replay", "speed", 100, 100},    {"replay", "speed", 101, 100},     {"replay", "speed", -5, 0},
        {"kifu", "regcsa", 1, 1},         {"dojo", "replayskip", 1, 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_file_atomic(path, ""));
        ASSERT_TRUE(WriteIniInt(c.section, c.key, c.stored, path));
        SetteiSettings s;
        s.LoadSettings(path, 8);
        const std::map<std::string, int> loaded = {
            {"voice", s.sound.voice},       {"voice_byou", s.sound.voice_byou}, {"komaoto", s.sound.komaoto},
            {"size", s.graphic.size},       {"moji", s.graphic.moji},           {"narigoma", s.graphic.narigoma},
            {"bg", s.graphic.bg},           {"kfontsize", s.graphic.kfontsize}, {"dansuji", s.graphic.dansuji},
            {"speed", s.saigen.speed},      {"regcsa", s.saigen.regcsa},        {"replayskip", s.saigen.replayskip},
        };
        EXPECT_EQ(loaded.at(c.key), c.loaded) << "[" << c.section << "] " << c.key << "=" << c.stored;
    }
}

TEST_F(PagesTest, SaveThenLoadGivesTheSamePagesInTheirSections) {
    SetteiSettings a;
    a.sound = {0, 0, 1, 0, 1, 1, 1};
    a.graphic = {2, 4, 0, 1, 7, 0, 0, 1, 0, 1};
    a.saigen = {100, 0, 0, 1, 1};
    a.computer.kento = 7;
    ASSERT_TRUE(a.SaveSettings(path));
    EXPECT_EQ(ReadIniInt("replay", "speed", -1, path), 100);
    EXPECT_EQ(ReadIniInt("kifu", "haichaku", -1, path), 0);
    EXPECT_EQ(ReadIniInt("dojo", "replayskip", -1, path), 1);
    EXPECT_EQ(ReadIniInt("graphic", "kfontsize", -1, path), 7);
    EXPECT_EQ(ReadIniInt("sound", "voice_byou", -1, path), 1);

    SetteiSettings b;
    b.LoadSettings(path, 8);
    EXPECT_EQ(b.computer.kento, 7);
    const auto sound = [](const SoundSettings& s) {
        return std::array{s.komaoto, s.aisatsu, s.byoyomi, s.yomiage1, s.yomiage2, s.voice, s.voice_byou};
    };
    const auto graphic = [](const GraphicSettings& g) {
        return std::array{g.size, g.moji, g.narigoma, g.bg, g.kfontsize, g.dansuji, g.animation, g.kao,
                          g.komakage, g.kouzaarrow};
    };
    const auto saigen = [](const SaigenSettings& k) {
        return std::array{k.speed, k.bunki, k.haichaku, k.regcsa, k.replayskip};
    };
    EXPECT_EQ(sound(b.sound), sound(a.sound));
    EXPECT_EQ(graphic(b.graphic), graphic(a.graphic));
    EXPECT_EQ(saigen(b.saigen), saigen(a.saigen));
    EXPECT_EQ(b.graphic.RecordFontPointSize(), 16);

    // Saving what was loaded changes no byte of the file.
    std::string before, after;
    ASSERT_TRUE(read_whole_file(path, before));
    ASSERT_TRUE(b.SaveSettings(path));
    ASSERT_TRUE(read_whole_file(path, after));
    EXPECT_EQ(after, before);
}

TEST(SoundVoices, EachVoiceHasItsFolder) {
    EXPECT_EQ(SoundSettings::VoiceFolder(0), "wav/suzuran/");
    EXPECT_EQ(SoundSettings::VoiceFolder(1), "wav/ajisai/");
}

}  // namespace

namespace {

TEST(ScreenChanges, BoardShapingSettingsReloadTheFontAloneRelayouts) {
    using field = int GraphicSettings::*;
    const struct {
        field changed;
        int value;
        ScreenChange expected;
    } cases[] = {
        {&GraphicSettings::size, 2, ScreenChange::reload},
        {&GraphicSettings::moji, 3, ScreenChange::reload},
        {&GraphicSettings::narigoma, 0, ScreenChange::reload},
        {&GraphicSettings::bg, 1, ScreenChange::reload},
        {&GraphicSettings::dansuji, 0, ScreenChange::reload},
        {&GraphicSettings::dansuji, 2, ScreenChange::none}, // still on
        {&GraphicSettings::kfontsize, 5, ScreenChange::relayout},
        {&GraphicSettings::animation, 0, ScreenChange::none},
        {&GraphicSettings::kao, 0, ScreenChange::none},
        {&GraphicSettings::komakage, 0, ScreenChange::none},
        {&GraphicSettings::kouzaarrow, 0, ScreenChange::none},
    };
    GraphicSettings before;
    before.size = 1;
    for (const auto& c : cases) {
        GraphicSettings after = before;
        after.*c.changed = c.value;
        EXPECT_EQ(CompareScreenSettings(before, after), c.expected) << c.value;
    }
    GraphicSettings both = before;
    both.kfontsize = 3;
    both.bg = 1;
    EXPECT_EQ(CompareScreenSettings(before, both), ScreenChange::reload);
}

}  // namespace
