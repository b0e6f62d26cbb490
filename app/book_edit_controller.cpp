#include "app/book_edit_controller.h"

#include "analysis/graph_frame.h"
#include "analysis/joseki_dialog.h"
#include "app/haya_view.h"
#include "app/joseki_merge_dialog.h"
#include "app/main_frame.h"
#include "core/movegen.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"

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
    if (n.empty()) return false;
    return message_box(n.text, n.caption, notice_flags(n), owner) == IDYES;
}

// The wait cursor while files are copied or written.
class wait_cursor {
public:
    wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~wait_cursor() { QApplication::restoreOverrideCursor(); }
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;
};

} // namespace

book_session BookEditController::BookSession() {
    return {v.JosekiDialog()->Editor(), v.BookFileName(), {GetProgramFolder(), GetUserFolder()}};
}

void BookEditController::OnBookEditCommand(int id) {
    StartBookEdit(id == 40028 ? 10 : id - 40018);
}

void BookEditController::RestoreBookMenus() {
    v.EnableMenuSet(true);
    if (v.Frame()) {
        for (int id : edit_only_commands) v.Frame()->EnableCommand(id, false);
        for (int id : edit_greyed_commands) v.Frame()->EnableCommand(id, true);
    }
    v.SetToolbarIndeterminate(false);
    for (int id : idle_indeterminate_buttons) ToolBarSetIndeterminate(id, true);
    v.SetMode(ViewMode::idle);
    v.Painter().SetMode(ViewMode::idle);
}

void BookEditController::StartBookEdit(int code) {
    if (v.Mode() != ViewMode::idle || !v.Controller() || !v.JosekiDialog() || code < 0 || code > 10 || v.Controller()->busy()) return;
    if (!v.AskBeforeDiscard(kifu_text_ask_save)) return;
    v.HideAndClearGraphs();

    book_session session = BookSession();
    const hwnd owner = v.handle();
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

    v.EnableMenuSet(false);
    if (v.Frame()) {
        v.Frame()->EnableCommand(40032, false);
        for (int id : edit_only_commands) v.Frame()->EnableCommand(id, true);
        v.Frame()->EnableCommand(40040, true);
        for (int id : edit_greyed_commands) v.Frame()->EnableCommand(id, false);
        v.Frame()->setWindowTitle(QString::fromUtf8(book_edit_title));
    }
    v.SetToolbarIndeterminate(true);
    if (code != 10) {
        v.Controller()->Reset(code, false);
        v.Painter().GotoPly(0);
        v.Painter().ResetToCurrentPly();
        if (v.KifuFrame()) v.KifuFrame()->TruncateAfter(0);
    }
    v.JosekiDialog()->ShowPosition(v.Controller()->board());
    v.JosekiDialog()->show();
    v.SetMode(ViewMode::book_edit);
    v.Painter().SetMode(ViewMode::book_edit);
    if (v.PainterReady()) v.Painter().Redraw();
    v.update();
}

void BookEditController::OnBookEditEnd() {
    if (v.Mode() != ViewMode::book_edit || !v.JosekiDialog()) return;
    v.JosekiDialog()->hide();
    v.JosekiDialog()->MergeChangeFlags();
    // The edits stay in the journal until the user says whether to keep them.
    v.Controller()->ReopenBookReadOnly();
    RestoreBookMenus();
}

void BookEditController::OnBookUndo() {
    if (v.Mode() != ViewMode::book_edit || !v.JosekiDialog()) return;
    v.JosekiDialog()->Undo();
    v.JosekiDialog()->ShowPosition(v.Controller()->board());
}

void BookEditController::OnBookListClick(wparam_t wparam, lparam_t lparam) {
    if (v.Mode() != ViewMode::book_edit || !v.JosekiDialog() || !v.Controller()) return;
    v.PlayListClick(wparam, lparam, v.JosekiDialog()->LastChosen(), [this] { v.JosekiDialog()->ShowPosition(v.Controller()->board()); });
}

void BookEditController::RunBookSaveCommand(const book_save_step& step) {
    if (v.Mode() != ViewMode::idle || !v.JosekiDialog()) return;
    std::string path;
    if (!BookFileDialog(&v, true, path)) return;
    book_session session = BookSession();
    const hwnd owner = v.handle();
    book_step result;
    {
        wait_cursor wait;
        result = step(session, path, [owner] { return CJosekiDialog::AskKeepEdits(owner); });
    }
    show_notice(result.notice, owner);
}

void BookEditController::NewBookFile(int id) {
    const int code = id == 40116 ? 0 : 1;
    RunBookSaveCommand([code](book_session& s, const std::string& path, const std::function<commit_answer()>& ask) {
        return ::NewBookFile(s, code, path, ask);
    });
}

void BookEditController::ResetBookFile(int id) {
    if (v.Mode() != ViewMode::book_edit || !v.JosekiDialog()) return;
    const int code = id == 40096 ? 0 : 1;
    const char* question = code == 0 ? "定跡がインストール時の状態に戻ります\n本当によろしいですか？" : "定跡が空になります\n本当によろしいですか？";
    if (message_box(question, "棋譜初期化確認", MB_YESNO | MB_ICONQUESTION, v.handle()) != IDYES) return;
    book_session session = BookSession();
    book_step step;
    {
        wait_cursor wait;
        step = ::ResetBookFile(session, code);
    }
    show_notice(step.notice, v.handle());
    if (step.done) v.JosekiDialog()->ShowPosition(v.Controller()->board());
}

void BookEditController::OnBookOpen() {
    if (v.Mode() != ViewMode::idle || !v.JosekiDialog()) return;
    if (!v.JosekiDialog()->AskCommit()) return;
    book_session session = BookSession();
    const hwnd owner = v.handle();
    ReopenNamedBook(session);
    std::string path;
    if (!BookFileDialog(&v, false, path)) return;
    const book_step step = OpenBookFile(session, path);
    if (show_notice(step.notice, owner) && step.done) StartBookEdit(10);
}

void BookEditController::OnBookCopy() {
    RunBookSaveCommand(CopyBookFile);
}

void BookEditController::OnBookInfo() {
    if (!v.Controller()) return;
    joseki_file& book = v.Controller()->GetBook();
    show_notice(BookInfoNotice(v.Controller()->CurrentBookName(), book.is_open() ? book.move_count() : 0), v.handle());
}

void BookEditController::OnBookMerge() {
    if (v.Mode() != ViewMode::idle || !v.JosekiDialog()) return;
    book_session session = BookSession();
    CJosekiMergeDialog dialog(session.folders, &v);
    if (dialog.exec() != QDialog::Accepted) return;
    const hwnd owner = v.handle();
    book_merge_run run(session);
    const book_step begun =
        run.Begin(dialog.Book1(), dialog.Book2(), dialog.Output(), dialog.Ratio(), [owner] { return CJosekiDialog::AskKeepEdits(owner); });
    if (!begun.done) {
        show_notice(begun.notice, owner);
        return;
    }
    CJosekiMergeProgressDialog progress(run, &v);
    if (progress.exec() != QDialog::Accepted) {
        show_notice(run.Cancel(), owner);
        return;
    }
    const book_step finished = run.Finish();
    const bool use = show_notice(finished.notice, owner);
    if (!finished.done) return;
    if (run.UseOutput(use) && use && show_notice(BookLoadedQuestion(v.BookFileName(), v.Controller()->GetBook().move_count()), owner))
        StartBookEdit(10);
}

bool BookEditController::AskCommitBook() {
    if (!v.JosekiDialog()) return true;
    return v.JosekiDialog()->AskCommit();
}
