#pragma once
// The 42 strength levels: a level is a named search budget in 1/100 ply.
#include <string_view>

inline constexpr int kLevelCount = 42;

// The search budget of a level; the level is clamped to 0..41 first.
int LevelRating(int level);

// The display name of a level: "16級未満" below the table, "?" above it.
std::string_view LevelName(int level);

// The level whose budget is nearest to the given one; the lower level wins a tie.
int NearestLevel(double budget);
