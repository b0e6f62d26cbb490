// gen-tsugi: makes next-move problems (a quiet position where one move is much better than the others), or
// checks a folder of built problems.
//   gen-tsugi (--level L | --mlogp N) [--type 0|1|2] [-n N] [--seed S] [--plies N] [--deep N] [--log]
//   gen-tsugi --check DIR
// One problem a line on the standard output: SFEN, the answer in USI, the score, V0 and V1 (the answer's
// value and the best other move's, side to move's view), separated by tabs. --level L searches at
// (L + 5) x 100; --type plays at least 1, 2 or 4 games. A run that finds nothing prints "no problem found"
// and ends with status 1. --check reads every problem of a folder built from these generators and says
// what is wrong with each (see problem_check.h).
#include <cstdio>
#include <iostream>
#include <random>
#include <string>

#include "core/sfen.h"
#include "platform/string_utils.h"
#include "search/searcher.h"
#include "search/tsugi_gen.h"
#include "tools/gen-tsugi/problem_check.h"

namespace {

constexpr std::uint32_t TABLE_ENTRIES = 1u << 21;

int usage() {
    std::cerr << "usage: gen-tsugi (--level L | --mlogp N) [--type 0|1|2] [-n N] [--seed S] [--plies N] [--deep N]"
                 " [--log]\n"
                 "       gen-tsugi --check DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tsugi_settings settings;
    int count = 1, level = 0;
    unsigned seed = 1;
    bool log = false, have_budget = false;
    std::string check;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (a == "--log") {
            log = true;
            continue;
        }
        if (a == "--level") {
            ok = ParseIntInRange<int>(value, -3, 20, level);
            settings.mlogp = (level + 5) * 100;
            have_budget = true;
        } else if (a == "--mlogp") {
            ok = ParseIntInRange<int>(value, 200, 3000, settings.mlogp);
            have_budget = true;
        } else if (a == "--type") {
            int type = 0;
            ok = ParseIntInRange<int>(value, 0, 2, type);
            settings.games = 1 << type;
        } else if (a == "-n") {
            ok = ParseIntInRange<int>(value, 1, 100000, count);
        } else if (a == "--seed") {
            ok = ParseIntInRange<unsigned>(value, 0, 0xffffffffu, seed);
        } else if (a == "--plies") {
            ok = ParseIntInRange<int>(value, 1, 1000, settings.max_plies);
        } else if (a == "--deep") {
            ok = ParseIntInRange<int>(value, 0, 3000, settings.deep_limit);
        } else if (a == "--check") {
            check = value;
            ok = !check.empty();
        } else {
            ok = false;
        }
        if (!ok) return usage();
        ++i;
    }
    if (check.empty() && !have_budget) return usage();
    try {
        if (!check.empty()) return check_problem_folder(check, std::cout) ? 0 : 1;
        Searcher searcher(TABLE_ENTRIES);
        std::mt19937 random(seed);
        shogiban board;
        for (int k = 0; k < count; ++k) {
            tsugi_scores s;
            const move_word answer = generate_tsugi_problem(searcher, board, settings, random, &s, nullptr, {},
                                                            log ? stderr : nullptr);
            if (answer == 0) {
                std::cerr << "gen-tsugi: no problem found\n";
                return 1;
            }
            std::printf("%s\t%s\t%d\t%d\t%d\n", to_sfen(board).c_str(), move_to_usi(answer).c_str(), s.score, s.v0,
                        s.v1);
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "gen-tsugi: " << e.what() << "\n";
        return 1;
    }
}
