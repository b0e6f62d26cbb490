#include "platform/threads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>

bool set_current_thread_below_normal() {
    // On Linux a nice value set for a thread id applies to that thread alone.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return false;
    return ::setpriority(PRIO_PROCESS, tid, std::min(current + below_normal_nice, 19)) == 0;
}

l_thread::l_thread(bool below_normal) {
    try {
        thread_ = std::thread(&l_thread::body, this, below_normal);
        id_ = thread_.get_id();
    } catch (const std::system_error&) {
        throw l_thread_error();
    }
}

l_thread::~l_thread() {
    if (!thread_.joinable()) return;
    if (!resumed_.exchange(true)) {
        cancelled_.store(true);
        go_.count_down();
    }
    thread_.join();
}

void l_thread::body(bool below_normal) {
    if (below_normal) set_current_thread_below_normal();
    go_.wait();
    if (cancelled_.load()) return;
    run();
}

void l_thread::resume() {
    if (!resumed_.exchange(true)) go_.count_down();
}

void l_thread::join() {
    resume();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

namespace {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

void semaphore::acquire(std::chrono::microseconds spin_time) {
    const auto start = std::chrono::steady_clock::now();
    auto spun = std::chrono::steady_clock::duration::zero();
    do {
        for (int i = 0; i < 64; ++i) {
            if (try_acquire()) return;
            cpu_relax();
        }
        // A long wait is often for a thread that wants this processor (more runnable threads than free cores):
        // from then on the spin lets it run first. On a free processor the yield returns at once.
        if (spun >= yield_after) std::this_thread::yield();
        spun = std::chrono::steady_clock::now() - start;
    } while (spun < spin_time);
    std::unique_lock<std::mutex> hold(lock_);
    // Counted before the count is read again: a release after that read sees the sleeper and wakes it.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    wake_.wait(hold, [this] { return try_acquire(); });
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void semaphore::release(std::ptrdiff_t n) {
    count_.fetch_add(n, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    // Taking the lock orders this wake-up after a sleeper's last look at the count.
    { std::lock_guard<std::mutex> hold(lock_); }
    if (n == 1)
        wake_.notify_one();
    else
        wake_.notify_all();
}
