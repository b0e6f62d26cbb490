/*
 * Runs the analysis of a folder of game records and the view mode that shows its result.
 * OnKifusyuAnalyze asks for the folder, lets one kifusyu_job scan it, hands the games and
 * statistics to the result window and enters collection_analysis; OnKifusyuClosed undoes this. The
 * job is kept between runs, and its folder is mirrored in v.kifusyu_target_dir. Registering a
 * folder in a database is a separate dialog that needs no mode.
 */
#include "app/collection_controller.h"

#include "analysis/graph_frame.h"
#include "analysis/kifusyu_disp_dialog.h"
#include "app/frame_bars.h"
#include "app/kifusyu_dialogs.h"
#include "app/view_host.h"
#include "core/movegen.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/think_controller.h"
#include "platform/gui/message_dialog.h"
#include "play/game_loop.h"

namespace {

constexpr const char* collection_title = "疾風16";
constexpr int idle_indeterminate_buttons[] = {40036, 40037, 40038, 40090};

} // namespace

// The folder is read back from the job after it is set, so the view and the job hold the same
// path.
kifusyu_job& CollectionController::KifusyuJob() {
    if (!m_kifusyu) {
        m_kifusyu = std::make_unique<kifusyu_job>();
        m_kifusyu->set_folder(v.kifusyu_target_dir, false);
        v.kifusyu_target_dir = m_kifusyu->folder();
    }
    return *m_kifusyu;
}

// The order matters: the whole menu set and toolbar are switched first, then the exceptions, which
// the general calls could otherwise overwrite.
void CollectionController::RestoreKifusyuMenus() {
    v.enable_menu_set(true);
    if (v.bars) {
        v.bars->EnableCommand(40110, true);
        v.bars->EnableCommand(40112, false);
    }
    v.set_toolbar_indeterminate(false);
    if (v.bars)
        for (int id : idle_indeterminate_buttons) v.bars->SetButtonIndeterminate(id, true);
}

void CollectionController::OnKifusyuAnalyze() {
    if (v.modes.Mode() != ViewMode::idle || !v.think || !v.side.kifusyu_dialog || v.think->busy()) return;
    if (!v.ask_before_discard(kifu_text_ask_save)) return;
    // The questions that can refuse the command come before this; a cancel in the folder dialog
    // leaves the graphs hidden.
    v.side.HideAndClearGraphs();

    kifusyu_job& job = KifusyuJob();
    CAnalyzeKifusyuDialog dialog(&v.widget);
    dialog.SetFolder(job.folder());
    if (dialog.exec() != QDialog::Accepted) return;

    // From here on the menus are in collection state, so every early exit must go through
    // RestoreKifusyuMenus. The cancel above needs no such step.
    v.enable_menu_set(false);
    if (v.window) {
        v.bars->EnableCommand(40032, false);
        v.bars->EnableCommand(40110, false);
        v.bars->EnableCommand(40112, true);
        v.bars->EnableCommand(40040, true);
        v.window->setWindowTitle(QString::fromUtf8(collection_title));
    }
    v.set_toolbar_indeterminate(true);

    job.set_folder(dialog.Folder(), dialog.Subfolders());
    // Remembered before the scan, so a cancelled scan still offers this folder next time.
    v.kifusyu_target_dir = job.folder();
    job.set_names(split_kifusyu_names(dialog.NamesText()));
    job.set_partial(dialog.Partial());
    job.set_others(dialog.Others());
    CKifusyuAnalyzeProgressDialog progress(job, &v.widget);
    if (progress.exec() != QDialog::Accepted) {
        RestoreKifusyuMenus();
        return;
    }
    // Unreadable files do not stop the analysis: they are listed, and the result is built from the
    // rest.
    if (!job.unreadable().empty())
        ShowMessageDialog(&v.widget, "読み込み失敗",
                          unreadable_files_text("一部読み込めない棋譜がありました\r\n\r\n", job.unreadable()));

    // Engine record, board and record window all go back to ply 0 together, so that moves chosen
    // in the result window start from the same position in each.
    v.think->Reset(0, false);
    v.painter.GotoPly(0);
    v.painter.ResetToCurrentPly();
    if (v.side.kifu_frame) v.side.kifu_frame->TruncateAfter(0);
    // The job gives up its hash here; the result window holds it until OnKifusyuClosed calls
    // FreeHash.
    v.side.kifusyu_dialog->ComputeStatistics(job.take_hash(), job.tables());
    v.side.kifusyu_dialog->SetGames(job.games());
    v.side.kifusyu_dialog->SetLearnStyleJob(
        [this](const std::string& path, const kifusyu_games& games) { return RunKifusyuStyleLearning(&v.widget, path, games); });
    v.side.kifusyu_dialog->ShowPosition(v.think->board());
    v.side.kifusyu_dialog->show();
    v.modes.SetMode(ViewMode::collection_analysis);
    v.painter.SetMode(ViewMode::collection_analysis);
    v.update_turn_pane();
    if (v.painter_ready) v.painter.Redraw();
    v.widget.update();
}

// The mode test makes a second call harmless: after the first one the mode is idle and the
// function returns at once.
void CollectionController::OnKifusyuClosed() {
    if (v.modes.Mode() != ViewMode::collection_analysis || !v.side.kifusyu_dialog) return;
    v.side.kifusyu_dialog->hide();
    v.side.kifusyu_dialog->FreeHash();
    RestoreKifusyuMenus();
    v.modes.SetMode(ViewMode::idle);
    v.painter.SetMode(ViewMode::idle);
}

void CollectionController::OnKifusyuListClick(wparam_t wparam, lparam_t lparam) {
    if (v.modes.Mode() != ViewMode::collection_analysis || !v.side.kifusyu_dialog || !v.think) return;
    // The callback shows the engine's board in the result window, so its list follows the step
    // just made.
    v.play_list_click(wparam, lparam, v.side.kifusyu_dialog->LastChosen(),
                  [this] { v.side.kifusyu_dialog->ShowPosition(v.think->board()); });
}

void CollectionController::OnRegisterKifu() {
    CMakeKifuDBDialog dialog(&v.widget);
    dialog.exec();
}
