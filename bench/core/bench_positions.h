#pragma once
// Positions the engine benchmarks share: the start, a middle game and an opening with pieces in hand.
// Their legal moves come from legal_moves (tests/support/random_games.h).
#include <memory>

#include "core/sfen.h"
#include "core/shogiban.h"
#include "tests/support/random_games.h"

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

}  // namespace bench_positions
