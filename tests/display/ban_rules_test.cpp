// The board window's legality against the engine's: perft counts, random games, and the rules' edge cases.
#include "display/ban_rules.h"

#include "core/sfen.h"
#include "core/shogiban.h"
#include "support/random_games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

namespace {

constexpr int sq(int file, int rank) { return make_square(file, rank); }

// The painter's table of a board: pieces out of play lie in the box with owner 0.
piece_list table_of(const shogiban& board) {
    piece_list list;
    board.get_position(list);
    // The owner is made uniform because whole entries are compared and passed on, and a piece out
    // of play has no meaningful side.
    for (piece_entry& e : list)
        if (e.square == 0) e.owner = 0;
    return list;
}

struct sfen_position {
    piece_list table;
    int side = FIRST;
};

sfen_position from_sfen(const char* sfen) {
    sfen_position p;
    std::string error;
    // EXPECT is used because an ASSERT cannot return from a function with a result; after a parse
    // error the test goes on with whatever the table then holds.
    EXPECT_TRUE(parse_sfen(sfen, p.table, p.side, &error)) << sfen << ": " << error;
    for (piece_entry& e : p.table)
        if (e.square == 0) e.owner = 0;
    return p;
}

// Counts the move sequences of the given length by recursion. The depth must be at least 1, since
// only depth 1 ends the recursion early; lower values would keep descending.
std::uint64_t board_input_perft(const piece_list& table, int side, int depth) {
    const std::vector<move_word> moves = board_input_moves(table, side);
    // The last level needs only the number of moves, so they are not played out.
    if (depth == 1) return moves.size();
    std::uint64_t nodes = 0;
    for (const move_word m : moves) {
        // Each move gets its own copy of the table, so no undo is needed and sibling moves cannot
        // affect one another.
        piece_list next = table;
        apply_to_table(next, side, m);
        // The two sides are bitwise complements, so ~ passes the turn to the other one.
        nodes += board_input_perft(next, ~side, depth - 1);
    }
    return nodes;
}

TEST(BoardInputRules, PerftFromTheStartMatchesThePublishedCounts) {
    const piece_list& start = start_position();
    EXPECT_EQ(board_input_perft(start, FIRST, 1), 30u);
    // Thirty first moves with thirty replies each give 900; at depth 3 the number of moves starts
    // to vary with the position.
    EXPECT_EQ(board_input_perft(start, FIRST, 2), 900u);
    EXPECT_EQ(board_input_perft(start, FIRST, 3), 25470u);
}

// Positions of seeded random games: the mouse allows exactly the engine's legal moves.
TEST(BoardInputRules, RandomGamesGiveTheEnginesLegalMoves) {
    // The fixed seed makes a failing game and ply come out the same on the next run.
    std::mt19937 rng(20261213);
    int positions = 0;
    for (int game = 0; game < 12; ++game) {
        auto board = std::make_unique<shogiban>();
        for (int ply = 0; ply < 160; ++ply) {
            std::vector<move_word> engine = legal_moves(*board);
            // The engine's words are cut down to their body, the form in which board_input_moves
            // gives its moves, or equal moves would compare as different.
            for (move_word& m : engine) m = move_body(m);
            std::vector<move_word> mouse = board_input_moves(table_of(*board), board->side());
            // Both lists are sorted because the order of generation does not matter here.
            // Comparing whole lists still catches a missing, extra or duplicated move.
            std::sort(engine.begin(), engine.end());
            std::sort(mouse.begin(), mouse.end());
            ASSERT_EQ(mouse, engine) << "game " << game << " ply " << ply << ": " << to_sfen(*board);
            ++positions;
            // A position without legal moves is compared and counted before the game ends, so
            // mates are covered too.
            if (engine.empty()) break;
            board->do_move(pick_move(engine, rng));
        }
    }
    // At most 12 times 160, or 1920, positions can arise. Requiring more than 1000 keeps the test
    // from passing on games that end after a few moves.
    EXPECT_GT(positions, 1000);
}

struct rule_case {
    const char* what;
    const char* sfen;
    move_word move;
    bool legal;
    // A need of 0 means no choice, 1 that the mover may promote, and 2 that it must.
    int need; // promotion need of the move as the mouse forms it (-1: not checked)
};

TEST(BoardInputRules, EdgeCases) {
    // Files are counted from the right, so "7P1" puts the pawn on file 2. In the pawn-drop mate
    // case the king on 1,1 faces a pawn on 1,2 guarded by the gold on 2,3, which also covers 2,2,
    // while its own lance fills 2,1. With a gold on 2,1 instead, the pawn can be taken and the
    // drop is legal, until a rook on 4,1 pins that gold.
    const rule_case cases[] = {
        {"pawn onto the far rank must promote", "4k4/7P1/9/9/9/9/9/9/4K4 b - 1",
         make_move(sq(2, 2), sq(2, 1), PAWN, false), false, 2},
        {"the promoted pawn move is legal", "4k4/7P1/9/9/9/9/9/9/4K4 b - 1",
         promoted(make_move(sq(2, 2), sq(2, 1), PAWN, false)), true, -1},
        {"knight onto the second rank must promote", "4k4/9/9/6N2/9/9/9/9/4K4 b - 1",
         make_move(sq(3, 4), sq(2, 2), KNIGHT, false), false, 2},
        {"second player's knight onto its eighth rank must promote", "4k4/9/9/9/9/2n6/9/9/K8 w - 1",
         make_move(sq(7, 6), sq(8, 8), KNIGHT, false), false, 2},
        {"a silver leaving the zone may promote", "4k4/9/5S3/9/9/9/9/9/4K4 b - 1",
         make_move(sq(4, 3), sq(5, 4), SILVER, false), true, 1},
        {"a silver outside the zone has no choice", "4k4/9/9/9/5S3/9/9/9/4K4 b - 1",
         make_move(sq(4, 5), sq(4, 4), SILVER, false), true, 0},
        {"a gold never promotes", "4k4/9/5G3/9/9/9/9/9/4K4 b - 1",
         make_move(sq(4, 3), sq(4, 2), GOLD, false), true, 0},
        {"a promotion outside the zone is refused", "4k4/9/9/9/9/9/4P4/9/4K4 b - 1",
         promoted(make_move(sq(5, 7), sq(5, 6), PAWN, false)), false, -1},
        {"a move word naming another kind is refused", "4k4/9/9/9/9/9/4P4/9/4K4 b - 1",
         make_move(sq(5, 7), sq(5, 6), GOLD, false), false, -1},
        {"pawn drop on the far rank is dead", "4k4/9/9/9/9/9/9/9/4K4 b P 1", make_drop(sq(1, 1), PAWN), false, 0},
        {"lance drop on the far rank is dead", "4k4/9/9/9/9/9/9/9/4K4 b L 1", make_drop(sq(1, 1), LANCE), false, 0},
        {"knight drop on the second rank is dead", "4k4/9/9/9/9/9/9/9/4K4 b N 1", make_drop(sq(1, 2), KNIGHT),
         false, 0},
        {"knight drop on the third rank lives", "4k4/9/9/9/9/9/9/9/4K4 b N 1", make_drop(sq(1, 3), KNIGHT), true,
         0},
        {"second player's pawn drop on its far rank is dead", "4k4/9/9/9/9/9/9/9/4K4 w p 1",
         make_drop(sq(1, 9), PAWN), false, 0},
        {"pawn-drop mate is refused", "7lk/9/7G1/9/9/9/9/9/4K4 b P 1", make_drop(sq(1, 2), PAWN), false, 0},
        {"pawn drop is allowed when the king can take it", "7lk/9/9/9/9/9/9/9/4K4 b P 1",
         make_drop(sq(1, 2), PAWN), true, 0},
        {"pawn drop is allowed when a free gold can take it", "7gk/9/7G1/9/9/9/9/9/4K4 b P 1",
         make_drop(sq(1, 2), PAWN), true, 0},
        {"pawn-drop mate with the only taker pinned is refused", "5R1gk/9/7G1/9/9/9/9/9/4K4 b P 1",
         make_drop(sq(1, 2), PAWN), false, 0},
        {"a pawn check that is not mate is allowed", "8k/9/9/9/9/9/9/9/4K4 b P 1", make_drop(sq(1, 2), PAWN), true,
         0},
        {"a king may not step onto a rook's file", "k2r5/9/9/9/9/9/9/9/4K4 b - 1",
         make_move(sq(5, 9), sq(6, 8), KING, false), false, 0},
        {"a king may step off it", "k2r5/9/9/9/9/9/9/9/4K4 b - 1", make_move(sq(5, 9), sq(4, 8), KING, false), true,
         0},
        {"a pinned gold may not leave the line", "k3r4/9/9/9/9/9/9/4G4/4K4 b - 1",
         make_move(sq(5, 8), sq(4, 8), GOLD, false), false, 0},
        {"a pinned gold may move along the line", "k3r4/9/9/9/9/9/9/4G4/4K4 b - 1",
         make_move(sq(5, 8), sq(5, 7), GOLD, false), true, 0},
        {"a second pawn on a file is refused", "4k4/9/9/9/9/9/4P4/9/4K4 b P 1", make_drop(sq(5, 5), PAWN), false,
         0},
        {"a tokin on the file does not count", "4k4/9/5+P3/9/9/9/4P4/9/4K4 b P 1", make_drop(sq(4, 5), PAWN), true,
         0},
        {"a rook slides up an open file", "4k4/9/9/9/9/9/4P4/9/4KR3 b - 1", make_move(sq(4, 9), sq(4, 1), ROOK, false),
         true, 1},
        {"a bishop blocked on its diagonal", "4k4/9/9/9/9/9/4P4/9/K5B2 b - 1",
         make_move(sq(3, 9), sq(8, 4), BISHOP, false), false, -1},
        {"a lance never slides backwards", "4k4/9/9/9/4L4/9/9/9/K8 b - 1", make_move(sq(5, 5), sq(5, 7), LANCE, false),
         false, -1},
        {"a dragon steps diagonally but does not slide so", "4k4/9/9/9/4+R4/9/9/9/K8 b - 1",
         make_move(sq(5, 5), sq(3, 3), DRAGON, false), false, -1},
        {"a capture of one's own piece is refused", "4k4/9/9/9/9/9/4P4/4G4/4K4 b - 1",
         make_move(sq(5, 8), sq(5, 7), GOLD, false), false, -1},
        {"the null move is refused", "4k4/9/9/9/9/9/9/9/4K4 b - 1", 0, false, -1},
        {"a drop of a kind not in hand is refused", "4k4/9/9/9/9/9/9/9/4K4 b P 1", make_drop(sq(5, 5), GOLD), false,
         -1},
    };
    for (const rule_case& c : cases) {
        const sfen_position p = from_sfen(c.sfen);
        const piece_list before = p.table;
        EXPECT_EQ(is_legal_on_table(p.table, p.side, ViewMode::idle, c.move), c.legal) << c.what;
        EXPECT_EQ(p.table, before) << c.what;
        // The need is worked out from the move and the side alone, without the table, so it is
        // also checked for refused moves: the pawn step to 2,1 is illegal unpromoted and gives 2.
        if (c.need >= 0) {
            EXPECT_EQ(promotion_need(c.move, p.side), c.need) << c.what;
        }
    }
}

TEST(BoardInputRules, SetupChecks) {
    struct setup_case {
        const char* what;
        const char* sfen;
        // Allows a setup with a single king, as in mating problems; a setup with no king is
        // refused even with the flag.
        bool one_king;
        bool legal;
    };
    // The two rook cases share one board, with the rook on 5,2 next to the king on 5,1. With the
    // rook's side to move the king could be taken at once, so the setup is refused; with the other
    // side to move it is an ordinary check.
    const setup_case cases[] = {
        {"the start position", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", false, true},
        {"only one king without the flag", "9/9/9/9/9/9/9/9/4K4 b - 1", false, false},
        {"only one king with the flag", "9/9/9/9/9/9/9/9/4K4 b - 1", true, true},
        {"no king at all", "9/9/9/9/9/9/9/9/4G4 b - 1", true, false},
        {"the side to move attacks the king", "4k4/4R4/9/9/9/9/9/9/4K4 b - 1", false, false},
        {"the side not to move attacks it", "4k4/4R4/9/9/9/9/9/9/4K4 w - 1", false, true},
        {"a lance on the far rank", "L3k4/9/9/9/9/9/9/9/4K4 b - 1", false, false},
        {"two pawns on a file", "4k4/9/9/P8/9/P8/9/9/4K4 b - 1", false, false},
    };
    for (const setup_case& c : cases) {
        const sfen_position p = from_sfen(c.sfen);
        EXPECT_EQ(is_legal_setup(p.table, p.side, c.one_king), c.legal) << c.what;
    }
}

TEST(BoardInputRules, StepTableEndsEveryKindAndLeavesTheGapsEmpty) {
    // Rows 0 and 6 belong to no kind, so their first entry must already be the end mark, a step of
    // zero in both directions.
    EXPECT_EQ(piece_steps[0][0].rank_step, 0);
    EXPECT_EQ(piece_steps[6][0].rank_step, 0);
    int entries[16] = {};
    // Counts entries up to the end mark. A row without one would send the loop past its end, so
    // every row needs a closing zero step.
    for (int k = 1; k < 16; ++k)
        while (piece_steps[k][entries[k]].file_step != 0 || piece_steps[k][entries[k]].rank_step != 0) ++entries[k];
    EXPECT_EQ(entries[KING], 8);
    // A dragon needs no more entries than a king: four sliding directions and four single diagonal
    // steps make 8, so a slide takes one entry, not one for each square.
    EXPECT_EQ(entries[DRAGON], 8);
    EXPECT_EQ(entries[SILVER], 5);
    EXPECT_EQ(entries[KNIGHT], 2);
    for (int k : {GOLD, PRO_SILVER, PRO_KNIGHT, PRO_LANCE, TOKIN}) EXPECT_EQ(entries[k], 6) << k;
}

}  // namespace
