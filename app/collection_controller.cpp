#include "app/collection_controller.h"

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

kifusyu_job& CollectionController::KifusyuJob() {
    if (!m_kifusyu) {
        m_kifusyu = std::make_unique<kifusyu_job>();
        m_kifusyu->set_folder(v.KifusyuTargetDir(), false);
        v.KifusyuTargetDir() = m_kifusyu->folder();
    }
    return *m_kifusyu;
}

void CollectionController::RestoreKifusyuMenus() {
    v.EnableMenuSet(true);
    if (v.Frame()) {
        v.Frame()->EnableCommand(40110, true);
        v.Frame()->EnableCommand(40112, false);
    }
    v.SetToolbarIndeterminate(false);
    for (int id : idle_indeterminate_buttons) ToolBarSetIndeterminate(id, true);
}

void CollectionController::OnKifusyuAnalyze() {
    if (v.Mode() != ViewMode::idle || !v.Controller() || !v.KifusyuDispDialog() || v.Controller()->busy()) return;
    if (!v.AskBeforeDiscard(kifu_text_ask_save)) return;
    v.HideAndClearGraphs();

    kifusyu_job& job = KifusyuJob();
    CAnalyzeKifusyuDialog dialog(&v);
    dialog.SetFolder(job.folder());
    if (dialog.exec() != QDialog::Accepted) return;

    v.EnableMenuSet(false);
    if (v.Frame()) {
        v.Frame()->EnableCommand(40032, false);
        v.Frame()->EnableCommand(40110, false);
        v.Frame()->EnableCommand(40112, true);
        v.Frame()->EnableCommand(40040, true);
        v.Frame()->setWindowTitle(QString::fromUtf8(collection_title));
    }
    v.SetToolbarIndeterminate(true);

    job.set_folder(dialog.Folder(), dialog.Subfolders());
    v.KifusyuTargetDir() = job.folder();
    job.set_names(split_kifusyu_names(dialog.NamesText()));
    job.set_partial(dialog.Partial());
    job.set_others(dialog.Others());
    CKifusyuAnalyzeProgressDialog progress(job, &v);
    if (progress.exec() != QDialog::Accepted) {
        RestoreKifusyuMenus();
        return;
    }
    if (!job.unreadable().empty())
        ShowMessageDialog(&v, "読み込み失敗",
                          unreadable_files_text("一部読み込めない棋譜がありました\r\n\r\n", job.unreadable()));

    v.Controller()->Reset(0, false);
    v.Painter().GotoPly(0);
    v.Painter().ResetToCurrentPly();
    if (v.KifuFrame()) v.KifuFrame()->TruncateAfter(0);
    v.KifusyuDispDialog()->ComputeStatistics(job.take_hash(), job.tables());
    v.KifusyuDispDialog()->SetGames(job.games());
    v.KifusyuDispDialog()->SetLearnStyleJob(
        [this](const std::string& path, const kifusyu_games& games) { return RunKifusyuStyleLearning(&v, path, games); });
    v.KifusyuDispDialog()->ShowPosition(v.Controller()->board());
    v.KifusyuDispDialog()->show();
    v.SetMode(ViewMode::collection_analysis);
    v.Painter().SetMode(ViewMode::collection_analysis);
    v.UpdateTurnPane();
    if (v.PainterReady()) v.Painter().Redraw();
    v.update();
}

void CollectionController::OnKifusyuClosed() {
    if (v.Mode() != ViewMode::collection_analysis || !v.KifusyuDispDialog()) return;
    v.KifusyuDispDialog()->hide();
    v.KifusyuDispDialog()->FreeHash();
    RestoreKifusyuMenus();
    v.SetMode(ViewMode::idle);
    v.Painter().SetMode(ViewMode::idle);
}

void CollectionController::OnKifusyuListClick(wparam_t wparam, lparam_t lparam) {
    if (v.Mode() != ViewMode::collection_analysis || !v.KifusyuDispDialog() || !v.Controller()) return;
    v.PlayListClick(wparam, lparam, v.KifusyuDispDialog()->LastChosen(),
                  [this] { v.KifusyuDispDialog()->ShowPosition(v.Controller()->board()); });
}

void CollectionController::OnRegisterKifu() {
    CMakeKifuDBDialog dialog(&v);
    dialog.exec();
}
