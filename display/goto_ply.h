#pragma once
// What showing a ply of the record does in each view mode, and which windows follow, decided without the
// windows: the board view's UM_GOTO_PLY handler carries the plan out.
// Sources: 0 the record window, 1 the evaluation graph, 2 the analysis graph, 3 the view itself.
#include "game/view_mode.h"

struct goto_ply_plan {
    bool select_last_row = false;  // a game: the record window only selects its last row
    bool show = false;             // the board shows the ply, the turn pane and the mode's window follow
    bool restart_analysis = false; // consideration: stop the analysis first, clear the candidates, restart
    bool kifu_window = false;      // the record window selects the ply
    bool eval_graph = false;       // the evaluation graph marks the ply
    bool analysis_graph = false;   // the analysis graph marks the ply
};

goto_ply_plan plan_goto_ply(ViewMode mode, int ply, int source, int shown_ply, int last_ply);
