// The learning store at its largest, 51 levels of 10,000 entries: what saving it (when game control's
// think controller goes) and loading it (when one is made) cost, and feeding one level into the table.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/folders.h"
#include "learn/learn.h"
#include "search/trans_table.h"

namespace {

// A full store kept in its own scratch folder for the whole run.
class full_store {
public:
    full_store() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/hb_learn_bench_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        SetUserFolderForTest(folder_);
        std::uint32_t x = 12345;
        for (int level = 0; level < learn::LEVELS; ++level) {
            for (std::size_t i = 0; i < learn::MAX_ENTRIES; ++i) {
                x = x * 1664525u + 1013904223u;
                store.add(level, x, x >> 3, x & 0x7ffff, static_cast<int>(x % 4001) - 2000, x & 0x1fffff);
            }
        }
    }
    ~full_store() {
        SetUserFolderForTest("");
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    learn store;

private:
    std::string folder_;
};

full_store& shared_store() {
    static full_store s;
    return s;
}

void BM_SaveFullStore(benchmark::State& state) {
    learn& store = shared_store().store;
    for (auto _ : state) benchmark::DoNotOptimize(store.save());
    state.SetItemsProcessed(state.iterations() * learn::LEVELS * learn::MAX_ENTRIES);
}
BENCHMARK(BM_SaveFullStore)->Unit(benchmark::kMillisecond);

void BM_LoadFullStore(benchmark::State& state) {
    shared_store().store.save();
    learn loaded;
    for (auto _ : state) benchmark::DoNotOptimize(loaded.load());
    state.SetItemsProcessed(state.iterations() * learn::LEVELS * learn::MAX_ENTRIES);
}
BENCHMARK(BM_LoadFullStore)->Unit(benchmark::kMillisecond);

void BM_FeedOneLevel(benchmark::State& state) {
    const learn& store = shared_store().store;
    trans_table table(1'000'000);
    for (auto _ : state) store.to_trans_table(position_key{}, table, 20);
    state.SetItemsProcessed(state.iterations() * learn::MAX_ENTRIES);
}
BENCHMARK(BM_FeedOneLevel)->Unit(benchmark::kMillisecond);

}  // namespace
