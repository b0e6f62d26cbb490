#pragma once
// A one-byte spin lock for data held a few steps at a time: the groups of slots in the shared hash tables,
// and the search's node records, job queues and idle queue.
#include <atomic>
#include <thread>

// One byte, so that the locks of a large table stay in the cache, and held for a few probes only, so that a
// waiter spins (yielding after a while) instead of sleeping.
class slot_lock {
public:
    void lock() {
        for (int spins = 0; flag_.exchange(true, std::memory_order_acquire);)
            while (flag_.load(std::memory_order_relaxed))
                if (++spins > 64) std::this_thread::yield();
    }
    void unlock() { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};
