// CHayaView: opening-book editing (view mode 5) and the book commands of the menu 定跡 - the book window's
// moves played on the board, the file commands on the book in use, the merge, and keeping or dropping the
// edits before the book is replaced or the program closes.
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
// Opening, copying, merging and creating books need idle mode, so these commands are greyed for as
// long as the edit lasts. RestoreBookMenus gives them back.
constexpr int edit_greyed_commands[] = {40106, 40105, 40114, 40116, 40117, 40110};
// RestoreBookMenus sets these again after it has cleared the whole toolbar set. 40090 belongs to
// both lists, so in the other order it would lose its indeterminate look.
constexpr int idle_indeterminate_buttons[] = {40036, 40037, 40038, 40090};

// Only a question gets Yes and No buttons, so only a question can make show_notice return true.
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

// Dereferences the book dialog, so a caller must test m_joseki_dialog first. The session ties
// together the dialog's editor, the name of the book in use, and the program and user folders.
book_session CHayaView::BookSession() {
    return {m_joseki_dialog->Editor(), m_book_file, {GetProgramFolder(), GetUserFolder()}};
}

// The ids 40018 to 40027 become start codes 0 to 9, for example 40021 gives 3. 40028 stands
// outside that run and gives 10, the current position.
void CHayaView::OnBookEditCommand(int id) {
    StartBookEdit(id == 40028 ? 10 : id - 40018);
}

// Puts back the idle state both at the end of an edit and when StartBookEdit could not prepare the
// work book.
void CHayaView::RestoreBookMenus() {
    EnableMenuSet(true);
    if (m_frame) {
        for (int id : edit_only_commands) m_frame->EnableCommand(id, false);
        for (int id : edit_greyed_commands) m_frame->EnableCommand(id, true);
    }
    SetToolbarIndeterminate(false);
    for (int id : idle_indeterminate_buttons) ToolBarSetIndeterminate(id, true);
    SetMode(ViewMode::idle);
    m_painter.SetMode(ViewMode::idle);
}

// Codes 0 to 9 set up a new start position, while 10 edits from the position on the board.
// Everything that can refuse the edit comes before the menus and the mode are switched. OnBookOpen
// and OnBookMerge also enter here, with code 10.
void CHayaView::StartBookEdit(int code) {
    if (m_mode != ViewMode::idle || !m_think || !m_joseki_dialog || code < 0 || code > 10 || m_think->busy()) return;
    if (!AskBeforeDiscard(kifu_text_ask_save)) return;
    HideAndClearGraphs();

    book_session session = BookSession();
    const hwnd owner = handle();
    // Left empty at first so that the question below appears with the normal cursor. The confirm
    // callback fills it only after a Yes.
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
    // Ends the wait cursor before a notice can open. If the user said No it was never set, and the
    // reset does nothing.
    wait.reset();
    if (!ready.done) {
        show_notice(ready.notice, owner);
        RestoreBookMenus();
        return;
    }

    EnableMenuSet(false);
    if (m_frame) {
        m_frame->EnableCommand(40032, false);
        for (int id : edit_only_commands) m_frame->EnableCommand(id, true);
        // 40040 is in the set that EnableMenuSet(false) has just greyed, so it has to be switched
        // on after that call.
        m_frame->EnableCommand(40040, true);
        for (int id : edit_greyed_commands) m_frame->EnableCommand(id, false);
        m_frame->setWindowTitle(QString::fromUtf8(book_edit_title));
    }
    SetToolbarIndeterminate(true);
    // A new start position empties the record, so the painter goes to ply 0 and the move list is
    // cut to match. Code 10 skips this and keeps the game as it is.
    if (code != 10) {
        m_think->Reset(code, false);
        m_painter.GotoPly(0);
        m_painter.ResetToCurrentPly();
        if (m_kifu_frame) m_kifu_frame->TruncateAfter(0);
    }
    m_joseki_dialog->ShowPosition(m_think->board());
    m_joseki_dialog->show();
    SetMode(ViewMode::book_edit);
    m_painter.SetMode(ViewMode::book_edit);
    if (m_painter_ready) m_painter.Redraw();
    update();
}

// StartBookEdit tests m_think before it sets this mode, so the mode check covers it here too. The
// change flags are merged before the book is reopened read-only.
void CHayaView::OnBookEditEnd(int) {
    if (m_mode != ViewMode::book_edit || !m_joseki_dialog) return;
    m_joseki_dialog->hide();
    m_joseki_dialog->MergeChangeFlags();
    // The edits stay in the journal until the user says whether to keep them.
    m_think->ReopenBookReadOnly();
    RestoreBookMenus();
}

void CHayaView::OnBookUndo(int) {
    if (m_mode != ViewMode::book_edit || !m_joseki_dialog) return;
    m_joseki_dialog->Undo();
    // Undo changes the book and not the board, so the same position is shown again to bring the
    // list up to date.
    m_joseki_dialog->ShowPosition(m_think->board());
}

void CHayaView::OnBookListClick(wparam_t wparam, lparam_t lparam) {
    if (m_mode != ViewMode::book_edit || !m_joseki_dialog || !m_think) return;
    // The callback reads the board when it runs, after the move has been played, so the window
    // shows the new position.
    PlayListClick(wparam, lparam, m_joseki_dialog->LastChosen(), [this] { m_joseki_dialog->ShowPosition(m_think->board()); });
}

// Common frame of the new-book and copy commands: it asks for the target path, runs the given step
// and shows its notice. Cancelling the file dialog leaves before the step has touched anything.
void CHayaView::RunBookSaveCommand(const book_save_step& step) {
    if (m_mode != ViewMode::idle || !m_joseki_dialog) return;
    std::string path;
    if (!BookFileDialog(this, true, path)) return;
    book_session session = BookSession();
    const hwnd owner = handle();
    book_step result;
    {
        // The inner block ends the wait cursor before the notice box opens.
        wait_cursor wait;
        result = step(session, path, [owner] { return CJosekiDialog::AskKeepEdits(owner); });
    }
    show_notice(result.notice, owner);
}

void CHayaView::NewBookFile(int id) {
    // 40116 gives code 0, the standard book, and 40117 gives 1, an empty one. The leading :: below
    // is needed, since the plain name would find this member instead of the free function.
    const int code = id == 40116 ? 0 : 1;
    RunBookSaveCommand([code](book_session& s, const std::string& path, const std::function<commit_answer()>& ask) {
        return ::NewBookFile(s, code, path, ask);
    });
}

void CHayaView::ResetBookFile(int id) {
    if (m_mode != ViewMode::book_edit || !m_joseki_dialog) return;
    const int code = id == 40096 ? 0 : 1;
    const char* question = code == 0 ? "定跡がインストール時の状態に戻ります\n本当によろしいですか？" : "定跡が空になります\n本当によろしいですか？";
    if (message_box(question, "棋譜初期化確認", MB_YESNO | MB_ICONQUESTION, handle()) != IDYES) return;
    book_session session = BookSession();
    book_step step;
    {
        wait_cursor wait;
        step = ::ResetBookFile(session, code);
    }
    show_notice(step.notice, handle());
    // The position is shown again only after a completed reset. A failed one just shows its
    // notice.
    if (step.done) m_joseki_dialog->ShowPosition(m_think->board());
}

void CHayaView::OnBookOpen(int) {
    if (m_mode != ViewMode::idle || !m_joseki_dialog) return;
    if (!m_joseki_dialog->AskCommit()) return;
    book_session session = BookSession();
    const hwnd owner = handle();
    // Runs before the file dialog, so it takes effect even if the user then cancels the choice of
    // a file.
    ReopenNamedBook(session);
    std::string path;
    if (!BookFileDialog(this, false, path)) return;
    const book_step step = OpenBookFile(session, path);
    // The notice is tested first so that it is shown for a failure as well. Editing starts only if
    // the file was opened and the user answered Yes.
    if (show_notice(step.notice, owner) && step.done) StartBookEdit(10);
}

void CHayaView::OnBookCopy(int) {
    RunBookSaveCommand(CopyBookFile);
}

void CHayaView::OnBookInfo(int) {
    if (!m_think) return;
    joseki_file& book = m_think->GetBook();
    // A book that is not open is reported with 0 moves.
    show_notice(BookInfoNotice(m_think->CurrentBookName(), book.is_open() ? book.move_count() : 0), handle());
}

void CHayaView::OnBookMerge(int) {
    if (m_mode != ViewMode::idle || !m_joseki_dialog) return;
    book_session session = BookSession();
    CJosekiMergeDialog dialog(session.folders, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const hwnd owner = handle();
    // The progress dialog works on this object, so it is declared first and outlives the dialog.
    book_merge_run run(session);
    const book_step begun =
        run.Begin(dialog.Book1(), dialog.Book2(), dialog.Output(), dialog.Ratio(), [owner] { return CJosekiDialog::AskKeepEdits(owner); });
    if (!begun.done) {
        show_notice(begun.notice, owner);
        return;
    }
    CJosekiMergeProgressDialog progress(run, this);
    if (progress.exec() != QDialog::Accepted) {
        show_notice(run.Cancel(), owner);
        return;
    }
    const book_step finished = run.Finish();
    const bool use = show_notice(finished.notice, owner);
    if (!finished.done) return;
    // UseOutput is called for either answer. The second question follows only if it succeeded and
    // the user chose Yes, and the operands must keep this order because m_book_file is read after
    // UseOutput.
    if (run.UseOutput(use) && use && show_notice(BookLoadedQuestion(m_book_file, m_think->GetBook().move_count()), owner))
        StartBookEdit(10);
}

bool CHayaView::AskCommitBook() {
    // Without a book dialog there are no edits to ask about, so the caller may go on.
    if (!m_joseki_dialog) return true;
    return m_joseki_dialog->AskCommit();
}
