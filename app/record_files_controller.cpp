#include "app/record_files_controller.h"

#include "analysis/engine_advice.h"
#include "app/frame_bars.h"
#include "app/training_controller.h"
#include "app/unreadable_file.h"
#include "app/view_host.h"
#include "display/ban_painter.h"
#include "display/clipboard_export.h"
#include "display/kifu_frame.h"
#include "display/record_dialogs.h"
#include "display/record_files.h"
#include "game/think_controller.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"
#include "platform/user_file.h"
#include "play/game_loop.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"

namespace {

constexpr int cmd_resume = 40032;  // 再開: grey after a record is read

bool& ask_to_save_flag(const view_host& v) {
    static bool fallback = false;  // no application object (tests of the view alone)
    bool* ask = v.ask_to_save();
    return ask ? *ask : fallback;
}

// The record dialogs, owned by the view; `save` writes the file in the format chosen.
record_save_ui save_ui(view_host& view, std::function<bool(const std::string&, kifu_format)> save) {
    record_save_ui ui;
    ui.save_dialog = [&view](const std::string& name, const std::string& extension, const char* filter,
                             const std::string& folder, std::string& path) {
        return RecordSaveDialog(&view.widget, name, extension, filter, folder, path);
    };
    ui.save = std::move(save);
    return ui;
}

}  // namespace

bool RecordFilesController::AskBeforeDiscard(const char* question) {
    if (!ask_to_save_flag(v) || v.painter.LastPly() == 0) return true;
    return AskSaveKifu(question);
}

bool RecordFilesController::AskSaveKifu(const std::string& question) {
    record_save_state state{v.kifu_file_name, v.last_kifu_folder, ask_to_save_flag(v), ""};
    CBanPainter& painter = v.painter;
    const record_save_ui ui = save_ui(v, [&painter](const std::string& path, kifu_format format) {
        return format == kifu_format::csa ? painter.SaveCsa(path) : painter.SaveKif(path);
    });
    const bool variations = v.think && v.think->record().has_variations();
    const bool result = ask_save_kifu(question, variations, ui, state);
    v.kifu_file_name = state.record_name;
    v.last_kifu_folder = state.last_folder;
    ask_to_save_flag(v) = state.ask_to_save;
    if (!state.title.empty() && v.window) v.window->setWindowTitle(QString::fromUtf8(state.title.c_str()));
    return result;
}

void RecordFilesController::OpenKifuFile(const std::string& given_path) {
    if (!given_path.empty()) m_last_opened = given_path;
    if (v.modes.Mode() != ViewMode::idle || !v.painter_ready) return;
    // A named file that cannot be read says why before anything else; the shown record stays.
    if (!given_path.empty() && RefuseUnreadableFile(given_path, v.handle)) return;
    // A problem-book archive is installed, not read as a record: the shown record stays.
    if (is_book_archive_path(given_path)) {
        v.training->InstallBook(given_path, true);
        return;
    }
    if (!AskBeforeDiscard(kifu_text_ask_save)) return;
    std::string path = given_path;
    if (path.empty()) {
        if (!RecordOpenDialog(&v.widget, v.last_kifu_folder, path)) return;
        v.last_kifu_folder = folder_of(path);
        if (RefuseUnreadableFile(path, v.handle)) return;
    }
    m_last_opened = path;
    if (is_book_archive_path(path)) {
        v.training->InstallBook(path, false);
        return;
    }
    CBanPainter& painter = v.painter;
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
            v.side.DismissEvalGraph();
            v.side.DismissAnalysisGraph();
            v.kifu_file_name = file_name_of(path);
            if (v.window) v.window->setWindowTitle(QString::fromUtf8(kifu_title(v.kifu_file_name).c_str()));
            ShowLoadedRecord();
            v.goto_ply(v.think->record().ply_of(v.think->current_node()), 3);
            if (v.side.kifu_frame) v.side.kifu_frame->Rebuild();
            if (v.bars) v.bars->EnableCommand(cmd_resume, false);
            ask_to_save_flag(v) = false;
        }
    }
    if (!read) message_box(kifu_text_read_failed, kifu_caption_read_failed, MB_OK | MB_ICONWARNING, v.handle);
}

void RecordFilesController::ShowLoadedRecord() {
    // Both graphs are refilled and come back only when the record has their evaluations.
    v.side.UpdateGraph(false);
    if ((v.think && HasRecordEvaluations(v.think->record(), 0))) v.side.ShowEvalGraph();
    v.side.UpdateGraph(true);
    if ((v.think && HasRecordEvaluations(v.think->record(), 1))) v.side.ShowAnalysisGraph();
    v.update_turn_pane();
    v.painter.Redraw();
    v.widget.update();
}

void RecordFilesController::OnSaveKifuAs() {
    if (v.modes.Mode() == ViewMode::idle) AskSaveKifu("");
}

void RecordFilesController::OnSavePosition() {
    if (v.modes.Mode() != ViewMode::idle || !v.painter_ready) return;
    record_save_state state{v.kifu_file_name, v.last_kifu_folder, ask_to_save_flag(v), ""};
    CBanPainter& painter = v.painter;
    const record_save_ui ui =
        save_ui(v, [&painter](const std::string& path, kifu_format) { return painter.SavePosition(path); });
    save_position_loop(ui, state);
    v.last_kifu_folder = state.last_folder;
}

void RecordFilesController::OnPasteKifu() {
    if (v.modes.Mode() != ViewMode::idle || !v.painter_ready) return;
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
        read = v.painter.LoadKifuText(text);
        if (read) {
            v.update_turn_pane();
            v.side.DismissEvalGraph();
            v.side.DismissAnalysisGraph();
            if (v.window) v.window->setWindowTitle(QString::fromUtf8(kifu_title_new));
            ShowLoadedRecord();
            // The start position, whatever node the reader gave; the rows list result nodes too.
            v.goto_ply(0, 3);
            if (CKifuFrame* kifu = v.side.kifu_frame) {
                kifu->TruncateAfter(0);
                int rows = 0;
                for (const kifu_node* n = v.think->record().root().next(); n; n = n->next(), ++rows)
                    kifu->AddMoveRow(*n, false);
                kifu->SelectPly(rows);
            }
            if (v.bars) v.bars->EnableCommand(cmd_resume, false);
        }
    }
    if (!read) message_box(kifu_text_read_failed, kifu_caption_read_failed, MB_OK | MB_ICONWARNING, v.handle);
}

void RecordFilesController::CopyExportText(int kind) {
    // A running game's record is copied as it stands: its moves are added on this thread, between commands.
    const ViewMode mode = v.modes.Mode();
    if ((mode != ViewMode::idle && mode != ViewMode::game_running) || !v.think)
        return;
    wait_cursor busy;
    const kifu_array record = ExportArray(v.think->record());
    std::string text;
    // A diagram that cannot be written ends the text there; what was built is still copied.
    if (kind == 0)
        BuildRecordText(record, text);
    else
        BuildResultText(record, kind == 2, text);
    set_clipboard_text(text);
}
