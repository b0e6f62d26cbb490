#pragma once
// The engine as game control sees it. The Searcher owns the engine's tables (the transposition table, the
// mate table, the book file), its stop byte and worker count (search_control), the reply tables, the settings
// of the current search and the move-prediction model, and hands them (search_state) to the code that uses
// them: the root search and the worker pool are given them, every searching thread binds them, and game
// control reaches them through the Searcher it holds. The mate solvers and the book code are given what they
// use: a mate table (which carries the stop byte they obey), a book file.
// Process-wide still: the evaluation's weights, style scales and cache, which every Searcher loads and sets
// alike, the per-thread list pools and node counts, which go by thread index, and the board copies the worker
// pools keep from one search to the next.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/maxent_float_model.h"
#include "core/pool.h"
#include "core/types.h"
#include "book/joseki_file.h"
#include "mate/mate_table.h"
#include "search/search_state.h"
#include "search/trans_table.h"

class shogiban;

// One record of store_game_history: a game position and its flag byte.
struct game_position_record {
    std::uint32_t key_low;
    std::uint32_t key_high;
    hand_word hand;
    std::uint8_t flag;
};

// Installed physical memory in MiB read from a meminfo file ("MemTotal: <kB> kB"); -1 when it cannot be read.
int installed_memory_mib(const std::string& meminfo_path = "/proc/meminfo");
// The size of the transposition and mate tables for m MiB of memory: trunc(min(m x 0.1, 1600)) x 10000.
std::uint32_t table_entries_for_memory(int mib);
// Rounds a budget below 600 that is not a multiple of 100 to the hundred below or above, chosen by the key's
// low half mod 100 against the last two digits (the same way every time for one position), never to 0 when
// positive; others unchanged.
int round_max_logp(int max_logp, std::uint32_t key_low);

class Searcher {
public:
    class Worker_thread;
    class Worker_pool;

    // Loads "kifuu/default.evm" (the process-wide evaluation), builds the tables with `table_entries` entries
    // each (0: sized from the installed memory), loads "kifuu/default.pm", worker count 1.
    // Allocation failure leaves the constructor (std::bad_alloc).
    explicit Searcher(std::uint32_t table_entries = 0);
    // Frees the tables and the book file object (closing it when open); runs only while no engine thread runs.
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Clears the tables (counts, generations, used bits) and both reply tables. Only while no search runs.
    void new_game();
    // Ages the table by one generation, clears the mate table and both reply tables. Only while no search runs.
    void new_search();

    // Searches the board (not changed) with the depth budget max_logp in 1/100 ply and returns the value from
    // the first player's view; pv is cleared and filled with the expected line (a book move is followed by
    // the book marker 0xffffffff). Engine exceptions (l_thread_error, alloc_error, a worker's failure) pass
    // through to the caller.
    int search(const shogiban& board, int max_logp, move_list& pv, std::uint32_t avoid_low = 0,
               std::uint32_t avoid_high = 0, hand_word avoid_hand = 0, std::uint32_t book_mask = 0,
               bool probe_root = false, bool root_option = true, const int* style_scales = nullptr,
               move_word previous_move = 0);

    // Makes every listed legal move a catastrophe for the side that plays it: the position after it is stored
    // with depth 9999, value 9999999, bound exact, after a slot of its probe sequence was freed for it.
    void forbid_moves(shogiban& board, const move_list& moves);
    // Takes forbid_moves back for the listed moves: the marks it stored after them go (other entries stay), so
    // that a later search of the position, pondering started again on it say, has the moves again.
    void allow_moves(shogiban& board, const move_list& moves);
    // Records the last positions of the game (oldest first) so that searches see repetitions of them: at most
    // the 20 newest, each but the newest stored with depth 9999 and value 0 (flagged: 100000; with
    // `alternate` -5000, +5000, ... from the second-newest on).
    void store_game_history(int side, const std::vector<game_position_record>& positions, bool alternate);

    // The Searcher's transposition table, mate table (of the same size, obeying the stop byte) and book file
    // (not opened by the Searcher).
    ::trans_table& trans_table() { return *table_; }
    ::mate_table& mate_table() { return *mates_; }
    ::joseki_file& joseki_file() { return *book_; }
    // The stop byte and the worker count (1 after construction).
    search_control& control() { return control_; }
    const search_control& control() const { return control_; }
    // The move-prediction weights loaded from "kifuu/default.pm" (empty when the file is missing or short).
    maxent_float_model& move_model() { return model_; }
    // The settings of the last search (or the defaults before the first).
    const search_settings& settings() const { return settings_; }
    // Everything above as the search is given it.
    const search_state& state() const { return state_; }

private:
    // Loads the evaluation and gives the entries of each table (sized from the memory when 0).
    static std::uint32_t prepare(std::uint32_t table_entries);

    std::uint32_t entries_;
    std::unique_ptr<::trans_table> table_;
    std::unique_ptr<::mate_table> mates_;
    std::unique_ptr<::joseki_file> book_;
    search_control control_;
    reply_tables replies_;
    search_settings settings_;
    maxent_float_model model_;
    search_state state_{*table_, *mates_, *book_, control_, replies_, settings_};
    // Whether the searcher has said that its budget was rounded: a level whose budget is not a whole ply rounds
    // at every move, and teaching games and engines of unequal strength start a new game at every move; one
    // line is enough.
    std::atomic<bool> rounding_reported_{false};
};

// The book marker that follows a book move in a principal variation.
constexpr move_word BOOK_MARKER = 0xffffffffu;

// The budget of a search whose side to move is in check with exactly one evasion: at most 800; otherwise
// max_logp unchanged.
int cap_single_evasion(shogiban& board, int max_logp);
