#include "play/skill_chart.h"

#include <algorithm>
#include <cmath>

#include "play/rating_store.h"

namespace {

std::array<double, 6> chart_item(const RatingRecord& r) {
    auto fraction = [](int rating) { return std::min(1.0, rating / 2600.0); };
    return {fraction(r.ratings[RATING_BOOK]), fraction(r.ratings[RATING_OPENING]), fraction(r.ratings[RATING_MIDDLE]),
            fraction(r.ratings[RATING_END]),  fraction(r.ratings[RATING_MATE]),    fraction(r.ratings[RATING_OVERALL])};
}

}  // namespace

void SkillChartData::LoadGames(const Rating& rating) {
    items.clear();
    current.fill(0);
    earlier.fill(0);
    for (const RatingGame& g : rating.history[rating.current]) items.push_back(chart_item(g.ratings));
    if (items.empty()) return;
    items.push_back(chart_item(rating.records[rating.current]));
    const int n = ItemCount();
    for (int j = 0; j < 5; ++j) {
        current[j] = static_cast<int>(ComputeScale(n - 1, j + 1));
        if (n >= 11) earlier[j] = static_cast<int>(ComputeScale(n - 11, j + 1));
    }
}

double SkillChartData::ComputeScale(int i, int s) const {
    if (i < 0 || i >= ItemCount()) return s != 0 ? 100 : 500;
    const std::array<double, 6>& f = items[i];
    if (s == 0) return (f[0] + f[1] + f[2] + f[3] + f[4]) * 100;
    if (s >= 1 && s <= 5) return f[s - 1] * 100;
    return f[5] * 100;
}

SkillRadarLayout::SkillRadarLayout(int w, int h) {
    cx = w / 2;
    radius = std::min(w / 2, h / 2) * 0.8;
    cy = static_cast<int>(radius * 0.07 + h / 2);
    for (int j = 0; j < 5; ++j) axis_end[j] = Corner(j, 100);
}

ChartPoint SkillRadarLayout::Corner(int j, double v) const {
    const double theta = j * 6.2831853 / 5;
    const double r = v * radius / 100;
    return {static_cast<int>(cx + r * std::sin(theta)), static_cast<int>(cy - r * std::cos(theta))};
}

RatingGraphLayout::RatingGraphLayout(const SkillChartData& data, int s, int w, int h) {
    const int n = data.ItemCount();
    int c = 0;
    for (int i = 0; i < n; ++i) c = std::max(c, static_cast<int>(data.ComputeScale(i, s)));
    if (c == 0) c = s != 0 ? 100 : 500;
    top = c <= 100 ? (c + 9) / 10 * 10 : (c + 99) / 100 * 100;
    top_label = top * 2600 / (s != 0 ? 100 : 500);
    y0 = h - 20;
    xr = w - 40;
    if (n == 0) return;
    for (int j = 0; j < n; j += 20) small_ticks.push_back(j * (xr - 40) / n + 40);
    if (n >= 11) back_tick = (n - 11) * (xr - 40) / n + 40;
    for (int i = 0; i < n; ++i) {
        const int x = n > 1 ? i * (xr - 40) / (n - 1) + 40 : xr;
        line.push_back({x, y0 - static_cast<int>(data.ComputeScale(i, s) * (y0 - 10) / top)});
    }
}
