// Book lookups: one positioned read per node and entry visited, no cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "book/joseki_file.h"

namespace {

// A merged-size book (100,000 buckets) holding `positions` positions of four moves each.
std::string make_book(uint32_t positions) {
    std::string path = "/tmp/hb_joseki_bench_" + std::to_string(::getpid()) + ".hjs";
    joseki_file book;
    book.create(path, 100000);
    for (uint32_t i = 0; i < positions; ++i)
        for (uint32_t m = 0; m < 4; ++m) book.add_move({i * 2654435761u, i, 0}, {0x000e0000u | (m + 60) << 8 | 120, 0});
    book.close();
    return path;
}

void find_moves(benchmark::State& state) {
    const uint32_t positions = static_cast<uint32_t>(state.range(0));
    std::string path = make_book(positions);
    joseki_file book;
    book.open(path, 0);
    uint32_t i = 0;
    for (auto _ : state) {
        std::vector<joseki_move_pair> moves;
        benchmark::DoNotOptimize(book.find_moves({i * 2654435761u, i, 0}, moves));
        i = (i + 1) % positions;
    }
    book.close();
    ::unlink(path.c_str());
}
BENCHMARK(find_moves)->Arg(10000)->Arg(200000);

}  // namespace
