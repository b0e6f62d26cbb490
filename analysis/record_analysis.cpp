#include "analysis/record_analysis.h"

#include "game/headless_view.h"
#include "game/levels.h"
#include "game/think_controller.h"

HeadlessAnalysisResult AnalyseRecordHeadless(ThinkController& controller, HeadlessView& view,
                                             const HeadlessAnalysisOptions& options, AnalysisRun& run) {
    HeadlessAnalysisResult result;
    run.clear();
    std::vector<std::vector<int>> paths;
    for (kifu_node* node = &controller.record().root(); node != nullptr; node = node->next())
        if (node == &controller.record().root() || node->kind != node_result)
            paths.push_back(controller.record().root().path_to(node));
    const double strength = LevelRating(HintLevel(8, 0, options.kiryoku));
    for (const std::vector<int>& path : paths) {
        kifu_node* node = controller.record().root().follow_path(path);
        if (node == nullptr || !controller.GotoNode(node) || controller.board().king_square(FIRST) == 0 ||
            controller.board().king_square(SECOND) == 0) {
            result.error = "異常な局面に到達しましたので解析を中断します";
            break;
        }
        HintSnapshot snapshot;
        TakeHintSnapshot(controller, 8, snapshot);
        GameSetup players;
        controller.GetPlayers(players);
        controller.Reset(GameSetup::kKeepPosition, true);
        controller.SetPlayers(
            MakeHintSetup(players, side_index(controller.board().side()), strength, options.threads));
        if (!controller.StartThink(options.max_ms)) {
            RestoreHintRecord(controller, snapshot);
            result.error = "the think did not start";
            break;
        }
        bool done = false;
        while (!done) {
            view_message m;
            if (!view.WaitMessage(m, options.stall)) break;
            if (m.msg == WM_TIMER && m.wparam == TIMER_THINK_LIMIT) ThinkLimitTimerProc();
            done = m.msg == UM_THINK_DONE;
        }
        controller.AbortThink();
        std::vector<std::string> line;
        if (done) controller.GetPV(line);
        const int value = controller.value();
        RestoreHintRecord(controller, snapshot);
        RestoreHintPlayers(controller, snapshot);
        if (!done) {
            result.error = "a think stalled";
            break;
        }
        run.add(std::move(line), value);
        ++result.positions;
    }
    result.complete = result.positions == static_cast<int>(paths.size());
    ApplyAnalysisRun(controller.record(), run);
    return result;
}
