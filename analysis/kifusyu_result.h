#pragma once
// What the collection result window shows and saves, without a window: the per-opening summary rows of both
// modes, the move list's texts in each of the eight views, the pruning of branch-free game endings and the
// export of a collection's hash as an opening book.
#include <array>
#include <string>
#include <vector>

#include "analysis/kifusyu_job.h"

// Four texts of a summary row: opening type, overall, as first player, as second player.
struct kifusyu_summary_row {
    std::string name, overall, first, second;
};

// The result window's two modes (the index of its mode list): the analysed players' games, or everyone's.
enum kifusyu_mode : int { kifusyu_target_players = 0, kifusyu_all_players = 1 };

// The rows of the target players' mode and of everyone's: one row per opening type with games in that
// mode, then " --- " and "総計"; everyone's overall total is the number of games.
std::array<std::vector<kifusyu_summary_row>, 2> kifusyu_summary_rows(const kifusyu_tables& tables);

// The texts of the eight views (0..4 of the target players' mode, 5..7 of everyone's) and of the two modes.
const char* kifusyu_view_text(int view);
const char* kifusyu_mode_text(int mode);
// The view a mode starts with, and the views a mode offers.
int kifusyu_first_view(int mode);
int kifusyu_view_count(int mode);

// Wins and losses of a hash move in a view, with side the side to move (0 first player, -1 second).
std::array<std::uint32_t, 2> kifusyu_view_counts(const joban_move& move, int view, int side);

// One row of the move list: "n:" and the move text, the frequency and the win rate.
struct kifusyu_move_row {
    std::string move, frequency, rate;
};
// The rows of a position's moves (texts[i] the KI2 text of moves[i]) in a view.
std::vector<kifusyu_move_row> kifusyu_move_rows(const std::vector<joban_move>& moves,
                                                const std::vector<std::string>& texts, int view, int side);

// Removes the game endings that no other game shares: from the even-game start, every line's tail of moves
// played in at most one game and without a branch, walking every branch (the start position's later moves
// and those of the position each step began at included).
void prune_joban_hash(joban_hash& hash);

// Saves a copy of the hash as a new book at path: pruned when asked, the target's very strong (win rate above
// 89) and very weak (below 11) moves not adopted when asked, the adopted weights of each position summing to
// 512. False when the book cannot be written (the path is then left as it was).
bool save_kifusyu_book(const joban_hash& hash, const std::string& path, bool exclude_strong, bool exclude_weak,
                       bool prune);

// The database's base name: the name less ".hbd" when its first ".hbd" ends it, else the whole name.
std::string kifu_db_base_name(const std::string& name);
