#pragma once
// The worker threads of a threaded root search and the dispatch of a node's tasks among them. A node deep
// enough to be worth sharing puts its moves as tasks into a job queue, recruits idle workers as helpers and
// works on the queue itself; while its helpers finish, the owner goes back into the idle set and may help
// other split points, and is woken when its own queue has no helpers left.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/pool.h"
#include "core/types.h"
#include "platform/threads.h"
#include "search/search_state.h"
#include "search/searcher.h"
#include "platform/slot_lock.h"

class shogiban;
struct split_point;
class job_queue;

// One unit of a node's work: a move to search (kind 5) or one of the node's own tests (kinds 1-3).
struct search_task {
    move_word move = 0;
    std::uint8_t flag = 0;
    int kind = 0;
};

// The board and thread index a task runs with.
struct thread_context {
    shogiban* board;
    int thread_index;
};

// What the dispatch needs of a search node: its lock, its done flag, its remaining depth and the way to
// run one of its tasks. The search's node record derives from it.
class split_node_base {
public:
    // True when the node is finished. Set under the node's lock after the fields it publishes, so a reader
    // that sees it set also sees them.
    bool is_done() const { return done.load(std::memory_order_acquire); }
    // Runs one task for this node on the given board and thread, within split point sp.
    virtual void run_task(const search_task& task, thread_context context, split_point& sp) = 0;

    slot_lock lock;                 // guards every field that tasks change; held for a few fields only
    std::atomic<bool> done{false};  // no further task runs; written under the lock, read without it
    int remaining = 0;              // the node's remaining depth budget in 1/100 ply
    // The shared node the owner worked for when this node's tasks went to a queue: its done flag, and those
    // of the shared nodes above it, tell every thread below that its work is no longer wanted.
    const split_node_base* watch_parent = nullptr;

protected:
    ~split_node_base() = default;
};

// Commands sent to a worker.
enum worker_command : int { CMD_NONE = 0, CMD_HELP = 1, CMD_WAKE_UP = 2, CMD_ROOT_JOB = 3, CMD_EXIT = 4 };

// One pool slot per worker: the worker and its three handshake semaphores.
struct worker_slot {
    Searcher::Worker_thread* worker = nullptr;
    semaphore go;
    semaphore acknowledge;
    semaphore ready;
};

// The root job of one threaded root search: searched by one worker on its board copy.
struct root_job {
    // The job's search: the root node on `board` (the worker's copy) for thread `thread_index`, with the depth
    // limit and the full window, filling pv; returns the value for the side to move.
    using search_function = int (*)(shogiban& board, int thread_index, int depth_limit, move_list& pv);

    root_job(int depth_limit, search_function search) : depth_limit(depth_limit), search(search) {}

    int value = 0;
    int depth_limit;
    move_list pv;  // on the calling thread's pool; written by the worker while the caller waits
    semaphore done;
    search_function search;
};

class Searcher::Worker_thread : public l_thread {
public:
    // A worker of `pool` with index 1..8 that searches on `board` (its copy number index - 1).
    Worker_thread(Worker_pool& pool, int index, shogiban& board);
    ~Worker_thread() override = default;

    int command = CMD_NONE;
    void* argument = nullptr;
    std::vector<std::pair<int, void*>> saved_commands;
    Worker_pool* pool;
    int worker_index;
    shogiban* board;

    // The worker loop from its first step: returns CMD_EXIT on command 4, or CMD_HELP when the wake-up test
    // finds the worker's own split point without helpers (the end of a nested loop).
    int worker_body();
    // The shared node whose helpers the worker waits for (the queue on top of its saved commands), or null.
    const split_node_base* waited_node() const;
    // Whether the worker may help queue q: a worker that waits for the helpers of its own node helps only
    // below that node, so that it is free again as soon as they finish; any other worker helps anywhere.
    bool may_help(const job_queue& q) const;
    // The worker running on the calling thread, or null when the thread is not a search worker.
    static Worker_thread* current();

protected:
    void run() override;

private:
    bool wake_up_test();
};

class Searcher::Worker_pool {
public:
    static constexpr int MAX_WORKERS = search_control::MAX_WORKERS;

    // Creates the slots and n workers (1..8) of the search `state`, worker k on boards[k - 1], and starts
    // them; each binds the state for its life. Throws l_thread_error when a worker cannot be created; the ones
    // already created are ended first.
    Worker_pool(const search_state& state, int n, const std::vector<shogiban*>& boards);
    // Joins every worker (each must have received command 4 first) and deletes them.
    ~Worker_pool();
    Worker_pool(const Worker_pool&) = delete;
    Worker_pool& operator=(const Worker_pool&) = delete;

    // Removes the front of the idle queue and returns its slot (after one wait on the idle semaphore);
    // null when no worker is idle. For a helper of `for_queue`: the first idle worker that may help it
    // (Worker_thread::may_help), listed as its helper; null when the queue has its most helpers.
    worker_slot* take_idle(job_queue* for_queue = nullptr);
    // take_idle, waiting (asleep) until a worker is idle.
    worker_slot* take_idle_blocking();
    // Hands a command to a worker taken from the idle queue: ready, write, go, and for the root job and exit
    // the acknowledgement.
    void send_command(worker_slot& slot, int command, void* argument);
    // send_command without waiting for the acknowledgement.
    void hand_command(worker_slot& slot, int command, void* argument);
    // Sends command 4 to every worker as each goes idle, then waits for every acknowledgement: the workers
    // wake and end together rather than one after the other.
    void end_workers();
    // Takes up to `count` idle workers one by one and makes each a helper of q (command 1); stops when none is
    // idle. Returns how many were recruited.
    int recruit(job_queue& q, int count);

    // Takes helper off q's helping list; when it was the last one and q's owner waits in the idle queue,
    // wakes the owner (command 2) so that it finishes its node at once.
    void leave_queue(job_queue& q, Worker_thread& helper);

    // The queues of the split points whose tasks are being searched: a worker that goes idle joins the one
    // with the deepest node while it holds at least two tasks, instead of waiting to be recruited.
    void open_queue(job_queue& q);
    void close_queue(job_queue& q);
    // Whether an open queue of a node's moves waits for a helper that worker w may give it.
    bool moves_waiting(const Worker_thread& w);

    // Keeps the first failure of a worker (an exception that escaped a task or the root job) and raises the
    // search's stop byte so that the search ends soon.
    void record_failure(std::exception_ptr e);
    // The failure kept, or null.
    std::exception_ptr failure() const;

    int worker_count() const { return worker_count_; }
    const search_state& state() const { return state_; }
    worker_slot& slot(int k) { return slots_[k]; }

    // Test hook: the k-th worker created from now on (1-based) fails as if the thread could not be created;
    // 0 turns it off.
    static void fail_worker_creation_for_test(int k);

private:
    friend class Worker_thread;

    const search_state& state_;
    // The pool lock: guards the idle queue. Every worker takes it each time it goes idle, joins or recruits,
    // for a few steps only: a waiter spins rather than sleeping in the kernel.
    slot_lock lock_;
    std::deque<worker_slot*> idle_;
    // idle_.size(), written under the pool lock and read without it: a look that finds nobody idle skips the
    // lock. A worker that has just gone idle is seen by whoever takes the pool lock after it.
    std::atomic<std::size_t> idle_size_{0};
    void idle_changed() { idle_size_.store(idle_.size(), std::memory_order_relaxed); }
    std::condition_variable_any idle_pushed_;  // a worker joined the idle queue, for take_idle_blocking
    int blocked_takers_ = 0;                   // under the pool lock
    std::vector<job_queue*> open_;  // under the pool lock
    // The open queue worker w, going idle, should join, or null (under the pool lock).
    job_queue* joinable_queue(const Worker_thread& w);
    worker_slot slots_[MAX_WORKERS];
    semaphore idle_semaphore_;
    int worker_count_ = 0;
    std::vector<std::unique_ptr<Worker_thread>> workers_;
    mutable std::mutex failure_lock_;
    std::exception_ptr failure_;
};

// The job queue of one parallel split point while its moves are searched.
class job_queue {
public:
    explicit job_queue(split_point& owner) : split(&owner) {}
    // Writes the warning line when tasks are left; they are dropped unrun.
    ~job_queue();

    // A node's tasks are all queued before any other thread can see the queue, and from then on only taken:
    // so taking one is a single atomic step on the front index, with no lock for the workers to queue on.
    // Appends a task at the back; only before the queue is shared.
    void push(const search_task& task);
    // Puts a task right behind the front one (at the front when the queue is empty); only before the queue is
    // shared.
    void push_behind_first(const search_task& task);
    // Takes the front task; false when none is left. Any thread, at any time.
    bool pop(search_task& task);
    // The number of tasks left.
    std::size_t task_count() const {
        const std::size_t front = front_.load(std::memory_order_relaxed);
        return front < tasks_.size() ? tasks_.size() - front : 0;
    }

    // The helping list (under the helping lock).
    void add_helper(Searcher::Worker_thread* w);
    // Returns true when the list is empty afterwards.
    bool remove_helper(Searcher::Worker_thread* w);
    bool no_helpers();
    std::size_t helper_count();

    split_point* split;
    // While the queue is open (Worker_pool::open_queue), an idle worker joins it unasked once it holds this many
    // tasks: two for a node's moves (a last one is left to the workers already there), one for tasks handed
    // out ahead of the node's own work (tasks_ahead).
    std::size_t join_at = 2;
    // The most helpers at once, recruited or joining.
    std::size_t helpers_max = SIZE_MAX;

private:
    slot_lock helping_lock_;
    std::vector<Searcher::Worker_thread*> helping_;
    std::vector<search_task> tasks_;
    std::atomic<std::size_t> front_{0};  // the next task to take; past the end once every task is taken
};

// A node's tasks while they are searched: shared through a job queue when the owner is a worker and the node
// has at least 4 plies of remaining depth, else kept in a local list that the owner runs alone. Four, not more:
// short searches offer few deeper nodes, and with fewer split points the workers wait for work more than
// the smaller tasks cost them.
struct split_point {
    static constexpr int PARALLEL_DEPTH = 400;
    // A pool of at most this many workers shares a node's tasks only after its owner has searched the first of
    // them alone. The moves searched side by side with it start with the node's older killers and table
    // entries, which the selective search turns into larger subtrees (two workers: a quarter more nodes than one
    // alone); the first move's refutation, searched first, orders the rest as a single worker would, and where
    // it cuts the node off they are never searched. Two to four workers gain more from that than they lose
    // waiting (four: 6 % sooner with 20 % fewer nodes over 20 rounds, once nodes with 4 plies left share at
    // once, below); five came out 5 % slower; eight lose more (about 20 % fewer nodes, but 10-18 % slower), as
    // they find too little other work while one searches alone.
    static constexpr int FIRST_ALONE_MAX_WORKERS = 4;
    // The first task alone only from 5 plies of remaining depth on: a node with 4 plies left shares at once.
    // Its moves are small, the other workers sat idle while the first ran alone, and sharing at once came out
    // sooner with fewer nodes (two threads 6 % sooner and 5 % fewer nodes over 28 rounds, three 13 % over 8).
    static constexpr int FIRST_ALONE_MIN_REMAINING = 500;

    // Builds the split point of `node` owned by `owner` (its board at the node and its thread index). With
    // `shareable` false the tasks stay local (tasks that always run at once on the owner).
    split_point(split_node_base& node, thread_context owner, bool shareable = true);
    // Whether a split point of `node` owned by `owner` would share its tasks.
    static bool would_share(const split_node_base& node, thread_context owner);
    // Frees the local tasks left.
    ~split_point();
    split_point(const split_point&) = delete;
    split_point& operator=(const split_point&) = delete;

    bool parallel = false;
    split_node_base* node;
    thread_context owner_context;
    pool* task_pool;  // the owner's pool of task list nodes
    struct task_node {
        task_node* next;
        task_node* previous;
        search_task task;
    };
    task_node local_tasks;  // sentinel of the local task list
    std::vector<move_word> move_path;  // moves from the board's start to the node, when parallel
    std::unique_ptr<job_queue> queue;
    Searcher::Worker_thread* owner = nullptr;
};

// The innermost shared node the calling thread searches for (null outside any shared node's tasks).
extern thread_local constinit const split_node_base* watched_split_node;

// True when the shared node the calling thread works for, or a shared node above it, is done: a cut-off
// elsewhere has made the thread's current subtree useless, and its results must be neither used nor stored.
// Only another thread can finish a shared node while this one searches below it, so one thread never sees it.
inline bool work_cut_off() {
    for (const split_node_base* n = watched_split_node; n != nullptr; n = n->watch_parent)
        if (n->done.load(std::memory_order_relaxed)) return true;
    return false;
}

// Queues a task for the split point (nothing when the node is done).
void add_task(split_point& sp, const search_task& task);
// Queues a task that runs no move of its own and is searched last when the owner runs the tasks alone; when
// they are shared it goes right behind the first task, so that it runs beside the moves rather than alone at
// the end while the other workers wait.
void add_task_early(split_point& sp, const search_task& task);
// Tasks of a node handed to idle workers ahead of the node's own work (its first moves, searched one by one by
// the owner): they go to a queue of their own, which idle workers are recruited for or join when they go idle.
// Only where the node's moves will be shared; elsewhere nothing is handed out and the owner does the work its
// own way. The node and the owner must outlive the object, which waits for its helpers when it goes.
class tasks_ahead {
public:
    tasks_ahead(split_node_base& node, thread_context owner) : sp_(node, owner) {}
    ~tasks_ahead() { finish(); }
    tasks_ahead(const tasks_ahead&) = delete;
    tasks_ahead& operator=(const tasks_ahead&) = delete;

    // Queues the tasks and recruits an idle worker for each while any is idle, with at most `helpers` helpers at
    // once (workers that go idle later join while a task is left). False, queueing nothing, where the node's moves
    // are not shared or the node is done.
    bool start(const std::vector<search_task>& tasks, std::size_t helpers = SIZE_MAX);
    // Takes back the tasks no worker has started and returns them, after every helper has left the queue.
    std::vector<search_task> finish();

private:
    split_point sp_;
    bool started_ = false;
};
// Runs a task at once on the owner's thread unless the node is done.
void run_task_now(split_point& sp, const search_task& task);
// Brings a board to the split point's node: undoes back to where its history leaves the move path, then
// makes the rest of the path (full form).
void sync_board(shogiban& board, const split_point& sp);
// Works on queue q as worker w: helping (owner_mode false) or as the queue's owner. While more than 2 tasks
// are left, a helper on arrival recruits one more idle worker and the owner after each task up to t - 2.
void help(Searcher::Worker_thread& w, job_queue& q, bool owner_mode);
// Runs the split point's tasks after the node has added them and returns when all are done; a parallel
// owner (in a pool of at most FIRST_ALONE_MAX_WORKERS, at a node of at least FIRST_ALONE_MIN_REMAINING, after
// searching the first task alone) recruits up to t - 1 idle workers for its t tasks, and while its helpers
// finish serves as an idle worker.
void dispatch_and_wait(split_point& sp);

// The threaded root search frame: with the search's worker count n, makes n copies of the board, builds the
// pool, has one worker search the root job, ends every worker and returns the job's value. Throws
// l_thread_error when a worker cannot be created, and a worker's failure after every worker has ended.
int run_root_job(const search_state& state, const shogiban& board, root_job& job);
