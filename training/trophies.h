#pragma once
// The trophy rule of the mate-problem dojo and the rokudan challenge: one trophy per 100 solved problems, at
// most ten. Qt-free.
#include <optional>
#include <string>

struct trophy_award {
    int count = 0;      // trophies to show
    std::string text;   // the congratulation text
};

// After a game that gained `gain` points with `solved` problems now solved: the award shown when the gain is
// positive and the count stands at a multiple of 100 (nothing otherwise).
std::optional<trophy_award> TrophyAfterGame(int gain, int solved);
// The trophy button: the trophies held and their text, or nothing when none was earned yet.
std::optional<trophy_award> TrophiesHeld(int solved);
// The message the trophy button shows when nothing was earned.
inline constexpr const char* kNoTrophyText = "まだ獲得したトロフィーはありません。";
