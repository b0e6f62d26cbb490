#pragma once
// The file steps of the book commands (work book, new, reset, open, copy, information, merge) on the book in
// use, without windows: each takes the answers the windows collected and returns the box to show. Qt-free, so
// the command-line book tool and the tests run the same steps as the menus.
#include "analysis/joseki_editor.h"
#include "book/joseki_merger.h"

#include <functional>
#include <memory>
#include <string>

// A box to show: text and caption (empty text: nothing to show). The icon is the box's kind.
struct book_notice {
    enum icon_kind { plain, information, warning, question };
    std::string text;
    std::string caption;
    icon_kind icon = plain;
    bool empty() const { return text.empty(); }
};

// The two folders of the book commands, both ending with '/'.
struct book_folders {
    std::string program;  // holds the standard book "original.hjs"
    std::string user;     // holds the work book "user.hjs"
    std::string standard_book() const { return program + "original.hjs"; }
    std::string work_book() const { return user + "user.hjs"; }
};

// The book in use and what names it: the editor (the book window's rules and change flags) and "fname".
struct book_session {
    joseki_editor& editor;
    std::string& fname;
    book_folders folders;
    joseki_file& book() const { return editor.Book(); }
};

// True when both paths name one file: by file identity when both exist (so "//", "./" and links match),
// otherwise by their normalised text.
bool SameBookFile(const std::string& a, const std::string& b);
// True when the path names the standard book of the program folder.
bool IsStandardBook(const std::string& path, const book_folders& folders);
// The book that editing writes: "fname", or the work book when "fname" is the standard book.
std::string WorkBookPath(const std::string& fname, const book_folders& folders);

// The result of a command's file step: the box to show and whether the command went through.
struct book_step {
    book_notice notice;
    bool done = false;
};

// Editing's start: the work book becomes the book in use, opened for update, named by "fname". `copy_ok`
// is asked before the standard book is copied to a missing work book (false: editing cannot start).
book_step PrepareWorkBook(book_session& s, const std::function<bool()>& copy_ok,
                          const std::function<commit_answer()>& ask);

// 新規作成: code 0 a copy of the standard book, 1 an empty book, at `path`; the book in use stays.
book_step NewBookFile(book_session& s, int code, const std::string& path, const std::function<commit_answer()>& ask);
// 初期化 (after the user's confirmation): "fname" (or the work book when it is missing) becomes the standard
// book (code 0) or empty (1), as the book in use, open for update; the edits are discarded.
book_step ResetBookFile(book_session& s, int code);
// Closes the book in use and opens the book "fname" names read-only (which drops a journal). False when it
// does not open.
bool ReopenNamedBook(book_session& s);
// 定跡を開く, after the edits are settled and the named book reopened: opens `path` as the book in use. done: the question whether to
// edit follows in `notice`; otherwise `notice` says it did not open and the previous book is open again.
book_step OpenBookFile(book_session& s, const std::string& path);
// 定跡を別名でコピー: the book in use's file (its edits settled first) copied to `target`.
book_step CopyBookFile(book_session& s, const std::string& target, const std::function<commit_answer()>& ask);
// 使用中の定跡の情報: file name, folder (up to the last '/') and move count.
book_notice BookInfoNotice(const std::string& path, uint32_t moves);
// "定跡ファイル: %s \n(%d手)を読み込みました\n続けて現在局面から定跡編集を行いますか？"
book_notice BookLoadedQuestion(const std::string& path, uint32_t moves);

// The merge dialog's checks in order; an empty notice with `done` means go, a question notice with `done`
// means ask to overwrite the existing output first.
book_step CheckMergeInputs(const std::string& book1, const std::string& book2, const std::string& output,
                           const book_folders& folders);
// The label beside the slider: "%d : %d" with 100 - v and v.
std::string MergeRatioText(int v);

// 定跡の結合: the book in use is closed, the merger writes output + ".tmp" and the finished book takes the
// output's name by one rename. Begin, then Step until it returns 0 (or Cancel), then Finish.
class book_merge_run {
public:
    explicit book_merge_run(book_session& s) : m_s(s) {}
    ~book_merge_run();
    // Settles the edits, closes the book in use and opens the merger with v the slider value (book 2's
    // weight in percent). done false: the notice (empty on cancel) says why; the previous book is open again.
    book_step Begin(const std::string& book1, const std::string& book2, const std::string& output, int v,
                    const std::function<commit_answer()>& ask);
    // One slice: 1 more to do, 0 finished, -1 a write failed.
    int Step();
    int Progress() const { return m_merger ? m_merger->progress() : 0; }
    // Stopped by the user: the temporary goes, the output stays as it was, the previous book opens again.
    book_notice Cancel();
    // After Step returned 0 (or -1): the output is put in place. done: the question whether to use it.
    book_step Finish();
    // The answer to that question: yes makes the output the book in use ("fname"); no reopens the previous.
    // False when the output did not open (the previous book is open again).
    bool UseOutput(bool yes);

private:
    void ReopenPrevious();

    book_session& m_s;
    std::unique_ptr<joseki_merger> m_merger;
    std::string m_previous;
    std::string m_output;
    std::string m_temp;
    bool m_failed = false;
};
