#include "app/record_files_controller.h"

#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/training_controller.h"
#include "app/unreadable_file.h"
#include "display/ban_painter.h"
#include "display/clipboard_export.h"
#include "display/kifu_frame.h"
#include "display/record_dialogs.h"
#include "display/record_files.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"
#include "platform/user_file.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"

namespace {

constexpr int cmd_resume = 40032;  // 再開: grey after a record is read

bool& ask_to_save_flag() {
    static bool fallback = false;  // no application object (tests of the view alone)
    CHayaApp* app = CHayaApp::Instance();
    return app ? app->ask_to_save : fallback;
}

// The record dialogs, owned by the view; `save` writes the file in the format chosen.
record_save_ui save_ui(CHayaView& view, std::function<bool(const std::string&, kifu_format)> save) {
    record_save_ui ui;
    ui.save_dialog = [&view](const std::string& name, const std::string& extension, const char* filter,
                             const std::string& folder, std::string& path) {
        return RecordSaveDialog(&view, name, extension, filter, folder, path);
    };
    ui.save = std::move(save);
    return ui;
}

}  // namespace

bool RefuseUnreadableFile(const std::string& path, hwnd owner) {
    const user_file_problem problem = check_user_file(path);
    if (problem == user_file_problem::none) return false;
    message_box(user_file_problem_text_ja(problem) + "\n" + utf8_escaped(path), kifu_caption_read_failed, MB_OK | MB_ICONWARNING,
                owner);
    return true;
}

bool RecordFilesController::AskBeforeDiscard(const char* question) {
    if (!ask_to_save_flag() || v.Painter().LastPly() == 0) return true;
    return AskSaveKifu(question);
}

bool RecordFilesController::AskSaveKifu(const std::string& question) {
    record_save_state state{v.KifuFileName(), v.LastKifuFolder(), ask_to_save_flag(), ""};
    CBanPainter& painter = v.Painter();
    const record_save_ui ui = save_ui(v, [&painter](const std::string& path, kifu_format format) {
        return format == kifu_format::csa ? painter.SaveCsa(path) : painter.SaveKif(path);
    });
    const bool variations = v.Controller() && v.Controller()->record().has_variations();
    const bool result = ask_save_kifu(question, variations, ui, state);
    v.SetKifuFileName(state.record_name);
    v.SetLastKifuFolder(state.last_folder);
    ask_to_save_flag() = state.ask_to_save;
    if (!state.title.empty() && v.Frame()) v.Frame()->setWindowTitle(QString::fromUtf8(state.title.c_str()));
    return result;
}

void RecordFilesController::OpenKifuFile(const std::string& given_path) {
    if (!given_path.empty()) m_last_opened = given_path;
    if (v.Mode() != ViewMode::idle || !v.PainterReady()) return;
    // A named file that cannot be read says why before anything else; the shown record stays.
    if (!given_path.empty() && RefuseUnreadableFile(given_path, v.handle())) return;
    // A problem-book archive is installed, not read as a record: the shown record stays.
    if (is_book_archive_path(given_path)) {
        v.Training().InstallBook(given_path, true);
        return;
    }
    if (!AskBeforeDiscard(kifu_text_ask_save)) return;
    std::string path = given_path;
    if (path.empty()) {
        if (!RecordOpenDialog(&v, v.LastKifuFolder(), path)) return;
        v.SetLastKifuFolder(folder_of(path));
        if (RefuseUnreadableFile(path, v.handle())) return;
    }
    m_last_opened = path;
    if (is_book_archive_path(path)) {
        v.Training().InstallBook(path, false);
        return;
    }
    CBanPainter& painter = v.Painter();
    bool read = false;
    {
        wait_cursor busy;
        for (const kifu_format format : open_reader_order(path)) {
            read = format == kifu_format::csa   ? painter.LoadCsa(path)
                   : format == kifu_format::kif ? painter.LoadKif(path)
                                                : painter.LoadKi2(path);
            if (read) break;
        }
        // A record that does not read changes nothing: the shown record keeps its graphs.
        if (read) {
            v.DismissEvalGraph();
            v.DismissAnalysisGraph();
            v.SetKifuFileName(file_name_of(path));
            if (v.Frame()) v.Frame()->setWindowTitle(QString::fromUtf8(kifu_title(v.KifuFileName()).c_str()));
            ShowLoadedRecord();
            v.OnGotoPly(v.Controller()->record().ply_of(v.Controller()->current_node()), 3);
            if (v.KifuFrame()) v.KifuFrame()->Rebuild();
            if (v.Frame()) v.Frame()->EnableCommand(cmd_resume, false);
            ask_to_save_flag() = false;
        }
    }
    if (!read) message_box(kifu_text_read_failed, kifu_caption_read_failed, MB_OK | MB_ICONWARNING, v.handle());
}

void RecordFilesController::ShowLoadedRecord() {
    // Both graphs are refilled and come back only when the record has their evaluations.
    v.UpdateGraph(false);
    if (v.HasRecordEvaluations(0)) v.ShowEvalGraph();
    v.UpdateGraph(true);
    if (v.HasRecordEvaluations(1)) v.ShowAnalysisGraph();
    v.UpdateTurnPane();
    v.Painter().Redraw();
    v.update();
}

void RecordFilesController::OnSaveKifuAs() {
    if (v.Mode() == ViewMode::idle) AskSaveKifu("");
}

void RecordFilesController::OnSavePosition() {
    if (v.Mode() != ViewMode::idle || !v.PainterReady()) return;
    record_save_state state{v.KifuFileName(), v.LastKifuFolder(), ask_to_save_flag(), ""};
    CBanPainter& painter = v.Painter();
    const record_save_ui ui =
        save_ui(v, [&painter](const std::string& path, kifu_format) { return painter.SavePosition(path); });
    save_position_loop(ui, state);
    v.SetLastKifuFolder(state.last_folder);
}

void RecordFilesController::OnPasteKifu() {
    if (v.Mode() != ViewMode::idle || !v.PainterReady()) return;
    std::string text;
    {
        wait_cursor busy;
        if (!ClipboardPlainText(text)) return;
    }
    text = without_carriage_returns(text);
    if (text.empty() || !AskBeforeDiscard(kifu_text_ask_save)) return;
    bool read = false;
    {
        wait_cursor busy;
        read = v.Painter().LoadKifuText(text);
        if (read) {
            v.UpdateTurnPane();
            v.DismissEvalGraph();
            v.DismissAnalysisGraph();
            if (v.Frame()) v.Frame()->setWindowTitle(QString::fromUtf8(kifu_title_new));
            ShowLoadedRecord();
            // The start position, whatever node the reader gave; the rows list result nodes too.
            v.OnGotoPly(0, 3);
            if (CKifuFrame* kifu = v.KifuFrame()) {
                kifu->TruncateAfter(0);
                int rows = 0;
                for (const kifu_node* n = v.Controller()->record().root().next(); n; n = n->next(), ++rows)
                    kifu->AddMoveRow(*n, false);
                kifu->SelectPly(rows);
            }
            if (v.Frame()) v.Frame()->EnableCommand(cmd_resume, false);
        }
    }
    if (!read) message_box(kifu_text_read_failed, kifu_caption_read_failed, MB_OK | MB_ICONWARNING, v.handle());
}

void RecordFilesController::CopyExportText(int kind) {
    if (v.Mode() != ViewMode::idle || !v.Controller())
        return;
    wait_cursor busy;
    const kifu_array record = ExportArray(v.Controller()->record());
    std::string text;
    // A diagram that cannot be written ends the text there; what was built is still copied.
    if (kind == 0)
        BuildRecordText(record, text);
    else
        BuildResultText(record, kind == 2, text);
    v.CopyTextToClipboard(text);
}
