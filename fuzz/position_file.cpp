// Teacher-scored game files (.hpos), as the evaluation trainer reads them: decoding, the file written back,
// and each game replayed from the start position.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "learn/position_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzz_bytes(data, size);
    std::vector<position_game> games;
    std::string error;
    if (!decode_position_file(bytes, games, error)) {
        FUZZ_CHECK(games.empty());
        FUZZ_CHECK(error.compare(0, 7, "offset ") == 0);
        FUZZ_CHECK(std::stoull(error.substr(7)) <= size);
        return 0;
    }
    // The format has one way to write a file: a decoded file writes back byte for byte.
    FUZZ_CHECK(encode_position_file(games) == bytes);
    for (const position_game& game : games) {
        for (std::uint16_t code : game.moves) FUZZ_CHECK(encode_usi_move(decode_usi_move(code)) == code);
        int visited = 0;
        const bool replayed = replay_game(game, [&](shogiban&, int ply, std::int16_t) { FUZZ_CHECK(ply == visited++); },
                                          error);
        FUZZ_CHECK(replayed == (visited == static_cast<int>(game.moves.size())));
        if (!replayed) FUZZ_CHECK(error.compare(0, 7, "offset ") == 0 && std::stoull(error.substr(7)) < size);
    }
    return 0;
}
