/*
 * Table-driven checks of the rules for thinking time, strength reduction on a short clock, and
 * resignation. The time and resignation rules are called with plain numbers, while the strength
 * cut reads a GameClock driven by fake time, so no test waits. Each row's expectation prints its
 * input or reason on failure.
 */
#include "game/turn_rules.h"

#include <gtest/gtest.h>

#include "tests/game/fake_time.h"

namespace {

// Seconds become milliseconds less 800, bounded by max_ms and 500: 30 gives 29200, while 1 leaves
// 200 and is raised to 500. 2147483 is the most whole seconds whose milliseconds fit a signed
// 32-bit int.
TEST(TurnRules, ThinkLimitKeeps800MsInHandAndGivesAtLeast500) {
    struct {
        int remaining;
        int max_ms;
        int limit;
    } const cases[] = {
        {1, 59500, 500},   {0, 59500, 500},     {-60, 29500, 500},   {100, 59500, 59500},
        {30, 59500, 29200}, {99999, 999000, 999000}, {2147483, 29500, 29500},
    };
    for (const auto& c : cases) EXPECT_EQ(ThinkLimitMs(c.remaining, c.max_ms), c.limit) << c.remaining;
}

TEST(TurnRules, LevelCutCaps) {
    struct {
        int remaining;
        int cap;
    } const cases[] = {{-5, 800}, {9, 800}, {10, 900}, {19, 900}, {25, 1000}, {39, 1000}, {40, 1100},
                       {79, 1100}, {80, 1200}, {159, 1200}, {160, 1300}, {319, 1300}, {320, 9900}};
    for (const auto& c : cases) EXPECT_EQ(LevelCutCap(c.remaining), c.cap) << c.remaining;
}

TEST(TurnRules, LevelCutOnlyForAnEngineOnMainTimeAlone) {
    struct {
        int main;
        int byoyomi;
        int units;
        int used;
        bool engine;
        double strength;
        bool cut;
        double after;
        const char* why;
    } const cases[] = {
        {600, 0, 0, 591, true, 1809, true, 800, "9 s left"},
        {600, 0, 0, 575, true, 1809, true, 1000, "25 s left"},
        {600, 0, 0, 279, true, 1809, false, 1809, "321 s left: cap 9900"},
        {600, 0, 0, 575, true, 823, false, 823, "already below the cap"},
        {600, 0, 0, 591, false, 1809, false, 1809, "human side"},
        {600, 30, 0, 591, true, 1809, false, 1809, "byo-yomi"},
        {600, 0, 1, 591, true, 1809, false, 1809, "consideration units"},
        {-1, 0, 0, 591, true, 1809, false, 1809, "untimed"},
    };
    for (const auto& c : cases) {
        // A fresh clock per row keeps used time from carrying over.
        fake_time time;
        GameClock clock(&time);
        clock.Init(c.main, c.byoyomi, c.units);
        clock.Start();
        // With 600 s main time, 591 used leaves 9, so the cap is 800.
        time.advance_ms(std::int64_t{c.used} * 1000);
        clock.Stop();
        // ApplyLevelCut changes its argument, and the row is const.
        double strength = c.strength;
        EXPECT_EQ(ApplyLevelCut(clock, c.engine, strength), c.cut) << c.why;
        EXPECT_EQ(strength, c.after) << c.why;
    }
}

// Thresholds are inclusive; the flag moves the limit from -8000 to -99999.
TEST(TurnRules, ResignThresholds) {
    EXPECT_TRUE(ResignsByValue(-8000, false));
    EXPECT_FALSE(ResignsByValue(-7999, false));
    EXPECT_TRUE(ResignsByValue(-100000, false));
    EXPECT_FALSE(ResignsByValue(-8000, true));
    EXPECT_FALSE(ResignsByValue(-99998, true));
    EXPECT_TRUE(ResignsByValue(-99999, true));
}

}  // namespace
