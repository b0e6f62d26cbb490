// Perft against the published counts. The deepest counts run in Release through tools/perft.
#include <gtest/gtest.h>

#include "core/movegen.h"
#include "core/perft.h"
#include "core/sfen.h"
#include "core/shogiban.h"

namespace {

struct perft_case {
    const char* name;
    const char* sfen;
    int depth;
    std::uint64_t nodes;
};

constexpr const char* kMiddleGame = "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1";

const perft_case kCases[] = {
    {"start_depth1", "startpos", 1, 30},
    {"start_depth2", "startpos", 2, 900},
    {"start_depth3", "startpos", 3, 25470},
    {"start_depth4", "startpos", 4, 719731},
    {"most_moves", "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1", 1, 593},
    {"middle_game_depth1", kMiddleGame, 1, 207},
    {"middle_game_depth2", kMiddleGame, 2, 28684},
    {"middle_game_depth3", kMiddleGame, 3, 4809015},
};

class PerftTest : public testing::TestWithParam<perft_case> {};

TEST_P(PerftTest, MatchesPublishedCount) {
    const perft_case& c = GetParam();
    piece_list list;
    int side = 0;
    ASSERT_TRUE(parse_sfen(c.sfen, list, side));
    auto board = std::make_unique<shogiban>();
    board->set_position(list, side, true);
    const std::string before = to_sfen(*board);
    EXPECT_EQ(perft(*board, c.depth), c.nodes);
    EXPECT_EQ(board->ply(), 0);
    EXPECT_EQ(to_sfen(*board), before);
}

INSTANTIATE_TEST_SUITE_P(Published, PerftTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<perft_case>& info) { return std::string(info.param.name); });

TEST(PerftDivide, SumsToPerftAndListsEveryFirstMove) {
    auto board = std::make_unique<shogiban>();
    const auto split = perft_divide(*board, 2);
    ASSERT_EQ(split.size(), 30u);
    std::uint64_t total = 0;
    for (const auto& [move, count] : split) total += count;
    EXPECT_EQ(total, 900u);
}

}  // namespace

namespace {

// The second counting path: every move made and its legality tested after it.
std::uint64_t perft_by_making(shogiban& b, int depth) {
    move_list moves;
    generate_legal_moves(b, moves);
    if (depth == 1) return moves.size();
    std::uint64_t n = 0;
    for (const auto& node : moves) {
        b.do_move_fast(node.move);
        n += perft_by_making(b, depth - 1);
        b.undo_move_fast();
    }
    return n;
}

TEST(PerftByMaking, AgreesWithTheBulkCount) {
    const struct {
        const char* sfen;
        int depth;
        std::uint64_t nodes;
    } cases[] = {
        {"startpos", 3, 25470},
        {"R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1", 1, 593},
        {"l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1", 2, 28684},
    };
    for (const auto& c : cases) {
        piece_list list;
        int side = 0;
        ASSERT_TRUE(parse_sfen(c.sfen, list, side));
        auto board = std::make_unique<shogiban>();
        board->set_position(list, side, true);
        EXPECT_EQ(perft_by_making(*board, c.depth), c.nodes) << c.sfen;
    }
}

}  // namespace

namespace {

// Every node of a two-ply walk: perft's last-ply count against the moves made and tested one by one.
void expect_counts_agree(shogiban& b, int depth, const char* sfen) {
    move_list legal;
    const int made = generate_legal_moves(b, legal);
    ASSERT_EQ(count_legal_moves(b), std::uint64_t(made)) << sfen << " after " << b.ply() << " plies";
    if (depth == 0) return;
    for (const auto& node : legal) {
        b.do_move_fast(node.move);
        expect_counts_agree(b, depth - 1, sfen);
        b.undo_move_fast();
    }
}

TEST(CountLegalMoves, AgreesWithTheMovesMadeAtEveryNode) {
    const char* const cases[] = {
        "startpos",
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1",  // hands, checks, pins
        "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1",                   // drops on every rank
        "7nk/9/7GG/9/9/9/9/9/K8 b P 1",              // the pawn dropped in front of the king mates: not legal
        "8k/9/8G/9/9/9/9/9/K8 b P 1",                // ... and here the king escapes
        "4k4/4r4/9/9/4R4/9/4B4/9/4K4 b - 1",         // a rook pinned on its file, a bishop behind it
        "4k4/9/9/9/b8/9/2S6/5G3/4K4 b - 1",          // a silver pinned on a diagonal
    };
    for (const char* sfen : cases) {
        piece_list list;
        int side = 0;
        ASSERT_TRUE(parse_sfen(sfen, list, side)) << sfen;
        auto board = std::make_unique<shogiban>();
        board->set_position(list, side, true);
        expect_counts_agree(*board, 1, sfen);  // the count not kept: by the chains
        board->keep_move_count();
        expect_counts_agree(*board, 2, sfen);
        // A full move leaves the board's own count unknown: the walks below it count by the chains.
        move_list first;
        if (generate_legal_moves(*board, first) == 0) continue;
        board->do_move(first.first()->move);
        EXPECT_LT(board->board_move_count(board->side()), 0) << sfen;
        expect_counts_agree(*board, 1, sfen);
        board->undo_move();
        EXPECT_GE(board->board_move_count(board->side()), 0) << sfen;
    }
}

}  // namespace
