#pragma once
// The rules of the board view's record files, without a window: which readers a path gets, the book-archive
// test, the names and filters of the save dialogs, and the save question's loop with its answers. The view
// supplies the dialogs and the saving; the message boxes go through platform/gui/message_box.h.
#include <functional>
#include <string>
#include <vector>

#include "records/kifu_filter.h"

class kifu_node;
class kifu_tree;

// Texts of the string table.
inline constexpr const char* kifu_text_read_failed = "読み込みに失敗しました\n棋譜ファイルが壊れている可能性があります";
inline constexpr const char* kifu_text_save_failed = "保存に失敗しました";
inline constexpr const char* kifu_text_ask_save = "現在の棋譜は失われてしまいます\n棋譜を保存しますか？";
inline constexpr const char* kifu_text_ask_save_rest =
    "現在局面以降の棋譜の内容が失われてしまいますが\n棋譜を保存しますか？";
inline constexpr const char* kifu_caption_read_failed = "読み込み失敗";
inline constexpr const char* kifu_caption_save_failed = "保存失敗";
inline constexpr const char* kifu_text_unknown_format = "保存できない形式です。選びなおしてください。";
inline constexpr const char* kifu_caption_unknown_format = "不明な形式";
inline constexpr const char* kifu_text_csa_variations =
    "この棋譜には分岐があります。\ncsa形式は分岐を保存できませんがよろしいですか？";
inline constexpr const char* kifu_caption_confirm = "確認";

// File dialog filters (string table texts 3 and 14, and the position dialog's own).
inline constexpr const char* kifu_filter_open =
    "棋譜 (*.csa, *.kif, *.ki2)|*.csa;*.kif;*.ki2|csa ファイル (*.csa)|*.csa|kif ファイル (*.kif)|*.kif|ki2 ファイル "
    "(*.ki2)|*.ki2|すべてのファイル (*.*)|*.*||";
inline constexpr const char* kifu_filter_kif_first = "kif ファイル (*.kif)|*.kif|csa ファイル (*.csa)|*.csa||";
inline constexpr const char* kifu_filter_position = "csa ファイル (*.csa)|*.csa||";

// Window titles.
inline constexpr const char* kifu_title_suffix = " - 疾風16";
inline constexpr const char* kifu_title_new = "新規棋譜 - 疾風16";
// The title after a record was opened or saved under `record_name`.
std::string kifu_title(const std::string& record_name);

// A filter of the table ("name|patterns|name|patterns||") as Qt's name filter list: each name with its
// patterns in parentheses, separated by spaces, the entries joined by ";;".
std::string qt_name_filters(const char* table_filter);

// The file name of a path (after its last '/'), and the folder with its trailing '/' (empty without one).
std::string file_name_of(const std::string& path);
std::string folder_of(const std::string& path);
// The extension of a path's file name, from its last '.' on, lower-cased (".kif"); empty without a '.'.
// A dot in a folder name does not count.
std::string lower_extension(const std::string& path);

// True for a book archive: longer than four characters and ending exactly (case-sensitively) in ".tsb".
bool is_book_archive_path(const std::string& path);

// The readers an opened file gets, in order: its own reader alone for ".csa", ".kif" and ".ki2" (in any
// case), else CSA, KIF and KI2 in turn.
std::vector<kifu_format> open_reader_order(const std::string& path);
// Reads a file with the readers of open_reader_order into the tree; the first success wins. Returns the
// format read, kifu_format::none when every reader failed (the tree is then undefined).
kifu_format read_record_for_open(const std::string& path, kifu_tree& tree, kifu_node*& shown_out);

// The default name of the save dialogs: the record name cut at its last ".kif", or when it holds none at its
// last ".csa"; a name with neither stays whole.
std::string save_default_name(const std::string& record_name);

// The save dialog's filter and default extension: KIF first, the format that keeps every variation.
struct save_dialog_format {
    const char* filter;
    const char* default_extension;
};
save_dialog_format record_save_format();

// What the window gives the save loops.
struct record_save_ui {
    // A save-file dialog: default name, default extension (no dot), table filter, initial folder (empty: the
    // dialog's own). False when the user did not press OK; else the chosen full path.
    std::function<bool(const std::string& name, const std::string& extension, const char* filter,
                       const std::string& folder, std::string& path_out)>
        save_dialog;
    // Writes the record (kifu_format::csa or kif) or the position (csa) to the path; false on failure.
    std::function<bool(const std::string& path, kifu_format format)> save;
};

// The state the save loops read and change.
struct record_save_state {
    std::string record_name;  // file name with extension of the last record opened or saved
    std::string last_folder;  // folder of the last file chosen in a record dialog, with '/'; may be empty
    bool ask_to_save = false; // the application's ask-to-save flag
    std::string title;        // set to the new window title after a successful record save
};

// The save question: with a non-empty question a Yes/No/Cancel box first (No clears the flag and gives true,
// Cancel gives false); then the save dialog loop with the CSA-variations warning and the unknown-format box.
// True after a successful save (name, title and flag updated); false when cancelled or when saving failed
// (text 2 shown, the flag kept).
bool ask_save_kifu(const std::string& question, bool has_variations, const record_save_ui& ui,
                   record_save_state& state);
// The position save: the dialog loop with the CSA-only filter; the name, title and flag never change. True
// after a successful save.
bool save_position_loop(const record_save_ui& ui, record_save_state& state);

// The text with every carriage return removed (clipboard text).
std::string without_carriage_returns(const std::string& text);
