#include "play/trophies.h"

#include <algorithm>
#include <cmath>

int ClampTrophyLevel(int level) { return std::clamp(level, 1, static_cast<int>(kTrophyNames.size())); }

std::string TrophyPicturePath(const std::string& program_folder, int level) {
    return program_folder + "bmp/trophy/" + std::to_string(ClampTrophyLevel(level)) + ".bmp";
}

trophy_size TrophyDrawSize(int width, int height, double dpi_x, double dpi_y) {
    return {static_cast<int>(width * (dpi_x / 96.0 + 1.0) * 0.5), static_cast<int>(height * dpi_y / 96.0)};
}
