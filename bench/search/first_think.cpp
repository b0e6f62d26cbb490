// What the engine's tables cost a program that starts and then thinks once: the resident memory after the
// Searcher is made (tables sized from the installed memory, as the program makes them), the seconds that making
// it takes, and the first think (cold: the tables' pages not yet backed) against the same think again (warm),
// each a search of one middle-game position to a fixed budget on one thread.
//
//   first_think [POSITIONS_FILE [BUDGET]]    (default bench/positions/middle_game.txt, 1000)
//
// Run it in Release; the delay the first think pays is cold minus warm.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "core/sfen.h"
#include "core/shogiban.h"
#include "search/searcher.h"

namespace {

long resident_mib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : "bench/positions/middle_game.txt";
    const int budget = argc > 2 ? std::stoi(argv[2]) : 1000;
    std::ifstream in(file);
    std::string sfen;
    while (std::getline(in, sfen) && (sfen.empty() || sfen[0] == '#')) {
    }
    piece_list pieces;
    int side = 0;
    if (!parse_sfen(sfen, pieces, side)) {
        std::cerr << "first_think: no position in " << file << "\n";
        return 1;
    }
    shogiban board;
    board.set_position(pieces, side, true);
    const long before = resident_mib();
    auto t = std::chrono::steady_clock::now();
    Searcher searcher(0);
    const double made = seconds_since(t);
    const long idle = resident_mib();
    std::printf("tables: %u entries; made in %.2f s; resident %ld MB before, %ld MB after\n",
                searcher.trans_table().size(), made, before, idle);
    move_list pv;
    t = std::chrono::steady_clock::now();
    searcher.new_search();
    searcher.search(board, budget, pv);
    const double cold = seconds_since(t);
    std::printf("first think (cold): %.2f s, resident %ld MB\n", cold, resident_mib());
    searcher.new_game();
    t = std::chrono::steady_clock::now();
    searcher.new_search();
    searcher.search(board, budget, pv);
    const double warm = seconds_since(t);
    std::printf("same think again (warm): %.2f s, resident %ld MB; the first think's delay %.2f s\n", warm,
                resident_mib(), cold - warm);
    return 0;
}
