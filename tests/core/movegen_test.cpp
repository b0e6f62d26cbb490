// Move generation and legality.
#include <gtest/gtest.h>

#include "board_check.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"

namespace {

std::set<move_word> as_set(const move_list& l) {
    std::set<move_word> s;
    for (const auto& n : l) s.insert(n.move);
    return s;
}

template <class Gen>
std::set<move_word> generated(const shogiban& b, Gen gen) {
    move_list l;
    gen(b, l);
    return as_set(l);
}

std::set<move_word> all_moves(const shogiban& b) { return generated(b, generate_all_moves); }

std::set<move_word> legal(shogiban& b) {
    move_list l;
    generate_legal_moves(b, l);
    return as_set(l);
}

const char* const kPositions[] = {
    "startpos",
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1",
    "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1",
    "ln1g3nl/1r3kg2/p2pppspp/2ps2p2/1p7/2P6/PPSPPPPPP/2G2S1R1/LN2KG1NL b Bb 1",
};

// Checks that is_legal accepts exactly the generated moves among every from/to/kind/promotion word.
void expect_is_legal_matches_generation(const shogiban& b) {
    const std::set<move_word> moves = all_moves(b);
    int accepted = 0;
    for (int from = 0; from <= 180; ++from) {
        if (from == 1 || (from >= 2 && !is_playing_square(from))) continue;
        for (int to = 0; to <= 180; ++to) {
            if (!is_playing_square(to)) continue;
            for (int kind = 1; kind <= 15; ++kind)
                for (int promo = 0; promo < 2; ++promo) {
                    const move_word m = make_move(from, to, kind, promo);
                    const bool ok = b.is_legal(m);
                    accepted += ok;
                    if (ok != (moves.count(m) == 1)) {
                        ADD_FAILURE() << to_sfen(b) << " " << move_to_usi(m);
                    }
                }
        }
    }
    EXPECT_EQ(accepted, static_cast<int>(moves.size())) << to_sfen(b);
    EXPECT_TRUE(b.is_legal(0));
}

// The captures (with promotion variants) and promotions among all moves.
std::set<move_word> captures_and_promotions_of(const shogiban& b) {
    std::set<move_word> expected;
    const int enemy = 2 - side_index(b.side());
    for (move_word m : all_moves(b))
        if (!is_drop(m) && (b.occupant(move_to(m)) == enemy || move_promotes(m))) expected.insert(m);
    return expected;
}

TEST(IsLegal, AcceptsExactlyTheGeneratedMoves) {
    for (const char* sfen : kPositions) expect_is_legal_matches_generation(*board_from(sfen));
}

TEST(Generators, NoDuplicatesAndCapturesPromotionsAreTheMatchingSubset) {
    for (const char* sfen : kPositions) {
        auto b = board_from(sfen);
        move_list all;
        const int n = generate_all_moves(*b, all);
        EXPECT_EQ(filter_duplicate_moves(all), n) << sfen;
        EXPECT_EQ(generated(*b, generate_captures_promotions), captures_and_promotions_of(*b)) << sfen;
    }
}

TEST(Generators, AllMovesGoSquareBySquareBoardMovesBeforeDrops) {
    // The order is part of the contract: the search's tree depends on it.
    for (const char* sfen : kPositions) {
        auto b = board_from(sfen);
        move_list all, expected;
        generate_all_moves(*b, all);
        for (int file = 1; file <= 9; ++file)
            for (int rank = 1; rank <= 9; ++rank) {
                generate_moves_to(*b, expected, sq(file, rank), ALL_KINDS);
                generate_drops_to(*b, expected, sq(file, rank), ALL_KINDS);
            }
        std::vector<move_word> got, want;
        for (const auto& n : all) got.push_back(n.move);
        for (const auto& n : expected) want.push_back(n.move);
        EXPECT_EQ(got, want) << sfen;
    }
}

TEST(Generators, DropRules) {
    struct drop_case {
        const char* name;
        const char* sfen;
        move_word drop;
        bool generated;
    };
    const drop_case cases[] = {
        {"pawn_beside_own_pawn_in_file", "4k4/9/9/9/9/9/4P4/9/4K4 b P 1", make_drop(sq(5, 5), PAWN), false},
        {"pawn_in_free_file", "4k4/9/9/9/9/9/4P4/9/4K4 b P 1", make_drop(sq(4, 5), PAWN), true},
        {"tokin_does_not_block_pawn_drop", "4k4/9/9/9/9/9/4+P4/9/4K4 b P 1", make_drop(sq(5, 5), PAWN), true},
        {"pawn_on_last_rank", "4k4/9/9/9/9/9/9/9/4K4 b P 1", make_drop(sq(3, 1), PAWN), false},
        {"lance_on_last_rank", "4k4/9/9/9/9/9/9/9/4K4 b L 1", make_drop(sq(3, 1), LANCE), false},
        {"knight_on_second_rank", "4k4/9/9/9/9/9/9/9/4K4 b N 1", make_drop(sq(3, 2), KNIGHT), false},
        {"knight_on_third_rank", "4k4/9/9/9/9/9/9/9/4K4 b N 1", make_drop(sq(3, 3), KNIGHT), true},
        {"second_player_knight_on_eighth", "4k4/9/9/9/9/9/9/9/4K4 w n 1", make_drop(sq(3, 8), KNIGHT), false},
        {"second_player_pawn_on_eighth", "4k4/9/9/9/9/9/9/9/4K4 w p 1", make_drop(sq(3, 8), PAWN), true},
        {"onto_occupied_square", "4k4/9/9/9/9/9/9/9/4K4 b G 1", make_drop(sq(5, 9), GOLD), false},
        {"kind_not_in_hand", "4k4/9/9/9/9/9/9/9/4K4 b G 1", make_drop(sq(5, 5), SILVER), false},
    };
    for (const auto& c : cases) {
        auto b = board_from(c.sfen);
        EXPECT_EQ(all_moves(*b).count(c.drop) == 1, c.generated) << c.name;
        EXPECT_EQ(b->is_legal(c.drop), c.generated) << c.name;
    }
}

TEST(Generators, PromotionRules) {
    struct promo_case {
        const char* name;
        const char* sfen;
        int from;
        std::set<move_word> expected;  // moves of that piece
    };
    const promo_case cases[] = {
        {"knight_on_far_second_rank_only_promotes", "4k4/9/6N2/9/9/9/9/9/4K4 b - 1", sq(3, 3),
         {make_move(sq(3, 3), sq(4, 1), PRO_KNIGHT, true), make_move(sq(3, 3), sq(2, 1), PRO_KNIGHT, true)}},
        {"silver_leaving_zone_backwards_may_promote", "4k4/9/2S6/9/9/9/9/9/4K4 b - 1", sq(7, 3),
         {make_move(sq(7, 3), sq(8, 2), SILVER, false), make_move(sq(7, 3), sq(8, 2), PRO_SILVER, true),
          make_move(sq(7, 3), sq(7, 2), SILVER, false), make_move(sq(7, 3), sq(7, 2), PRO_SILVER, true),
          make_move(sq(7, 3), sq(6, 2), SILVER, false), make_move(sq(7, 3), sq(6, 2), PRO_SILVER, true),
          make_move(sq(7, 3), sq(8, 4), SILVER, false), make_move(sq(7, 3), sq(8, 4), PRO_SILVER, true),
          make_move(sq(7, 3), sq(6, 4), SILVER, false), make_move(sq(7, 3), sq(6, 4), PRO_SILVER, true)}},
    };
    for (const auto& c : cases) {
        auto b = board_from(c.sfen);
        std::set<move_word> got;
        for (move_word m : all_moves(*b))
            if (move_from(m) == c.from) got.insert(m);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // A lance going to the last rank has only the promotion; to ranks 2 and 3 both.
    auto b = board_from("4k4/9/9/9/9/9/9/9/L3K4 b - 1");
    const std::set<move_word> moves = all_moves(*b);
    EXPECT_FALSE(moves.count(make_move(sq(9, 9), sq(9, 1), LANCE, false)));
    EXPECT_TRUE(moves.count(make_move(sq(9, 9), sq(9, 1), PRO_LANCE, true)));
    EXPECT_TRUE(moves.count(make_move(sq(9, 9), sq(9, 2), LANCE, false)));
    EXPECT_TRUE(moves.count(make_move(sq(9, 9), sq(9, 2), PRO_LANCE, true)));
    EXPECT_FALSE(moves.count(make_move(sq(9, 9), sq(9, 4), PRO_LANCE, true)));
}

// Check of the side to move: by a step, a slider, a knight; none when the attacker is blocked, when only the
// other side is in check, or when the side to move has no king.
TEST(InCheck, SideToMove) {
    struct Case {
        const char* sfen;
        bool check;
    } cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", false},
        {"4k4/9/9/9/9/9/9/4g4/4K4 b - 1", true},
        {"4k4/9/9/9/4r4/9/9/9/4K4 b - 1", true},
        {"4k4/9/9/9/4r4/9/4P4/9/4K4 b - 1", false},
        {"4k4/9/9/9/9/9/3n5/9/4K4 b - 1", true},
        {"4k4/4R4/9/9/9/9/9/9/4K4 b - 1", false},
        {"4k4/4R4/9/9/9/9/9/9/4K4 w - 1", true},
        {"9/9/9/9/4r4/9/9/9/9 b - 1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(board_from(c.sfen)->in_check(), c.check) << c.sfen;
}

TEST(Evasions, DoubleCheckGivesOnlyKingMovesOffTheRays) {
    // Rook 5一 checks the king 5九 down the file, bishop 1五 along the diagonal: double check.
    auto b = board_from("4r4/9/9/9/8b/9/9/9/4K4 b G 1");
    ASSERT_EQ(b->count_attackers(sq(5, 9), 1), 2);
    const std::set<move_word> ev = generated(*b, generate_evasions);
    for (move_word m : ev) EXPECT_EQ(move_from(m), sq(5, 9)) << move_to_usi(m);
    // Stepping back along the rook's file is no escape; 4八 is on the bishop's diagonal.
    EXPECT_FALSE(ev.count(make_move(sq(5, 9), sq(5, 8), KING, false)));
    EXPECT_FALSE(ev.count(make_move(sq(5, 9), sq(4, 8), KING, false)));
    EXPECT_TRUE(ev.count(make_move(sq(5, 9), sq(6, 8), KING, false)));
}

TEST(Evasions, CheckerCapturesAndKingSteps) {
    // An undefended gold on 5八 checks: the king takes it once (as a capture), and the silver takes it too.
    auto undefended = board_from("4k4/9/9/9/9/9/9/4g4/3SK4 b - 1");
    move_list ev;
    generate_evasions(*undefended, ev);
    int king_takes = 0;
    for (const auto& n : ev) king_takes += n.move == make_move(sq(5, 9), sq(5, 8), KING, false);
    EXPECT_EQ(king_takes, 1);
    EXPECT_TRUE(as_set(ev).count(make_move(sq(6, 9), sq(5, 8), SILVER, false)));
    // Defended by a pawn on 5七: only the silver may take.
    auto defended = board_from("4k4/9/9/9/9/9/4p4/4g4/3SK4 b - 1");
    const std::set<move_word> dev = generated(*defended, generate_evasions);
    EXPECT_FALSE(dev.count(make_move(sq(5, 9), sq(5, 8), KING, false)));
    EXPECT_TRUE(dev.count(make_move(sq(6, 9), sq(5, 8), SILVER, false)));
    // A rook checking from afar can be blocked by moves and drops; the king cannot step back on its file.
    auto far = board_from("4r4/9/9/9/7R1/9/9/9/4K4 b G 1");
    const std::set<move_word> fev = generated(*far, generate_evasions);
    EXPECT_TRUE(fev.count(make_drop(sq(5, 5), GOLD)));
    EXPECT_TRUE(fev.count(make_move(sq(2, 5), sq(5, 5), ROOK, false)));
    EXPECT_FALSE(fev.count(make_move(sq(5, 9), sq(5, 8), KING, false)));
    EXPECT_TRUE(fev.count(make_move(sq(5, 9), sq(4, 8), KING, false)));
}

// The king's own evasions are legal (mate tests take them as safe without making them).
void expect_king_evasions_legal(const shogiban& b, const std::set<move_word>& evasions, const std::set<move_word>& legal_moves) {
    const int king = b.king_square(b.side());
    for (move_word m : evasions)
        if (move_from(m) == king) {
            EXPECT_TRUE(legal_moves.count(m)) << to_sfen(b) << " " << move_to_usi(m);
        }
}

// Along random games, in check every legal move comes from generate_evasions, except king steps to
// squares with an opponent x-ray entry (the generator leaves those out by design).
TEST(Evasions, CoverEveryLegalAnswerAlongRandomGames) {
    std::mt19937 rng(99);
    int checks_seen = 0;
    for (int game = 0; game < 30 && checks_seen < 60; ++game) {
        auto b = std::make_unique<shogiban>();
        for (int ply = 0; ply < 150; ++ply) {
            const std::set<move_word> moves = legal(*b);
            if (moves.empty()) break;
            const int c = side_index(b->side());
            const int king = b->king_square(c);
            if (b->count_attackers(king, 1 - c) > 0) {
                ++checks_seen;
                const std::set<move_word> ev = generated(*b, generate_evasions);
                for (move_word m : moves) {
                    const bool king_to_xray = move_from(m) == king && b->squares[move_to(m)].count[1 - c] > 0;
                    if (!king_to_xray) {
                        EXPECT_TRUE(ev.count(m)) << to_sfen(*b) << " " << move_to_usi(m);
                    }
                }
                for (move_word m : ev) EXPECT_TRUE(b->is_legal(m)) << move_to_usi(m);
                expect_king_evasions_legal(*b, ev, moves);
            }
            std::vector<move_word> v(moves.begin(), moves.end());
            b->do_move(v[rng() % v.size()]);
        }
    }
    EXPECT_GT(checks_seen, 10);
}

// The order the mate solvers rely on (their ties go to the first check): the squares next to the king one by
// one (moves by the list's order, then drops), knights, then each ray outward. The squares 5b and 6b are next to
// the king and first on a ray: the golds' and the dragons' steps onto them come with the neighbours, the rook's
// and the bishop's slides with their rays.
TEST(Checks, ComeNeighboursFirstThenRaysOutward) {
    auto b = board_from("4k4/1R7/3G1G3/9/9/7B1/9/9/4K4 b GL 1");
    move_list checks;
    generate_checks(*b, checks, sq(5, 1), ALL_KINDS, false, false);
    std::vector<std::string> got;
    for (const auto& n : checks) got.push_back(move_to_usi(n.move));
    const std::vector<std::string> expected = {
        "G*4a", "4c4b", "8b4b+", "G*4b", "4c5b", "6c5b", "G*5b", "6c6b", "8b6b+", "G*6b", "G*6a", "2f1e", "8b5b+",
        "8b5b", "L*5b", "L*5c", "L*5d", "L*5e", "L*5f", "L*5g", "L*5h", "2f6b+", "2f6b", "8b8a+", "8b8a"};
    EXPECT_EQ(got, expected);
}

TEST(Checks, EveryGeneratedCheckIsPseudoLegalAndChecks) {
    for (const char* sfen : kPositions) {
        auto b = board_from(sfen);
        const int c = side_index(b->side());
        const int enemy_king = b->king_square(1 - c);
        if (enemy_king == 0) continue;
        move_list checks;
        generate_checks(*b, checks, enemy_king, ALL_KINDS, false, false);
        for (const auto& n : checks) {
            ASSERT_TRUE(b->is_legal(n.move)) << sfen << " " << move_to_usi(n.move);
            b->do_move_fast(n.move);
            EXPECT_GT(b->count_attackers(enemy_king, c), 0) << sfen << " " << move_to_usi(n.move);
            b->undo_move_fast();
        }
    }
}

TEST(Legality, PawnDropMateIsPseudoLegalButNotLegal) {
    // The king on 1一 is boxed in by its own knight and the gold on 2三, which also defends 1二.
    auto c = board_from("7nk/9/7G1/9/9/9/9/9/4K4 b P 1");
    const move_word mate = make_drop(sq(1, 2), PAWN);
    EXPECT_TRUE(all_moves(*c).count(mate));
    EXPECT_TRUE(c->is_legal(mate));
    EXPECT_FALSE(is_fully_legal(*c, mate));
    EXPECT_FALSE(legal(*c).count(mate));
    // The same drop is legal when the king can take the pawn.
    auto free_king = board_from("7nk/9/9/9/9/9/9/9/4K4 b P 1");
    EXPECT_TRUE(is_fully_legal(*free_king, mate));
}

// A line is shown up to its first move that a game does not allow. The shapes are those of the lines the search
// once showed: each ends in a move judged without being made, the mover's king left attacked.
TEST(Legality, LegalPrefixStopsAtTheFirstMoveThatIsNotLegal) {
    const struct {
        const char* what;
        const char* sfen;
        std::vector<move_word> line;
        std::size_t legal;
    } cases[] = {
        {"a silver pinned on the file by the rook takes the new horse",
         "5r2k/9/9/9/9/5S3/9/9/2b2K3 w - 1",
         {make_move(sq(7, 9), sq(5, 7), HORSE, true), make_move(sq(4, 6), sq(5, 7), SILVER, false)}, 1},
        {"a knight moves while the king stays in the dropped silver's check",
         "4k4/9/9/9/9/9/9/6K2/7N1 w s 1",
         {make_drop(sq(4, 9), SILVER), make_move(sq(2, 9), sq(3, 7), KNIGHT, false)}, 1},
        {"a gold interposed against the bishop leaves the diagonal to take",
         "4k4/9/9/9/9/7b1/9/9/4K4 b Gg 1",
         {make_drop(sq(4, 8), GOLD), make_drop(sq(3, 8), GOLD), make_move(sq(4, 8), sq(3, 8), GOLD, false)}, 2},
        {"a pawn drop that mates", "7nk/9/7G1/9/9/9/9/9/4K4 b P 1", {make_drop(sq(1, 2), PAWN)}, 0},
        {"a pass", "startpos", {make_move(sq(7, 7), sq(7, 6), PAWN, false), 0, make_move(sq(7, 6), sq(7, 5), PAWN, false)}, 1},
        {"a legal line is kept whole", "startpos",
         {make_move(sq(7, 7), sq(7, 6), PAWN, false), make_move(sq(3, 3), sq(3, 4), PAWN, false),
          make_move(sq(8, 8), sq(2, 2), HORSE, true), make_move(sq(3, 1), sq(2, 2), SILVER, false)}, 4},
    };
    for (const auto& c : cases) {
        auto b = board_from(c.sfen);
        const std::string before = to_sfen(*b);
        EXPECT_EQ(legal_prefix_length(*b, c.line), c.legal) << c.what;
        EXPECT_EQ(to_sfen(*b), before) << c.what;
        EXPECT_EQ(compare_with_fresh(*b), "") << c.what;
        // Every move the prefix stops at is pseudo-legal where it stands: only the full rules turn it away.
        if (c.legal < c.line.size() && c.line[c.legal] != 0) {
            for (std::size_t i = 0; i < c.legal; ++i) b->do_move(c.line[i]);
            EXPECT_TRUE(b->is_legal(c.line[c.legal])) << c.what;
        }
    }
}

TEST(FilterDuplicates, KeepsTheFirstAndCountsDistinctMoves) {
    move_list l, removed;
    const move_word a = make_move(sq(7, 7), sq(7, 6), PAWN, false);
    const move_word b = make_drop(sq(5, 5), GOLD);
    l.push_back(a);
    l.push_back(b);
    l.push_back(with_cost(a, 300));
    l.push_back(0);
    l.push_back(b);
    l.push_back(0);
    EXPECT_EQ(filter_duplicate_moves(l, &removed), 3);
    std::vector<move_word> kept;
    for (const auto& n : l) kept.push_back(n.move);
    EXPECT_EQ(kept, (std::vector<move_word>{a, b, 0}));
    EXPECT_EQ(removed.size(), 3u);
}

TEST(KingUnattacked, AfterTheMoveLooksAtTheMoversKing) {
    // The gold on 5八 is pinned by the rook 5一: moving it sideways exposes the king.
    auto b = board_from("4r4/9/9/9/9/9/9/4G4/4K4 b - 1");
    b->do_move_fast(make_move(sq(5, 8), sq(4, 8), GOLD, false));
    EXPECT_FALSE(b->king_unattacked());
    b->undo_move_fast();
    b->do_move_fast(make_move(sq(5, 8), sq(5, 7), GOLD, false));
    EXPECT_TRUE(b->king_unattacked());
    b->undo_move_fast();
}

}  // namespace

namespace {

// Positions along a few random games, for property tests of the generators.
template <class Check>
void along_random_games(int games, int plies, unsigned seed, Check check) {
    std::mt19937 rng(seed);
    for (int game = 0; game < games; ++game) {
        auto b = std::make_unique<shogiban>();
        for (int ply = 0; ply < plies; ++ply) {
            const std::set<move_word> moves = legal(*b);
            if (moves.empty()) break;
            check(*b);
            std::vector<move_word> v(moves.begin(), moves.end());
            b->do_move(v[rng() % v.size()]);
        }
    }
}

// Every check by a drop or by a piece that did not already reach the king is generated, and every
// generated move checks.
void expect_checks_covered(shogiban& b) {
    const int c = side_index(b.side());
    const int king = b.king_square(1 - c);
    const std::set<move_word> checks = generated(b, [king](const shogiban& x, move_list& l) {
        return generate_checks(x, l, king, ALL_KINDS, false, false);
    });
    for (move_word m : all_moves(b)) {
        bool reached_king = false;
        if (!is_drop(m)) {
            const std::uint32_t head = shogiban::list_head(king, c);
            for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next)
                reached_king |= b.entry(e).attacker == std::uint32_t(move_from(m));
        }
        b.do_move_fast(m);
        const bool gives_check = b.count_attackers(king, c) > 0;
        b.undo_move_fast();
        if (gives_check && !reached_king) {
            EXPECT_TRUE(checks.count(m)) << to_sfen(b) << " " << move_to_usi(m);
        }
        if (checks.count(m)) {
            EXPECT_TRUE(gives_check) << to_sfen(b) << " " << move_to_usi(m);
        }
    }
}

TEST(Checks, CoverDirectDropAndDiscoveredChecksAlongRandomGames) {
    along_random_games(8, 120, 5, expect_checks_covered);
}

// Sparse positions where the side to move has only some slider kinds, on the board or in hand: the rays that
// no slider of theirs serves are skipped, and those that one does are not.
TEST(Checks, CoverChecksWithFewSliders) {
    const char* const positions[] = {
        "4k4/9/4S4/9/4L4/9/9/9/4K4 b - 1",        // a lance behind a silver: discovered checks
        "4k4/9/9/9/9/9/9/9/4K4 b L 1",            // a lance in hand only
        "4k4/9/9/2S6/9/B8/9/9/4K4 b - 1",         // a bishop behind a silver, off the king's line
        "4k4/9/9/9/9/9/9/9/R3K4 b - 1",           // a rook that reaches the king's file and rank
        "9/4k4/9/9/9/9/6B2/9/4K4 b - 1",          // a bishop that can promote on its way
        "4k4/9/9/9/9/9/9/9/4K3+p w L 1",          // the second player, a lance in hand
        "4k4/1b7/9/9/9/9/9/9/4K3B b - 1",          // one bishop each: the mover's in the second slot
        "4k4/1r7/9/9/9/9/9/9/R3K4 b - 1",          // one rook each: the mover's in the second slot
    };
    for (const char* sfen : positions) expect_checks_covered(*board_from(sfen));
}

TEST(TargetSquares, MatchTheCapturesAndPromotions) {
    along_random_games(4, 100, 17, [](shogiban& b) {
        const int c = side_index(b.side());
        std::set<move_word> capture_targets, attacked;
        for (move_word m : generated(b, generate_captures_promotions)) capture_targets.insert(move_to(m));
        for (int s = 0; s <= 180; ++s)
            if (b.occupant(s) == 2 - c && b.squares[s].count[c] > 0) attacked.insert(move_word(s));
        EXPECT_EQ(generated(b, collect_capture_squares), capture_targets);
        EXPECT_EQ(generated(b, collect_attacked_enemy_squares), attacked);
        // Target squares: the attacked pieces, then every empty square some move reaches with promotion.
        std::set<move_word> promotion_targets, collected_empty;
        for (move_word s : capture_targets)
            if (b.occupant(int(s)) == 0) promotion_targets.insert(s);
        for (move_word s : generated(b, collect_target_squares)) {
            if (b.occupant(int(s)) == 0) collected_empty.insert(s);
            else EXPECT_TRUE(attacked.count(s)) << s;
        }
        EXPECT_EQ(collected_empty, promotion_targets) << to_sfen(b);
    });
}

TEST(KingArea, MovesLandNextToTheSquareOrOnItsKnightSquares) {
    along_random_games(4, 100, 23, [](shogiban& b) {
        const int c = side_index(b.side());
        const int king = b.king_square(1 - c);
        move_list l;
        generate_king_area_moves(b, l, king, true);
        for (const auto& n : l) {
            EXPECT_TRUE(b.is_legal(n.move)) << move_to_usi(n.move);
            const int to = move_to(n.move);
            const int diff = (to - king) * (c == 0 ? 1 : -1);
            EXPECT_TRUE(square_distance(to, king) == 1 || diff == 33 || diff == 35) << move_to_usi(n.move);
        }
    });
}

TEST(PieceMoves, QuietFlagAndDirectionMask) {
    // Rook 5五 with an enemy pawn on 5三 and an own pawn on 3五.
    auto b = board_from("4k4/9/4p4/9/4R1P2/9/9/9/K8 b - 1");
    const std::set<move_word> quiet = generated(*b, [](const shogiban& x, move_list& l) {
        return generate_piece_moves(x, l, sq(5, 5), 0xff, true);
    });
    EXPECT_FALSE(quiet.count(make_move(sq(5, 5), sq(5, 3), ROOK, false)));
    EXPECT_TRUE(quiet.count(make_move(sq(5, 5), sq(5, 4), ROOK, false)));
    const std::set<move_word> loud = generated(*b, [](const shogiban& x, move_list& l) {
        return generate_piece_moves(x, l, sq(5, 5), 1u << direction_index(-17), false);
    });
    EXPECT_EQ(loud, (std::set<move_word>{make_move(sq(5, 5), sq(5, 4), ROOK, false),
                                          make_move(sq(5, 5), sq(5, 3), ROOK, false),
                                          make_move(sq(5, 5), sq(5, 3), DRAGON, true)}));
}

}  // namespace

namespace {

// Random odd positions where the side to move does not already attack the enemy king.
std::vector<std::unique_ptr<shogiban>> odd_positions(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::unique_ptr<shogiban>> out;
    while (static_cast<int>(out.size()) < count) {
        auto b = std::make_unique<shogiban>();
        b->set_position(random_position(rng), rng() % 2 ? FIRST : SECOND, true);
        const int c = side_index(b->side());
        if (b->count_attackers(b->king_square(1 - c), c) == 0) out.push_back(std::move(b));
    }
    return out;
}

TEST(OddPositions, IsLegalAndTheSubsetGeneratorsAgreeWithGenerateAllMoves) {
    for (auto& b : odd_positions(8, 31)) {
        EXPECT_EQ(generated(*b, generate_captures_promotions), captures_and_promotions_of(*b)) << to_sfen(*b);
        expect_is_legal_matches_generation(*b);
    }
}

TEST(OddPositions, EvasionsAndChecksCoverTheLegalMoves) {
    for (auto& b : odd_positions(40, 37)) {
        const int c = side_index(b->side());
        const int king = b->king_square(c);
        const int enemy_king = b->king_square(1 - c);
        const std::set<move_word> moves = legal(*b);
        if (b->count_attackers(king, 1 - c) > 0) {
            const std::set<move_word> ev = generated(*b, generate_evasions);
            for (move_word m : moves) {
                const bool king_to_xray = move_from(m) == king && b->squares[move_to(m)].count[1 - c] > 0;
                if (!king_to_xray) {
                    EXPECT_TRUE(ev.count(m)) << to_sfen(*b) << " " << move_to_usi(m);
                }
            }
            expect_king_evasions_legal(*b, ev, moves);
        }
        const std::set<move_word> checks = generated(*b, [enemy_king](const shogiban& x, move_list& l) {
            return generate_checks(x, l, enemy_king, ALL_KINDS, false, false);
        });
        for (move_word m : checks) {
            ASSERT_TRUE(b->is_legal(m)) << to_sfen(*b) << " " << move_to_usi(m);
            b->do_move_fast(m);
            EXPECT_GT(b->count_attackers(enemy_king, c), 0) << to_sfen(*b) << " " << move_to_usi(m);
            b->undo_move_fast();
        }
        // Legal moves only: a king stepping next to the other king "checks" but is never legal.
        for (move_word m : moves) {
            bool reached_king = false;
            if (!is_drop(m)) {
                const std::uint32_t head = shogiban::list_head(enemy_king, c);
                for (std::uint32_t e = b->first_entry(head); e != head; e = b->entry(e).next)
                    reached_king |= b->entry(e).attacker == std::uint32_t(move_from(m));
            }
            b->do_move_fast(m);
            const bool gives_check = b->count_attackers(enemy_king, c) > 0;
            b->undo_move_fast();
            if (gives_check && !reached_king) {
                EXPECT_TRUE(checks.count(m)) << to_sfen(*b) << " " << move_to_usi(m);
            }
            if (checks.count(m)) {
                EXPECT_TRUE(gives_check) << to_sfen(*b) << " " << move_to_usi(m);
            }
        }
    }
}

}  // namespace
