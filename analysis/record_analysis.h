#pragma once
// Record analysis without a window: the board view's analysis steps run through the think controller and a
// headless view, for tools/analyse and the tests.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "analysis/engine_advice.h"

class HeadlessView;
class ThinkController;

struct HeadlessAnalysisOptions {
    int kiryoku = 12;       // analysis strength 0..16: level kiryoku + 16
    int max_ms = 29500;     // the think-time limit of one position
    int threads = 1;        // search threads
    std::chrono::milliseconds stall{600000};  // a think that posts nothing for this long is abandoned
    // Told after each position (positions done, positions of the line); null: nothing told.
    std::function<void(int, int)> progress;
    // Set (from anywhere, a signal handler included) to end the analysis after the current position, keeping
    // what was found; null: never.
    const std::atomic<bool>* stop = nullptr;
};

struct HeadlessAnalysisResult {
    int positions = 0;     // positions analysed
    bool complete = false; // every position of the line was analysed
    std::string error;     // why it stopped early
};

// One think about the controller's current position as the hint and each analysis step make it: the side to
// move an untimed computer at the analysis level, the record and players put back afterwards. The principal
// variation's texts and the value; false with the reason when the think did not start or stalled.
bool ThinkAtNodeHeadless(ThinkController& controller, HeadlessView& view, const HeadlessAnalysisOptions& options,
                         std::vector<std::string>& line, int& value, std::string& error);

// Thinks about every position of the current line of the controller's record from the root, each as the view's
// analysis step does (the side to move an untimed computer at the analysis level), walking the line once and
// leaving the record as it is, and writes the results into the record's second evaluations. A position without
// both kings ends the analysis early, keeping what was found. The controller must be idle and post to the view.
HeadlessAnalysisResult AnalyseRecordHeadless(ThinkController& controller, HeadlessView& view,
                                             const HeadlessAnalysisOptions& options, AnalysisRun& run);
