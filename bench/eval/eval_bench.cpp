// Cost of the evaluation per node: evaluate with and without a cache hit, the feature list, and a full
// make+evaluate+undo. (A full make+undo alone, which keeps the evaluation state, is core_bench's
// BM_MakeUndoFull.)
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "bench/core/bench_positions.h"
#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/evaluate.h"
#include "core/shogiban.h"

namespace {

// Built-in weights plus random small weights elsewhere, so that every term does its real work.
void load_weights() {
    static bool done = false;
    if (done) return;
    evalmodel::set_defaults();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-10, 10);
    // Floats, as a weight file holds them.
    for (int i = 400; i < evalmodel::NUM_FEATURES; ++i) evalmodel::w[i] = static_cast<float>(u(rng));
    evalmodel::expand_pairs();
    done = true;
}

std::unique_ptr<shogiban> board_at(int index) {
    load_weights();
    return bench_positions::board_at(index);
}

// Spoils the two cache slots the position's key could hit, so that evaluate computes.
void miss_cache(const shogiban& b) {
    const position_key& k = b.key();
    eval_cache_store(0, k.low, ~k.high, k.hand, 0);
    eval_cache_store(0, ~k.low, k.high, k.hand, 0);
}

void BM_EvaluateUncached(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        miss_cache(*b);
        std::array<double, 2> out{0, 0};
        evaluate(*b, out, 0);
        benchmark::DoNotOptimize(out);
    }
}

void BM_EvaluateCached(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    std::array<double, 2> first{0, 0};
    evaluate(*b, first, 0);
    for (auto _ : state) {
        std::array<double, 2> out{0, 0};
        evaluate(*b, out, 0);
        benchmark::DoNotOptimize(out);
    }
}

void BM_ListEvalFeatures(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    std::vector<eval_feature> features;
    for (auto _ : state) {
        features.clear();
        list_eval_features(*b, features);
        benchmark::DoNotOptimize(features.data());
    }
    state.counters["features"] = static_cast<double>(features.size());
}

// One item is a full make, an uncached evaluation of the child and the undo: the search's cost per leaf.
void BM_MakeEvaluateUndo(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    const auto moves = legal_moves(*b);
    for (auto _ : state)
        for (move_word m : moves) {
            b->do_move(m);
            miss_cache(*b);
            std::array<double, 2> out{0, 0};
            evaluate(*b, out, 0);
            benchmark::DoNotOptimize(out);
            b->undo_move();
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(moves.size()));
}

}  // namespace

BENCHMARK(BM_EvaluateUncached)->DenseRange(0, 2);
BENCHMARK(BM_EvaluateCached)->DenseRange(0, 2);
BENCHMARK(BM_ListEvalFeatures)->DenseRange(0, 2);
BENCHMARK(BM_MakeEvaluateUndo)->DenseRange(0, 2);
