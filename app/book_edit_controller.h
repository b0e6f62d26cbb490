#pragma once
// Opening-book editing (view mode book_edit) and the book commands of the menu 定跡: the book window's moves
// played on the board, the file commands on the book in use, the merge, and keeping or dropping the edits
// before the book is replaced or the program closes. The view is its host: the book window, the book file in
// use, the painter and the menus.
#include "analysis/joseki_commands.h"
#include "platform/gui/window_messages.h"

#include <functional>
#include <string>

struct view_host;

class BookEditController {
public:
    explicit BookEditController(view_host& view) : v(view) {}

    // Start code 0..9 (a handicap start) or 10 (the shown position): from idle, after the save question, the
    // work book in use for update, the book window shown, book editing.
    void StartBookEdit(int code);
    // 40028 現在局面, 40018..40027 the handicaps.
    void OnBookEditCommand(int id);
    // 40017 (also the book window's close box): editing ends, the book read-only with its edits pending.
    void OnBookEditEnd();
    // 40083: the shown position's book moves as they were.
    void OnBookUndo();
    // UM_BOOK_LIST_CLICK: wparam 1 steps back one ply, 0 plays the book window's chosen move (lparam 1: slide).
    void OnBookListClick(wparam_t wparam, lparam_t lparam);
    // 40116 / 40117 新規作成, 40096 / 40118 初期化, 40106 開く, 40105 コピー, 40119 情報, 40114 結合.
    void NewBookFile(int id);
    void ResetBookFile(int id);
    void OnBookOpen();
    void OnBookCopy();
    void OnBookInfo();
    void OnBookMerge();
    // Before the program closes: edits not yet kept are kept or dropped as the user answers; false on Cancel.
    bool AskCommitBook();

private:
    // Back to idle's menus and toolbar after editing ends or cannot start.
    void RestoreBookMenus();
    // The book in use, its window's rules and "fname", for the book commands' file steps.
    book_session BookSession();
    // A command on the path of the book save dialog: its file step under the wait cursor, then its box.
    using book_save_step = std::function<book_step(book_session&, const std::string& path,
                                                   const std::function<commit_answer()>& ask)>;
    void RunBookSaveCommand(const book_save_step& step);

    view_host& v;
};
