/*
 * Turns the evaluations stored in a record into agreement and loss figures for each player, then
 * into display text. ComputeAnalysisStats flattens the record's current line into an array and
 * walks it twice, first counting matching moves, then summing what the others gave away.
 * AnalysisResultTexts formats one side of that result and passes its average loss to EstimateText
 * for a level name. NaN travels through all of these steps as the mark for "nothing to average".
 */
#include "analysis/analysis_stats.h"

#include "game/levels.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"

#include <cmath>
#include <cstdio>
#include <limits>

double WinRate(int value) { return 1.0 / (1.0 + std::exp(-value / 5000.0)); }

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Zero would be wrong for an empty count, because EstimateText reads an average of 0 as a player
// who lost nothing.
double ratio(double sum, int count) { return count > 0 ? sum / count : kNotANumber; }

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

bool ComputeAnalysisStats(const kifu_tree& record, AnalysisStats& stats) {
    kifu_array array;
    record.to_array(array);
    const std::vector<kifu_entry>& e = array.entries();
    const int n = static_cast<int>(e.size());
    std::array<int, 2> moves{}, agreeing{}, counted{};
    std::array<double, 2> change_sum{}, loss_sum{};
    stats = AnalysisStats{};
    // The side comes from the notation's leading mark alone; whatever does not start with ▲ counts
    // as the second player's.
    const auto side_of = [&](int i) { return starts_with(e[i].notation, "▲") ? 0 : 1; };
    for (int i = 1; i < n; ++i) {
        const int s = side_of(i);
        ++moves[s];
        const kifu_eval& eval = e[i].evals[1];
        if (eval.value != kifu_no_value && !eval.pv.empty() && eval.pv.front() == e[i].notation) ++agreeing[s];
    }
    for (int i = 1; i < n - 1; ++i) {
        const std::int32_t before = e[i - 1].evals[1].value;
        const std::int32_t after = e[i].evals[1].value;
        if (before == kifu_no_value || after == kifu_no_value || std::abs(before) > 3000) continue;
        const int side = side_of(i);
        // Counted before the agreement test, so a move that matched the engine or has no line adds
        // zero loss and lowers the average.
        ++counted[side];
        const std::vector<std::string>& line = e[i].evals[1].pv;
        if (line.empty() || line.front() == e[i].notation) continue;
        const int s = side == 0 ? 1 : -1;
        const double change = static_cast<double>(s) * (static_cast<double>(after) - before);
        // In ten-thousandths of winning chance: for the first player, 0 falling to -1000 takes 0.5
        // to about 0.4502, a loss of about 498; rising to +1000 gives about -498, doubled below to
        // -997.
        double loss = 10000.0 * s * (WinRate(before) - WinRate(after));
        if (loss < 0) loss *= 2;  // a move that gained counts double against the losses
        change_sum[side] += change;
        loss_sum[side] += loss;
        // Both extremes start at 0, so they stay 0 and never become NaN for a side without a
        // losing move.
        stats.worst_change[side] = std::min(stats.worst_change[side], change);
        stats.largest_loss[side] = std::max(stats.largest_loss[side], loss);
    }
    for (int side = 0; side < 2; ++side) {
        stats.agreement[side] = ratio(agreeing[side], moves[side]);
        stats.average_change[side] = ratio(change_sum[side], counted[side]);
        stats.average_loss[side] = ratio(loss_sum[side], counted[side]);
    }
    return true;
}

std::string EstimateText(double average_loss, int kiryoku) {
    const std::string head = "推定棋力　";
    if (std::isnan(average_loss)) return head + "－";
    const int level = kiryoku + 16;
    if (average_loss <= 0) return head + std::string(LevelName(level)) + "以上";
    // Works in hundredths of a level and drops the fraction: kiryoku 12 gives level 28, and an
    // average loss of 20 gives 2800 - 304.4, cut to 2495, hence level 24.
    const int t = static_cast<int>(level * 100 - average_loss * 15.22);
    return head + std::string(LevelName(t / 100));
}

AnalysisSideTexts AnalysisResultTexts(const AnalysisStats& stats, int side_index, int kiryoku) {
    const auto figure = [](const char* label, double value, const char* format) {
        if (std::isnan(value)) return std::string(label) + "－";
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(label) + text;
    };
    const int s = side_index == 0 ? 0 : 1;
    AnalysisSideTexts out;
    out.agreement = figure("指し手一致率　", stats.agreement[s] * 100, "%.1f%%");
    out.largest_loss = figure("最大損失　", stats.largest_loss[s], "%.1f");
    out.average_loss = figure("平均損失　", stats.average_loss[s], "%.1f");
    out.estimate = EstimateText(stats.average_loss[s], kiryoku);
    return out;
}
