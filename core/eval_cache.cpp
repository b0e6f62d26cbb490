#include "core/eval_cache.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <memory>

namespace {

eval_cache_entry worker_caches[EVAL_CACHE_THREADS - 1][EVAL_CACHE_SIZE];
// Allocated at a thread's first evaluation, so that threads which never evaluate do not carry it. The plain
// pointer is what every probe reads (a thread-local with a destructor costs a guard check at each use); the
// owner frees the memory when the thread ends.
thread_local eval_cache_entry* own_cache = nullptr;
thread_local std::unique_ptr<eval_cache_entry[]> own_cache_memory;

eval_cache_entry& slot(int t, uint32_t key_low) {
    assert(t >= 0 && t < EVAL_CACHE_THREADS);
    if (t == 0 && own_cache == nullptr) {
        own_cache_memory = std::make_unique<eval_cache_entry[]>(EVAL_CACHE_SIZE);
        own_cache = own_cache_memory.get();
    }
    eval_cache_entry* cache = t == 0 ? own_cache : worker_caches[t - 1];
    return cache[key_low & (EVAL_CACHE_SIZE - 1)];
}

}  // namespace

bool eval_cache_probe(int t, uint32_t key_low, uint32_t key_high, uint32_t hand, double& value) {
    const eval_cache_entry& e = slot(t, key_low);
    if (e.key_low != key_low || e.key_high != key_high || e.hand != hand) return false;
    value = e.value;
    return true;
}

void eval_cache_store(int t, uint32_t key_low, uint32_t key_high, uint32_t hand, double value) {
    slot(t, key_low) = {key_low, key_high, hand, value};
}

void clear_eval_cache() {
    for (auto& cache : worker_caches) std::fill(std::begin(cache), std::end(cache), eval_cache_entry{});
    if (own_cache != nullptr) std::fill(own_cache, own_cache + EVAL_CACHE_SIZE, eval_cache_entry{});
}
