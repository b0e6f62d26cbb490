// Building a game-record database over a folder of generated records: random legal games written with our own
// KIF and CSA writers, half of each. The first plies come from four fixed openings, so their positions are
// listed by a quarter of all records each: the case where walking occurrence chains on disk would go
// quadratic.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/shogiban.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_db.h"
#include "records/kifu_tree.h"
#include "tests/support/random_games.h"

namespace {

namespace fs = std::filesystem;

constexpr int opening_plies = 16;

// A random legal game of up to max_plies moves whose first plies follow one of four openings.
kifu_tree random_game(std::mt19937& rng, int opening, int max_plies) {
    std::mt19937 opening_rng(static_cast<unsigned>(opening));
    kifu_tree tree;
    shogiban board;
    kifu_position position;
    kifu_node* node = &tree.root();
    int previous_to = 0;
    for (int ply = 0; ply < max_plies; ++ply) {
        const std::vector<move_word> moves = legal_moves(board);
        if (moves.empty()) break;
        const move_word m = pick_move(moves, ply < opening_plies ? opening_rng : rng);
        kifu_node* child = node->add_child(kifu_node_data::from_move(m, board.side()), true);
        child->make_notation(position, previous_to);
        position.make_move(*child);
        board.do_move(m);
        previous_to = static_cast<int>(m >> 8 & 0xff);
        node = child;
    }
    return tree;
}

// A folder of generated records, made once per record count and removed at exit.
class record_folders {
public:
    ~record_folders() {
        std::error_code ec;
        for (const auto& [count, folder] : folders_) fs::remove_all(folder, ec);
    }

    const std::string& get(int count) {
        std::string& folder = folders_[count];
        if (!folder.empty()) return folder;
        std::string pattern = (fs::temp_directory_path() / "hb_kifudb_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return folder;
        folder = pattern;
        std::mt19937 rng(12345);
        csa_filter csa;
        kaki_kifu_filter kif;
        for (int i = 0; i < count; ++i) {
            kifu_tree tree = random_game(rng, i % 4, 60 + static_cast<int>(rng() % 100));
            const std::string name = folder + "/" + std::to_string(i) + (i % 2 ? ".csa" : ".kif");
            kifu_filter& filter = i % 2 ? static_cast<kifu_filter&>(csa) : kif;
            filter.write_file(name, tree, tree.root().line_end());
        }
        return folder;
    }

private:
    std::map<int, std::string> folders_;
};

record_folders folders;

void BM_BuildKifuDb(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string& folder = folders.get(count);
    if (folder.empty()) {
        state.SkipWithError("cannot make the record folder");
        return;
    }
    const std::string base = folder + "/games";
    std::size_t failed_count = 0;
    for (auto _ : state) {
        std::vector<std::string> failed;
        benchmark::DoNotOptimize(build_kifu_db(base, folder, failed));
        failed_count = failed.size();
    }
    kifu_db db;
    if (db.open(base, 0)) {
        state.counters["entries"] = db.current_header().entry_count;
        state.counters["occurrences"] = db.current_header().occurrence_count;
    }
    state.counters["failed"] = static_cast<double>(failed_count);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildKifuDb)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
