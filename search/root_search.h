#pragma once
// The top of the game-tree search: the parallel node search job_search with its shared node record, the
// tasks a node's workers share, the threaded root search, the root probe and the line read back from the
// transposition table.
#include <utility>
#include <vector>

#include "core/pool.h"
#include "core/shogiban.h"
#include "search/worker_pool.h"

// The excluded-move argument meaning "no excluded move".
constexpr move_word NO_EXCLUDED_MOVE = 0xfffffffeu;

// Task kinds of a node.
enum search_task_kind : int {
    TASK_NULL_MOVE = 1,
    TASK_SHALLOW = 2,
    TASK_MATE_PROBE = 3,
    TASK_ORDER_REST = 4,  // orders the moves after the first ones, ahead, on an idle worker of a shared node; at
                          // the root (and its first move) of a pool of more than four it then searches them
                          // (split_node::guessed)
    TASK_MOVE = 5,
    TASK_ROOT_ENDS = 6,  // the root's remaining moves in a small pool: from the front (flag 0) or one from the back (1)
    TASK_GUESSED = 7     // one more of the root's remaining moves searched with the guess (split_node::guessed)
};

// The shared record of one job_search node. Every field that tasks change is guarded by `lock`. Lines are
// plain vectors so that helping workers never touch the owner's list pools.
struct split_node final : split_node_base {
    split_node* parent = nullptr;
    int kind = 0;
    int used = 0;
    int max = 0;
    int ply = 0;
    int anchor = -1;
    int child_anchor = -1;
    move_word hint1 = 0, hint2 = 0;
    bool shallow = false;
    bool in_check = false;
    bool checking_side = false;
    int alpha = 0;
    int beta = 0;
    move_word excluded = NO_EXCLUDED_MOVE;
    move_word hash_move = 0;
    std::vector<move_word> line;           // the node's best line
    int best = 0;
    int* line_length_out = nullptr;
    std::vector<move_word> first_moves;    // tried first, one by one
    std::vector<move_word> fallback_line;  // the shallow search's line
    int fallback_value = 0;
    move_word first_move = 0;
    int first_line_length = 0;
    bool mate_threat = false;
    int non_losing = 0;
    int legal = 0;
    std::vector<move_word> threat_line;    // the null move's refutation
    move_word killer1 = 0, killer2 = 0;
    // The rest of the moves as ordered ahead (TASK_ORDER_REST), with what the ordering read that other tasks
    // may change meanwhile: used only where all of it is still the same, so that it is the ordering the owner
    // would make itself.
    struct ordered_ahead {
        bool ready = false;
        bool mate_threat = false;
        std::vector<move_word> threat_line;
        std::pair<move_word, move_word> replies{0, 0};
        std::vector<move_word> moves;
    } ahead;

    // The root's remaining moves in a small pool: the root's owner takes them in order from the front, the
    // other workers, when they have nothing else to help with, from the back (under the lock).
    struct root_ends {
        std::vector<move_word> moves;
        std::size_t front = 0;
        std::size_t back = 0;
    } ends;

    // In a pool of more than four, the remaining moves of the root (and of the root's first move) searched beside
    // its first moves by the worker that ordered them and a few more, from the back, with a guessed alpha (under
    // the lock).
    struct searched_ahead {
        bool open = false;             // moves are still taken
        int alpha = 0;                 // the guessed alpha: the last iteration's value
        std::vector<move_word> moves;  // left to take, from the back
        struct result {
            move_word move;
            int alpha;       // the alpha it was searched with
            int legal;       // what it added to the node's counts
            int non_losing;
        };
        std::vector<result> results;
    } guessed;

    void run_task(const search_task& task, thread_context context, split_point& sp) override;
};

// What a job_search node is asked to search: where it stands in the tree, its budget and its window.
struct job_node {
    int kind = 0;                           // 0 the root's line, 1 and 2 the kinds its children alternate between
    split_node* parent = nullptr;           // the shared record of the node above, when it is one
    bool shallow = false;                   // a node's shallow search, which finds its first move
    int ply = 0;
    int used = 0;                           // the budget spent down to the node, in 1/100 ply
    int max = 0;                            // the search's budget
    int alpha = 0;
    int beta = 0;
    move_word hint1 = 0, hint2 = 0;         // the killer moves of the node's ply
    int anchor = -1;                        // the check anchor (see child_anchor)
    move_word excluded = NO_EXCLUDED_MOVE;  // a move the node does not search
    int* line_length_out = nullptr;         // when given, the length of the node's line
};

// The full alpha-beta node, on the tables of the search bound to the calling thread (search_binding): returns
// the value from the side to move's view and fills `pv`. The board is the calling thread's copy at the node
// and comes back unchanged.
int job_search(const job_node& at, int thread, shogiban& board, move_list& pv);
// Runs one task of a node (kinds 1, 2, 3, 5; any other does nothing).
void run_search_task(const search_task& task, split_node& node, thread_context context, split_point& sp);
// Searches the position to the budget `max` on the search's number of workers; fills `pv` and returns the
// value from the side to move's view.
int threaded_root_search(const search_state& state, const shogiban& board, int max, move_list& pv);
// The book choice at the root: true with pv = [move, book marker] and `value` the worth of the pieces out
// of play; false when the book gives no move.
bool root_probe(const search_state& state, shogiban& board, move_list& pv, std::uint32_t book_mask, int& value);
// The book half of the root probe: a move of the search's book file for the position (drawn by weight from
// program_rng, never one leading to a position its table forbids), or false for "no book move" (also while
// no book is open).
bool probe_book_move(const search_state& state, shogiban& board, std::uint32_t book_mask, move_word& chosen);
// Appends the line the exact entries of the bound search's table give from the position (stopping at an
// illegal move, a pass or a repeated position).
void extract_pv(shogiban& board, move_list& list);
// The search of a position by its budget on a board copy at ply 0 (the dispatch of Searcher::search), with
// `state` bound to the calling thread while it runs:
// <= 0 the evaluation, up to 100 the one-ply search, up to 200 the frontier search, above that (not in
// check) a df-pn mate probe of a few thousand nodes at most, whose mate is the answer, and then the threaded
// root search with the line read back from the table. Returns the value for the side to move.
int search_by_budget(const search_state& state, shogiban& board, int max, move_list& pv);
// The opponent's threat in the position: what it would play if the side to move passed (the first move of a
// job_search line at ply 1 with budget 300 after a null move). The null move when the side to move is in
// check, when the line is empty, and when the threat is a board move from a square the side to move attacks
// and wins material on.
move_word threat_move(int thread, const shogiban& board);
