#pragma once
// What the search of one Searcher reads and writes besides its boards: the Searcher's tables and book, its
// stop byte and worker count, its reply tables and the settings of its current search. The Searcher owns all
// of it; the root search and the worker pool are given the bundle, and every thread that searches binds it
// for as long as it searches (search_binding), so that the node search below, whose functions hand on only a
// thread index, reaches its own Searcher's tables.
#include <algorithm>
#include <array>
#include <atomic>

#include "core/maxent_float_model.h"
#include "core/position_key.h"
#include "core/types.h"
#include "platform/threads.h"

class joseki_file;
class mate_table;
class trans_table;

// The stop byte and the worker count of one Searcher. Game control raises the byte to stop every running
// search and mate search of the Searcher, and clears it before it starts one; the searches only read it.
class search_control {
public:
    static constexpr int MAX_WORKERS = 8;

    stop_byte stop;
    // True while the stop byte is raised.
    bool stop_requested() const { return stop.is_raised(); }

    // The number of search workers 1..8 of a threaded root search (1 at first).
    int worker_count() const { return workers_.load(std::memory_order_relaxed); }
    // Sets the worker count, clamped to 1..8. Only while no search runs.
    void set_worker_count(int n) { workers_.store(std::clamp(n, 1, MAX_WORKERS), std::memory_order_relaxed); }

private:
    std::atomic<int> workers_{1};
};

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

// The two reply tables of a search: the counter move of the last move, the follow-up of the move before it.
struct reply_tables {
    reply_table counter_moves;
    reply_table followup_moves;
    // Both tables emptied (between games and searches).
    void clear() {
        counter_moves.fill(0);
        followup_moves.fill(0);
    }
};

// Settings of the current search: written by Searcher::search before any worker starts, then only read.
struct search_settings {
    move_word previous_move = 0;           // the move played just before the root position
    bool root_option = true;               // the caller's root option byte
    const maxent_float_model* model = nullptr;  // the move-prediction model (the Searcher's loaded one)
    std::array<int, 4> style_scales = {64, 64, 64, 64};
    position_key avoided;                  // the avoided position (callers give all zero)
};

// The state one search works on, every part owned by its Searcher (valid while the Searcher lives).
struct search_state {
    ::trans_table& table;
    ::mate_table& mates;
    ::joseki_file& book;
    search_control& control;
    reply_tables& replies;
    search_settings& settings;
};

// The search the calling thread works for, or null outside any search (see search_binding).
extern thread_local constinit const search_state* bound_search_state;

// Binds a search to the calling thread for the object's life, restoring the one bound before: the root search
// binds it on the calling thread, each worker of the pool on its own.
class search_binding {
public:
    explicit search_binding(const search_state& state) : outer_(bound_search_state) { bound_search_state = &state; }
    ~search_binding() { bound_search_state = outer_; }
    search_binding(const search_binding&) = delete;
    search_binding& operator=(const search_binding&) = delete;

private:
    const search_state* outer_;
};

// Throws hayateban_error: the search is used on a thread that has none bound.
[[noreturn]] void no_bound_search();

// The search bound to the calling thread; throws hayateban_error when none is.
inline const search_state& bound_search() {
    if (bound_search_state == nullptr) no_bound_search();
    return *bound_search_state;
}

// True while the stop byte of the calling thread's search is raised.
inline bool is_stop_requested() { return bound_search().control.stop_requested(); }
