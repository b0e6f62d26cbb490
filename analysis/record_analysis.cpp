#include "analysis/record_analysis.h"

#include <algorithm>
#include <chrono>

#include "game/headless_view.h"
#include "game/levels.h"
#include "game/think_controller.h"

bool ThinkAtNodeHeadless(ThinkController& controller, HeadlessView& view, const HeadlessAnalysisOptions& options,
                         std::vector<std::string>& line, int& value, std::string& error) {
    const double strength = LevelRating(HintLevel(ViewMode::record_analysis, 0, options.kiryoku));
    HintSnapshot snapshot;
    TakeHintSnapshot(controller, ViewMode::record_analysis, snapshot);
    GameSetup players;
    controller.GetPlayers(players);
    controller.Reset(GameSetup::kKeepPosition, true);
    controller.SetPlayers(MakeHintSetup(players, side_index(controller.board().side()), strength, options.threads));
    if (!controller.StartThink(options.max_ms)) {
        RestoreHintRecord(controller, snapshot);
        error = "the think did not start";
        return false;
    }
    // The think's own limit never falls below half a second (a game's floor); the caller's limit is kept
    // exactly, so that a short --time is a real bound on each position.
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(options.max_ms);
    bool limit_told = false;
    bool done = false;
    while (!done) {
        std::chrono::milliseconds wait = options.stall;
        if (!limit_told)
            wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()),
                              std::chrono::milliseconds(0), options.stall);
        view_message m;
        if (!view.WaitMessage(m, wait)) {
            if (limit_told || clock::now() < deadline) break;
            ThinkLimitTimerProc(controller);
            limit_told = true;
            continue;
        }
        if (m.msg == WM_TIMER && m.wparam == TIMER_THINK_LIMIT) ThinkLimitTimerProc(controller);
        done = m.msg == UM_THINK_DONE;
    }
    controller.AbortThink();
    line.clear();
    if (done) controller.GetPV(line);
    value = controller.value();
    RestoreHintRecord(controller, snapshot);
    RestoreHintPlayers(controller, snapshot);
    if (!done) error = "a think stalled";
    return done;
}

HeadlessAnalysisResult AnalyseRecordHeadless(ThinkController& controller, HeadlessView& view,
                                             const HeadlessAnalysisOptions& options, AnalysisRun& run) {
    HeadlessAnalysisResult result;
    run.clear();
    // The positions by their ply on the line; the record is put back after each think, so each is found again
    // by its way from the root. One path of the whole line serves them all (a path each would grow with the
    // square of the record's length).
    kifu_node* last = &controller.record().root();
    while (last->next() != nullptr && last->next()->kind != node_result) last = last->next();
    const std::vector<int> path = controller.record().root().path_to(last);
    for (std::size_t ply = 0; ply <= path.size(); ++ply) {
        kifu_node* node =
            controller.record().root().follow_path({path.begin(), path.begin() + static_cast<std::ptrdiff_t>(ply)});
        if (node == nullptr || !controller.GotoNode(node) || controller.board().king_square(FIRST) == 0 ||
            controller.board().king_square(SECOND) == 0) {
            result.error = "異常な局面に到達しましたので解析を中断します";
            break;
        }
        std::vector<std::string> line;
        int value = 0;
        if (!ThinkAtNodeHeadless(controller, view, options, line, value, result.error)) break;
        run.add(std::move(line), value);
        ++result.positions;
        if (options.progress) options.progress(result.positions, static_cast<int>(path.size() + 1));
        if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed)) {
            result.error = "interrupted";
            break;
        }
    }
    result.complete = result.positions == static_cast<int>(path.size() + 1);
    ApplyAnalysisRun(controller.record(), run);
    return result;
}
