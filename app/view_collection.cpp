// CHayaView: game collections - the folder analysis (command 40110) with its dialog and progress box, the
// collection result window in view mode 11 and its list clicks, the end of the mode, and the registration of a
// folder in a game-record database (40132).
#include "analysis/graph_frame.h"
#include "analysis/kifusyu_disp_dialog.h"
#include "app/haya_view.h"
#include "app/kifusyu_dialogs.h"
#include "app/main_frame.h"
#include "core/movegen.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "platform/gui/message_dialog.h"

namespace {

constexpr const char* collection_title = "疾風16";
constexpr int idle_indeterminate_buttons[] = {40036, 40037, 40038, 40090};

} // namespace

// Creates the job at the first call and keeps it, so the folder is remembered between runs. The
// folder is read back from the job, so that the member and the job agree.
kifusyu_job& CHayaView::KifusyuJob() {
    if (!m_kifusyu) {
        m_kifusyu = std::make_unique<kifusyu_job>();
        m_kifusyu->set_folder(m_kifusyu_target_dir, false);
        m_kifusyu_target_dir = m_kifusyu->folder();
    }
    return *m_kifusyu;
}

// Shared with the start of book editing. The graph data is cleared even without a frame; only
// closing the windows needs one.
void CHayaView::HideAndClearGraphs() {
    if (m_frame) {
        DismissEvalGraph();
        DismissAnalysisGraph();
    }
    if (m_eval_graph) m_eval_graph->Clear();
    if (m_analysis_graph) m_analysis_graph->Clear();
}

void CHayaView::RestoreKifusyuMenus() {
    EnableMenuSet(true);
    if (m_frame) {
        m_frame->EnableCommand(40110, true);
        // 40112 is not part of the common menu set, so it has to be greyed on its own.
        m_frame->EnableCommand(40112, false);
    }
    SetToolbarIndeterminate(false);
    // Must follow the call above, which clears 40090 along with the rest of the toolbar set.
    for (int id : idle_indeterminate_buttons) ToolBarSetIndeterminate(id, true);
}

// Runs in two stages: the analysis under a progress box, then the switch to the result window. The
// shown game is replaced only in the second stage, so cancelling the analysis keeps it.
void CHayaView::OnKifusyuAnalyze(int) {
    if (m_mode != ViewMode::idle || !m_think || !m_kifusyu_dialog || m_think->busy()) return;
    if (!AskBeforeDiscard(kifu_text_ask_save)) return;
    HideAndClearGraphs();

    kifusyu_job& job = KifusyuJob();
    CAnalyzeKifusyuDialog dialog(this);
    dialog.SetFolder(job.folder());
    if (dialog.exec() != QDialog::Accepted) return;

    EnableMenuSet(false);
    if (m_frame) {
        m_frame->EnableCommand(40032, false);
        m_frame->EnableCommand(40110, false);
        m_frame->EnableCommand(40112, true);
        // EnableMenuSet(false) has just greyed 40040, so it is enabled again here.
        m_frame->EnableCommand(40040, true);
        m_frame->setWindowTitle(QString::fromUtf8(collection_title));
    }
    SetToolbarIndeterminate(true);

    job.set_folder(dialog.Folder(), dialog.Subfolders());
    m_kifusyu_target_dir = job.folder();
    job.set_names(split_kifusyu_names(dialog.NamesText()));
    job.set_partial(dialog.Partial());
    job.set_others(dialog.Others());
    CKifusyuAnalyzeProgressDialog progress(job, this);
    // The menus are already switched at this point, so leaving here must restore them. The mode is
    // still idle and needs no change.
    if (progress.exec() != QDialog::Accepted) {
        RestoreKifusyuMenus();
        return;
    }
    // Unreadable files are only reported, and the results of the others are still shown.
    if (!job.unreadable().empty())
        ShowMessageDialog(this, "読み込み失敗",
                          unreadable_files_text("一部読み込めない棋譜がありました\r\n\r\n", job.unreadable()));

    m_think->Reset(0, false);
    m_painter.GotoPly(0);
    m_painter.ResetToCurrentPly();
    if (m_kifu_frame) m_kifu_frame->TruncateAfter(0);
    // The hash taken from the job goes to the result window, which OnKifusyuClosed later tells to
    // free it.
    m_kifusyu_dialog->ComputeStatistics(job.take_hash(), job.tables());
    m_kifusyu_dialog->SetGames(job.games());
    m_kifusyu_dialog->SetLearnStyleJob(
        [this](const std::string& path, const kifusyu_games& games) { return RunKifusyuStyleLearning(this, path, games); });
    // Reads the engine's board, so it has to come after the reset above.
    m_kifusyu_dialog->ShowPosition(m_think->board());
    m_kifusyu_dialog->show();
    SetMode(ViewMode::collection_analysis);
    m_painter.SetMode(ViewMode::collection_analysis);
    UpdateTurnPane();
    if (m_painter_ready) m_painter.Redraw();
    update();
}

void CHayaView::OnKifusyuEnd(int) { OnKifusyuClosed(); }

void CHayaView::OnKifusyuClosed() {
    // Once the mode is idle again, a second call stops here, so closing twice does no harm.
    if (m_mode != ViewMode::collection_analysis || !m_kifusyu_dialog) return;
    m_kifusyu_dialog->hide();
    m_kifusyu_dialog->FreeHash();
    RestoreKifusyuMenus();
    SetMode(ViewMode::idle);
    m_painter.SetMode(ViewMode::idle);
}

void CHayaView::OnKifusyuListClick(wparam_t wparam, lparam_t lparam) {
    if (m_mode != ViewMode::collection_analysis || !m_kifusyu_dialog || !m_think) return;
    PlayListClick(wparam, lparam, m_kifusyu_dialog->LastChosen(),
                  [this] { m_kifusyu_dialog->ShowPosition(m_think->board()); });
}

// Common to the book window and the collection window. A nonzero wparam steps back one ply; zero
// plays the given move on the board.
void CHayaView::PlayListClick(wparam_t wparam, lparam_t lparam, move_word move,
                              const std::function<void()>& show_position) {
    if (wparam != 0) {
        // At ply 5 this goes to 4. At ply 0 it gives -1, and the click is ignored.
        const int ply = m_painter.Ply() - 1;
        if (ply < 0) return;
        if (m_kifu_frame) m_kifu_frame->SelectPly(ply);
        OnGotoPly(ply, 0);
        return;
    }
    // A list's move is outside input: it must be legal here, the king left safe.
    shogiban check(m_think->board());
    if (!is_fully_legal(check, move)) return;
    // Read before ApplyMove, which passes the turn to the other side, because ShowMove needs the
    // side that moved.
    const int mover = m_think->board().side();
    m_think->Reset(GameSetup::kKeepPosition, true);
    m_think->ApplyMove({move});
    if (m_kifu_frame) {
        // Rows beyond the shown ply are cut before the new one is added, so a move chosen in
        // mid-game replaces the old continuation in the list.
        m_kifu_frame->TruncateAfter(m_painter.Ply());
        m_kifu_frame->AddMoveRow(*m_think->current_node(), true);
    }
    m_painter.ResetToCurrentPly();
    // The move is animated only if the setting is on and lparam is 1.
    m_painter.ShowMove(move, mover, Settings().graphic.animation != 0 && lparam == 1, !m_painter_ready);
    // Called after the move is applied, so the window that owns the list shows the resulting
    // position.
    show_position();
    UpdateTurnPane();
    repaint();
    PlayReplayPieceSound();
}

void CHayaView::OnRegisterKifu(int) {
    CMakeKifuDBDialog dialog(this);
    dialog.exec();
}
