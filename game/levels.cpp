#include "game/levels.h"

#include <array>
#include <cmath>

namespace {

struct level_entry {
    int budget;
    std::string_view name;
};

// Kyu 16..10 use half-width digits, 9..1 full-width; the dan "＋" is full-width, the Pro "+" half-width.
constexpr std::array<level_entry, kLevelCount> kLevels{{
    {63, "16級"},     {81, "15級"},     {101, "14級"},   {122, "13級"},   {145, "12級"},   {170, "11級"},
    {196, "10級"},    {224, "９級"},    {253, "８級"},   {285, "７級"},   {319, "６級"},   {356, "５級"},
    {395, "４級"},    {437, "３級"},    {481, "２級"},   {529, "１級"},   {580, "初段"},   {635, "初段＋"},
    {693, "二段"},    {756, "二段＋"},  {823, "三段"},   {894, "三段＋"}, {971, "四段"},   {1053, "四段＋"},
    {1140, "五段"},   {1234, "五段＋"}, {1334, "六段"},  {1441, "六段＋"}, {1556, "七段"}, {1678, "七段＋"},
    {1809, "Pro"},    {1950, "Pro+"},   {2100, "Pro+2"}, {2250, "Pro+3"}, {2400, "Pro+4"}, {2550, "Pro+5"},
    {2700, "Pro+6"},  {2850, "Pro+7"},  {3000, "Pro+8"}, {3150, "Pro+9"}, {3300, "Pro+10"}, {3450, "Pro+11"},
}};

}  // namespace

int LevelRating(int level) {
    if (level < 0) level = 0;
    if (level >= kLevelCount) level = kLevelCount - 1;
    return kLevels[level].budget;
}

std::string_view LevelName(int level) {
    if (level < 0) return "16級未満";
    if (level >= kLevelCount) return "?";
    return kLevels[level].name;
}

int NearestLevel(double budget) {
    int best = 0;
    double best_distance = 9999999;
    for (int level = 0; level < kLevelCount; ++level) {
        const double distance = std::fabs(budget - kLevels[level].budget);
        if (distance < best_distance) {  // strictly smaller: a tie keeps the lower level
            best = level;
            best_distance = distance;
        }
    }
    return best;
}
