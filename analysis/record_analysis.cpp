#include "analysis/record_analysis.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "game/headless_view.h"
#include "game/levels.h"
#include "game/think_controller.h"

namespace {

// One think about the controller's current position, the side to move an untimed computer at the analysis
// level; the players and clocks are put back, the record is not touched. The caller keeps the record as it
// was: a copy for one think (ThinkAtNodeHeadless), nothing for a walk along the whole record.
bool think_in_place(ThinkController& controller, HeadlessView& view, const HeadlessAnalysisOptions& options,
                    bool cut_record, std::vector<std::string>& line, int& value, std::string& error) {
    const double strength = LevelRating(HintLevel(ViewMode::record_analysis, 0, options.kiryoku));
    HintSnapshot players;
    controller.GetPlayers(players.players);
    players.clocks = {controller.GetClock(FIRST), controller.GetClock(SECOND)};
    controller.Reset(GameSetup::kKeepPosition, cut_record);
    controller.SetPlayers(
        MakeHintSetup(players.players, side_index(controller.board().side()), strength, options.threads));
    if (!controller.StartThink(options.max_ms)) {
        RestoreHintPlayers(controller, players);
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
    RestoreHintPlayers(controller, players);
    if (!done) error = "a think stalled";
    return done;
}

}  // namespace

bool ThinkAtNodeHeadless(ThinkController& controller, HeadlessView& view, const HeadlessAnalysisOptions& options,
                         std::vector<std::string>& line, int& value, std::string& error) {
    HintSnapshot snapshot;
    TakeHintSnapshot(controller, ViewMode::record_analysis, snapshot);
    const bool done = think_in_place(controller, view, options, true, line, value, error);
    RestoreHintRecord(controller, snapshot);
    RestoreHintPlayers(controller, snapshot);
    return done;
}

HeadlessAnalysisResult AnalyseRecordHeadless(ThinkController& controller, HeadlessView& view,
                                             const HeadlessAnalysisOptions& options, AnalysisRun& run) {
    HeadlessAnalysisResult result;
    run.clear();
    // The line is walked once, each move played onto one position, and every think leaves the record as it is:
    // nothing is copied or played again from the root, so a record takes time in proportion to its plies.
    // What a think may mark on its node (the first evaluation, the check) is put back as it was.
    std::vector<kifu_node*> nodes;
    for (kifu_node* n = &controller.record().root(); n != nullptr; n = n->next()) {
        if (n != &controller.record().root() && n->kind == node_result) break;
        nodes.push_back(n);
    }
    kifu_position position;
    controller.record().set_position_at(nodes.front(), position);
    for (std::size_t ply = 0; ply < nodes.size(); ++ply) {
        kifu_node* node = nodes[ply];
        // A node reached by a jump (a goto link) is not its line's previous node's child: its own way is taken.
        if (ply > 0 && node->prev() == nodes[ply - 1]) position.make_move(*node);
        else if (ply > 0) controller.record().set_position_at(node, position);
        const kifu_eval kept = node->evals[0];
        const std::uint8_t check = node->check;
        if (!controller.GotoNode(node, position) || controller.board().king_square(FIRST) == 0 ||
            controller.board().king_square(SECOND) == 0) {
            result.error = "異常な局面に到達しましたので解析を中断します";
            break;
        }
        std::vector<std::string> line;
        int value = 0;
        const bool done = think_in_place(controller, view, options, false, line, value, result.error);
        node->evals[0] = kept;
        node->check = check;
        if (!done) break;
        run.add(std::move(line), value);
        ++result.positions;
        if (options.progress) options.progress(result.positions, static_cast<int>(nodes.size()));
        if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed)) {
            result.error = "interrupted";
            break;
        }
    }
    result.complete = result.positions == static_cast<int>(nodes.size());
    ApplyAnalysisRun(controller.record(), run);
    return result;
}
