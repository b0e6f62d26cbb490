// SFEN text as the tools read it (mate problems, benchmark positions, the USI peers' positions): parsing,
// setting a board up, writing it back, and the USI texts of the position's legal moves.
#include <memory>
#include <set>
#include <string>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto board = std::make_unique<shogiban>();
    static const auto again = std::make_unique<shogiban>();
    piece_list list;
    int side = 0;
    std::string error;
    const std::string text = fuzz_bytes(data, size);
    // The tools' stricter reading refuses with a reason, and accepts nothing the plain one refuses.
    std::string strict_error;
    piece_list strict_list;
    int strict_side = 0;
    const bool strict = parse_position_sfen(text, strict_list, strict_side, &strict_error);
    FUZZ_CHECK(strict || !strict_error.empty());
    if (!parse_sfen(text, list, side, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(!strict);
        return 0;
    }
    // A parsed list the board refuses (two kings of a side, a pawn on the last rank...) is the caller's
    // to report, as the mate tool does.
    if (!shogiban::is_valid_piece_list(list)) return 0;
    board->set_position(list, side, true);

    // What we write reads back as the same position.
    const std::string written = to_sfen(*board);
    piece_list list2;
    int side2 = 0;
    FUZZ_CHECK(parse_sfen(written, list2, side2, &error));
    FUZZ_CHECK(side2 == side);
    again->set_position(list2, side2, true);
    FUZZ_CHECK(to_sfen(*again) == written);

    // Every legal move has a USI text of its own, so a peer's move names one move.
    move_list moves;
    generate_legal_moves(*board, moves);
    std::set<std::string> texts;
    for (const list_node& n : moves) FUZZ_CHECK(texts.insert(move_to_usi(n.move)).second);
    return 0;
}
