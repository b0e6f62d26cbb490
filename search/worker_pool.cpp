#include "search/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>

#include "core/shogiban.h"

namespace {

thread_local Searcher::Worker_thread* this_worker = nullptr;

std::atomic<int> fail_creation_at{0};
std::atomic<int> creations_since_hook{0};

// Whether the sender of a command waits for the worker to take it: only the root frame's commands.
bool acknowledged(int command) { return command == CMD_ROOT_JOB || command == CMD_EXIT; }

// A worker declines to help once it holds more saved commands than this.
constexpr std::size_t MAX_SAVED_COMMANDS = 50;

// How long an idle worker spins for its next command before it sleeps. Work is handed out many thousand times
// a second and a sleeping worker takes tens of microseconds to wake, so a split point's helpers arrive late
// and one after the other; the spin lasts no longer than the search does, and is ended by the exit command.
constexpr std::chrono::microseconds IDLE_SPIN{1000};

}  // namespace

thread_local constinit const split_node_base* watched_split_node = nullptr;

// ---- Worker_thread ------------------------------------------------------------------------------------------

Searcher::Worker_thread::Worker_thread(Worker_pool& pool, int index, shogiban& board)
    : l_thread(true), pool(&pool), worker_index(index), board(&board) {}

Searcher::Worker_thread* Searcher::Worker_thread::current() { return this_worker; }

void Searcher::Worker_thread::run() {
    this_worker = this;
    const search_binding bound(pool->state());
    // Tasks and the root job catch their own failures; this catches the loop's own (allocation of its
    // queues), so that an exception never ends the process.
    try {
        worker_body();
    } catch (...) {
        pool->record_failure(std::current_exception());
    }
    this_worker = nullptr;
}

bool Searcher::Worker_thread::wake_up_test() {
    if (saved_commands.empty() || saved_commands.back().first != CMD_HELP) return false;
    auto* q = static_cast<job_queue*>(saved_commands.back().second);
    if (!q->no_helpers()) return false;
    command = saved_commands.back().first;
    argument = saved_commands.back().second;
    saved_commands.pop_back();
    return true;
}

const split_node_base* Searcher::Worker_thread::waited_node() const {
    if (saved_commands.empty() || saved_commands.back().first != CMD_HELP) return nullptr;
    return static_cast<const job_queue*>(saved_commands.back().second)->split->node;
}

bool Searcher::Worker_thread::may_help(const job_queue& q) const {
    const split_node_base* own = waited_node();
    if (own == nullptr) return true;
    // A queue's node leads up to the root through the shared nodes each owner worked for when it split.
    for (const split_node_base* n = q.split->node; n != nullptr; n = n->watch_parent)
        if (n == own) return true;
    return false;
}

int Searcher::Worker_thread::worker_body() {
    worker_slot& own = pool->slots_[worker_index - 1];
    for (;;) {
        job_queue* joined = nullptr;
        bool wake_taker = false;
        {
            // Tested under the pool lock: a last helper leaving looks for its owner in the idle queue under
            // the same lock (leave_queue), so the owner is either woken there or finds its queue free here.
            std::lock_guard hold(pool->lock_);
            if (wake_up_test()) return CMD_HELP;
            // Work left in an open queue is taken at once rather than when its owner next recruits (not by a
            // worker too deep in nested queues, which would only decline it again and again).
            if (saved_commands.size() <= MAX_SAVED_COMMANDS) joined = pool->joinable_queue(*this);
            if (joined != nullptr) {
                joined->add_helper(this);
            } else {
                pool->idle_.push_back(&own);
                pool->idle_changed();
                wake_taker = pool->blocked_takers_ > 0;
                // No worker is woken here when every worker is idle: an owner waiting in the idle queue is woken
                // by its last helper (leave_queue), and passing wake-ups round among idle workers only kept
                // them busy handing over.
            }
        }
        if (joined != nullptr) {
            command = CMD_HELP;
            argument = joined;
            help(*this, *joined, false);
            command = CMD_NONE;
            argument = nullptr;
            if (wake_up_test()) return CMD_HELP;
            continue;
        }
        pool->idle_semaphore_.release();
        if (wake_taker) pool->idle_pushed_.notify_one();
        own.ready.release();
        own.go.acquire(IDLE_SPIN);
        // Only the root frame waits for its commands to be taken; a searching worker that recruits a helper or
        // wakes an owner goes on at once (the ready semaphore already keeps a command from being overwritten).
        if (acknowledged(command)) own.acknowledge.release();

        switch (command) {
            case CMD_EXIT:
                return CMD_EXIT;
            case CMD_ROOT_JOB: {
                auto* job = static_cast<root_job*>(argument);
                try {
                    move_list pv(worker_index);
                    job->value = job->search(*board, worker_index, job->depth_limit, pv);
                    job->pv.assign(pv);
                } catch (...) {
                    pool->record_failure(std::current_exception());
                }
                command = CMD_NONE;
                argument = nullptr;
                job->done.release();
                break;
            }
            case CMD_HELP:
                help(*this, *static_cast<job_queue*>(argument), false);
                command = CMD_NONE;
                argument = nullptr;
                if (wake_up_test()) return CMD_HELP;
                break;
            case CMD_WAKE_UP:
                if (wake_up_test()) return CMD_HELP;
                command = CMD_NONE;
                argument = nullptr;
                break;
            default: {
                std::lock_guard hold(pool->lock_);
                for (const worker_slot* s : pool->idle_)
                    if (s == &own) std::cout << "##[thread] duplicate idle threads!" << std::endl;
                std::cout << "##[thread] Error!" << std::endl;
                break;
            }
        }
    }
}

// ---- Worker_pool --------------------------------------------------------------------------------------------

Searcher::Worker_pool::Worker_pool(const search_state& state, int n, const std::vector<shogiban*>& boards)
    : state_(state), worker_count_(std::clamp(n, 1, MAX_WORKERS)) {
    // Every worker is created before any starts: when one cannot be, the others are released unstarted by
    // their destructors and no command is ever sent to a missing worker.
    workers_.reserve(worker_count_);
    for (int k = 1; k <= worker_count_; ++k) {
        const int hook = fail_creation_at.load();
        if (hook > 0 && ++creations_since_hook == hook) throw l_thread_error();
        workers_.push_back(std::make_unique<Worker_thread>(*this, k, *boards.at(k - 1)));
        slots_[k - 1].worker = workers_.back().get();
    }
    for (auto& w : workers_) w->resume();
}

Searcher::Worker_pool::~Worker_pool() {
    for (auto& w : workers_) w->join();
    workers_.clear();
}

void Searcher::Worker_pool::fail_worker_creation_for_test(int k) {
    creations_since_hook = 0;
    fail_creation_at = k;
}

worker_slot* Searcher::Worker_pool::take_idle(job_queue* for_queue) {
    // Most calls find nobody idle (a busy owner asks after every task): they need not take the pool lock.
    if (idle_size_.load(std::memory_order_relaxed) == 0) return nullptr;
    worker_slot* s = nullptr;
    {
        std::lock_guard hold(lock_);
        // Counted under the pool lock, as workers that join unasked are: the limit holds exactly.
        if (for_queue != nullptr && for_queue->helper_count() >= for_queue->helpers_max) return nullptr;
        // An idle worker's saved commands do not change while it is in the idle queue.
        const auto helps = [for_queue](const worker_slot* w) { return w->worker->may_help(*for_queue); };
        const auto it = for_queue == nullptr ? idle_.begin() : std::find_if(idle_.begin(), idle_.end(), helps);
        if (it != idle_.end()) {
            s = *it;
            idle_.erase(it);
            idle_changed();
            // Listed before it starts, so that the owner never finds the list empty while a helper is on its way.
            if (for_queue != nullptr) for_queue->add_helper(s->worker);
        }
    }
    // The entry was counted when it was added; taking it takes its count.
    if (s != nullptr) idle_semaphore_.acquire();
    return s;
}

worker_slot* Searcher::Worker_pool::take_idle_blocking() {
    worker_slot* s;
    {
        std::unique_lock hold(lock_);
        ++blocked_takers_;
        idle_pushed_.wait(hold, [this] { return !idle_.empty(); });
        --blocked_takers_;
        s = idle_.front();
        idle_.pop_front();
        idle_changed();
    }
    idle_semaphore_.acquire();
    return s;
}

void Searcher::Worker_pool::hand_command(worker_slot& slot, int command, void* argument) {
    slot.ready.acquire();
    slot.worker->command = command;
    slot.worker->argument = argument;
    slot.go.release();
}

void Searcher::Worker_pool::send_command(worker_slot& slot, int command, void* argument) {
    hand_command(slot, command, argument);
    if (acknowledged(command)) slot.acknowledge.acquire();
}

void Searcher::Worker_pool::end_workers() {
    std::vector<worker_slot*> ending;
    for (int k = 0; k < worker_count_; ++k) {
        worker_slot* s = take_idle_blocking();
        hand_command(*s, CMD_EXIT, nullptr);
        ending.push_back(s);
    }
    for (worker_slot* s : ending) s->acknowledge.acquire();
}

int Searcher::Worker_pool::recruit(job_queue& q, int count) {
    int recruited = 0;
    while (recruited < count) {
        worker_slot* s = take_idle(&q);
        if (s == nullptr) break;
        s->ready.acquire();
        s->worker->command = CMD_HELP;
        s->worker->argument = &q;
        s->go.release();
        ++recruited;
    }
    return recruited;
}

void Searcher::Worker_pool::leave_queue(job_queue& q, Worker_thread& helper) {
    // Read while still listed: the owner may free the queue as soon as the list is empty.
    const Worker_thread* owner = q.split->owner;
    worker_slot* waiting = nullptr;
    {
        std::lock_guard hold(lock_);
        if (!q.remove_helper(&helper) || owner == nullptr) return;
        worker_slot* own = &slots_[owner->worker_index - 1];
        auto it = std::find(idle_.begin(), idle_.end(), own);
        if (it == idle_.end()) return;  // the owner is busy: it tests its queue when it next goes idle
        idle_.erase(it);
        idle_changed();
        waiting = own;
    }
    // The owner waits in the idle queue for its helpers: wake it at once rather than when every worker is idle.
    idle_semaphore_.acquire();
    send_command(*waiting, CMD_WAKE_UP, nullptr);
}

void Searcher::Worker_pool::open_queue(job_queue& q) {
    std::lock_guard hold(lock_);
    open_.push_back(&q);
}

void Searcher::Worker_pool::close_queue(job_queue& q) {
    std::lock_guard hold(lock_);
    open_.erase(std::find(open_.begin(), open_.end(), &q));
}

job_queue* Searcher::Worker_pool::joinable_queue(const Worker_thread& w) {
    // A node's moves before any task handed out ahead; among them the deepest node.
    job_queue* best = nullptr;
    int best_rank = -1;
    for (job_queue* q : open_) {
        const int rank = q->split->node->remaining + (q->join_at > 1 ? 1 << 20 : 0);
        if (rank > best_rank && q->task_count() >= q->join_at && w.may_help(*q) && q->helper_count() < q->helpers_max) {
            best = q;
            best_rank = rank;
        }
    }
    return best;
}

bool Searcher::Worker_pool::moves_waiting(const Worker_thread& w) {
    std::lock_guard hold(lock_);
    const job_queue* q = joinable_queue(w);
    return q != nullptr && q->join_at > 1;
}

void Searcher::Worker_pool::record_failure(std::exception_ptr e) {
    {
        std::lock_guard<std::mutex> hold(failure_lock_);
        if (!failure_) failure_ = e;
    }
    state_.control.stop.raise();
}

std::exception_ptr Searcher::Worker_pool::failure() const {
    std::lock_guard<std::mutex> hold(failure_lock_);
    return failure_;
}

// ---- job_queue ----------------------------------------------------------------------------------------------

job_queue::~job_queue() {
    if (task_count() != 0) std::cout << "[thread] Warning: jobueue is not empty. " << std::endl;
}

void job_queue::push(const search_task& task) { tasks_.push_back(task); }

void job_queue::push_behind_first(const search_task& task) {
    const std::size_t front = front_.load(std::memory_order_relaxed);
    tasks_.insert(front < tasks_.size() ? tasks_.begin() + front + 1 : tasks_.end(), task);
}

bool job_queue::pop(search_task& task) {
    // Relaxed: the tasks were written before the queue was handed to other threads, which orders them.
    if (task_count() == 0) return false;
    const std::size_t i = front_.fetch_add(1, std::memory_order_relaxed);
    if (i >= tasks_.size()) return false;
    task = tasks_[i];
    return true;
}

void job_queue::add_helper(Searcher::Worker_thread* w) {
    std::lock_guard hold(helping_lock_);
    helping_.push_back(w);
}

bool job_queue::remove_helper(Searcher::Worker_thread* w) {
    std::lock_guard hold(helping_lock_);
    auto it = std::find(helping_.begin(), helping_.end(), w);
    if (it != helping_.end()) helping_.erase(it);
    return helping_.empty();
}

bool job_queue::no_helpers() {
    std::lock_guard hold(helping_lock_);
    return helping_.empty();
}

std::size_t job_queue::helper_count() {
    std::lock_guard hold(helping_lock_);
    return helping_.size();
}

// ---- split_point --------------------------------------------------------------------------------------------

bool split_point::would_share(const split_node_base& n, thread_context owner_ctx) {
    const Searcher::Worker_thread* w = Searcher::Worker_thread::current();
    // A lone worker has nobody to share with: its queue would only cost the allocation and the path copy.
    return owner_ctx.thread_index != 0 && w != nullptr && w->pool->worker_count() > 1 && n.remaining >= PARALLEL_DEPTH;
}

split_point::split_point(split_node_base& n, thread_context owner_ctx, bool shareable)
    : node(&n), owner_context(owner_ctx), task_pool(&get_pool(pool_family::job, owner_ctx.thread_index)) {
    local_tasks.next = local_tasks.previous = &local_tasks;
    Searcher::Worker_thread* w = Searcher::Worker_thread::current();
    if (shareable && would_share(n, owner_ctx)) {
        parallel = true;
        queue = std::make_unique<job_queue>(*this);
        const shogiban& b = *owner_ctx.board;
        move_path.reserve(b.ply());
        for (int i = 0; i < b.ply(); ++i) move_path.push_back(b.move_at(i));
        owner = w;
    }
}

split_point::~split_point() {
    for (task_node* t = local_tasks.next; t != &local_tasks;) {
        task_node* following = t->next;
        task_pool->give_back(t);
        t = following;
    }
}

void add_task(split_point& sp, const search_task& task) {
    if (sp.node->is_done()) return;
    if (sp.parallel) {
        sp.queue->push(task);
        return;
    }
    auto* t = static_cast<split_point::task_node*>(sp.task_pool->take(sizeof(split_point::task_node)));
    t->task = task;
    t->next = &sp.local_tasks;
    t->previous = sp.local_tasks.previous;
    sp.local_tasks.previous->next = t;
    sp.local_tasks.previous = t;
}

void add_task_early(split_point& sp, const search_task& task) {
    if (sp.parallel && !sp.node->is_done()) sp.queue->push_behind_first(task);
    else add_task(sp, task);
}

void run_task_now(split_point& sp, const search_task& task) {
    if (!sp.node->is_done()) sp.node->run_task(task, sp.owner_context, sp);
}

void sync_board(shogiban& board, const split_point& sp) {
    const std::vector<move_word>& path = sp.move_path;
    const int limit = std::min<int>(board.ply(), static_cast<int>(path.size()));
    int common = 0;
    while (common < limit && move_body(board.move_at(common)) == move_body(path[common])) ++common;
    while (board.ply() > common) board.undo_move();
    for (std::size_t i = common; i < path.size(); ++i) board.do_move(path[i]);
}

namespace {

// Runs one of q's tasks on worker w. A failing task must not take the worker down (an owner would wait for it
// forever): the failure is kept for the search's caller and the board brought back to the node.
void run_shared_task(Searcher::Worker_thread& w, job_queue& q, const search_task& task) {
    split_point& sp = *q.split;
    try {
        sp.node->run_task(task, thread_context{w.board, w.worker_index}, sp);
    } catch (...) {
        w.pool->record_failure(std::current_exception());
        sync_board(*w.board, sp);
    }
}

}  // namespace

void help(Searcher::Worker_thread& w, job_queue& q, bool owner_mode) {
    if (!owner_mode) {
        bool decline = false;
        if (!w.saved_commands.empty() && w.saved_commands.back().first == CMD_HELP &&
            static_cast<job_queue*>(w.saved_commands.back().second)->no_helpers()) {
            // Its own split point has no helpers left: the worker goes back to its own node.
            decline = true;
        } else if (w.saved_commands.size() > MAX_SAVED_COMMANDS) {
            std::cout << "[thread] Warning: history becomes too deep" << std::endl;
            decline = true;
        }
        if (decline) {
            w.pool->leave_queue(q, w);
            return;
        }
    }
    split_point& sp = *q.split;
    // While it runs this queue's tasks the thread watches the queue's node (and through it the shared nodes
    // above) for a cut-off that makes its work useless.
    const split_node_base* const outer_watch = watched_split_node;
    watched_split_node = sp.node;
    try {
        // Workers that went idle since the owner recruited are brought in by the helpers that arrive.
        if (!owner_mode && q.task_count() > 2) w.pool->recruit(q, 1);
        sync_board(*w.board, sp);
        search_task task;
        while (q.pop(task)) {
            if (sp.node->is_done()) continue;
            run_shared_task(w, q, task);
            if (owner_mode) {
                if (const int t = static_cast<int>(q.task_count()); t > 2) w.pool->recruit(q, t - 2);
            } else if (q.join_at == 1 && q.task_count() > 0 && w.pool->moves_waiting(w)) {
                // Tasks handed out ahead only fill the time a worker would idle: where a node's moves wait to be
                // shared, the helper goes to them (as it goes idle) and comes back for the rest later.
                break;
            }
        }
    } catch (...) {
        w.pool->record_failure(std::current_exception());
    }
    watched_split_node = outer_watch;
    if (!owner_mode) w.pool->leave_queue(q, w);
}

namespace {

// The end of a parallel split point, after its owner has run out of tasks: it serves as an idle worker until
// the wake-up test finds the queue without helpers, then frees the queue and brings its board back to the node.
void wait_for_helpers(split_point& sp) {
    job_queue& q = *sp.queue;
    Searcher::Worker_thread& w = *sp.owner;
    if (!q.no_helpers()) {
        w.saved_commands.emplace_back(CMD_HELP, &q);
        w.command = CMD_NONE;
        w.argument = nullptr;
        w.worker_body();
    }
    sp.queue.reset();
    w.command = w.saved_commands.back().first;
    w.argument = w.saved_commands.back().second;
    w.saved_commands.pop_back();
    sync_board(*sp.owner_context.board, sp);
}

}  // namespace

void dispatch_and_wait(split_point& sp) {
    if (sp.node->is_done()) return;
    if (!sp.parallel) {
        while (sp.local_tasks.next != &sp.local_tasks) {
            split_point::task_node* t = sp.local_tasks.next;
            const search_task task = t->task;
            t->next->previous = &sp.local_tasks;
            sp.local_tasks.next = t->next;
            sp.task_pool->give_back(t);
            if (sp.node->is_done()) break;
            sp.node->run_task(task, sp.owner_context, sp);
        }
        return;
    }
    job_queue& q = *sp.queue;
    Searcher::Worker_thread& w = *sp.owner;
    if (w.pool->worker_count() <= split_point::FIRST_ALONE_MAX_WORKERS &&
        sp.node->remaining >= split_point::FIRST_ALONE_MIN_REMAINING) {
        // Nobody else sees the node yet, so the owner's watch on the nodes above covers this task.
        search_task first;
        if (q.pop(first)) run_shared_task(w, q, first);
        // Cut off by its first task: the rest are not wanted.
        if (sp.node->is_done())
            while (q.pop(first)) {
            }
    }
    sp.node->watch_parent = watched_split_node;  // before any helper can see the node
    {
        // Closed before the helpers are counted below: no worker joins the queue after that.
        struct open_while_helping {
            Searcher::Worker_pool& pool;
            job_queue& q;
            open_while_helping(Searcher::Worker_pool& p, job_queue& queue) : pool(p), q(queue) { pool.open_queue(q); }
            ~open_while_helping() { pool.close_queue(q); }
        } open(*w.pool, q);
        // Every helper the queue can use at once: an idle worker spins, so recruiting it costs little.
        if (const int t = static_cast<int>(q.task_count()); t >= 2) w.pool->recruit(q, t - 1);
        w.saved_commands.emplace_back(w.command, w.argument);
        w.command = CMD_HELP;
        w.argument = &q;
        help(w, q, true);
    }
    wait_for_helpers(sp);
}

bool tasks_ahead::start(const std::vector<search_task>& tasks, std::size_t helpers) {
    if (!sp_.parallel || sp_.node->is_done()) return false;
    job_queue& q = *sp_.queue;
    for (const search_task& t : tasks) q.push(t);
    // Before any helper can see the node; a helper of the node's own queue that hands out more of its work
    // leaves the link as it is (the node already has its helpers, and a link to itself would never end).
    if (watched_split_node != sp_.node) sp_.node->watch_parent = watched_split_node;
    // A worker that goes idle while the owner is still on its own work takes a task too.
    q.join_at = 1;
    q.helpers_max = helpers;
    sp_.owner->pool->open_queue(q);
    sp_.owner->pool->recruit(q, static_cast<int>(std::min(tasks.size(), helpers)));
    started_ = true;
    return true;
}

std::vector<search_task> tasks_ahead::finish() {
    std::vector<search_task> left;
    if (!started_) return left;
    started_ = false;
    job_queue& q = *sp_.queue;
    Searcher::Worker_thread& w = *sp_.owner;
    w.pool->close_queue(q);
    for (search_task t; q.pop(t);) left.push_back(t);
    // The owner's command of the moment, restored by wait_for_helpers once the helpers are gone.
    w.saved_commands.emplace_back(w.command, w.argument);
    wait_for_helpers(sp_);
    return left;
}

// ---- the root search frame ----------------------------------------------------------------------------------

namespace {

// Board copies kept from one search to the next. A new board allocates and clears a large attack-entry area,
// about half a millisecond each: for eight workers a noticeable part of a short search, paid again every
// move. A kept board is set to the position instead, the same as a new copy of it.
class board_stock {
public:
    std::unique_ptr<shogiban> take(const shogiban& position) {
        std::unique_ptr<shogiban> b;
        {
            std::lock_guard hold(lock_);
            if (!kept_.empty()) {
                b = std::move(kept_.back());
                kept_.pop_back();
            }
        }
        if (!b) return std::make_unique<shogiban>(position);
        piece_list list;
        position.get_position(list);
        b->set_position(list, position.side(), true);
        return b;
    }
    void give_back(std::vector<std::unique_ptr<shogiban>>& boards) {
        std::lock_guard hold(lock_);
        for (auto& b : boards)
            if (kept_.size() < Searcher::Worker_pool::MAX_WORKERS) kept_.push_back(std::move(b));
        boards.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<shogiban>> kept_;
};

board_stock& kept_boards() {
    static board_stock stock;
    return stock;
}

}  // namespace

int run_root_job(const search_state& state, const shogiban& board, root_job& job) {
    const int n = std::clamp(state.control.worker_count(), 1, Searcher::Worker_pool::MAX_WORKERS);
    std::vector<std::unique_ptr<shogiban>> copies;
    std::vector<shogiban*> boards;
    for (int k = 0; k < n; ++k) {
        copies.push_back(kept_boards().take(board));
        boards.push_back(copies.back().get());
    }
    std::exception_ptr failure;
    {
        Searcher::Worker_pool pool(state, n, boards);
        pool.send_command(*pool.take_idle_blocking(), CMD_ROOT_JOB, &job);
        job.done.acquire();
        pool.end_workers();
        failure = pool.failure();
    }
    kept_boards().give_back(copies);
    if (failure) std::rethrow_exception(failure);
    return job.value;
}
