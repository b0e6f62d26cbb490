// Showing a ply: the modes that show it, the games that only select the last row, and the windows that follow.
#include "display/goto_ply.h"

#include <gtest/gtest.h>

namespace {

TEST(GotoPly, ModesAndFollowingWindows) {
    using M = ViewMode;
    struct plan_case {
        const char* what;
        ViewMode mode;
        int ply, source, shown, last;
        bool select_last, show, restart, kifu, eval, analysis;
    };
    const plan_case cases[] = {
        {"idle, from the record window", M::idle, 3, 0, 0, 5, false, true, false, false, true, true},
        {"idle, from the evaluation graph", M::idle, 3, 1, 0, 5, false, true, false, true, false, true},
        {"idle, from the analysis graph", M::idle, 3, 2, 0, 5, false, true, false, true, true, false},
        {"idle, from the view", M::idle, 3, 3, 0, 5, false, true, false, true, true, true},
        {"idle, beyond the last ply", M::idle, 6, 3, 0, 5, false, false, false, false, false, false},
        {"idle, the last ply", M::idle, 5, 3, 0, 5, false, true, false, true, true, true},
        {"a game selects the last row", M::game_running, 3, 0, 0, 5, true, false, false, false, false, false},
        {"a move being made likewise", M::move_being_applied, 3, 3, 0, 5, true, false, false, false, false, false},
        {"replay ignores the record window", M::replay, 3, 0, 0, 5, false, false, false, false, false, false},
        {"replay follows its own steps", M::replay, 3, 3, 0, 5, false, true, false, true, true, true},
        {"a hint ignores the graphs", M::next_move_hint, 3, 1, 0, 5, false, false, false, false, false, false},
        {"consideration restarts its analysis", M::consideration, 3, 0, 2, 5, false, true, true, false, true, true},
        {"consideration on the shown ply does nothing", M::consideration, 2, 0, 2, 5, false, false, false, false, false, false},
        {"board edit does nothing", M::board_edit, 3, 3, 0, 5, false, false, false, false, false, false},
        {"lessons show the ply", M::lesson, 1, 3, 0, 5, false, true, false, true, true, true},
        {"viewing shows the ply", M::game_viewing, 1, 0, 0, 5, false, true, false, false, true, true},
        {"a mate check does nothing", M::record_analysis, 1, 3, 0, 5, false, false, false, false, false, false},
    };
    for (const plan_case& c : cases) {
        const goto_ply_plan p = plan_goto_ply(c.mode, c.ply, c.source, c.shown, c.last);
        EXPECT_EQ(p.select_last_row, c.select_last) << c.what;
        EXPECT_EQ(p.show, c.show) << c.what;
        EXPECT_EQ(p.restart_analysis, c.restart) << c.what;
        EXPECT_EQ(p.kifu_window, c.kifu) << c.what;
        EXPECT_EQ(p.eval_graph, c.eval) << c.what;
        EXPECT_EQ(p.analysis_graph, c.analysis) << c.what;
    }
}

}  // namespace
