// gen-tsume: makes mate problems of a level (df-pn proves each with about 8 x 2^x nodes).
//   gen-tsume --level X [-n N] [--seed S] [--log]
// One problem a line on the standard output: SFEN (first player to move), the answer line in USI moves
// separated by blanks (the shortest mate with the longest defence), the achieved level, the proof's nodes,
// separated by tabs. --log writes the generator's own log to the standard error stream; the seconds each
// problem took go there too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "core/sfen.h"
#include "platform/string_utils.h"
#include "search/searcher.h"
#include "search/tsume_gen.h"

namespace {

constexpr std::uint32_t TABLE_ENTRIES = 1u << 20;

int usage() {
    std::cerr << "usage: gen-tsume --level X [-n N] [--seed S] [--log]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double level = 0;
    int count = 1;
    unsigned seed = 1;
    bool log = false, have_level = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--level") {
            char* end = nullptr;
            level = std::strtod(value, &end);
            if (end == value || *end != '\0' || level < -3 || level > 14) {
                std::cerr << "gen-tsume: --level takes a number from -3 to 14\n";
                return 2;
            }
            have_level = true;
            ++i;
        } else if (a == "-n") {
            if (!ParseIntInRange<int>(value, 1, 1'000'000, count)) return usage();
            ++i;
        } else if (a == "--seed") {
            if (!ParseIntInRange<unsigned>(value, 0, 0xffffffffu, seed)) return usage();
            ++i;
        } else if (a == "--log") {
            log = true;
        } else {
            return usage();
        }
    }
    if (!have_level) return usage();
    try {
        Searcher searcher(TABLE_ENTRIES);
        std::mt19937 random(seed);
        shogiban board;
        for (int k = 0; k < count; ++k) {
            tsume_problem p;
            const auto start = std::chrono::steady_clock::now();
            generate_tsume_problem(searcher, board, level, random, p, nullptr, log ? stderr : nullptr);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::string line;
            for (move_word m : p.line) line += (line.empty() ? "" : " ") + move_to_usi(m);
            std::printf("%s\t%s\t%.3f\t%lld\n", to_sfen(board).c_str(), line.c_str(), p.level, p.nodes);
            std::fflush(stdout);
            std::fprintf(stderr, "problem %d: %zu plies, %.1f s\n", k + 1, p.line.size(), seconds);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "gen-tsume: " << e.what() << "\n";
        return 1;
    }
}
