#include "display/goto_ply.h"

goto_ply_plan plan_goto_ply(int mode, int ply, int source, int shown_ply, int last_ply) {
    goto_ply_plan plan;
    switch (mode) {
    case 1:
    case 2:
        plan.select_last_row = true;
        return plan;
    case 3:
    case 7:
        if (source != 3) return plan;
        break;
    case 0:
    case 5:
    case 6:
    case 9:
    case 11:
    case 14:
    case 15:
        break;
    default:
        return plan;
    }
    if (ply > last_ply) return plan;
    if (mode == 9) {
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
