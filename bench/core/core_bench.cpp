// Costs of the position core on a few positions: make+undo in both forms, generation, is_legal.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"

namespace {

const char* const kPositions[] = {
    "startpos",
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1",
    "ln1g3nl/1r3kg2/p2pppspp/2ps2p2/1p7/2P6/PPSPPPPPP/2G2S1R1/LN2KG1NL b Bb 1",
};

std::unique_ptr<shogiban> board_at(int index) {
    piece_list list;
    int side = 0;
    parse_sfen(kPositions[index], list, side);
    auto b = std::make_unique<shogiban>();
    b->set_position(list, side, true);
    return b;
}

std::vector<move_word> moves_of(shogiban& b) {
    move_list l;
    generate_legal_moves(b, l);
    std::vector<move_word> out;
    for (const auto& n : l) out.push_back(n.move);
    return out;
}

// One iteration makes and takes back every legal move of the position.
void BM_MakeUndoFull(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    const auto moves = moves_of(*b);
    for (auto _ : state)
        for (move_word m : moves) {
            b->do_move(m);
            b->undo_move();
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(moves.size()));
}

void BM_MakeUndoBoardOnly(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    const auto moves = moves_of(*b);
    for (auto _ : state)
        for (move_word m : moves) {
            b->do_move_fast(m);
            b->undo_move_fast();
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(moves.size()));
}

void BM_GenerateAllMoves(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    move_list l;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generate_all_moves(*b, l));
        l.clear();
    }
}

// Every generated move, tested once per iteration.
void BM_IsLegal(benchmark::State& state) {
    auto b = board_at(static_cast<int>(state.range(0)));
    move_list l;
    generate_all_moves(*b, l);
    std::vector<move_word> moves;
    for (const auto& n : l) moves.push_back(n.move);
    for (auto _ : state)
        for (move_word m : moves) benchmark::DoNotOptimize(b->is_legal(m));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(moves.size()));
}

BENCHMARK(BM_MakeUndoFull)->DenseRange(0, 2);
BENCHMARK(BM_MakeUndoBoardOnly)->DenseRange(0, 2);
BENCHMARK(BM_GenerateAllMoves)->DenseRange(0, 2);
BENCHMARK(BM_IsLegal)->DenseRange(0, 2);

}  // namespace
