#pragma once
// Positions the engine benchmarks share: the start, a middle game and an opening with pieces in hand.
#include <memory>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"

namespace bench_positions {

inline const char* const kPositions[] = {
    "startpos",
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1",
    "ln1g3nl/1r3kg2/p2pppspp/2ps2p2/1p7/2P6/PPSPPPPPP/2G2S1R1/LN2KG1NL b Bb 1",
};

// A board set to position `index` of kPositions.
inline std::unique_ptr<shogiban> board_at(int index) {
    piece_list list;
    int side = 0;
    parse_sfen(kPositions[index], list, side);
    auto b = std::make_unique<shogiban>();
    b->set_position(list, side, true);
    return b;
}

// The legal moves of the board's position.
inline std::vector<move_word> moves_of(shogiban& b) {
    move_list l;
    generate_legal_moves(b, l);
    std::vector<move_word> out;
    for (const auto& n : l) out.push_back(n.move);
    return out;
}

}  // namespace bench_positions
