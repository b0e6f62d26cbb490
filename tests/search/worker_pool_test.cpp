// The worker pool with a fake search: a fixed tree of real moves whose nodes split their moves into tasks,
// searched on 1..8 workers with nested split points; the counts and the sums over the leaves must not depend
// on the number of workers. Also the mends (a failing task, a worker that cannot be created), the decline rules
// of help, and that many root searches leave no thread behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "platform/errors.h"
#include "search/searcher.h"
#include "search/worker_pool.h"

namespace {

// The engine whose state the pools of these tests work for: the worker count and the stop byte the tests set.
Searcher& engine() {
    static Searcher searcher(1024);
    return searcher;
}

// Threads of this process, from /proc/self/task.
int thread_count() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// The thread count once joined threads are gone: a join returns when the thread has ended, a little before
// the system drops it from /proc on a busy machine. A thread left running stays counted.
int count_after_joins(int expected) {
    int n = thread_count();
    for (int i = 0; i < 200 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = thread_count();
    }
    return n;
}

struct tree_stats {
    std::atomic<long> leaves{0};
    std::atomic<std::uint64_t> key_sum{0};
    std::atomic<int> wrong_board{0};
    std::atomic<int> throw_at_leaf{-1};  // the leaf number that throws, -1 none
    std::mutex threads_lock;
    std::set<std::thread::id> threads;
};

int search_tree(shogiban& board, int thread_index, int plies, int branching, tree_stats& stats);

// A node of the fake search: each task makes one move, searches the subtree below it and takes it back.
class fake_node : public split_node_base {
public:
    fake_node(const position_key& key, int plies, int branching, tree_stats& stats)
        : key(key), plies(plies), branching(branching), stats(&stats) {
        remaining = plies * 100;
    }
    void run_task(const search_task& task, thread_context context, split_point&) override {
        shogiban& b = *context.board;
        // A helper's board must have been brought to this node.
        if (!(b.key() == key)) ++stats->wrong_board;
        b.do_move(task.move);
        const int v = search_tree(b, context.thread_index, plies - 1, branching, *stats);
        b.undo_move();
        std::lock_guard hold(lock);
        value += v;
    }
    position_key key;
    int plies;
    int branching;
    tree_stats* stats;
    int value = 0;
};

// Counts the leaves of a tree of `branching` legal moves per node, `plies` deep; nodes of 4 plies or more
// share their moves when they run on a worker.
int search_tree(shogiban& board, int thread_index, int plies, int branching, tree_stats& stats) {
    {
        std::lock_guard<std::mutex> hold(stats.threads_lock);
        stats.threads.insert(std::this_thread::get_id());
    }
    if (plies == 0) {
        const long n = stats.leaves++;
        stats.key_sum += board.key().low;
        if (n == stats.throw_at_leaf.load()) throw std::runtime_error("leaf failure");
        return 1;
    }
    fake_node node(board.key(), plies, branching, stats);
    move_list moves(thread_index);
    generate_legal_moves(board, moves);
    split_point sp(node, thread_context{&board, thread_index});
    int k = 0;
    for (const auto& m : moves) {
        if (k++ == branching) break;
        add_task(sp, search_task{m.move, 0, 5});
    }
    dispatch_and_wait(sp);
    return node.value;
}

struct tree_job {
    static int plies;
    static int branching;
    static tree_stats* stats;
    static int search(shogiban& board, int thread_index, int, move_list& pv) {
        pv.push_back(0x1234);
        return search_tree(board, thread_index, plies, branching, *stats);
    }
};
int tree_job::plies = 0;
int tree_job::branching = 0;
tree_stats* tree_job::stats = nullptr;

class WorkerPool : public ::testing::Test {
protected:
    // A sanitizer starts its own thread with the first thread made: let that happen before anything counts.
    static void SetUpTestSuite() { std::thread([] {}).join(); }
    void TearDown() override {
        engine().control().set_worker_count(1);
        engine().control().stop.clear();
        Searcher::Worker_pool::fail_worker_creation_for_test(0);
    }
    // Runs the tree as a root job on n workers; returns the job's value.
    int run_tree(int n, int plies, int branching, tree_stats& stats, const shogiban& root = shogiban()) {
        engine().control().set_worker_count(n);
        tree_job::plies = plies;
        tree_job::branching = branching;
        tree_job::stats = &stats;
        root_job job(plies * 100, &tree_job::search);
        return run_root_job(engine().state(), root, job);
    }
    // Runs scenario s as the root job on n workers (its search reads S::current).
    template <class S>
    static void run_scenario(S& s, int n) {
        S::current = &s;
        engine().control().set_worker_count(n);
        root_job job(600, &S::search);
        run_root_job(engine().state(), shogiban(), job);
    }
};

TEST_F(WorkerPool, SameTreeOnOneToEightWorkers) {
    // 7 plies of 3 moves: the four top levels share their moves, each while nested in the one above.
    tree_stats reference;
    {
        shogiban board;
        EXPECT_EQ(search_tree(board, 0, 7, 3, reference), 2187) << "thread 0 runs every task itself";
    }
    std::size_t most_threads = 0;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        tree_stats stats;
        const int before = thread_count();
        EXPECT_EQ(run_tree(n, 7, 3, stats), 2187);
        EXPECT_EQ(stats.leaves.load(), 2187);
        EXPECT_EQ(stats.key_sum.load(), reference.key_sum.load());
        EXPECT_EQ(stats.wrong_board.load(), 0);
        EXPECT_LE(static_cast<int>(stats.threads.size()), n);
        if (n == 1) {
            EXPECT_EQ(stats.threads.size(), 1u) << "one worker runs every task";
        }
        EXPECT_EQ(count_after_joins(before), before);
        most_threads = std::max(most_threads, stats.threads.size());
    }
    EXPECT_GT(most_threads, 1u) << "helpers took tasks";
}

TEST_F(WorkerPool, RootJobGivesItsLineBack) {
    tree_stats stats;
    engine().control().set_worker_count(2);
    tree_job::plies = 1;
    tree_job::branching = 2;
    tree_job::stats = &stats;
    root_job job(100, &tree_job::search);
    EXPECT_EQ(run_root_job(engine().state(), shogiban(), job), 2);
    ASSERT_EQ(job.pv.size(), 1u);
    EXPECT_EQ(job.pv.first()->move, 0x1234u);
}

TEST_F(WorkerPool, FailingTaskStopsTheSearchAndReachesTheCaller) {
    for (int n : {1, 4}) {
        SCOPED_TRACE(n);
        tree_stats stats;
        stats.throw_at_leaf = 100;
        const int before = thread_count();
        EXPECT_THROW(run_tree(n, 7, 3, stats), std::runtime_error);
        EXPECT_TRUE(engine().control().stop_requested()) << "the failure raised the stop byte";
        EXPECT_EQ(count_after_joins(before), before);
        engine().control().stop.clear();
    }
}

TEST_F(WorkerPool, WorkerThatCannotBeCreatedFailsTheSearch) {
    tree_stats stats;
    const int before = thread_count();
    Searcher::Worker_pool::fail_worker_creation_for_test(3);
    EXPECT_THROW(run_tree(4, 2, 2, stats), l_thread_error);
    EXPECT_EQ(stats.leaves.load(), 0) << "nothing ran";
    EXPECT_EQ(count_after_joins(before), before);
}

TEST_F(WorkerPool, ThousandRootJobsLeaveNoThreadBehind) {
    const int before = thread_count();
    const shogiban root;
    for (int i = 0; i < 1000; ++i) {
        tree_stats stats;
        ASSERT_EQ(run_tree(1 + i % 2, 1, 2, stats, root), 2);
    }
    EXPECT_EQ(count_after_joins(before), before);
}

struct position_job {
    static position_key expected;
    static int search(shogiban& board, int, int, move_list&) { return board.key() == expected && board.ply() == 0; }
};
position_key position_job::expected{};

TEST_F(WorkerPool, EverySearchStartsFromItsOwnPosition) {
    // The workers' boards are kept from one search to the next: each must be set to the new root, at ply 0,
    // and the trees searched on them must be the new root's.
    shogiban moved;
    moved.do_move(make_move(make_square(7, 7), make_square(7, 6), PAWN, false));
    moved.do_move(make_move(make_square(3, 3), make_square(3, 4), PAWN, false));
    piece_list list;
    moved.get_position(list);
    const shogiban second_root(list, moved.side());
    tree_stats on_second;
    {
        shogiban board(second_root);
        search_tree(board, 0, 3, 3, on_second);
    }
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        engine().control().set_worker_count(n);
        const shogiban start;
        for (const shogiban* root : std::vector<const shogiban*>{&moved, &second_root, &start}) {
            const shogiban& r = *root;
            position_job::expected = r.key();
            root_job job(100, &position_job::search);
            EXPECT_EQ(run_root_job(engine().state(), r, job), 1);
        }
        tree_stats stats;
        EXPECT_EQ(run_tree(n, 3, 3, stats, second_root), 27);
        EXPECT_EQ(stats.key_sum.load(), on_second.key_sum.load());
        EXPECT_EQ(stats.wrong_board.load(), 0);
    }
}

// Two nested split points on two workers, timed so that the inner one's dispatch finds no idle worker to
// recruit: its owner then sits in a long first task while the other worker goes idle.
struct join_scenario {
    std::atomic<bool> inner_started{false};
    std::atomic<bool> inner_second_ran{false};
    std::atomic<bool> first_saw_second{false};

    // ALONE leads each queue: a small pool's owner searches a node's first task by itself before sharing.
    enum : std::uint8_t { OUTER_FIRST = 1, OUTER_SECOND, INNER_FIRST, INNER_OTHER, ALONE };

    // Waits up to ten seconds for flag (the scenario takes microseconds when it works).
    static bool wait_for(const std::atomic<bool>& flag) {
        for (int i = 0; i < 10000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return flag.load();
    }

    struct node : split_node_base {
        explicit node(join_scenario& s) : s(s) { remaining = 600; }
        void run_task(const search_task& t, thread_context context, split_point&) override {
            switch (t.flag) {
                case OUTER_FIRST: {
                    node inner(s);
                    split_point sp(inner, context);
                    for (std::uint8_t f : {ALONE, INNER_FIRST, INNER_OTHER, INNER_OTHER}) add_task(sp, search_task{0, f, 5});
                    dispatch_and_wait(sp);
                    break;
                }
                case OUTER_SECOND: wait_for(s.inner_started); break;
                case INNER_FIRST:
                    s.inner_started = true;
                    s.first_saw_second = wait_for(s.inner_second_ran);
                    break;
                case INNER_OTHER: s.inner_second_ran = true; break;
                default: break;
            }
        }
        join_scenario& s;
    };

    static join_scenario* current;
    static int search(shogiban& board, int thread_index, int, move_list&) {
        node outer(*current);
        split_point sp(outer, thread_context{&board, thread_index});
        for (std::uint8_t f : {ALONE, OUTER_FIRST, OUTER_SECOND}) add_task(sp, search_task{0, f, 5});
        dispatch_and_wait(sp);
        return 0;
    }
};
join_scenario* join_scenario::current = nullptr;

TEST_F(WorkerPool, WorkerGoingIdleJoinsAQueueWithTasksLeft) {
    // The inner queue's first task waits for one of its other tasks: only the worker that finished the outer
    // queue's second task can run it, by joining the inner queue on its own.
    join_scenario s;
    run_scenario(s, 2);
    EXPECT_TRUE(s.inner_started.load());
    EXPECT_TRUE(s.first_saw_second.load());
}

// A cut-off at a shared node reaches the work below it on another worker: an outer node's second task
// finishes the node while its first task waits, in a nested split point, for the sign that its work is wasted.
struct cut_scenario {
    std::atomic<bool> waiting{false};
    std::atomic<bool> saw_cut{false};
    std::atomic<bool> cut_before{false};

    // NOTHING leads each queue, as the task a small pool's owner searches alone before it shares the rest.
    enum : std::uint8_t { OUTER_FIRST = 1, OUTER_SECOND, INNER_WAIT, NOTHING };

    struct node : split_node_base {
        explicit node(cut_scenario& s) : s(s) { remaining = 600; }
        void run_task(const search_task& t, thread_context context, split_point&) override {
            switch (t.flag) {
                case OUTER_FIRST: {
                    node inner(s);
                    split_point sp(inner, context);
                    for (std::uint8_t f : {NOTHING, INNER_WAIT}) add_task(sp, search_task{0, f, 5});
                    dispatch_and_wait(sp);
                    break;
                }
                case OUTER_SECOND: {
                    join_scenario::wait_for(s.waiting);
                    std::lock_guard hold(lock);
                    done = true;
                    break;
                }
                case INNER_WAIT: {
                    s.cut_before = work_cut_off();
                    s.waiting = true;
                    for (int i = 0; i < 10000 && !work_cut_off(); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    s.saw_cut = work_cut_off();
                    break;
                }
                default: break;
            }
        }
        cut_scenario& s;
    };

    static cut_scenario* current;
    static int search(shogiban& board, int thread_index, int, move_list&) {
        node outer(*current);
        split_point sp(outer, thread_context{&board, thread_index});
        // Tasks enough for a worker that was not yet idle at the dispatch to join the queue later.
        for (std::uint8_t f : {NOTHING, OUTER_FIRST, OUTER_SECOND, NOTHING, NOTHING})
            add_task(sp, search_task{0, f, 5});
        dispatch_and_wait(sp);
        return 0;
    }
};
cut_scenario* cut_scenario::current = nullptr;

TEST_F(WorkerPool, CutOffReachesTheWorkBelowOnAnotherWorker) {
    cut_scenario s;
    cut_scenario::current = &s;
    engine().control().set_worker_count(2);
    root_job job(600, &cut_scenario::search);
    run_root_job(engine().state(), shogiban(), job);
    EXPECT_TRUE(s.waiting.load());
    EXPECT_FALSE(s.cut_before.load()) << "nothing was cut while the outer node was open";
    EXPECT_TRUE(s.saw_cut.load()) << "the nested task learnt of the outer node's cut-off";
    EXPECT_FALSE(work_cut_off()) << "outside the search nothing is watched";
}

// A small pool's owner searches its node's first task alone and shares the rest only after it: the first task
// watches for any other task of the node starting meanwhile, and may cut the node off. A larger pool, or a node
// with less depth left, shares at once.
struct first_alone_scenario {
    std::atomic<bool> other_started{false};
    std::atomic<bool> first_saw_other{false};
    std::atomic<int> other_runs{0};
    bool first_cuts = false;
    int watch_ms = 0;  // how long the first task watches for another one
    int remaining = 600;

    enum : std::uint8_t { FIRST = 1, OTHER };

    struct node : split_node_base {
        explicit node(first_alone_scenario& s) : s(s) { remaining = s.remaining; }
        void run_task(const search_task& t, thread_context, split_point&) override {
            if (t.flag == OTHER) {
                s.other_started = true;
                ++s.other_runs;
                return;
            }
            for (int i = 0; i < s.watch_ms && !s.other_started; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            s.first_saw_other = s.other_started.load();
            if (s.first_cuts) {
                std::lock_guard hold(lock);
                done = true;
            }
        }
        first_alone_scenario& s;
    };

    static first_alone_scenario* current;
    static int search(shogiban& board, int thread_index, int, move_list&) {
        node n(*current);
        split_point sp(n, thread_context{&board, thread_index});
        for (std::uint8_t f : {FIRST, OTHER, OTHER, OTHER}) add_task(sp, search_task{0, f, 5});
        dispatch_and_wait(sp);
        return 0;
    }
};
first_alone_scenario* first_alone_scenario::current = nullptr;

TEST_F(WorkerPool, SmallPoolSearchesTheFirstTaskAloneBeforeSharing) {
    constexpr int small = split_point::FIRST_ALONE_MAX_WORKERS;
    constexpr int shallow = split_point::FIRST_ALONE_MIN_REMAINING;
    static_assert(shallow > split_point::PARALLEL_DEPTH, "below it nothing is shared at all");
    struct row {
        int workers;
        int remaining;
        bool first_cuts;
        int watch_ms;  // an idle helper starts a task within microseconds; a shared one is awaited at length
        bool saw_other;
        int other_runs;
    } rows[] = {
        {2, 600, false, 50, false, 3},
        {small, 600, false, 50, false, 3},
        {2, shallow, false, 50, false, 3},
        {2, 600, true, 50, false, 0},  // cut off by its first task: the rest are dropped unrun
        {small + 1, 600, false, 10000, true, 3},
        {8, 600, false, 10000, true, 3},
        {2, shallow - 1, false, 10000, true, 3},
        {small, shallow - 1, false, 10000, true, 3},
    };
    for (const row& r : rows) {
        first_alone_scenario s;
        s.first_cuts = r.first_cuts;
        s.watch_ms = r.watch_ms;
        s.remaining = r.remaining;
        first_alone_scenario::current = &s;
        engine().control().set_worker_count(r.workers);
        root_job job(600, &first_alone_scenario::search);
        testing::internal::CaptureStdout();
        run_root_job(engine().state(), shogiban(), job);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no task is left in a queue";
        EXPECT_EQ(s.first_saw_other.load(), r.saw_other) << r.workers << " workers, remaining " << r.remaining;
        EXPECT_EQ(s.other_runs.load(), r.other_runs) << r.workers << " workers, first cuts " << r.first_cuts;
    }
}

// A stand-in node for the decline rules: it counts the tasks run.
class counting_node : public split_node_base {
public:
    void run_task(const search_task&, thread_context, split_point&) override { ++runs; }
    int runs = 0;
};

// A pool of one running worker, and a second worker object that never runs: the rules are called on it
// directly.
struct pool_and_idle_worker {
    shogiban board;
    std::vector<shogiban*> boards{&board};
    Searcher::Worker_pool pool{engine().state(), 1, boards};
    shogiban own_board;
    Searcher::Worker_thread w{pool, 2, own_board};
    ~pool_and_idle_worker() { pool.send_command(*pool.take_idle_blocking(), CMD_EXIT, nullptr); }
};

TEST_F(WorkerPool, HelpDeclines) {
    pool_and_idle_worker p;
    shogiban& board = p.board;
    Searcher::Worker_pool& pool = p.pool;
    Searcher::Worker_thread& w = p.w;
    shogiban& own_board = p.own_board;
    counting_node node;
    node.remaining = 600;
    split_point sp(node, thread_context{&board, 0});  // on thread 0: local tasks
    job_queue q(sp);
    q.push(search_task{0, 0, 5});

    // More than 50 saved commands: the warning, and no task runs.
    for (int i = 0; i < 51; ++i) w.saved_commands.emplace_back(CMD_NONE, nullptr);
    q.add_helper(&w);
    testing::internal::CaptureStdout();
    help(w, q, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[thread] Warning: history becomes too deep\n");
    EXPECT_EQ(node.runs, 0);
    EXPECT_TRUE(q.no_helpers());

    // Its own split point has no helpers left: it declines silently.
    w.saved_commands.clear();
    counting_node own_node;
    split_point own_sp(own_node, thread_context{&own_board, 0});
    job_queue own_q(own_sp);
    w.saved_commands.emplace_back(CMD_HELP, &own_q);
    q.add_helper(&w);
    help(w, q, false);
    EXPECT_EQ(node.runs, 0);
    EXPECT_TRUE(q.no_helpers());

    // With helpers still on its own queue it helps.
    own_q.add_helper(pool.slot(0).worker);
    q.add_helper(&w);
    help(w, q, false);
    EXPECT_EQ(node.runs, 1);
    EXPECT_EQ(q.task_count(), 0u);
    EXPECT_TRUE(q.no_helpers());
    own_q.remove_helper(pool.slot(0).worker);
}

TEST_F(WorkerPool, WaitingOwnerHelpsOnlyBelowItsOwnNode) {
    pool_and_idle_worker p;
    shogiban& board = p.board;
    Searcher::Worker_thread& w = p.w;
    // own <- child <- grandchild: each node's watch parent is the node its owner worked for when it split.
    counting_node own, child, grandchild, elsewhere, above;
    own.watch_parent = &above;
    child.watch_parent = &own;
    grandchild.watch_parent = &child;
    elsewhere.watch_parent = &above;
    auto queue_of = [&board](counting_node& n) {
        auto sp = std::make_unique<split_point>(n, thread_context{&board, 0});
        sp->queue = std::make_unique<job_queue>(*sp);
        return sp;
    };
    auto own_sp = queue_of(own), child_sp = queue_of(child), grandchild_sp = queue_of(grandchild),
         elsewhere_sp = queue_of(elsewhere), above_sp = queue_of(above);
    struct row {
        const char* saved;  // what tops the worker's saved commands
        const char* node;
        const split_point* queue;
        bool helps;
    } rows[] = {
        {"nothing", "elsewhere", elsewhere_sp.get(), true},
        {"nothing", "above", above_sp.get(), true},
        {"own queue", "own", own_sp.get(), true},
        {"own queue", "child", child_sp.get(), true},
        {"own queue", "grandchild", grandchild_sp.get(), true},
        {"own queue", "elsewhere", elsewhere_sp.get(), false},
        {"own queue", "above", above_sp.get(), false},
        {"root job", "elsewhere", elsewhere_sp.get(), true},
    };
    for (const row& r : rows) {
        w.saved_commands.clear();
        if (std::string(r.saved) == "own queue") w.saved_commands.emplace_back(CMD_HELP, own_sp->queue.get());
        if (std::string(r.saved) == "root job") w.saved_commands.emplace_back(CMD_ROOT_JOB, nullptr);
        EXPECT_EQ(w.may_help(*r.queue->queue), r.helps) << "saved " << r.saved << ", queue of node " << r.node;
    }
}

TEST_F(WorkerPool, QueueDestroyedWithTasksWarns) {
    counting_node node;
    shogiban board;
    split_point sp(node, thread_context{&board, 0});
    testing::internal::CaptureStdout();
    {
        job_queue q(sp);
        q.push(search_task{0, 0, 5});
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[thread] Warning: jobueue is not empty. \n");
    EXPECT_EQ(node.runs, 0);
}

// Workers take a shared queue's tasks without a lock: every task is taken exactly once however many threads
// race for them, and an emptied queue stays empty (and counts none) however often it is asked again.
TEST_F(WorkerPool, EveryQueuedTaskIsTakenOnceByRacingThreads) {
    counting_node node;
    shogiban board;
    split_point sp(node, thread_context{&board, 0});
    constexpr int TASKS = 5000;
    job_queue q(sp);
    for (int i = 0; i < TASKS; ++i) q.push(search_task{static_cast<move_word>(i), 0, 5});
    EXPECT_EQ(q.task_count(), std::size_t(TASKS));
    std::vector<std::atomic<int>> taken(TASKS);
    std::latch start(8);  // all at once, so that they race rather than one taking every task
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (search_task task; q.pop(task);) taken[task.move].fetch_add(1);
            search_task task;
            EXPECT_FALSE(q.pop(task));
        });
    for (auto& th : threads) th.join();
    int wrong = 0;
    for (const auto& n : taken) wrong += n.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(q.task_count(), 0u);
}

// A task that runs no move (the node's mate probe) goes right behind the first task of a shared queue, so that
// it runs beside the moves; kept local, the owner runs it last as before.
TEST_F(WorkerPool, EarlyTaskGoesBehindTheFirstWhenShared) {
    struct recording_node : split_node_base {
        void run_task(const search_task& t, thread_context, split_point&) override { order.push_back(t.flag); }
        std::vector<int> order;
    } node;
    shogiban board;
    split_point sp(node, thread_context{&board, 0});
    ASSERT_FALSE(sp.parallel);
    for (std::uint8_t f : {1, 2, 3}) add_task(sp, search_task{0, f, 5});
    add_task_early(sp, search_task{0, 9, 3});
    dispatch_and_wait(sp);
    EXPECT_EQ(node.order, (std::vector<int>{1, 2, 3, 9})) << "local: last";

    struct row {
        std::vector<int> before;  // queued with push
        std::vector<int> popped;  // after push_behind_first of 9
    };
    const row rows[] = {{{1, 2, 3}, {1, 9, 2, 3}}, {{1}, {1, 9}}, {{}, {9}}};
    for (const row& r : rows) {
        job_queue q(sp);
        for (int f : r.before) q.push(search_task{0, static_cast<std::uint8_t>(f), 5});
        q.push_behind_first(search_task{0, 9, 3});
        std::vector<int> popped;
        for (search_task t; q.pop(t);) popped.push_back(t.flag);
        EXPECT_EQ(popped, r.popped) << r.before.size() << " queued before";
    }
}

// A node hands a task out ahead of its own work (tasks_ahead): an idle worker runs it while the owner goes on,
// one that goes idle later joins for it, a task nobody started is handed back to the owner, and finish returns
// only once the helper has left (the node lives on the owner's stack).
struct ahead_scenario {
    bool keep_other_busy = false;  // the second worker sits in another task of an outer node meanwhile
    bool done_first = false;       // the node is finished before finish

    std::atomic<int> runs{0};
    std::atomic<bool> on_helper{false};
    std::atomic<bool> task_over{false};
    std::atomic<bool> scenario_over{false};
    std::atomic<bool> runner_taken{false};
    bool handed = false;
    bool task_over_at_finish = false;
    std::vector<search_task> left;

    enum : std::uint8_t { AHEAD = 1, OUTER };

    struct node : split_node_base {
        node(ahead_scenario& s, int depth) : s(s) { remaining = depth; }
        void run_task(const search_task& t, thread_context context, split_point& sp) override {
            if (t.flag == AHEAD) {
                ++s.runs;
                s.on_helper = context.board != sp.owner_context.board;
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                s.task_over = true;
                return;
            }
            // The outer node's tasks: whichever starts first runs the scenario, the others wait for it.
            if (!s.runner_taken.exchange(true)) {
                s.run(context);
                s.scenario_over = true;
            } else {
                join_scenario::wait_for(s.scenario_over);
            }
        }
        ahead_scenario& s;
    };

    void run(thread_context context) {
        node n(*this, 600);
        tasks_ahead ahead(n, context);
        handed = ahead.start({search_task{0, AHEAD, 4}});
        // The owner's own work: long enough for an idle worker to start the task.
        if (handed && !keep_other_busy)
            for (int i = 0; i < 10000 && runs.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (done_first) {
            std::lock_guard hold(n.lock);
            n.done = true;
        }
        left = ahead.finish();
        task_over_at_finish = task_over.load();
    }

    static ahead_scenario* current;
    static int search(shogiban& board, int thread_index, int, move_list&) {
        ahead_scenario& s = *current;
        if (!s.keep_other_busy) {
            s.run(thread_context{&board, thread_index});
            return 0;
        }
        // Shared at once (below the depth where a small pool's owner searches a first task alone); three tasks, so
        // that a second worker not yet idle at the dispatch joins when it is, rather than take the task ahead.
        node outer(s, split_point::PARALLEL_DEPTH);
        split_point sp(outer, thread_context{&board, thread_index});
        for (int k = 0; k < 3; ++k) add_task(sp, search_task{0, OUTER, 5});
        dispatch_and_wait(sp);
        return 0;
    }
};
ahead_scenario* ahead_scenario::current = nullptr;

TEST_F(WorkerPool, TasksHandedOutAheadRunBesideTheOwner) {
    struct row {
        int workers;
        bool keep_other_busy;
        bool done_first;
        bool handed;
        int runs;
        std::size_t left;
    } rows[] = {
        {2, false, false, true, 1, 0},   // the idle worker runs it, recruited at once or joining when it goes idle
        {8, false, true, true, 1, 0},    // started before the node was done: finish still waits for it
        {2, true, false, true, 0, 1},    // nobody free: handed back unrun
        {1, false, false, false, 0, 0},  // one worker shares nothing: the caller does that work its own way
    };
    for (const row& r : rows) {
        ahead_scenario s;
        s.keep_other_busy = r.keep_other_busy;
        s.done_first = r.done_first;
        ahead_scenario::current = &s;
        engine().control().set_worker_count(r.workers);
        root_job job(600, &ahead_scenario::search);
        testing::internal::CaptureStdout();
        run_root_job(engine().state(), shogiban(), job);
        const std::string where = std::to_string(r.workers) + " workers, other busy " +
                                  std::to_string(r.keep_other_busy) + ", done first " + std::to_string(r.done_first);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << where << ": no task is left in a queue";
        EXPECT_EQ(s.handed, r.handed) << where;
        EXPECT_EQ(s.runs.load(), r.runs) << where;
        EXPECT_EQ(s.on_helper.load(), r.runs > 0) << where << ": run by a helper";
        EXPECT_EQ(s.task_over_at_finish, r.runs > 0) << where << ": finish returned while the task ran";
        ASSERT_EQ(s.left.size(), r.left) << where;
        if (r.left > 0) {
            EXPECT_EQ(s.left[0].flag, ahead_scenario::AHEAD) << where;
        }
    }
}

// A worker running a task handed out ahead hands out more work of the same node (the root's moves searched
// beside its first ones by several workers): a third worker runs it, the node's link to the shared nodes above
// stays as its owner set it (a link to itself would make every look for a cut-off above loop for ever), and
// both hand-outs return once their helpers have left.
struct nested_ahead_scenario {
    std::atomic<int> further_runs{0};
    std::atomic<bool> further_over{false};
    std::atomic<bool> linked_to_itself{false};
    std::atomic<bool> cut_off_seen{false};
    bool first_handed = false;
    bool further_handed = false;
    bool further_over_at_finish = false;

    enum : std::uint8_t { FIRST = 1, FURTHER };

    struct node : split_node_base {
        explicit node(nested_ahead_scenario& s) : s(s) { remaining = 600; }
        void run_task(const search_task& t, thread_context context, split_point&) override {
            if (t.flag == FIRST) {
                tasks_ahead more(*this, context);
                s.further_handed = more.start({search_task{0, FURTHER, 4}});
                join_scenario::wait_for(s.further_over);
                more.finish();
                s.further_over_at_finish = s.further_over.load();
                return;
            }
            ++s.further_runs;
            s.linked_to_itself = watch_parent == this;
            if (!s.linked_to_itself) s.cut_off_seen = work_cut_off();
            s.further_over = true;
        }
        nested_ahead_scenario& s;
    };

    static nested_ahead_scenario* current;
    static int search(shogiban& board, int thread_index, int, move_list&) {
        nested_ahead_scenario& s = *current;
        node n(s);
        tasks_ahead ahead(n, thread_context{&board, thread_index});
        s.first_handed = ahead.start({search_task{0, FIRST, 4}});
        // The owner's own work meanwhile, until the further task has run (microseconds when it works).
        join_scenario::wait_for(s.further_over);
        ahead.finish();
        return 0;
    }
};
nested_ahead_scenario* nested_ahead_scenario::current = nullptr;

TEST_F(WorkerPool, HelperHandsOutMoreWorkOfItsNode) {
    nested_ahead_scenario s;
    testing::internal::CaptureStdout();
    run_scenario(s, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no task is left in a queue";
    EXPECT_TRUE(s.first_handed);
    EXPECT_TRUE(s.further_handed);
    EXPECT_EQ(s.further_runs.load(), 1);
    EXPECT_FALSE(s.linked_to_itself.load());
    EXPECT_FALSE(s.cut_off_seen.load()) << "nothing above the node is done";
    EXPECT_TRUE(s.further_over_at_finish) << "finish waits for the further helper";
}

// A worker running tasks handed out ahead (the root's moves from the back) leaves them between two of them for a
// node's moves that wait to be shared, and takes the rest only afterwards: the tasks ahead only fill the time it
// would idle.
struct leave_ahead_scenario {
    std::atomic<int> ahead_runs{0};
    std::atomic<bool> moves_queued{false};
    std::atomic<bool> move_on_helper{false};
    std::atomic<bool> ahead_before_move{false};

    enum : std::uint8_t { AHEAD = 1, MOVE };

    struct node : split_node_base {
        node(leave_ahead_scenario& s, int depth) : s(s) { remaining = depth; }
        void run_task(const search_task& t, thread_context context, split_point& sp) override {
            const bool on_helper = context.board != sp.owner_context.board;
            if (t.flag == AHEAD) {
                // The first waits until the node below has queued its moves; a second before any of them ran is
                // the fault.
                if (++s.ahead_runs == 1) join_scenario::wait_for(s.moves_queued);
                else if (!s.move_on_helper) s.ahead_before_move = true;
                return;
            }
            if (on_helper) {
                s.move_on_helper = true;
                return;
            }
            // The owner's own move: the node's other moves stay queued until the helper takes one.
            s.moves_queued = true;
            join_scenario::wait_for(s.move_on_helper);
        }
        leave_ahead_scenario& s;
    };

    static leave_ahead_scenario* current;
    static int search(shogiban& board, int thread_index, int, move_list&) {
        leave_ahead_scenario& s = *current;
        const thread_context context{&board, thread_index};
        node root(s, 600);
        tasks_ahead ahead(root, context);
        ahead.start({search_task{0, AHEAD, 6}, search_task{0, AHEAD, 6}});
        for (int i = 0; i < 10000 && s.ahead_runs.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A node below, shared at once, whose three moves find no idle worker at the dispatch.
        node below(s, split_point::PARALLEL_DEPTH);
        split_point sp(below, context);
        for (int k = 0; k < 3; ++k) add_task(sp, search_task{0, MOVE, 5});
        dispatch_and_wait(sp);
        ahead.finish();
        return 0;
    }
};
leave_ahead_scenario* leave_ahead_scenario::current = nullptr;

TEST_F(WorkerPool, HelperLeavesTasksAheadForMovesWaitingToBeShared) {
    leave_ahead_scenario s;
    testing::internal::CaptureStdout();
    run_scenario(s, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no task is left in a queue";
    EXPECT_GE(s.ahead_runs.load(), 1);
    EXPECT_TRUE(s.move_on_helper.load());
    EXPECT_FALSE(s.ahead_before_move.load()) << "the helper took the next task ahead while the moves waited";
}

// Tasks handed out ahead with a limit of helpers (the root's moves searched beside its first ones by a few more
// workers, one move a task): however many workers are idle, recruited or going idle, no more than the limit run
// the tasks at once, and every task runs.
struct capped_ahead_scenario {
    static constexpr int TASKS = 24;
    std::size_t helpers = 2;
    std::atomic<int> runs{0};
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};

    struct node : split_node_base {
        explicit node(capped_ahead_scenario& s) : s(s) { remaining = 600; }
        void run_task(const search_task&, thread_context, split_point&) override {
            const int now = ++s.running;
            for (int m = s.most_running.load(); now > m && !s.most_running.compare_exchange_weak(m, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --s.running;
            ++s.runs;
        }
        capped_ahead_scenario& s;
    };

    static capped_ahead_scenario* current;
    static int search(shogiban& board, int thread_index, int, move_list&) {
        capped_ahead_scenario& s = *current;
        node n(s);
        tasks_ahead ahead(n, thread_context{&board, thread_index});
        ahead.start(std::vector<search_task>(TASKS, search_task{0, 1, 7}), s.helpers);
        // The owner's own work meanwhile, until every task has run.
        for (int i = 0; i < 10000 && s.runs.load() < TASKS; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ahead.finish();
        return 0;
    }
};
capped_ahead_scenario* capped_ahead_scenario::current = nullptr;

TEST_F(WorkerPool, TasksHandedOutAheadKeepTheirLimitOfHelpers) {
    for (const std::size_t helpers : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        capped_ahead_scenario s;
        s.helpers = helpers;
        testing::internal::CaptureStdout();
        run_scenario(s, 8);
        const std::string where = std::to_string(helpers) + " helpers";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << where << ": no task is left in a queue";
        EXPECT_EQ(s.runs.load(), capped_ahead_scenario::TASKS) << where;
        EXPECT_LE(s.most_running.load(), static_cast<int>(helpers)) << where;
        EXPECT_GE(s.most_running.load(), 1) << where;
    }
}

TEST_F(WorkerPool, LocalTasksStopWhenTheNodeIsDone) {
    struct stopping_node : split_node_base {
        void run_task(const search_task& t, thread_context, split_point&) override {
            ++runs;
            if (t.flag == 1) {
                std::lock_guard hold(lock);
                done = true;
            }
        }
        int runs = 0;
    } node;
    shogiban board;
    split_point sp(node, thread_context{&board, 0});
    EXPECT_FALSE(sp.parallel) << "thread 0 never shares";
    add_task(sp, search_task{0, 0, 5});
    add_task(sp, search_task{0, 1, 5});
    add_task(sp, search_task{0, 0, 5});
    dispatch_and_wait(sp);
    EXPECT_EQ(node.runs, 2);
    add_task(sp, search_task{0, 0, 5});
    run_task_now(sp, search_task{0, 0, 5});
    EXPECT_EQ(node.runs, 2) << "a done node takes no more tasks";
}

TEST_F(WorkerPool, SyncBoardUndoesOnlyTheDifferingTail) {
    shogiban owner;
    move_list moves;
    const move_word p76 = make_move(make_square(7, 7), make_square(7, 6), PAWN, false);
    const move_word p34 = make_move(make_square(3, 3), make_square(3, 4), PAWN, false);
    const move_word p26 = make_move(make_square(2, 7), make_square(2, 6), PAWN, false);
    const move_word p84 = make_move(make_square(8, 3), make_square(8, 4), PAWN, false);
    owner.do_move(p76);
    owner.do_move(p34);
    owner.do_move(p26);
    counting_node node;
    split_point sp(node, thread_context{&owner, 0});
    sp.move_path = {p76, p34, p26};  // as a shared split point records it
    shogiban helper;
    helper.do_move(p76 | 0x100u << 21);  // same move with a cost: compared on the low 21 bits
    helper.do_move(p84);
    sync_board(helper, sp);
    EXPECT_EQ(helper.ply(), 3);
    EXPECT_EQ(helper.key(), owner.key());
    EXPECT_EQ(helper.move_at(0), p76 | 0x100u << 21) << "the common head is kept";
}

}  // namespace
