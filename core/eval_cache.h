#pragma once
// Per-thread direct-mapped cache of static evaluations, keyed by the position key. No locks: thread index t
// reads and writes only cache t. Index 0 (every thread that is not a search worker) is thread-local, so the
// GUI, think and job threads never share it; indexes 1..8 belong to the search workers.
#include <cstdint>

constexpr int EVAL_CACHE_THREADS = 9;
// Entries per thread index (384 KB): a search asks for about half its evaluations again within that many
// stores (1,024 entries: two fifths).
constexpr int EVAL_CACHE_SIZE = 16384;

struct eval_cache_entry {
    uint32_t key_low;
    uint32_t key_high;
    uint32_t hand;
    double value;
};

// Looks the key up in the cache of thread index t (0..8). Returns true and sets value on a hit; false otherwise.
bool eval_cache_probe(int t, uint32_t key_low, uint32_t key_high, uint32_t hand, double& value);

// Writes {key, value} into the key's slot of the cache of thread index t, replacing what was there.
void eval_cache_store(int t, uint32_t key_low, uint32_t key_high, uint32_t hand, double value);

// Empties the worker caches 1..8 and the calling thread's cache 0 (other threads' caches 0 cannot be reached).
void clear_eval_cache();
