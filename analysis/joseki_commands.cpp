#include "analysis/joseki_commands.h"

#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* app_caption = "疾風";
constexpr const char* text_standard_refused = "original.hjsは上書きできません";
constexpr const char* text_delete_failed = "定跡ファイルの削除に失敗しました";
constexpr const char* text_write_failed = "ファイルの書き込みに失敗しました";
constexpr const char* caption_write_failed = "定跡セーブ失敗";
constexpr const char* text_broken = "定跡ファイルが壊れている可能性があります\n定跡の初期化や再インストールを行ってください";
constexpr const char* caption_broken = "定跡ファイル破損";
constexpr const char* text_journal_refused = "定跡ファイルの横の編集記録が使えないため、定跡は編集できません\n";
constexpr uint32_t new_book_buckets = 100000;

book_notice notice(std::string text, std::string caption = app_caption,
                   book_notice::icon_kind icon = book_notice::plain) {
    return {std::move(text), std::move(caption), icon};
}

book_notice write_failed() { return notice(text_write_failed, caption_write_failed, book_notice::warning); }

std::string format_path_count(const char* format, const std::string& path, uint32_t count) {
    std::string text(format);
    text.replace(text.find("%s"), 2, path);
    text.replace(text.find("%d"), 2, std::to_string(count));
    return text;
}

bool path_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// An empty book of N buckets at `path`, written beside it and put in place by a rename.
bool create_empty_book(const std::string& path) {
    joseki_temp temp(path);
    joseki_file book;
    return temp.ok() && book.create(temp.path(), new_book_buckets) && book.close() && temp.publish(false);
}

// Opens `path` as the book in use, read-only.
bool open_in_use(joseki_file& book, const std::string& path) {
    if (book.is_open()) book.close();
    return book.open(path, 0);
}

} // namespace

bool SameBookFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code error;
    const auto ca = std::filesystem::weakly_canonical(a, error);
    if (error) return a == b;
    const auto cb = std::filesystem::weakly_canonical(b, error);
    return error ? a == b : ca == cb;
}

bool IsStandardBook(const std::string& path, const book_folders& folders) {
    return SameBookFile(path, folders.standard_book());
}

std::string WorkBookPath(const std::string& fname, const book_folders& folders) {
    return IsStandardBook(fname, folders) ? folders.work_book() : fname;
}

book_step PrepareWorkBook(book_session& s, const std::function<bool()>& copy_ok,
                          const std::function<commit_answer()>& ask) {
    joseki_file& book = s.book();
    const std::string work = WorkBookPath(s.fname, s.folders);
    const bool switching = !book.is_open() || !SameBookFile(work, book.path());
    if (switching && !s.editor.SettleEdits(ask)) return {};
    if (!FileExists(work)) {
        if (!copy_ok()) return {notice("定跡の編集はできません")};
        if (!joseki_copy_file(s.folders.standard_book(), work)) return {notice("領域の確保に失敗しました")};
    }
    const std::string previous = book.path();
    if (switching && !open_in_use(book, work)) {
        open_in_use(book, previous);
        return {notice(text_broken, caption_broken)};
    }
    s.fname = work;
    if (!book.reopen(1)) {
        // Read-only on disk, or beside a journal that cannot be applied: editing would lose every change.
        const std::string journal = book.journal_notice();
        book.close();
        book.open(work, 0);
        if (!journal.empty())
            return {notice(text_journal_refused + journal, caption_write_failed, book_notice::warning)};
        return {write_failed()};
    }
    return {{}, true};
}

book_step NewBookFile(book_session& s, int code, const std::string& path, const std::function<commit_answer()>& ask) {
    if (IsStandardBook(path, s.folders)) return {notice(text_standard_refused)};
    if (!s.editor.SettleEdits(ask)) return {};
    joseki_file& book = s.book();
    const std::string previous = book.path();
    if (book.is_open()) book.close();
    if (path_exists(path) && DirectoryExists(path)) {
        open_in_use(book, previous);
        return {notice(text_delete_failed)};
    }
    // The new book replaces an existing file by a rename: a failure leaves that file as it was.
    const bool ok = code == 0 ? joseki_copy_file(s.folders.standard_book(), path) : create_empty_book(path);
    open_in_use(book, previous);
    if (!ok) return {write_failed()};
    const char* format = code == 0 ? "%s を疾風標準定跡に初期化しました" : "%s を空に初期化しました";
    std::string text(format);
    text.replace(text.find("%s"), 2, path);
    return {notice(text, "初期化終了"), true};
}

book_step ResetBookFile(book_session& s, int code) {
    if (IsStandardBook(s.fname, s.folders)) return {code == 1 ? notice(text_standard_refused) : book_notice{}};
    std::string target = s.fname;
    if (!FileExists(target)) target = s.fname = s.folders.work_book();
    joseki_file& book = s.book();
    // The user chose to discard: the edits are undone first, so a failure below leaves the last kept state.
    if (book.is_update()) book.rollback();
    const std::string previous = book.path();
    book_step step;
    if (code == 1) {
        if (book.is_open()) book.close();
        if (!create_empty_book(target)) {
            open_in_use(book, previous);
            return {notice(text_delete_failed)};
        }
        open_in_use(book, target);
    } else {
        if (book.is_open()) book.close();
        if (!joseki_copy_file(s.folders.standard_book(), target)) {
            // The target was left as it was: the book in use comes back.
            open_in_use(book, previous);
            return {notice("定跡初期化に失敗しました\n定跡ファイルが壊れている可能性があります\n再インストールをおすすめします",
                           "定跡初期化失敗", book_notice::warning)};
        }
        open_in_use(book, target);
    }
    book.reopen(1);
    s.editor.ClearChangeFlags();
    return {{}, true};
}

bool ReopenNamedBook(book_session& s) {
    return open_in_use(s.book(), s.fname);
}

book_step OpenBookFile(book_session& s, const std::string& path) {
    joseki_file& book = s.book();
    if (open_in_use(book, path)) {
        s.fname = path;
        return {BookLoadedQuestion(path, book.move_count()), true};
    }
    open_in_use(book, s.fname);
    return {notice("定跡ファイルが読み込めませんでした。\n壊れている可能性があります", caption_broken)};
}

book_step CopyBookFile(book_session& s, const std::string& target, const std::function<commit_answer()>& ask) {
    if (SameBookFile(target, s.fname))
        return {notice("現在使用している定跡ファイルです", "定跡コピー", book_notice::warning)};
    if (!s.editor.SettleEdits(ask)) return {};
    joseki_file& book = s.book();
    ReopenNamedBook(s);
    if (!book.is_open() || !joseki_copy_file(book.path(), target)) return {write_failed()};
    s.editor.ClearChangeFlags();
    return {notice(format_path_count("定跡ファイル: %s \nに現在の定跡(%d手)を書き込みました", target, book.move_count()),
                   "定跡ファイルセーブ完了"),
            true};
}

book_notice BookInfoNotice(const std::string& path, uint32_t moves) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return notice("ファイル名: " + name + "\nパス名: " + folder + "\n登録手数: " + std::to_string(moves), "定跡情報",
                  book_notice::information);
}

book_notice BookLoadedQuestion(const std::string& path, uint32_t moves) {
    return notice(format_path_count("定跡ファイル: %s \n(%d手)を読み込みました\n続けて現在局面から定跡編集を行いますか？", path, moves),
                  "定跡ファイル読み込み完了", book_notice::question);
}

book_step CheckMergeInputs(const std::string& book1, const std::string& book2, const std::string& output,
                           const book_folders& folders) {
    if (!FileExists(book1)) return {notice("定跡1のファイルが存在しません")};
    if (!FileExists(book2)) return {notice("定跡2のファイルが存在しません")};
    if (book1 == book2) return {notice("定跡1と定跡2が同一です")};
    if (output.empty()) return {notice("結合する定跡のファイル名を指定してください")};
    if (IsStandardBook(output, folders)) return {notice(text_standard_refused)};
    if (path_exists(output))
        return {notice("結合後の定跡ファイルが存在しています\n上書きしてよろしいですか？", "上書き確認", book_notice::question), true};
    return {{}, true};
}

std::string MergeRatioText(int v) {
    return std::to_string(100 - v) + " : " + std::to_string(v);
}

book_merge_run::~book_merge_run() {
    if (m_merger) m_merger->abort();
}

void book_merge_run::ReopenPrevious() {
    open_in_use(m_s.book(), m_previous);
}

book_step book_merge_run::Begin(const std::string& book1, const std::string& book2, const std::string& output, int v,
                                const std::function<commit_answer()>& ask) {
    if (!m_s.editor.SettleEdits(ask)) return {};
    joseki_file& book = m_s.book();
    m_previous = book.path();
    if (book.is_open()) book.close();
    m_output = output;
    m_temp = output + ".tmp";
    if (path_exists(m_temp) && ::unlink(m_temp.c_str()) != 0) {
        ReopenPrevious();
        return {notice("古いテンポラリ定跡ファイルの削除に失敗しました")};
    }
    m_merger = std::make_unique<joseki_merger>();
    if (!m_merger->open(book1, book2, m_temp, 100 - v)) {
        m_merger.reset();
        ReopenPrevious();
        return {notice("定跡ファイルの読み込みに失敗しました")};
    }
    m_failed = false;
    return {{}, true};
}

int book_merge_run::Step() {
    if (!m_merger) return -1;
    const int rc = m_merger->merge();
    if (rc < 0) m_failed = true;
    return rc;
}

book_notice book_merge_run::Cancel() {
    if (m_merger) m_merger->abort();
    m_merger.reset();
    ReopenPrevious();
    return notice("定跡の結合を中断しました");
}

book_step book_merge_run::Finish() {
    // The merger publishes output + ".tmp" only when every slice was written.
    const bool closed = m_merger && !m_failed && m_merger->close();
    if (m_merger && !closed) m_merger->abort();
    m_merger.reset();
    if (!closed) {
        ReopenPrevious();
        return {write_failed()};
    }
    // One rename replaces an existing output: there is never a moment without a good file under its name.
    if (std::rename(m_temp.c_str(), m_output.c_str()) != 0) {
        ReopenPrevious();
        return {notice("テンポラリ定跡ファイルのrenameに失敗しました")};
    }
    return {notice("定跡ファイルの結合に成功しました\n作成された定跡ファイルを使用しますか？", "定跡ファイル結合完了",
                   book_notice::question),
            true};
}

bool book_merge_run::UseOutput(bool yes) {
    if (yes && open_in_use(m_s.book(), m_output)) {
        m_s.fname = m_output;
        return true;
    }
    ReopenPrevious();
    return !yes;
}
