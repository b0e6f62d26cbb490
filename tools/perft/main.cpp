// perft --sfen SFEN --depth N [--divide]: counts the legal move sequences of a position and prints the
// node count, the seconds taken and the nodes per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/perft.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "platform/errors.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: perft --sfen SFEN --depth N [--divide]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sfen = "startpos";
    int depth = -1;
    bool divide = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sfen" && i + 1 < argc) sfen = argv[++i];
        else if (arg == "--depth" && i + 1 < argc) depth = std::atoi(argv[++i]);
        else if (arg == "--divide") divide = true;
        else return usage();
    }
    if (depth < 1) return usage();

    piece_list list;
    int side = FIRST;
    std::string error;
    if (!parse_sfen(sfen, list, side, &error)) {
        std::fprintf(stderr, "perft: bad SFEN: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<shogiban> board;
    try {
        board = std::make_unique<shogiban>(list, side, false);  // counting moves needs no evaluation
    } catch (const hayateban_error& e) {
        std::fprintf(stderr, "perft: %s\n", e.what());
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    std::uint64_t nodes = 0;
    if (divide) {
        for (const auto& [move, count] : perft_divide(*board, depth)) {
            std::printf("%s: %llu\n", move_to_usi(move).c_str(), static_cast<unsigned long long>(count));
            nodes += count;
        }
    } else {
        nodes = perft(*board, depth);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("nodes %llu\n", static_cast<unsigned long long>(nodes));
    std::printf("seconds %.3f\n", seconds);
    std::printf("nodes/s %.0f\n", seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
    return 0;
}
