// SFEN text for tools and tests.
#include <gtest/gtest.h>

#include "board_check.h"
#include "core/sfen.h"

namespace {

TEST(Sfen, RoundTripsAndFillsSlotsInOrder) {
    // Hands are written in the usual order: rook, bishop, gold, silver, knight, lance, pawn; first player first.
    const char* const texts[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        "8k/9/9/9/9/9/9/9/9 b 2R2B4G4S4N4L18P 1",
    };
    for (const char* text : texts) {
        auto b = board_from(text);
        EXPECT_EQ(to_sfen(*b), text);
    }
    piece_list list;
    int side = 1;
    ASSERT_TRUE(parse_sfen("startpos", list, side));
    EXPECT_EQ(list, start_position());
    EXPECT_EQ(side, FIRST);
    // No first-player king: slot 0 is an absent king.
    ASSERT_TRUE(parse_sfen("8k/9/9/9/9/9/9/9/9 b 2R2B4G4S4N4L18P 1", list, side));
    EXPECT_EQ(list[0].square, 0);
    EXPECT_EQ(list[2], (piece_entry{ROOK, 1, FIRST}));
}

TEST(Sfen, RejectsBrokenText) {
    // The text, and the reason where it names the offending character.
    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {"", nullptr},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL x - 1", nullptr},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1 b - 1", nullptr},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNLL b - 1", nullptr},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b R 1", nullptr},  // a third rook
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN+K b - 1", nullptr},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNX b - 1", "bad board character X"},
        {"k7k/9/9/9/9/9/9/9/9 b - 1", nullptr},
        {"8k/9/9/9/9/9/9/9/9 b K 1", "bad hand character K"},
        {"7pk/9/7G1/9/9/9/9/9/6R2 b r2b38888888888888g4s3n4l17p 1", "bad hand count"},  // once an overflow
        {"7pk/9/7G1/9/9/9/9/9/6R2 b 19p 1", "bad hand count"},
        {"7pk/9/7G1/9/9/9/9/9/6R2 b r2b3g4s4n4l17p2 1", "hand count without a piece"},
    };
    for (const auto& c : bad) {
        piece_list list;
        int side = 0;
        std::string error;
        EXPECT_FALSE(parse_sfen(c.text, list, side, &error)) << c.text;
        EXPECT_FALSE(error.empty()) << c.text;
        if (c.reason != nullptr) {
            EXPECT_EQ(error, c.reason);
        }
    }
}

TEST(Sfen, PositionsFromOutsideKeepThePlacementRules) {
    const struct {
        const char* text;
        const char* reason;  // empty: accepted
    } cases[] = {
        {"startpos", ""},
        {"sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", ""},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1 junk", "text after the position"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1 2", "text after the position"},
        {"startpos 1", "text after the position"},
        {"8k/9/9/9/4P4/9/4P4/9/K8 b - 1", "two of the first player's pawns on file 5 (二歩)"},
        {"4P3k/9/9/9/9/9/9/9/K8 b - 1", "a first player's pawn on the last rank"},
        {"8k/9/9/9/9/9/9/9/K3l4 b - 1", "a second player's lance on the last rank"},
        {"8k/4N4/9/9/9/9/9/9/K8 b - 1", "a first player's knight on the last two ranks"},
        {"8k/9/9/9/4+P4/9/4P4/9/K8 b - 1", ""},  // a tokin is no pawn
    };
    for (const auto& c : cases) {
        piece_list list;
        int side = 0;
        std::string error;
        EXPECT_EQ(parse_position_sfen(c.text, list, side, &error), *c.reason == '\0') << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

TEST(Sfen, UsiMoves) {
    EXPECT_EQ(move_to_usi(make_move(make_square(7, 7), make_square(7, 6), PAWN, false)), "7g7f");
    EXPECT_EQ(move_to_usi(make_move(make_square(8, 8), make_square(2, 2), HORSE, true)), "8h2b+");
    EXPECT_EQ(move_to_usi(make_drop(make_square(5, 5), GOLD)), "G*5e");
    EXPECT_EQ(move_to_usi(0), "none");
}

}  // namespace
