#pragma once
// The trophy ladder of the problem modes (one trophy for every hundred problems solved, ten in all; the award
// rule is the training modes'), and the rule by which the award window scales a trophy's picture to the screen.
#include <array>
#include <string>

inline constexpr std::array<const char*, 10> kTrophyNames = {
    "グレー", "紫", "青", "赤", "緑", "ブロンズ", "シルバー", "ゴールド", "プラチナ", "レインボー"};

// A level brought into the ladder, 1..10.
int ClampTrophyLevel(int level);
// The picture of level n: program folder + "bmp/trophy/" + n + ".bmp".
std::string TrophyPicturePath(const std::string& program_folder, int level);

// The size a picture is drawn at for the screen's logical dots per inch: the width grows by half the
// resolution's growth (w x (dpi_x / 96 + 1) / 2), the height by all of it (h x dpi_y / 96), cut to whole pixels.
struct trophy_size {
    int width = 0;
    int height = 0;
    friend bool operator==(const trophy_size&, const trophy_size&) = default;
};
trophy_size TrophyDrawSize(int width, int height, double dpi_x, double dpi_y);
