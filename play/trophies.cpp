#include "play/trophies.h"

#include <algorithm>
#include <cmath>

int ClampTrophyLevel(int level) { return std::clamp(level, 1, static_cast<int>(kTrophyNames.size())); }

std::string TrophyPicturePath(const std::string& program_folder, int level) {
    return program_folder + "bmp/trophy/" + std::to_string(ClampTrophyLevel(level)) + ".bmp";
}

std::optional<trophy_award> TrophyForSolved(int solved) {
    if (solved <= 0 || solved % 100 != 0) return std::nullopt;
    trophy_award award;
    // Beyond the thousandth problem the ladder has no higher trophy: the top one is shown again.
    award.level = ClampTrophyLevel(solved / 100);
    award.text = solved == 1000 ? "　1000問すべて解答しました。おめでとうございます！"
                                : "　" + std::to_string(solved) + "問解答しました。おめでとうございます！";
    return award;
}

trophy_size TrophyDrawSize(int width, int height, double dpi_x, double dpi_y) {
    return {static_cast<int>(width * (dpi_x / 96.0 + 1.0) * 0.5), static_cast<int>(height * dpi_y / 96.0)};
}
