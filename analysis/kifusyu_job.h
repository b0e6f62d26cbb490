#pragma once
// The game-collection analysis: a folder of records (".csa", ".kif", ".ki2"), optionally with its subfolders,
// read for chosen target players; every accepted game is classified by opening type and registered move by
// move in an opening hash with per-move game, win and loss counts, split by side and by whether a target
// played. The scan runs on a job thread; progress and cancelling go through a small callback pair.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"
#include "records/kifu_array.h"
#include "book/joban_hash.h"

class shogiban;

// What a job thread reports: the percentage done, and whether the user asked it to stop. Empty functions
// report nothing and never stop.
struct kifusyu_progress {
    std::function<void(int percent)> report;
    std::function<bool()> cancelled;

    void post(int percent) const {
        if (report) report(percent);
    }
    bool stop() const { return cancelled && cancelled(); }
};

// A loaded game and its match mask (bit 0: the first player is a target, bit 1: the second player).
struct kifusyu_game {
    kifu_array record;
    int mask = 0;
};
using kifusyu_games = std::vector<std::shared_ptr<const kifusyu_game>>;

// The eight opening-type tables, each indexed by opening type 0..13.
enum kifusyu_table : int {
    TARGET_WIN_FIRST = 0, TARGET_WIN_SECOND = 1, ALL_WIN_FIRST = 2, ALL_WIN_SECOND = 3,
    TARGET_LOSS_FIRST = 4, TARGET_LOSS_SECOND = 5, ALL_LOSS_FIRST = 6, ALL_LOSS_SECOND = 7
};
using kifusyu_tables = std::array<std::array<int, 14>, 8>;

// The statistics words of a hash move: wins then losses, each group {first player and a target, first player,
// second player and a target, second player}.
enum kifusyu_stat : int {
    WIN_FIRST_TARGET = 0, WIN_FIRST = 1, WIN_SECOND_TARGET = 2, WIN_SECOND = 3,
    LOSS_FIRST_TARGET = 4, LOSS_FIRST = 5, LOSS_SECOND_TARGET = 6, LOSS_SECOND = 7
};

// The mark word's kind (bits 30-31) of a move that only other players played.
constexpr std::uint32_t kifusyu_others_only = 2u << 30;

class kifusyu_job {
public:
    kifusyu_job() = default;
    kifusyu_job(const kifusyu_job&) = delete;
    kifusyu_job& operator=(const kifusyu_job&) = delete;

    // Keeps the folder, or an empty folder when it does not exist, and the subfolder flag.
    void set_folder(const std::string& folder, bool subfolders);
    const std::string& folder() const { return folder_; }
    bool subfolders() const { return subfolders_; }

    void set_names(std::vector<std::string> names) { names_ = std::move(names); }
    const std::vector<std::string>& names() const { return names_; }
    void set_partial(bool on) { partial_ = on; }
    void set_others(bool on) { others_ = on; }

    // The whole scan: a fresh hash (100000 buckets at first, cleared afterwards), zeroed tables, no games and
    // no unreadable files, then the folder with progress. Returns true when the job was cancelled.
    bool run(const kifusyu_progress& progress);
    // Scans one folder: its subfolders first when the flag is set (recursively, without progress; linked
    // folders are not entered), then its files in name order. Progress is posted only when `report` is set.
    void scan_folder(const kifusyu_progress& progress, const std::string& folder, bool report);
    // Registers a classified record; false when its setup is not a legal start or a move is refused. A record
    // without moves is accepted and counted nowhere.
    bool add_game(const kifu_array& record, int mask);
    // Registers the main line from entry `first` on the board set to the record's start, then counts the
    // game's result into the hash and the tables. False, with the moves before the failure left in the hash
    // without counts, when a move is not legal (a king left attacked, a pawn-drop mate included).
    bool register_moves(shogiban& board, const kifu_array& record, int first, int mask, std::array<int, 9>& result);

    // The match mask of a pair of header names (first player, second player).
    int match_mask(const std::array<std::string, 2>& names) const;

    // The hash of the last scan (null before the first); take_hash hands it over.
    const joban_hash* hash() const { return hash_.get(); }
    std::unique_ptr<joban_hash> take_hash() { return std::move(hash_); }
    const kifusyu_games& games() const { return games_; }
    const std::vector<std::string>& unreadable() const { return unreadable_; }
    const kifusyu_tables& tables() const { return tables_; }

private:
    void load_file(const kifusyu_progress& progress, const std::string& path);
    // Adds a game's result counts to the hash moves of its line (each move with the key before it).
    void count_made(const std::vector<std::pair<position_key, move_word>>& made, const std::array<int, 9>& result);

    std::string folder_;
    bool subfolders_ = false;
    std::vector<std::string> names_;
    std::unique_ptr<joban_hash> hash_;
    bool partial_ = false;
    bool others_ = false;
    kifusyu_games games_;
    std::vector<std::string> unreadable_;
    kifusyu_tables tables_{};
    bool cancelled_ = false;
};

// The names text of the dialog as target names: cut at every "\r\n" or "\n"; an empty line gives an empty
// name, nothing follows a final line break.
std::vector<std::string> split_kifusyu_names(const std::string& text);

// The header names of a record file chosen by its last four characters, lower-cased (".csa", ".kif",
// ".ki2"); both names are cleared first. False for a shorter path, another ending or an unreadable header.
bool check_kifu_names_by_extension(const std::string& path, std::array<std::string, 2>& names);

// The record files (name order) and the subfolders (name order, linked folders left out) of one folder.
void list_kifusyu_folder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& subfolders);

// The name search: every non-empty header name of the folder's records (and its subfolders' when asked),
// counted, the most frequent first (ties in name order). Empty when cancelled.
std::vector<std::pair<std::string, int>> find_kifusyu_names(const std::string& folder, bool subfolders,
                                                            const kifusyu_progress& progress);

// The report of unreadable files: the head, the first 10 paths each followed by "\r\n", then "など\r\n"
// when there were more.
std::string unreadable_files_text(const std::string& head, const std::vector<std::string>& paths);
