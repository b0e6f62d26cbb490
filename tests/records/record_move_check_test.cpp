// The legality test of moves read from record files.
#include <gtest/gtest.h>

#include "format_test_util.h"
#include "records/csa_filter.h"
#include "records/record_move_check.h"
#include "records_test_util.h"

namespace {

kifu_position position_of(const std::string& csa) {
    kifu_tree tree;
    csa_filter f;
    EXPECT_TRUE(read_text(f, csa, tree)) << f.error();
    return tree.start();
}

std::uint32_t board_move(int from, int to, int kind, bool promotes = false) {
    return static_cast<std::uint32_t>(from | to << 8 | kind << 16 | (promotes ? 1 << 20 : 0));
}
std::uint32_t drop(int to, int kind) { return static_cast<std::uint32_t>(to << 8 | kind << 16); }

TEST(RecordMoveCheck, Cases) {
    struct check_case {
        const char* name;
        const char* csa;
        std::uint32_t move;
        bool legal;
    } cases[] = {
        {"an opening pawn move", "PI\n+\n", board_move(sq(7, 7), sq(7, 6), 14), true},
        {"two steps for a pawn", "PI\n+\n", board_move(sq(7, 7), sq(7, 5), 14), false},
        {"the other side's piece", "PI\n+\n", board_move(sq(3, 3), sq(3, 4), 14), false},
        {"onto an own piece", "PI\n+\n", board_move(sq(6, 9), sq(7, 9), 7), false},
        {"a slide through a piece", "PI\n+\n", board_move(sq(2, 8), sq(2, 5), 2), false},
        {"a bishop promoting into the zone", "P+59OU88KA\nP-91OU\n+\n", board_move(sq(8, 8), sq(3, 3), 5, true), true},
        {"a pawn drop that mates", "P-11OU21KE\nP+23KI\nP+00FU\n+\n", drop(sq(1, 2), 14), false},
        {"a pawn drop that checks but does not mate", "P-11OU\nP+00FU\n+\n", drop(sq(1, 2), 14), true},
        {"a second pawn on a file", "P+59OU57FU\nP-51OU\nP+00FU\n+\n", drop(sq(5, 5), 14), false},
        {"a pawn dropped on the last rank", "P+59OU\nP-51OU\nP+00FU\n+\n", drop(sq(5, 1), 14), false},
        {"a knight dropped on the second rank", "P+59OU\nP-51OU\nP+00KE\n+\n", drop(sq(5, 2), 10), false},
        {"a drop of a piece not in hand", "P+59OU\nP-51OU\n+\n", drop(sq(5, 5), 7), false},
        {"a drop on an occupied square", "P+59OU\nP-51OU57FU\nP+00KI\n+\n", drop(sq(5, 7), 7), false},
        {"a pawn that must promote", "P+59OU53FU\nP-91OU\n+\n", board_move(sq(5, 3), sq(5, 2), 14), true},
        {"a pawn left on the last rank", "P+59OU52FU\nP-91OU\n+\n", board_move(sq(5, 2), sq(5, 1), 14), false},
        {"a promotion outside the zones", "PI\n+\n", board_move(sq(7, 7), sq(7, 6), 15, true), false},
        {"a pinned gold", "P+59OU58KI\nP-51OU55HI\n+\n", board_move(sq(5, 8), sq(4, 8), 7), false},
        {"the king onto an attacked square", "P+59OU\nP-51OU46KE\n+\n", board_move(sq(5, 9), sq(5, 8), 1), false},
        {"a king in a problem without the attacker's king", "P-11OU\nP+33KI\n+\n", board_move(sq(3, 3), sq(2, 2), 7), true},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        const kifu_position p = position_of(c.csa);
        EXPECT_EQ(record_move_is_legal(p, c.move), c.legal);
    }
}

}  // namespace
