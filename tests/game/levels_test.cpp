#include "game/levels.h"

#include <gtest/gtest.h>

namespace {

TEST(Levels, RatingClampsTheLevel) {
    struct {
        int level;
        int budget;
    } const cases[] = {{-5, 63}, {0, 63}, {1, 81}, {16, 580}, {30, 1809}, {41, 3450}, {42, 3450}, {100, 3450}};
    for (const auto& c : cases) EXPECT_EQ(LevelRating(c.level), c.budget) << "level " << c.level;
}

TEST(Levels, NamesKeepTheirDigitWidths) {
    struct {
        int level;
        const char* name;
    } const cases[] = {
        {-1, "16級未満"}, {0, "16級"},    {6, "10級"},   {7, "９級"},   {15, "１級"}, {16, "初段"},
        {17, "初段＋"},   {29, "七段＋"}, {30, "Pro"},   {31, "Pro+"},  {32, "Pro+2"}, {41, "Pro+11"},
        {42, "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelName(c.level), c.name) << "level " << c.level;
}

TEST(Levels, NearestLevelPicksTheClosestBudgetAndTheLowerOnATie) {
    struct {
        double budget;
        int level;
        const char* why;
    } const cases[] = {
        {1300, 26, "34 from 1334 against 66 from 1234"},
        {800, 20, "level-cut cap"},
        {900, 21, "level-cut cap"},
        {1000, 22, "level-cut cap"},
        {1100, 24, "level-cut cap"},
        {1200, 25, "level-cut cap"},
        {9900, 41, "above the table"},
        {72, 0, "exactly between 63 and 81"},
        {0, 0, "below the table"},
        {-100, 0, "negative"},
        {1809, 30, "exact budget"},
        {1809.4, 30, "fractional strength"},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestLevel(c.budget), c.level) << c.budget << ": " << c.why;
}

TEST(Levels, EveryBudgetMapsBackToItsLevel) {
    for (int level = 0; level < kLevelCount; ++level) {
        EXPECT_EQ(NearestLevel(LevelRating(level)), level);
        if (level > 0) {
            EXPECT_LT(LevelRating(level - 1), LevelRating(level));
        }
    }
}

}  // namespace
