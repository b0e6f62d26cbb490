#include "play/byoyomi_voices.h"

#include <gtest/gtest.h>

#include "tests/game/fake_time.h"

namespace {

// One turn of a clock with the given time control, updated every 100 ms as the view's timer does, for `seconds`
// seconds; every call is written "second:name".
std::vector<std::string> calls_of_turn(int main_seconds, int byoyomi, int units, int seconds) {
    fake_time time;
    GameClock clock(&time);
    clock.Init(main_seconds, byoyomi, units);
    clock.Start();
    std::vector<std::string> calls;
    for (int tick = 1; tick <= seconds * 10; ++tick) {
        const GameClock before = clock;
        time.advance_ms(100);
        clock.Update(GameClock::kTruncate);
        std::vector<int> list;
        ScheduleByoyomiVoices(before, clock, list);
        for (int index : list) calls.push_back(std::to_string(tick / 10) + ":" + ByoyomiVoiceName(index));
    }
    return calls;
}

using calls = std::vector<std::string>;

TEST(ByoyomiVoices, NameTableAndFolders) {
    EXPECT_EQ(ByoyomiVoiceName(0), "5byou.wav");
    EXPECT_EQ(ByoyomiVoiceName(16), "58byou.wav");
    EXPECT_EQ(ByoyomiVoiceName(26), "10.wav");
    EXPECT_EQ(ByoyomiVoiceName(36), "enter_last_kouryo.wav");
    EXPECT_EQ(ByoyomiVoiceName(46), "rest_9minute.wav");
    EXPECT_EQ(ByoyomiVoiceName(53), "lt60.wav");
    EXPECT_EQ(ByoyomiVoiceName(64), "sum_10kouryo.wav");
    EXPECT_EQ(ByoyomiVoiceName(65), "blank.wav");
    EXPECT_EQ(ByoyomiVoiceName(66), "") << "66 entries";
    EXPECT_EQ(ByoyomiVoiceName(-1), "");

    const std::vector<std::string> paths =
        ByoyomiVoicePaths({5, 47, 36, 38, 65, 99}, "/p/", "wav/byou/", "wav/voice/");
    EXPECT_EQ(paths, (calls{"/p/wav/byou/20byou.wav", "/p/wav/voice/mochi_finished.wav",
                            "/p/wav/byou/enter_last_kouryo.wav", "/p/wav/byou/rest_1minute.wav",
                            "/p/wav/voice/blank.wav"}));
}

TEST(ByoyomiVoices, ThirtySecondsWithoutUnitsCountsTheLastTen) {
    // "30byou" is never called: a 30-second period never reaches its second 30.
    EXPECT_EQ(calls_of_turn(0, 30, 0, 30), (calls{"20:20byou.wav", "21:1.wav", "22:2.wav", "23:3.wav", "24:4.wav",
                                                 "25:5.wav", "26:6.wav", "27:7.wav", "28:8.wav", "29:9.wav"}));
}

TEST(ByoyomiVoices, WithUnitsLeftOnlyTheMarksAreCalled) {
    EXPECT_EQ(calls_of_turn(0, 30, 3, 29), (calls{"20:20byou.wav", "25:25byou.wav", "28:28byou.wav"}));
    EXPECT_EQ(calls_of_turn(0, 60, 2, 59), (calls{"50:50byou.wav", "55:55byou.wav", "58:58byou.wav"}));
    EXPECT_EQ(calls_of_turn(0, 10, 2, 9), (calls{"5:5byou.wav", "8:8byou.wav"}));
}

TEST(ByoyomiVoices, TenSecondsWithoutUnits) {
    EXPECT_EQ(calls_of_turn(0, 10, 0, 10), (calls{"5:5.wav", "6:6.wav", "7:7.wav", "8:8.wav", "9:9.wav"}));
    EXPECT_EQ(calls_of_turn(0, 20, 0, 12), (calls{"10:10byou.wav", "11:1.wav", "12:2.wav"}));
}

TEST(ByoyomiVoices, EnteringConsiderationMinutes) {
    // 10 s of byo-yomi, then the two units one minute each.
    const calls all = calls_of_turn(0, 10, 2, 130);
    const calls expected_start = {"5:5byou.wav", "8:8byou.wav", "10:enter_kouryo1.wav", "10:rest_1minute.wav"};
    ASSERT_GE(all.size(), expected_start.size());
    EXPECT_EQ(calls(all.begin(), all.begin() + 4), expected_start);
    // In the first unit (one left) the minute is marked; entering the last pushes the last-unit words.
    EXPECT_NE(std::find(all.begin(), all.end(), "60:50byou.wav"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "68:58byou.wav"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "70:enter_last_kouryo.wav"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "70:rest_nothing.wav"), all.end());
    // In the last unit the countdown of a unit-less minute runs: 50 s, then the seconds.
    EXPECT_NE(std::find(all.begin(), all.end(), "120:50byou.wav"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "129:9.wav"), all.end());
}

TEST(ByoyomiVoices, MainTimeRunningOut) {
    EXPECT_EQ(calls_of_turn(60, 30, 2, 61),
              (calls{"60:mochi_finished.wav", "60:lt30.wav", "60:blank.wav", "60:tadashi.wav", "60:sum_2kouryo.wav"}));
    EXPECT_EQ(calls_of_turn(60, 60, 0, 61), (calls{"60:mochi_finished.wav", "60:lt60.wav"}));
    // Without byo-yomi the last minute of the main time is announced.
    EXPECT_EQ(calls_of_turn(120, 0, 0, 119), (calls{"60:rest_1minute.wav"}));
}

TEST(ByoyomiVoices, LengthsOutsideTheTablesCallNothingFromThem) {
    // 90 s (a story game may give any length): neither the ten-before-end call nor an "lt" entry exists.
    EXPECT_EQ(calls_of_turn(60, 90, 0, 61), (calls{"60:mochi_finished.wav"}));
    EXPECT_EQ(calls_of_turn(0, 90, 2, 89), calls{}) << "no mark lies in the last ten seconds of 90";
    const calls free_length = calls_of_turn(0, 25, 0, 25);
    EXPECT_EQ(free_length, (calls{"16:6.wav", "17:7.wav", "18:8.wav", "19:9.wav", "21:1.wav", "22:2.wav", "23:3.wav",
                                  "24:4.wav"}))
        << "never the '58byou' that second 20 would index";
}

TEST(ByoyomiVoices, UntimedAndFirstUpdateCallNothing) {
    EXPECT_EQ(calls_of_turn(-1, 0, 0, 100), calls{});
    fake_time time;
    GameClock stopped(&time);
    stopped.Init(0, 30, 0);
    GameClock running = stopped;
    running.Start();
    time.advance_ms(25000);
    running.Update(GameClock::kTruncate);
    std::vector<int> list;
    ScheduleByoyomiVoices(stopped, running, list);
    EXPECT_TRUE(list.empty()) << "the phase before the first update is none";
}

}  // namespace
