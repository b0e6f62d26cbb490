#pragma once
// The mate-problem generator on the engine's own mate table, for game control and the tools that hold a
// Searcher: a problem starts a new game of the Searcher, as a fresh game of the problem machine does.
#include "search/searcher.h"
#include "mate/tsume_gen.h"

// generate_tsume_problem on the Searcher's mate table, after Searcher::new_game.
inline bool generate_tsume_problem(Searcher& searcher, shogiban& board, double x, std::mt19937& random,
                                   tsume_problem& out, const std::atomic<bool>* cancel = nullptr,
                                   std::FILE* log = nullptr) {
    searcher.new_game();
    return generate_tsume_problem(searcher.mate_table(), board, x, random, out, cancel, log);
}

// tsume_proof_nodes on the Searcher's mate table.
inline long long tsume_proof_nodes(Searcher& searcher, shogiban& board, long long upper) {
    return tsume_proof_nodes(searcher.mate_table(), board, upper);
}
