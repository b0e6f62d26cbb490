#include "display/goto_ply.h"

goto_ply_plan plan_goto_ply(ViewMode mode, int ply, int source, int shown_ply, int last_ply) {
    goto_ply_plan plan;
    switch (mode) {
    case ViewMode::game_running:
    case ViewMode::move_being_applied:
        plan.select_last_row = true;
        return plan;
    case ViewMode::replay:
    case ViewMode::next_move_hint:
        if (source != 3) return plan;
        break;
    case ViewMode::idle:
    case ViewMode::book_edit:
    case ViewMode::printing:
    case ViewMode::consideration:
    case ViewMode::collection_analysis:
    case ViewMode::lesson:
    case ViewMode::game_viewing:
        break;
    default:
        return plan;
    }
    if (ply > last_ply) return plan;
    if (mode == ViewMode::consideration) {
        // Consideration restarts its analysis only for a new position.
        if (ply == shown_ply) return plan;
        plan.restart_analysis = true;
    }
    plan.show = true;
    plan.kifu_window = source != 0;
    plan.eval_graph = source != 1;
    plan.analysis_graph = source != 2;
    return plan;
}
