#pragma once
// Threads, semaphores and the stop byte of the engine.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <mutex>
#include <thread>

#include "platform/errors.h"

// The thread base class: the constructor starts a thread that waits on a latch until resume(), then calls
// run(). Threads cannot be created suspended, so the latch keeps run() from starting before the derived
// object is complete. Call join() before a derived object is destroyed.
class l_thread {
public:
    // Starts the waiting thread; with below_normal its nice value is raised (best effort, for this thread
    // only). Throws l_thread_error when the thread cannot be created.
    explicit l_thread(bool below_normal = true);
    // Never resumed: the thread is released without calling run(). Resumed and not joined: waits for it.
    virtual ~l_thread();
    l_thread(const l_thread&) = delete;
    l_thread& operator=(const l_thread&) = delete;

    // Lets the thread call run(); a second call does nothing.
    void resume();
    // Waits for the thread to end without a time limit (resumes it first when it was never resumed).
    void join();
    // The id of the thread (kept after join).
    std::thread::id id() const { return id_; }

protected:
    // The thread's body.
    virtual void run() = 0;

private:
    void body(bool below_normal);

    std::latch go_{1};
    std::atomic<bool> resumed_{false};
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
    std::thread::id id_;
};

// How much a below-normal thread raises its nice value above its creator's.
inline constexpr int below_normal_nice = 5;

// Lowers the calling thread's priority to below normal: its nice value goes up by below_normal_nice (at
// most 19), for this thread only. Returns false when the system refused.
bool set_current_thread_below_normal();

// A counting semaphore that starts at count 0 (or initial). acquire spins for a short while before it sleeps:
// the engine hands work to idle threads many thousand times a second, and waking a sleeping thread takes
// tens of microseconds, longer than a typical piece of that work.
class semaphore {
public:
    explicit semaphore(std::ptrdiff_t initial = 0) : count_(initial) {}
    // Waits until the count is positive and takes one.
    void acquire() { acquire(default_spin); }
    // The same, spinning for `spin` before it sleeps: for a waiter whose hand-off usually comes within that
    // time and for whom every microsecond of wake-up counts.
    void acquire(std::chrono::microseconds spin);
    // Takes one when the count is positive; returns false at once otherwise.
    bool try_acquire() noexcept {
        std::ptrdiff_t c = count_.load(std::memory_order_seq_cst);
        while (c > 0)
            if (count_.compare_exchange_weak(c, c - 1, std::memory_order_seq_cst)) return true;
        return false;
    }
    // Adds n to the count, waking waiters.
    void release(std::ptrdiff_t n = 1);

    // Hand-offs that come at all mostly come within a few microseconds; a longer spin rarely succeeds and takes
    // a processor from the threads that work.
    static constexpr std::chrono::microseconds default_spin{10};
    // After this much spinning, a spinner yields its processor at every look at the count.
    static constexpr std::chrono::microseconds yield_after{50};

private:
    std::atomic<std::ptrdiff_t> count_;
    std::atomic<int> sleepers_{0};
    std::mutex lock_;
    std::condition_variable wake_;
};

// A stop byte: one thread writes it, searching threads poll it without a lock.
// Relaxed order: a search notices a raised byte at its next poll, nothing else is published through it.
class stop_byte {
public:
    // Raises (1) or clears (0) the byte.
    void raise() { v_.store(1, std::memory_order_relaxed); }
    void clear() { v_.store(0, std::memory_order_relaxed); }
    // True while the byte is raised.
    bool is_raised() const { return v_.load(std::memory_order_relaxed) != 0; }
    // Plain-byte access for code that stores or reads the value itself.
    stop_byte& operator=(std::uint8_t value) {
        v_.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator std::uint8_t() const { return v_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint8_t> v_{0};
};
