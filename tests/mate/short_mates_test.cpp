// The quick mate finders against a table of positions; every line they give is checked move by move.
#include <gtest/gtest.h>

#include "core/movegen.h"
#include "core/sfen.h"
#include "mate/short_mates.h"
#include "tests/search/search_test_util.h"

namespace {

struct mate_case {
    const char* name;
    const char* sfen;
    int mate_in;  // 1, 3, or 0 for no mate within three plies
};

const mate_case cases[] = {
    {"gold drop on the head, pawn support", "4k4/9/4P4/9/9/9/9/9/4K4 b G 1", 1},
    {"gold drop in the corner", "8k/9/8P/9/9/9/9/9/4K4 b G 1", 1},
    {"gold steps in, silver support", "4k4/9/4SG3/9/9/9/9/9/4K4 b - 1", 1},
    {"a pawn-drop mate does not count", "7nk/7n1/9/8L/9/9/9/9/4K4 b P 1", 0},
    {"two golds: drop, chase, drop", "9/8k/9/8P/9/9/9/9/4K4 b GG 1", 3},
    {"the start position", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", 0},
    {"the second player mates", "4k4/9/9/9/9/9/4p4/9/4K4 w g 1", 1},
};

bool side_to_move_is_mated(shogiban& b) { return has_no_legal_move(b); }

// True when the line is a forced mate: every move legal, every evasion after the first move answered.
bool verify_line(shogiban& b, const move_list& line, int plies) {
    std::vector<move_word> moves;
    for (const list_node& n : line) moves.push_back(n.move);
    if (int(moves.size()) != plies && !(plies == 3 && moves.size() == 1)) return false;
    if (!is_fully_legal(b, moves[0])) return false;
    b.do_move(moves[0]);
    bool ok;
    if (moves.size() == 1) {
        ok = side_to_move_is_mated(b);
    } else {
        ok = true;
        move_list replies;
        generate_legal_moves(b, replies);
        for (const list_node& r : replies) {
            b.do_move(r.move);
            move_list mate;
            ok &= find_mate_in_one(0, b, mate) && is_fully_legal(b, mate.first()->move);
            if (ok) {
                b.do_move(mate.first()->move);
                ok &= side_to_move_is_mated(b);
                b.undo_move();
            }
            b.undo_move();
        }
        ok &= !replies.empty();
    }
    b.undo_move();
    return ok;
}

TEST(ShortMates, TableOfPositions) {
    for (const mate_case& c : cases) {
        auto b = sfen_board(c.sfen);
        move_list one, three;
        const bool found_one = find_mate_in_one(0, *b, one);
        EXPECT_EQ(found_one, c.mate_in == 1) << c.name;
        if (found_one) {
            EXPECT_TRUE(verify_line(*b, one, 1)) << c.name << ": " << move_to_usi(one.first()->move);
        } else {
            EXPECT_TRUE(one.empty()) << c.name;
        }
        const bool found_three = find_mate_in_three(0, *b, three);
        EXPECT_EQ(found_three, c.mate_in != 0) << c.name;
        if (found_three) {
            EXPECT_TRUE(verify_line(*b, three, c.mate_in == 1 ? 1 : 3)) << c.name;
        }
        EXPECT_EQ(to_sfen(*b), to_sfen(*sfen_board(c.sfen))) << c.name << ": the board comes back";
    }
}

// Whatever the finders say on random positions must hold up when played out.
TEST(ShortMates, FoundLinesAreMates) {
    int found = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        auto b = replay(random_game(seed, 60 + seed % 40));
        if (b->in_check()) continue;
        move_list one, three;
        if (find_mate_in_one(0, *b, one)) {
            ++found;
            EXPECT_TRUE(verify_line(*b, one, 1)) << seed;
        }
        if (find_mate_in_three(0, *b, three)) {
            ++found;
            EXPECT_TRUE(verify_line(*b, three, three.size() == 1 ? 1 : 3)) << seed;
        }
    }
    EXPECT_GE(found, 2);
}

}  // namespace
