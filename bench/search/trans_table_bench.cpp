// Transposition table throughput: a store and a probe of random keys per iteration, on 1..8 threads sharing
// one table of 1,000,000 entries (the smallest size game control accepts without a warning).
#include <benchmark/benchmark.h>

#include <memory>

#include "search/trans_table.h"

namespace {

trans_table& shared_table() {
    static trans_table table(1'000'000);
    return table;
}

void BM_StoreProbe(benchmark::State& state) {
    trans_table& t = shared_table();
    std::uint32_t x = 0x9e3779b9u * static_cast<std::uint32_t>(state.thread_index() + 1);
    int depth = 0, value = 0, bound = 0;
    move_word move = 0;
    for (auto _ : state) {
        x = x * 1664525u + 1013904223u;
        const position_key key{x, x >> 7, 0};
        t.store(key, 300, 1, BOUND_EXACT, 0);
        x = x * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(t.probe(position_key{x, x >> 7, 0}, depth, value, bound, move));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StoreProbe)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
