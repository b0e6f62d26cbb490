// The move-prediction model's cost per node: building the context, and scoring every legal move of a
// position with predict_moves (random weights, so every feature family is read).
#include <benchmark/benchmark.h>

#include <random>

#include "../core/bench_positions.h"
#include "search/move_model.h"

namespace {

const maxent_float_model& bench_model() {
    static const maxent_float_model model = [] {
        maxent_float_model m;
        m.w.resize(MOVE_MODEL_WEIGHTS);
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> d(-1.0, 1.0);
        for (double& x : m.w) x = d(rng);
        return m;
    }();
    return model;
}

void BM_BuildContext(benchmark::State& state) {
    auto b = bench_positions::board_at(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        move_context cx;
        cx.build(0, *b);
        benchmark::DoNotOptimize(cx);
    }
}
BENCHMARK(BM_BuildContext)->DenseRange(0, 2);

void BM_PredictMoves(benchmark::State& state) {
    auto b = bench_positions::board_at(static_cast<int>(state.range(0)));
    const std::vector<move_word> legal = legal_moves(*b);
    const maxent_float_model& model = bench_model();
    move_context cx;
    cx.build(0, *b);
    for (auto _ : state) {
        std::vector<move_word> moves = legal;
        benchmark::DoNotOptimize(predict_moves(0, *b, cx, moves, 0, model));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(legal.size()));
    state.counters["moves"] = static_cast<double>(legal.size());
}
BENCHMARK(BM_PredictMoves)->DenseRange(0, 2);

}  // namespace
