// CHayaView: record files in and out - opening (menu, drop, second copy, command line), the save question and
// its dialogs, saving the position, reading a record from the clipboard - and showing a ply of the record.
#include "app/haya_view.h"
#include "app/lesson_controller.h"
#include "app/training_controller.h"
#include "analysis/kifusyu_disp_dialog.h"

#include "analysis/joseki_dialog.h"

#include "analysis/graph_frame.h"
#include "analysis/kento_frame.h"
#include "app/haya_app.h"
#include "app/main_frame.h"
#include "app/unreadable_file.h"
#include "display/ban_input.h"
#include "display/ban_painter.h"
#include "display/goto_ply.h"
#include "display/kifu_frame.h"
#include "display/kifu_rows.h"
#include "game/kento_table.h"
#include "display/record_dialogs.h"
#include "display/record_files.h"
#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"
#include "platform/user_file.h"
#include "records/kifu_tree.h"
#include "viewing/kifu_kansyo_dialog.h"

#include <QApplication>

namespace {

constexpr int cmd_resume = 40032;  // 再開: grey after a record is read

// Returned by reference, so AskSaveKifu and OpenKifuFile write the flag through the same call that
// reads it. Without an application object the fallback starts false, and AskBeforeDiscard then
// lets a record go without asking.
bool& ask_to_save_flag() {
    static bool fallback = false;  // no application object (tests of the view alone)
    CHayaApp* app = CHayaApp::Instance();
    return app ? app->ask_to_save : fallback;
}

// Qt stacks override cursors, so each set needs its own restore. The destructor gives it on every
// way out of the scope, including the early return in OnPasteKifu.
struct wait_cursor {
    wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~wait_cursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// True means the caller may replace the shown record. With the flag down or no ply in the record
// nothing is asked; otherwise the result of AskSaveKifu decides.
bool CHayaView::AskBeforeDiscard(const char* question) {
    if (!ask_to_save_flag() || m_painter.LastPly() == 0) return true;
    return AskSaveKifu(question);
}

// Hands ask_save_kifu a copy of the view's file name, folder and flag, with callbacks for the
// dialog and the writing, then takes the copy back.
bool CHayaView::AskSaveKifu(const std::string& question) {
    record_save_state state{m_kifu_file_name, m_last_kifu_dir, ask_to_save_flag(), ""};
    record_save_ui ui;
    ui.save_dialog = [this](const std::string& name, const std::string& extension, const char* filter,
                            const std::string& folder, std::string& path) {
        return RecordSaveDialog(this, name, extension, filter, folder, path);
    };
    ui.save = [this](const std::string& path, kifu_format format) {
        return format == kifu_format::csa ? m_painter.SaveCsa(path) : m_painter.SaveKif(path);
    };
    const bool variations = m_think && m_think->record().has_variations();
    const bool result = ask_save_kifu(question, variations, ui, state);
    // Copied back whatever the result, so a folder or name changed in the state is kept even when
    // the function returns false.
    m_kifu_file_name = state.record_name;
    m_last_kifu_dir = state.last_folder;
    ask_to_save_flag() = state.ask_to_save;
    if (!state.title.empty() && m_frame) m_frame->setWindowTitle(QString::fromUtf8(state.title.c_str()));
    return result;
}

// True means refused, with the message already shown, so a caller only has to return.
bool RefuseUnreadableFile(const std::string& path, hwnd owner) {
    const user_file_problem problem = check_user_file(path);
    if (problem == user_file_problem::none) return false;
    message_box(user_file_problem_text_ja(problem) + "\n" + utf8_escaped(path), kifu_caption_read_failed, MB_OK | MB_ICONWARNING,
                owner);
    return true;
}

// An empty path means: ask with the open dialog. A given path can be refused or installed as a
// book before the save question, because the shown record is not touched; a picked path is known
// only after that question and goes through the same two checks then.
void CHayaView::OpenKifuFile(const std::string& given_path) {
    // Noted before the guards, so the path is kept even when a busy mode or an unready painter
    // ends the call on the next line.
    if (!given_path.empty()) m_last_opened = given_path;
    if (m_mode != ViewMode::idle || !m_painter_ready) return;
    // A named file that cannot be read says why before anything else; the shown record stays.
    if (!given_path.empty() && RefuseUnreadableFile(given_path, handle())) return;
    // A problem-book archive is installed, not read as a record: the shown record stays.
    if (is_book_archive_path(given_path)) {
        m_training->InstallBook(given_path, true);
        return;
    }
    if (!AskBeforeDiscard(kifu_text_ask_save)) return;
    std::string path = given_path;
    if (path.empty()) {
        if (!RecordOpenDialog(this, m_last_kifu_dir, path)) return;
        m_last_kifu_dir = folder_of(path);
        if (RefuseUnreadableFile(path, handle())) return;
    }
    m_last_opened = path;
    if (is_book_archive_path(path)) {
        m_training->InstallBook(path, false);
        return;
    }
    bool read = false;
    {
        wait_cursor busy;
        // The readers are tried in the order chosen for this path until one accepts the file; a
        // format that is neither CSA nor KIF goes to the KI2 reader.
        for (const kifu_format format : open_reader_order(path)) {
            read = format == kifu_format::csa   ? m_painter.LoadCsa(path)
                   : format == kifu_format::kif ? m_painter.LoadKif(path)
                                                : m_painter.LoadKi2(path);
            if (read) break;
        }
        // A record that does not read changes nothing: the shown record keeps its graphs.
        if (read) {
            // ShowLoadedRecord shows graphs but hides none, so both go first; otherwise a graph of
            // the old record would stay open over a new one without evaluations.
            DismissEvalGraph();
            DismissAnalysisGraph();
            m_kifu_file_name = file_name_of(path);
            if (m_frame) m_frame->setWindowTitle(QString::fromUtf8(kifu_title(m_kifu_file_name).c_str()));
            ShowLoadedRecord();
            OnGotoPly(m_think->record().ply_of(m_think->current_node()), 3);
            if (m_kifu_frame) m_kifu_frame->Rebuild();
            if (m_frame) m_frame->EnableCommand(cmd_resume, false);
            // The record now shown is the one in the file, so replacing it raises no question
            // until the flag is set again.
            ask_to_save_flag() = false;
        }
    }
    // Outside the block, so the wait cursor is gone before the message waits for an answer.
    if (!read) message_box(kifu_text_read_failed, kifu_caption_read_failed, MB_OK | MB_ICONWARNING, handle());
}

void CHayaView::ShowLoadedRecord() {
    // Both graphs are refilled and come back only when the record has their evaluations.
    UpdateGraph(false);
    if (HasRecordEvaluations(0)) ShowEvalGraph();
    UpdateGraph(true);
    if (HasRecordEvaluations(1)) ShowAnalysisGraph();
    UpdateTurnPane();
    m_painter.Redraw();
    update();
}

void CHayaView::OnOpenKifu(int) { OpenKifuFile(""); }

void CHayaView::OnSaveKifuAs(int) {
    if (m_mode == ViewMode::idle) AskSaveKifu("");
}

void CHayaView::OnSavePosition(int) {
    if (m_mode != ViewMode::idle || !m_painter_ready) return;
    record_save_state state{m_kifu_file_name, m_last_kifu_dir, ask_to_save_flag(), ""};
    record_save_ui ui;
    ui.save_dialog = [this](const std::string& name, const std::string& extension, const char* filter,
                            const std::string& folder, std::string& path) {
        return RecordSaveDialog(this, name, extension, filter, folder, path);
    };
    ui.save = [this](const std::string& path, kifu_format) { return m_painter.SavePosition(path); };
    save_position_loop(ui, state);
    // Only the folder comes back from the state. The record's name and the save flag keep their
    // values, since a stored position does not save the record.
    m_last_kifu_dir = state.last_folder;
}

void CHayaView::OnPasteKifu(int) {
    if (m_mode != ViewMode::idle || !m_painter_ready) return;
    std::string text;
    {
        wait_cursor busy;
        if (!ClipboardPlainText(text)) return;
    }
    text = without_carriage_returns(text);
    // The empty test comes after the carriage returns are dropped, so text made of nothing else
    // also ends here, and the user is not asked about the record for nothing.
    if (text.empty() || !AskBeforeDiscard(kifu_text_ask_save)) return;
    bool read = false;
    {
        wait_cursor busy;
        read = m_painter.LoadKifuText(text);
        if (read) {
            UpdateTurnPane();
            DismissEvalGraph();
            DismissAnalysisGraph();
            if (m_frame) m_frame->setWindowTitle(QString::fromUtf8(kifu_title_new));
            ShowLoadedRecord();
            // The start position, whatever node the reader gave; the rows list result nodes too.
            OnGotoPly(0, 3);
            if (m_kifu_frame) {
                m_kifu_frame->TruncateAfter(0);
                int rows = 0;
                // Counts every node after the root along next(), result nodes included. Five moves
                // and a result give rows = 6, so row 6 is selected at the end while OnGotoPly has
                // left the board at ply 0.
                for (const kifu_node* n = m_think->record().root().next(); n; n = n->next(), ++rows)
                    m_kifu_frame->AddMoveRow(*n, false);
                m_kifu_frame->SelectPly(rows);
            }
            if (m_frame) m_frame->EnableCommand(cmd_resume, false);
        }
    }
    if (!read) message_box(kifu_text_read_failed, kifu_caption_read_failed, MB_OK | MB_ICONWARNING, handle());
}

// plan_goto_ply decides from the mode, the source and the current and last ply what has to follow;
// this method carries the plan out.
void CHayaView::OnGotoPly(int ply, int source) {
    if (!m_painter_ready) return;
    const goto_ply_plan plan = plan_goto_ply(m_mode, ply, source, m_painter.Ply(), m_painter.LastPly());
    if (plan.select_last_row) {
        if (m_kifu_frame) m_kifu_frame->SelectPly(-99);
        return;
    }
    if (!plan.show) return;
    // Stopped before the board moves and started again below only once the new position is in
    // place, so the analysis does not run across the change.
    if (plan.restart_analysis) m_think->StopAnalysis();
    m_painter.GotoPly(ply);
    m_painter.Redraw();
    update();
    if (plan.restart_analysis) {
        // The analysis runs again only on a position the rules accept.
        if (m_kento_frame) m_kento_frame->ClearCandidates();
        const bool can_analyse = CheckPosition(m_painter.Position(), false);
        kento_table::instance().request_restart(can_analyse);
        if (can_analyse) m_think->StartAnalysis();
    }
    UpdateTurnPane();
    if (m_mode == ViewMode::game_viewing) {
        if (m_kansyo_dialog) m_kansyo_dialog->ShowComment();
        if (m_kansyo_juni_dialog) m_kansyo_juni_dialog->ShowComment();
    }
    if (plan.kifu_window && m_kifu_frame) m_kifu_frame->SelectPly(ply);
    m_lessons->RefreshLessonWindow();
    // Book editing lists the moves of the position now shown.
    if (m_mode == ViewMode::book_edit && m_joseki_dialog) m_joseki_dialog->ShowPosition(m_think->board());
    // So does the collection's result window.
    if (m_mode == ViewMode::collection_analysis && m_kifusyu_dialog) m_kifusyu_dialog->ShowPosition(m_think->board());
    if (plan.eval_graph && m_eval_graph) m_eval_graph->SetCurrentPly(ply);
    if (plan.analysis_graph && m_analysis_graph) m_analysis_graph->SetCurrentPly(ply);
}
