// A USI engine's answers, one line each, as the position generator and the strength matches read them: the
// score of an "info" line and a multi-line answer's candidate, and a "bestmove" word matched against the legal
// moves of a position.
#include <memory>
#include <string>

#include "core/sfen.h"
#include "core/shogiban.h"
#include "fuzz_support.h"
#include "game/usi_engine.h"
#include "learn/position_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto board = [] {
        auto b = std::make_unique<shogiban>();
        piece_list list;
        int side = 0;
        FUZZ_CHECK(parse_sfen("lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5", list, side));
        b->set_position(list, side, true);
        return b;
    }();
    const std::string text = fuzz_bytes(data, size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        const usi_score score = parse_usi_score(line);
        if (score.present && score.mate) FUZZ_CHECK(score.value != 0);
        if (!score.present) FUZZ_CHECK(!score.mate && !score.bound && score.value == 0);
        usi_candidate candidate;
        if (parse_usi_candidate(line, candidate)) {
            FUZZ_CHECK(candidate.index >= 1 && !candidate.move.empty() && candidate.score.present);
            const move_word m = legal_usi_move(*board, candidate.move);
            if (m != 0) FUZZ_CHECK(move_to_usi(m) == candidate.move);
        }
        if (line.compare(0, 9, "bestmove ") == 0) {
            const std::string word = line.substr(9, line.find(' ', 9) - 9);
            const move_word m = legal_usi_move(*board, word);
            if (m != 0) FUZZ_CHECK(move_to_usi(m) == word);
        }
    }
    return 0;
}
