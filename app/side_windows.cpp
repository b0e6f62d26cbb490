#include "app/side_windows.h"

#include "analysis/graph_frame.h"
#include "analysis/graph_row.h"
#include "app/frame_bars.h"
#include "display/kifu_frame.h"
#include "game/think_controller.h"
#include "res/command_table.h"

namespace {

// Shows or hides a side window, which may be gone already (the layout is saved as the program closes).
void set_shown(QWidget* window, bool shown) {
    if (window)
        window->setVisible(shown);
}

} // namespace

void SideWindows::UpdateGraph(bool analysis) {
    if (!think)
        return;
    std::vector<GraphRow> rows = BuildGraphRows(think->record(), analysis);
    if (analysis) {
        if (analysis_graph)
            analysis_graph->SetRows(rows);
        return;
    }
    // The evaluation graph has its own start row.
    if (!rows.empty())
        rows.erase(rows.begin());
    if (eval_graph)
        eval_graph->SetRows(rows);
}

void SideWindows::ShowEvalGraph() {
    set_shown(eval_graph, true);
    bars->CheckCommand(cmd::view_eval_graph, true);
}

void SideWindows::DismissEvalGraph() {
    set_shown(eval_graph, false);
    bars->CheckCommand(cmd::view_eval_graph, false);
}

void SideWindows::ShowAnalysisGraph() {
    set_shown(analysis_graph, true);
    bars->CheckCommand(cmd::view_analysis_graph, true);
}

void SideWindows::DismissAnalysisGraph() {
    set_shown(analysis_graph, false);
    bars->CheckCommand(cmd::view_analysis_graph, false);
}

void SideWindows::HideAndClearGraphs() {
    if (bars) {
        DismissEvalGraph();
        DismissAnalysisGraph();
    }
    if (eval_graph) eval_graph->Clear();
    if (analysis_graph) analysis_graph->Clear();
}

void SideWindows::ShowKifuWindow() {
    if (!kifu_frame)
        return;
    kifu_frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
    kifu_frame->show();
}
