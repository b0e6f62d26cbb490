/*
 * Runs the editing of the opening book and the commands that create, copy, open, reset and merge
 * book files. The file work is done by functions and a merge object that take a book_session,
 * built anew for each command, and report back through a done flag and a notice; this class asks
 * the questions, shows the notices and switches the view's mode and menus. Editing starts from
 * idle with StartBookEdit and ends with OnBookEditEnd. Reset, undo and list clicks work only in
 * between, while creating, copying, opening and merging need idle.
 */
#include "app/book_edit_controller.h"

#include "analysis/graph_frame.h"
#include "analysis/joseki_dialog.h"
#include "app/frame_bars.h"
#include "app/joseki_merge_dialog.h"
#include "app/view_host.h"
#include "core/movegen.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/think_controller.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "play/game_loop.h"

#include <QApplication>

#include <optional>

namespace {

constexpr const char* book_edit_title = "疾風16";
// The commands that only book editing enables, and those it greys.
constexpr int edit_only_commands[] = {40017, 40083, 40096, 40118};
constexpr int edit_greyed_commands[] = {40106, 40105, 40114, 40116, 40117, 40110};
constexpr int idle_indeterminate_buttons[] = {40036, 40037, 40038, 40090};

unsigned notice_flags(const book_notice& n) {
    switch (n.icon) {
    case book_notice::information: return MB_ICONINFORMATION;
    case book_notice::warning: return MB_ICONWARNING;
    case book_notice::question: return MB_YESNO | MB_ICONQUESTION;
    default: return MB_OK;
    }
}

// Shows a notice (nothing for an empty one); a question answers true for Yes.
bool show_notice(const book_notice& n, hwnd owner) {
    // Only a question offers Yes, so plain, information and warning notices give false once they
    // are closed.
    if (n.empty()) return false;
    return message_box(n.text, n.caption, notice_flags(n), owner) == IDYES;
}

// The wait cursor while files are copied or written.
class wait_cursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy would
    // restore twice, hence the deleted copying.
    wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~wait_cursor() { QApplication::restoreOverrideCursor(); }
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;
};

} // namespace

book_session BookEditController::BookSession() {
    // The dialog is dereferenced without a check, so callers make sure first that joseki_dialog
    // exists.
    return {v.side.joseki_dialog->Editor(), v.book_file, {GetProgramFolder(), GetUserFolder()}};
}

void BookEditController::OnBookEditCommand(int id) {
    // Ids 40018 to 40028 map to codes 0 to 10: 40020 gives 2, and 40028 gives 10, which keeps the
    // position on the board.
    StartBookEdit(id == 40028 ? 10 : id - 40018);
}

// Serves both the end of editing and a start that failed in PrepareWorkBook. The single commands
// follow the whole menu set, so that their own state is the last one given.
void BookEditController::RestoreBookMenus() {
    v.enable_menu_set(true);
    if (v.bars) {
        for (int id : edit_only_commands) v.bars->EnableCommand(id, false);
        for (int id : edit_greyed_commands) v.bars->EnableCommand(id, true);
    }
    v.set_toolbar_indeterminate(false);
    if (v.bars)
        for (int id : idle_indeterminate_buttons) v.bars->SetButtonIndeterminate(id, true);
    v.modes.SetMode(ViewMode::idle);
    v.painter.SetMode(ViewMode::idle);
}

void BookEditController::StartBookEdit(int code) {
    if (v.modes.Mode() != ViewMode::idle || !v.think || !v.side.joseki_dialog || code < 0 || code > 10 || v.think->busy()) return;
    if (!v.ask_before_discard(kifu_text_ask_save)) return;
    // The graphs are cleared before the work book is prepared, so they stay cleared even when the
    // user then declines.
    v.side.HideAndClearGraphs();

    book_session session = BookSession();
    const hwnd owner = v.handle;
    // Empty until the user agrees to the disk space, so that question appears with the normal
    // cursor; the reset below ends the waiting before a notice is shown.
    std::optional<wait_cursor> wait;
    book_step ready = PrepareWorkBook(
        session,
        [owner, &wait] {
            if (message_box("ハードディスクに定跡編集用の作業領域を35MB程度確保します\nよろしいですか？", "定跡編集確認",
                            MB_YESNO | MB_ICONQUESTION, owner) != IDYES)
                return false;
            wait.emplace();  // while the standard book is copied
            return true;
        },
        [owner] { return CJosekiDialog::AskKeepEdits(owner); });
    wait.reset();
    if (!ready.done) {
        show_notice(ready.notice, owner);
        RestoreBookMenus();
        return;
    }

    v.enable_menu_set(false);
    if (v.window) {
        v.bars->EnableCommand(40032, false);
        for (int id : edit_only_commands) v.bars->EnableCommand(id, true);
        v.bars->EnableCommand(40040, true);
        for (int id : edit_greyed_commands) v.bars->EnableCommand(id, false);
        v.window->setWindowTitle(QString::fromUtf8(book_edit_title));
    }
    v.set_toolbar_indeterminate(true);
    // Code 10 edits from the current position; any other code resets the engine, goes to ply 0 and
    // cuts the record back to its start.
    if (code != 10) {
        v.think->Reset(code, false);
        v.painter.GotoPly(0);
        v.painter.ResetToCurrentPly();
        if (v.side.kifu_frame) v.side.kifu_frame->TruncateAfter(0);
    }
    v.side.joseki_dialog->ShowPosition(v.think->board());
    v.side.joseki_dialog->show();
    v.modes.SetMode(ViewMode::book_edit);
    v.painter.SetMode(ViewMode::book_edit);
    if (v.painter_ready) v.painter.Redraw();
    v.widget.update();
}

void BookEditController::OnBookEditEnd() {
    if (v.modes.Mode() != ViewMode::book_edit || !v.side.joseki_dialog) return;
    v.side.joseki_dialog->hide();
    v.side.joseki_dialog->MergeChangeFlags();
    // The edits stay in the journal until the user says whether to keep them.
    v.think->ReopenBookReadOnly();
    RestoreBookMenus();
}

void BookEditController::OnBookUndo() {
    if (v.modes.Mode() != ViewMode::book_edit || !v.side.joseki_dialog) return;
    v.side.joseki_dialog->Undo();
    v.side.joseki_dialog->ShowPosition(v.think->board());
}

void BookEditController::OnBookListClick(wparam_t wparam, lparam_t lparam) {
    if (v.modes.Mode() != ViewMode::book_edit || !v.side.joseki_dialog || !v.think) return;
    v.play_list_click(wparam, lparam, v.side.joseki_dialog->LastChosen(), [this] { v.side.joseki_dialog->ShowPosition(v.think->board()); });
}

// The shared path of the commands that write a book: pick a target, run the given step under the
// wait cursor, show its notice. A cancelled file dialog ends it before the step runs.
void BookEditController::RunBookSaveCommand(const book_save_step& step) {
    if (v.modes.Mode() != ViewMode::idle || !v.side.joseki_dialog) return;
    std::string path;
    if (!BookFileDialog(&v.widget, true, path)) return;
    book_session session = BookSession();
    const hwnd owner = v.handle;
    book_step result;
    {
        wait_cursor wait;
        result = step(session, path, [owner] { return CJosekiDialog::AskKeepEdits(owner); });
    }
    show_notice(result.notice, owner);
}

void BookEditController::NewBookFile(int id) {
    const int code = id == 40116 ? 0 : 1;
    // The leading :: picks the free function; without it the name would mean this method.
    RunBookSaveCommand([code](book_session& s, const std::string& path, const std::function<commit_answer()>& ask) {
        return ::NewBookFile(s, code, path, ask);
    });
}

void BookEditController::ResetBookFile(int id) {
    if (v.modes.Mode() != ViewMode::book_edit || !v.side.joseki_dialog) return;
    const int code = id == 40096 ? 0 : 1;
    const char* question = code == 0 ? "定跡がインストール時の状態に戻ります\n本当によろしいですか？" : "定跡が空になります\n本当によろしいですか？";
    if (message_box(question, "棋譜初期化確認", MB_YESNO | MB_ICONQUESTION, v.handle) != IDYES) return;
    book_session session = BookSession();
    book_step step;
    {
        wait_cursor wait;
        step = ::ResetBookFile(session, code);
    }
    show_notice(step.notice, v.handle);
    if (step.done) v.side.joseki_dialog->ShowPosition(v.think->board());
}

void BookEditController::OnBookOpen() {
    if (v.modes.Mode() != ViewMode::idle || !v.side.joseki_dialog) return;
    if (!v.side.joseki_dialog->AskCommit()) return;
    book_session session = BookSession();
    const hwnd owner = v.handle;
    ReopenNamedBook(session);
    std::string path;
    if (!BookFileDialog(&v.widget, false, path)) return;
    const book_step step = OpenBookFile(session, path);
    // Yes to the notice's question, together with a successful open, starts editing at the current
    // position.
    if (show_notice(step.notice, owner) && step.done) StartBookEdit(10);
}

void BookEditController::OnBookCopy() {
    RunBookSaveCommand(CopyBookFile);
}

void BookEditController::OnBookInfo() {
    if (!v.think) return;
    joseki_file& book = v.think->GetBook();
    show_notice(BookInfoNotice(v.think->CurrentBookName(), book.is_open() ? book.move_count() : 0), v.handle);
}

void BookEditController::OnBookMerge() {
    if (v.modes.Mode() != ViewMode::idle || !v.side.joseki_dialog) return;
    book_session session = BookSession();
    CJosekiMergeDialog dialog(session.folders, &v.widget);
    if (dialog.exec() != QDialog::Accepted) return;
    const hwnd owner = v.handle;
    book_merge_run run(session);
    const book_step begun =
        run.Begin(dialog.Book1(), dialog.Book2(), dialog.Output(), dialog.Ratio(), [owner] { return CJosekiDialog::AskKeepEdits(owner); });
    if (!begun.done) {
        show_notice(begun.notice, owner);
        return;
    }
    CJosekiMergeProgressDialog progress(run, &v.widget);
    // Anything but Accepted is treated as a cancelled merge: Cancel() is called on the run and
    // supplies the notice.
    if (progress.exec() != QDialog::Accepted) {
        show_notice(run.Cancel(), owner);
        return;
    }
    const book_step finished = run.Finish();
    const bool use = show_notice(finished.notice, owner);
    if (!finished.done) return;
    // UseOutput stands first in the chain, so it gets the answer either way; after a No it is
    // still called, but the second question is not asked.
    if (run.UseOutput(use) && use && show_notice(BookLoadedQuestion(v.book_file, v.think->GetBook().move_count()), owner))
        StartBookEdit(10);
}

bool BookEditController::AskCommitBook() {
    // Without the dialog nobody can be asked, so the caller is told to go on.
    if (!v.side.joseki_dialog) return true;
    return v.side.joseki_dialog->AskCommit();
}
