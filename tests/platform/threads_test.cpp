#include "platform/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int current_thread_nice() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// Records what its thread saw; the member set in the constructor shows run() started after construction.
class probe_thread : public l_thread {
public:
    explicit probe_thread(bool below_normal) : l_thread(below_normal) { ready = 42; }
    ~probe_thread() override { join(); }
    int ready = 0;
    int seen = 0;
    int nice = 0;
    std::thread::id run_id;

protected:
    void run() override {
        seen = ready;
        nice = current_thread_nice();
        run_id = std::this_thread::get_id();
    }
};

TEST(LThread, RunsAfterResumeOnItsOwnThreadAtBelowNormalPriority) {
    const int process_nice = current_thread_nice();
    probe_thread t(true);
    t.resume();
    t.resume();  // a second resume does nothing
    t.join();
    EXPECT_EQ(t.seen, 42);
    EXPECT_EQ(t.run_id, t.id());
    EXPECT_NE(t.run_id, std::this_thread::get_id());
    EXPECT_EQ(t.nice, std::min(process_nice + below_normal_nice, 19)) << "below normal: a higher nice value";
    EXPECT_EQ(current_thread_nice(), process_nice) << "the creator's priority is untouched";
}

TEST(LThread, NormalPriorityOnRequest) {
    const int process_nice = current_thread_nice();
    probe_thread t(false);
    t.resume();
    t.join();
    EXPECT_EQ(t.nice, process_nice);
}

TEST(LThread, NeverResumedThreadNeverRuns) {
    std::atomic<int> runs{0};
    struct counting_thread : l_thread {
        explicit counting_thread(std::atomic<int>& r) : runs(r) {}
        std::atomic<int>& runs;
        void run() override { ++runs; }
    };
    { counting_thread t(runs); }  // destroyed without resume: released and ended, not run
    EXPECT_EQ(runs.load(), 0);
    {
        counting_thread t(runs);
        t.join();  // join resumes first
    }
    EXPECT_EQ(runs.load(), 1);
}

TEST(LThread, CreationFailureIsLThreadError) {
    const l_thread_error e;
    EXPECT_STREQ(e.what(), "cannot create thread.");
    const hayateban_error& base = e;
    EXPECT_STREQ(base.what(), "cannot create thread.");
}

TEST(Semaphore, CountsReleasesAcrossThreads) {
    semaphore items;
    EXPECT_FALSE(items.try_acquire()) << "starts at zero";
    constexpr int kItems = 9000;
    std::atomic<int> taken{0};
    std::vector<std::thread> takers;
    for (int i = 0; i < 3; ++i)
        takers.emplace_back([&] {
            for (int k = 0; k < kItems / 3; ++k) {
                items.acquire();
                ++taken;
            }
        });
    for (int k = 0; k < kItems; ++k) items.release();
    for (auto& t : takers) t.join();
    EXPECT_EQ(taken.load(), kItems);
    EXPECT_FALSE(items.try_acquire());
    items.release(2);
    EXPECT_TRUE(items.try_acquire());
    EXPECT_TRUE(items.try_acquire());
    EXPECT_FALSE(items.try_acquire());
}

TEST(Semaphore, WakesWaitersThatHaveGoneToSleep) {
    // Each waiter spins a moment, then sleeps: releases after that must still reach every one of them.
    for (int waiters : {1, 3}) {
        SCOPED_TRACE(waiters);
        semaphore s;
        std::atomic<int> woken{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < waiters; ++i)
            threads.emplace_back([&] {
                s.acquire();
                ++woken;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // far past the spin
        EXPECT_EQ(woken.load(), 0);
        s.release(waiters);  // one wakes one sleeper, more wake them all
        for (auto& t : threads) t.join();
        EXPECT_EQ(woken.load(), waiters);
        EXPECT_FALSE(s.try_acquire());
    }
}

TEST(StopByte, RaisedByOneThreadSeenByAnother) {
    stop_byte stop;
    EXPECT_FALSE(stop.is_raised());
    std::atomic<long> polls{0};
    std::thread searcher([&] {
        while (!stop.is_raised()) ++polls;
    });
    while (polls.load() == 0) std::this_thread::yield();
    stop.raise();
    searcher.join();
    EXPECT_TRUE(stop.is_raised());
    stop.clear();
    EXPECT_EQ(static_cast<int>(stop), 0);
    stop = 1;
    EXPECT_TRUE(stop.is_raised());
}

}  // namespace
