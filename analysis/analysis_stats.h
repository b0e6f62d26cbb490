#pragma once
// The measure of a record analysis per player: how often the played move was the engine's choice and how much
// winning chance the other moves gave away, and the strength it suggests. Qt-free.
#include <array>
#include <string>

class kifu_tree;

// First player before second player in each pair. A figure whose count is 0 (a side without moves or without
// counted positions) is NaN.
struct AnalysisStats {
    std::array<double, 2> agreement{};       // agreeing moves / moves
    std::array<double, 2> average_change{};  // value change sum / counted positions
    std::array<double, 2> average_loss{};    // win-rate loss sum / counted positions
    std::array<double, 2> worst_change{};    // smallest value change
    std::array<double, 2> largest_loss{};    // largest win-rate loss
};

// The first player's winning chance at a value: 1 / (1 + e^(-v / 5000)).
double WinRate(int value);

// Fills the stats from the second evaluations of the record's current line; always true.
bool ComputeAnalysisStats(const kifu_tree& record, AnalysisStats& stats);

// "推定棋力　" and the level the average loss suggests below the analysis level kiryoku + 16 ("…以上" when
// nothing was lost); "推定棋力　－" when the average is not a number.
std::string EstimateText(double average_loss, int kiryoku);

// The four texts of one side (index 0 first player) of the result dialog: agreement, largest loss, average
// loss, estimate. A figure that is not a number shows "－".
struct AnalysisSideTexts {
    std::string agreement, largest_loss, average_loss, estimate;
};
AnalysisSideTexts AnalysisResultTexts(const AnalysisStats& stats, int side_index, int kiryoku);
