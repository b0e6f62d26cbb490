#pragma once
// The skill charts' numbers without the window: one item per rated game of a profile (and one for the ratings
// now), the value of an item for a chart series, and every coordinate of the radar and the history chart, so the
// dialog only draws what these give.
#include <array>
#include <vector>

class Rating;

// Series of the history chart: 0 the sum of the five skills, 1..5 one skill (定跡力 .. 詰将棋), 6 the overall rating.
inline constexpr const char* kSkillSeriesNames[] = {"総合力", "定跡力", "序盤力", "中盤力", "終盤力", "詰将棋", "レーティング"};
inline constexpr int kSkillSeriesCount = 7;
// The radar's axes, clockwise from the top.
inline constexpr const char* kSkillAxisNames[] = {"定跡力", "序盤力", "中盤力", "終盤力", "詰将棋"};

struct ChartPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ChartPoint&) const = default;
};

struct SkillChartData {
    // Fills the items from the current profile: the ratings recorded with each game (before it), oldest first,
    // then, when there is a game, the ratings now; and the radar's values now and ten games before the last item.
    void LoadGames(const Rating& rating);
    // The value of item i for series s: 0..500 for series 0, 0..100 otherwise; for i < 0 the full scale.
    double ComputeScale(int i, int s) const;
    int ItemCount() const { return static_cast<int>(items.size()); }

    // Per item: min(1, rating / 2600) of 定跡力, 序盤力, 中盤力, 終盤力, 詰将棋 and 総合力.
    std::vector<std::array<double, 6>> items;
    std::array<int, 5> current{};
    std::array<int, 5> earlier{};
};

// The radar in a w x h picture: the centre, the radius, the ends of the five axes and a polygon's corners.
struct SkillRadarLayout {
    SkillRadarLayout(int w, int h);
    // The corner of value v (0..100) on axis j.
    ChartPoint Corner(int j, double v) const;
    int cx;
    int cy;
    double radius;
    std::array<ChartPoint, 5> axis_end;
};

// The history chart of series s in a w x h picture.
struct RatingGraphLayout {
    RatingGraphLayout(const SkillChartData& data, int s, int w, int h);
    int top = 0;          // the scale's top value (a multiple of 10 up to 100, else of 100)
    int top_label = 0;    // the rating the top stands for
    int y0 = 0;           // the base line
    int xr = 0;           // the right end (the last item)
    std::vector<int> small_ticks;  // x of every 20th item
    int back_tick = -1;   // x of the item ten games back, -1 with fewer than 11 items
    std::vector<ChartPoint> line;  // one point per item
};
