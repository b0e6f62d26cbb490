#pragma once
// Running one piece of work on several threads at once, for the trainers.
#include <thread>
#include <vector>

// Runs work(t) for t = 0 .. threads - 1, the first on the calling thread, and returns when all are done.
template <class Work>
void on_threads(int threads, const Work& work) {
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (std::thread& th : pool) th.join();
}
