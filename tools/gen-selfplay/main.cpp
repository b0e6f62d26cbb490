// gen-selfplay: the engine's games against itself at a fixed small search, as position files for train-eval,
// and paired matches between two weight files at the same search.
//
//   gen-selfplay --out DIR --seed S --chunks N [--worker W --workers K] [--games-per-chunk G] [--budget B]
//                [--evm FILE] [--book FILE] [--book-plies N] [--random-plies MIN:MAX] [--max-plies N]
//                [--teacher ID] [--table-entries N]
//   gen-selfplay --match A.evm B.evm --seed S -n PAIRS [--first P] [--budget B] [options of the openings]
//   gen-selfplay --match-sum LOG [LOG ...]
//
// Games: game g of seed S opens with 0..N book plies (default 24, drawn by weight; --book, default the program
// folder's original.hjs) and MIN..MAX random legal plies (default 2:6), drawn from (S, g) alone and drawn again
// while the position they reach repeats an earlier game's (learn/self_play_games.h). Then every move is the
// engine's search at budget B (1/100 ply, default 500) from the table the game has built, with the game's
// positions as the repetition guard; its root value is stored as the mover's score. A game ends at a mate, a
// fourth repetition (drawn), a mate found, two scores in a row of 3000 or more for one side, or --max-plies
// (default 320, judged by the last two scores). Chunk I holds games I x G .. I x G + G - 1 (G default 50) in
// DIR/s<S>-<I>.hpos, written whole through a temporary file; a chunk that exists is skipped, so the same command
// resumes. Worker W of K makes chunks W, W + K, ... below N; the workers share S. --evm plays with that weight
// file instead of the program folder's kifuu/default.evm. The processor time and the positions per processor
// hour are printed at the end.
//
// --match plays pair p (p = --first .. PAIRS, default 1) from game p's opening twice, A first and then B first,
// each side searching at budget B with its own weights and its own tables, and prints "pair p: X" with A's
// points of the pair (win 1, draw 1/2). --match-sum adds up such lines of logs: A's points of the games, its
// score and Elo with the 95 % error from the spread of the pairs' points.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "book/joseki_file.h"
#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/movegen.h"
#include "learn/position_file.h"
#include "learn/self_play_games.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/string_utils.h"
#include "search/searcher.h"

namespace {

int usage() {
    std::cerr << "usage: gen-selfplay --out DIR --seed S --chunks N [--worker W --workers K] [--games-per-chunk G]\n"
                 "                    [--budget B] [--evm FILE] [--book FILE] [--book-plies N] [--random-plies MIN:MAX]\n"
                 "                    [--max-plies N] [--teacher ID] [--table-entries N]\n"
                 "       gen-selfplay --match A.evm B.evm --seed S -n PAIRS [--first P] [--budget B] [opening options]\n"
                 "       gen-selfplay --match-sum LOG [LOG ...]\n";
    return 2;
}

struct arguments {
    std::string out, evm, book, match_a, match_b;
    int seed = -1, chunks = 0, worker = 0, workers = 1, per_chunk = 50, budget = 500, table_entries = 1 << 20;
    int pairs = 0, first = 1;
    opening_settings opening;
    game_settings game;
};

bool parse(int argc, char** argv, arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has = i + 1 < argc;
        const std::string value = has ? argv[i + 1] : "";
        bool ok = has;
        int teacher = 0;
        if (arg == "--out") a.out = value;
        else if (arg == "--evm") a.evm = value;
        else if (arg == "--book") a.book = value;
        else if (arg == "--seed") ok = ok && ParseIntInRange(value, 0, 2147483647, a.seed);
        else if (arg == "--chunks") ok = ok && ParseIntInRange(value, 1, 10000000, a.chunks);
        else if (arg == "--worker") ok = ok && ParseIntInRange(value, 0, 1000, a.worker);
        else if (arg == "--workers") ok = ok && ParseIntInRange(value, 1, 1000, a.workers);
        else if (arg == "--games-per-chunk") ok = ok && ParseIntInRange(value, 1, 100000, a.per_chunk);
        else if (arg == "--budget") ok = ok && ParseIntInRange(value, 100, 10000, a.budget);
        else if (arg == "--table-entries") ok = ok && ParseIntInRange(value, 1024, 100000000, a.table_entries);
        else if (arg == "--book-plies") ok = ok && ParseIntInRange(value, 0, 200, a.opening.book_plies);
        else if (arg == "--max-plies") ok = ok && ParseIntInRange(value, 10, 2000, a.game.max_plies);
        else if (arg == "--teacher") {
            ok = ok && ParseIntInRange(value, 1, 255, teacher);
            a.game.teacher = static_cast<std::uint8_t>(teacher);
        } else if (arg == "--random-plies") {
            const auto colon = value.find(':');
            ok = ok && colon != std::string::npos &&
                 ParseIntInRange(value.substr(0, colon), 0, 100, a.opening.random_min) &&
                 ParseIntInRange(value.substr(colon + 1), a.opening.random_min, 100, a.opening.random_max);
        } else if (arg == "-n") ok = ok && ParseIntInRange(value, 1, 1000000, a.pairs);
        else if (arg == "--first") ok = ok && ParseIntInRange(value, 1, 1000000, a.first);
        else if (arg == "--match" && i + 2 < argc) {
            a.match_a = argv[i + 1];
            a.match_b = argv[i + 2];
            ++i;
        } else ok = false;
        if (!ok) {
            std::cerr << "gen-selfplay: bad or missing value for " << arg << "\n";
            return false;
        }
        ++i;
    }
    if (a.seed < 0) return false;
    if (!a.match_a.empty()) return a.pairs > 0 && a.first <= a.pairs;
    return !a.out.empty() && a.chunks > 0 && a.worker < a.workers;
}

double processor_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The engine's move: a search at `budget` from the searcher's table, the game's positions as its repetition
// guard.
move_chooser engine_chooser(Searcher& searcher, int budget) {
    return [&searcher, budget](shogiban& board, const std::vector<position_key>& history, move_word& move,
                               int& value) {
        std::vector<game_position_record> records;
        for (const position_key& k : history) records.push_back({k.low, k.high, k.hand, 0});
        searcher.new_search();
        searcher.store_game_history(board.side(), records, false);
        move_list pv;
        const int first_view = searcher.search(board, budget, pv);
        if (pv.empty() || searcher.control().stop_requested()) return false;
        move = move_body(pv.first()->move);
        value = board.side() == FIRST ? first_view : -first_view;
        return true;
    };
}

std::unique_ptr<joseki_file> open_book(const std::string& path) {
    auto book = std::make_unique<joseki_file>();
    const std::string file = path.empty() ? GetProgramFolder() + "original.hjs" : path;
    if (!book->open(file, 0)) {
        std::cerr << "gen-selfplay: cannot open the book " << file << "; openings are random plies only\n";
        return nullptr;
    }
    return book;
}

std::size_t scored_positions(const position_game& g) {
    return std::count_if(g.scores.begin(), g.scores.end(), [](std::int16_t s) { return s != kNoScore; });
}

int generate(const arguments& a) {
    std::error_code ec;
    std::filesystem::create_directories(a.out, ec);
    auto searcher = std::make_unique<Searcher>(static_cast<std::uint32_t>(a.table_entries));
    if (!a.evm.empty() && !evalmodel::load(a.evm)) return 1;
    clear_eval_cache();
    auto book = open_book(a.book);
    opening_source openings(book.get(), static_cast<std::uint64_t>(a.seed), a.opening);
    const move_chooser engine = engine_chooser(*searcher, a.budget);
    const double start = processor_seconds();
    long long positions = 0, games = 0, dropped = 0;
    for (int index = a.worker; index < a.chunks; index += a.workers) {
        const std::string path = selfplay_chunk_path(a.out, static_cast<std::uint64_t>(a.seed), index);
        if (std::filesystem::exists(path)) continue;
        const double chunk_start = processor_seconds();
        std::vector<position_game> chunk;
        long long chunk_positions = 0;
        for (int k = 0; k < a.per_chunk; ++k) {
            const int g = index * a.per_chunk + k;
            searcher->new_game();
            position_game game;
            std::string error;
            if (!play_selfplay_game(openings.opening(g), engine, engine, a.game, game, error)) {
                std::cerr << "gen-selfplay: game " << g << " dropped: " << error << "\n";
                ++dropped;
                continue;
            }
            chunk_positions += static_cast<long long>(scored_positions(game));
            chunk.push_back(std::move(game));
        }
        if (!write_file_atomic(path, encode_position_file(chunk))) {
            std::cerr << "gen-selfplay: cannot write " << path << "\n";
            return 1;
        }
        positions += chunk_positions;
        games += static_cast<long long>(chunk.size());
        std::printf("chunk %d: %zu games, %lld positions, %.1f processor s\n", index, chunk.size(), chunk_positions,
                    processor_seconds() - chunk_start);
        std::fflush(stdout);
    }
    const double seconds = processor_seconds() - start;
    std::printf("%lld games (%lld dropped), %lld positions in %.0f processor s: %.0f positions a processor hour; "
                "%d repeated openings\n",
                games, dropped, positions, seconds, seconds > 0 ? positions * 3600.0 / seconds : 0.0,
                openings.repeats());
    return dropped == 0 ? 0 : 1;
}

// A weight file held in memory, put in place before each of its side's searches.
struct weights_copy {
    std::vector<double> w;
    std::vector<pp_entry> pairs;

    bool load(const std::string& path) {
        if (!evalmodel::load(path)) return false;
        w.assign(evalmodel::w, evalmodel::w + evalmodel::NUM_FEATURES);
        pairs.assign(&pp_table[0][0], &pp_table[0][0] + NUM_PP_KEYS * NUM_PP_KEYS);
        return true;
    }
    void install() const {
        std::memcpy(evalmodel::w, w.data(), w.size() * sizeof(double));
        std::memcpy(&pp_table[0][0], pairs.data(), pairs.size() * sizeof(pp_entry));
        clear_eval_cache();
    }
};

int match(const arguments& a) {
    auto searcher_a = std::make_unique<Searcher>(static_cast<std::uint32_t>(a.table_entries));
    auto searcher_b = std::make_unique<Searcher>(static_cast<std::uint32_t>(a.table_entries));
    weights_copy weights_a, weights_b;
    if (!weights_a.load(a.match_a) || !weights_b.load(a.match_b)) return 1;
    auto book = open_book(a.book);
    opening_source openings(book.get(), static_cast<std::uint64_t>(a.seed), a.opening);
    auto side = [&a](Searcher& searcher, const weights_copy& weights) {
        const move_chooser engine = engine_chooser(searcher, a.budget);
        return move_chooser([engine, &weights](shogiban& board, const std::vector<position_key>& history,
                                               move_word& move, int& value) {
            weights.install();
            return engine(board, history, move, value);
        });
    };
    const move_chooser side_a = side(*searcher_a, weights_a), side_b = side(*searcher_b, weights_b);
    int failed = 0;
    for (int p = a.first; p <= a.pairs; ++p) {
        double points = 0;
        bool ok = true;
        for (int a_first = 1; a_first >= 0 && ok; --a_first) {
            searcher_a->new_game();
            searcher_b->new_game();
            position_game game;
            std::string error;
            ok = play_selfplay_game(openings.opening(p - 1), a_first ? side_a : side_b, a_first ? side_b : side_a,
                                    a.game, game, error);
            if (!ok) std::cerr << "gen-selfplay: pair " << p << " failed: " << error << "\n";
            const int a_result = a_first ? first_won : second_won;
            points += game.result == drawn ? 0.5 : game.result == a_result ? 1.0 : 0.0;
        }
        if (!ok) {
            ++failed;
            continue;
        }
        std::printf("pair %d: %g\n", p, points);
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}

int match_sum(int argc, char** argv) {
    std::vector<double> pairs;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::cerr << "gen-selfplay: cannot read " << argv[i] << "\n";
            return 1;
        }
        std::string line;
        while (std::getline(in, line)) {
            int p = 0;
            double points = 0;
            if (std::sscanf(line.c_str(), "pair %d: %lf", &p, &points) == 2) pairs.push_back(points);
        }
    }
    if (pairs.empty()) {
        std::cerr << "gen-selfplay: no pairs\n";
        return 1;
    }
    const double n = static_cast<double>(pairs.size());
    double sum = 0, squares = 0;
    for (double x : pairs) sum += x, squares += x * x;
    const double mean = sum / n / 2;  // a game's expected points
    const double variance = (squares / n - (sum / n) * (sum / n)) / 4;  // of a pair's mean per game
    const double error = 1.96 * std::sqrt(variance / n);
    auto elo = [](double s) { return -400 * std::log10(1 / std::clamp(s, 1e-4, 1 - 1e-4) - 1); };
    std::printf("%zu pairs (%zu games): score %.1f / %.0f (%.1f %%), Elo %+.0f (95 %%: %+.0f .. %+.0f)\n",
                pairs.size(), 2 * pairs.size(), sum, 2 * n, 100 * mean, elo(mean), elo(mean - error),
                elo(mean + error));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--match-sum") return match_sum(argc, argv);
    arguments a;
    if (!parse(argc, argv, a)) return usage();
    return a.match_a.empty() ? generate(a) : match(a);
}
