#pragma once
// The engine as game control sees it. The Searcher owns the engine's tables (the transposition table, the
// mate table, the book file); the search's own code and game control reach the one Searcher's through the
// static accessors below. The mate solvers and the book code are given what they use: a mate table (which
// carries the stop byte they obey), a book file. The stop byte, the worker count, the reply tables and the
// settings of the current search stay process-wide: every search thread reads them, and the worker pool
// runs without a Searcher too.
// There is one Searcher in the process.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/maxent_float_model.h"
#include "core/pool.h"
#include "core/position_key.h"
#include "core/types.h"
#include "platform/threads.h"
#include "book/joseki_file.h"
#include "mate/mate_table.h"
#include "search/trans_table.h"

class shogiban;

// Raised (1) by game control to stop every running search and mate search, cleared (0) before it starts
// one; the searches only read it.
extern stop_byte stop_flag;
// True while the stop byte is raised.
inline bool is_stop_requested() { return stop_flag.is_raised(); }

// A reply-move table (counter moves, follow-up moves): 5184 move words read and written by every search
// thread without locks, so each entry is a relaxed atomic word.
class reply_table {
public:
    static constexpr int SIZE = 5184;
    move_word get(int slot) const { return e_[slot].load(std::memory_order_relaxed); }
    void set(int slot, move_word m) { e_[slot].store(m, std::memory_order_relaxed); }
    // Every entry to m (the null move between games and searches).
    void fill(move_word m) {
        for (auto& x : e_) x.store(m, std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<move_word>, SIZE> e_{};
};
extern reply_table counter_moves;
extern reply_table followup_moves;

// Settings of the current search: written by Searcher::search before any worker starts, then only read.
struct search_settings {
    move_word previous_move = 0;           // the move played just before the root position
    bool root_option = true;               // the caller's root option byte
    const maxent_float_model* model = nullptr;  // the move-prediction model (always the loaded one)
    std::array<int, 4> style_scales = {64, 64, 64, 64};
    position_key avoided;                  // the avoided position (callers give all zero)
};
extern search_settings current_search;

// The move-prediction weights, loaded by the Searcher from "kifuu/default.pm".
extern maxent_float_model pred_move_model;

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

    // Builds the process-wide state: loads "kifuu/default.evm", builds the tables with `table_entries`
    // entries each (0: sized from the installed memory), loads "kifuu/default.pm", worker count 1.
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
    // Records the last positions of the game (oldest first) so that searches see repetitions of them: at most
    // the 20 newest, each but the newest stored with depth 9999 and value 0 (flagged: 100000; with
    // `alternate` -5000, +5000, ... from the second-newest on).
    void store_game_history(int side, const std::vector<game_position_record>& positions, bool alternate);

    // The process-wide transposition table (valid while the Searcher lives).
    static ::trans_table& trans_table();
    // The process-wide mate table, of the transposition table's size (valid while the Searcher lives).
    static ::mate_table& mate_table();
    // The engine's book file, not opened by the Searcher (valid while the Searcher lives).
    static ::joseki_file& joseki_file();
    // True while a Searcher exists.
    static bool exists();

    // The number of search workers 1..8 of a threaded root search (1 after construction).
    static int worker_count();
    // Sets the worker count, clamped to 1..8. Only while no search runs.
    static void set_worker_count(int n);

private:
    // The live Searcher, whose tables the static accessors give.
    static Searcher* live_;

    std::unique_ptr<::trans_table> table_;
    std::unique_ptr<::mate_table> mates_;
    std::unique_ptr<::joseki_file> book_;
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
