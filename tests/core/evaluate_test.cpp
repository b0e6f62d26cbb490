#include "core/evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/eval_cache.h"
#include "core/eval_state.h"
#include "core/evalmodel.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "tests/support/random_games.h"

namespace {

constexpr int N = evalmodel::NUM_FEATURES;

// Every weight uniform in [-scale, scale], the pair block expanded.
void random_weights(unsigned seed, double scale = 100.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-scale, scale);
    for (int i = 0; i < N; ++i) evalmodel::w[i] = u(rng);
    evalmodel::expand_pairs();
}

void only_weights(std::initializer_list<std::pair<int, double>> set) {
    std::fill(evalmodel::w, evalmodel::w + N, 0.0);
    for (auto [i, v] : set) evalmodel::w[i] = v;
    evalmodel::expand_pairs();
}

// The value evaluate gives, with the cache emptied first so that it is computed.
double value_of(const shogiban& b) {
    clear_eval_cache();
    std::array<double, 2> out{0, 0};
    evaluate(b, out, 0);
    return out[0] - out[1];
}

double feature_sum(const shogiban& b, double* magnitude = nullptr) {
    std::vector<eval_feature> f;
    list_eval_features(b, f);
    double sum = 0, mag = 0;
    for (const eval_feature& e : f) {
        sum += e.coefficient * evalmodel::w[e.index];
        mag += std::abs(e.coefficient * evalmodel::w[e.index]);
    }
    if (magnitude) *magnitude = mag;
    return sum;
}

void set_sfen(shogiban& b, const std::string& sfen) {
    piece_list list;
    int side;
    std::string error;
    ASSERT_TRUE(parse_sfen(sfen, list, side, &error)) << error;
    b.set_position(list, side, true);
}

// Plays random legal moves (full form) and calls visit after each; stops early when no move is left.
template <class Visit>
void random_game(shogiban& b, std::mt19937& rng, int plies, Visit visit) {
    for (int ply = 0; ply < plies; ++ply) {
        const std::vector<move_word> moves = legal_moves(b);
        if (moves.empty()) return;
        b.do_move(pick_move(moves, rng));
        visit();
    }
}

// The position seen from the other side: squares rotated, owners and the side to move swapped.
piece_list flipped(const shogiban& b) {
    piece_list list;
    b.get_position(list);
    for (piece_entry& e : list) {
        if (e.square > 1) e.square = 180 - e.square;
        if (e.square >= 1) e.owner = ~e.owner;
    }
    std::swap(list[0], list[1]);
    return list;
}

// The incrementally kept state equals a recomputation on a copy of the position. Hand pieces may sit in
// other slots in the copy, so keys are compared as sets.
void expect_state_matches_full(const shogiban& b, const char* when) {
    SCOPED_TRACE(when);
    const shogiban fresh(b);
    const eval_state& inc = b.eval;
    const eval_state& full = fresh.eval;
    EXPECT_EQ(inc.distance_sum, full.distance_sum);
    EXPECT_EQ(inc.material, full.material);
    EXPECT_EQ(inc.progress, full.progress);
    EXPECT_EQ(inc.king_square[0], full.king_square[0]);
    EXPECT_EQ(inc.king_square[1], full.king_square[1]);
    EXPECT_EQ(inc.king_pair_offset[0], full.king_pair_offset[0]);
    EXPECT_EQ(inc.king_pair_offset[1], full.king_pair_offset[1]);
    for (int i = 0; i < 40; ++i)
        if (b.pieces[i].square > 1) {
            EXPECT_EQ(inc.terms[i], full.terms[i]) << "piece " << i;
        }
    auto a = inc.keys, c = full.keys;
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    EXPECT_EQ(a, c);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(inc.piece_value_sum[k], full.piece_value_sum[k], 1e-6);
        EXPECT_NEAR(inc.pair_sum[k], full.pair_sum[k], 1e-6);
    }
    EXPECT_NEAR(inc.king_relative_sum, full.king_relative_sum, 1e-6);
    EXPECT_NEAR(inc.king_pair_sum, full.king_pair_sum, 1e-6);
}

// Everything a full move may change in the evaluation state.
struct eval_snapshot {
    eval_sums sums;
    std::array<int, 40> terms, keys;
    explicit eval_snapshot(const eval_state& s) : sums(s), terms(s.terms), keys(s.keys) {}
    bool operator==(const eval_snapshot&) const = default;
};

// Every third game starts from the two-piece handicap (the second player's rook and bishop absent), so that
// absent pieces take part.
void start_game(shogiban& b, int game) {
    if (game % 3 == 2) set_sfen(b, "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1");
}

class Evaluate : public testing::Test {
protected:
    void TearDown() override {
        set_style_scales(nullptr);
        std::fill(evalmodel::w, evalmodel::w + N, 0.0);
        evalmodel::expand_pairs();
        clear_eval_cache();
    }
};

}  // namespace

TEST_F(Evaluate, FeatureListSumsToTheValueOnRandomGamePositions) {
    random_weights(1);
    const int scales[3][4] = {{64, 64, 64, 64}, {0, 100, 32, 128}, {64, 7, 200, 1}};
    std::mt19937 rng(2);
    int positions = 0;
    for (int game = 0; game < 24; ++game) {
        set_style_scales(scales[game % 3]);
        shogiban b;
        start_game(b, game / 3);
        random_game(b, rng, 160, [&] {
            double magnitude;
            const double listed = feature_sum(b, &magnitude);
            ASSERT_NEAR(value_of(b), listed, 1e-9 * magnitude + 1e-6) << to_sfen(b);
            ++positions;
        });
    }
    EXPECT_GT(positions, 2000);

    // The list is appended to, not cleared.
    shogiban b;
    std::vector<eval_feature> features{{7, 0.5}};
    list_eval_features(b, features);
    ASSERT_GT(features.size(), 1u);
    EXPECT_EQ(features[0].index, 7);
    EXPECT_EQ(features[0].coefficient, 0.5);
}

TEST_F(Evaluate, IncrementalStateEqualsRecomputationThroughMovesAndUndos) {
    random_weights(3);
    std::mt19937 rng(4);
    for (int game = 0; game < 12; ++game) {
        shogiban b;
        start_game(b, game);
        random_game(b, rng, 120, [&] {
            expect_state_matches_full(b, "after a move");
            if (HasFailure()) FAIL() << to_sfen(b) << " after " << move_to_usi(b.move_at(b.ply() - 1));
        });
        // Take every move back: each undo restores the values exactly, king moves included.
        while (b.ply() > 0) {
            const move_word m = b.move_at(b.ply() - 1);
            b.undo_move();
            const eval_snapshot saved(b.eval);
            b.do_move(m);
            b.undo_move();
            ASSERT_TRUE(saved == eval_snapshot(b.eval)) << "undo of " << move_to_usi(m);
            expect_state_matches_full(b, "after an undo");
            if (HasFailure()) FAIL() << to_sfen(b);
        }
        EXPECT_TRUE(b.eval.history.empty());
        EXPECT_TRUE(b.eval.saved_terms.empty());
    }
}

TEST_F(Evaluate, NullMoveKeepsTheStateAndItsUndoRestoresIt) {
    random_weights(5);
    shogiban b;
    std::mt19937 rng(6);
    random_game(b, rng, 30, [] {});
    const eval_snapshot saved(b.eval);
    const double value = value_of(b);
    b.do_move(0);
    EXPECT_TRUE(saved == eval_snapshot(b.eval));
    EXPECT_EQ(value_of(b), value);
    b.undo_move();
    EXPECT_TRUE(saved == eval_snapshot(b.eval));
}

TEST_F(Evaluate, DistanceTermExamplesOnABoard) {
    struct Case { const char* what; const char* sfen; int slot; int term; };
    const Case cases[] = {
        {"pawn 5三, kings 5九 and 5一", "4k4/9/4P4/9/9/9/9/9/4K4 b - 1", 22, 39},
        {"lance 9五, kings 1九 and 1一", "8k/9/9/9/L8/9/9/9/8K b - 1", 18, -259},
        {"second player's lance 1五, kings 9一 and 9九", "k8/9/9/9/8l/9/9/9/K8 b - 1", 18, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shogiban b;
        set_sfen(b, c.sfen);
        EXPECT_EQ(b.eval.terms[c.slot], c.term);
        EXPECT_EQ(b.eval.distance_sum, c.term);
    }
}

TEST_F(Evaluate, StartPositionIsZeroWithAnyWeights) {
    for (unsigned seed : {7u, 8u, 9u}) {
        random_weights(seed);
        shogiban b;
        EXPECT_EQ(b.eval.progress, 0);
        EXPECT_EQ(static_cast<int>(value_of(b)), 0) << "seed " << seed;
    }
    evalmodel::set_defaults();
    shogiban b;
    EXPECT_EQ(static_cast<int>(value_of(b)), 0);
}

TEST_F(Evaluate, ColourFlipNegatesTheValue) {
    random_weights(10);
    evalmodel::w[477] = 0;  // the tokin count is the one term that is not symmetric
    std::mt19937 rng(11);
    int compared = 0;
    for (int game = 0; game < 8; ++game) {
        shogiban b;
        random_game(b, rng, 120, [&] {
            shogiban f;
            f.set_position(flipped(b), ~b.side(), true);
            double magnitude;
            feature_sum(b, &magnitude);
            ASSERT_NEAR(value_of(f), -value_of(b), 1e-9 * magnitude + 1e-6) << to_sfen(b);
            ++compared;
        });
    }
    EXPECT_GT(compared, 500);
}

TEST_F(Evaluate, TokinCountTermIsNotSymmetric) {
    only_weights({{477, 1.0}});
    shogiban b;
    set_sfen(b, "4k4/9/9/9/9/9/+P+P7/9/4K4 b - 1");
    EXPECT_EQ(value_of(b), -3.0);  // two first-player tokins: F += (-1 - 2) w
    set_sfen(b, "4k4/9/+p+p7/9/9/9/9/9/4K4 b - 1");
    EXPECT_EQ(value_of(b), 1.0);  // two second-player tokins: F += (2 - 1) w
    set_sfen(b, "4k4/9/9/9/9/9/+P8/9/4K4 b - 1");
    EXPECT_EQ(value_of(b), 0.0);  // one tokin: no term
}

TEST_F(Evaluate, CacheHitSetsTheFirstValueAndLeavesTheSecondAlone) {
    random_weights(12);
    shogiban b;
    std::mt19937 rng(13);
    random_game(b, rng, 40, [] {});
    clear_eval_cache();
    std::array<double, 2> first{0, 0};
    evaluate(b, first, 2);
    const double value = first[0] - first[1];
    ASSERT_NE(first[1], 0.0);

    std::array<double, 2> again{5, 123};
    evaluate(b, again, 2);
    EXPECT_EQ(again[0], value);
    EXPECT_EQ(again[1], 123);

    // The same placement with the other side to move hits the same entry.
    b.do_move(0);
    std::array<double, 2> other_side{0, 0};
    evaluate(b, other_side, 2);
    EXPECT_EQ(other_side[0], value);
    EXPECT_EQ(other_side[1], 0);
    b.undo_move();

    // Another thread index has its own cache and computes the value afresh.
    std::array<double, 2> elsewhere{0, 0};
    evaluate(b, elsewhere, 3);
    EXPECT_NE(elsewhere[1], 0.0);
    EXPECT_NEAR(elsewhere[0] - elsewhere[1], value, 1e-6);
}

TEST_F(Evaluate, KingAreaScaleAndBackRankWeights) {
    // Only the king-area attack weights: odd ones are read when the king stands on its own back rank.
    std::vector<std::pair<int, double>> area;
    shogiban b;
    set_sfen(b, "4k4/9/9/9/9/9/9/4g4/4K4 b G 1");  // gold on 5八 attacks around the first player's king
    std::vector<eval_feature> f;
    list_eval_features(b, f);
    int area_terms = 0;
    for (const eval_feature& e : f) {
        if (e.index < 253 || e.index > 288) continue;
        ++area_terms;
        // A king on its own back rank reads the second weight of each pair: 255 + 2 (row + 3 zone) + 1.
        EXPECT_EQ((e.index - 255) % 2, 1) << e.index;
        EXPECT_LT(e.coefficient, 0) << "terms of the second player's attack count against the first player";
    }
    EXPECT_GT(area_terms, 0);

    only_weights({});
    for (int i = 253; i <= 288; ++i) evalmodel::w[i] = 1 + i % 7;
    const double plain = value_of(b);
    ASSERT_NE(plain, 0.0);
    const int doubled[4] = {64, 64, 64, 128};
    set_style_scales(doubled);
    EXPECT_DOUBLE_EQ(value_of(b), 2 * plain);
    const int unit[4] = {64, 64, 64, 64};
    set_style_scales(unit);
    EXPECT_DOUBLE_EQ(value_of(b), plain);
}

TEST_F(Evaluate, SingleTermsWorkedOutByHand) {
    struct Case {
        const char* what;
        const char* sfen;
        int index;        // the one weight set to 1
        double expected;  // F - G
    };
    const Case cases[] = {
        {"undefended gold", "4k4/9/9/9/8G/9/9/9/4K4 b - 1", 449'560 + 7, -1},
        {"gold exposed to a pawn drop, enemy holds two pawns (first weight)", "4k4/9/9/9/9/9/4G4/9/4K4 b 2p 1",
         449'576 + 14, -1},
        {"gold exposed to a pawn drop, enemy holds two pawns (second weight)", "4k4/9/9/9/9/9/4G4/9/4K4 b 2p 1",
         449'577 + 14, -1},
        {"gold exposed to a pawn drop, enemy holds one pawn", "4k4/9/9/9/9/9/4G4/9/4K4 b p 1", 449'577 + 14, 0},
        {"gold in the middle is not exposed to a pawn drop", "4k4/9/9/9/4G4/9/9/9/4K4 b 2p 1", 449'576 + 14, 0},
        // Gold 5五 attacked by a silver, undefended, 4 from its king: late factor l = phase 5 / 128.
        {"attacked gold", "4k4/9/9/4s4/4G4/9/9/9/4K4 b - 1", 453'192 + 256 * (4 + 9) + 16 * 7 + 8, 5 / 128.0},
        {"knight with own pieces on both jump squares", "4k4/9/9/9/9/3G1G3/9/4N4/4K4 b - 1", 250, -2},
        // 5九 opens two diagonals and both ±1 lines, 1一 one of each; ±17 lines cancel.
        {"open diagonals", "8k/9/9/9/9/9/9/9/4K4 b - 1", 442, -1},
        {"open ranks", "8k/9/9/9/9/9/9/9/4K4 b - 1", 438, -1},
        {"open files", "8k/9/9/9/9/9/9/9/4K4 b - 1", 440, 0},
        // Rook 9九: eight squares up the file and three along the rank are safe (5九 is its own king).
        {"rook mobility 11, early", "4k4/9/9/9/9/9/9/9/R3K4 b - 1", 534 + 2 * 11, 1},
        // Gold 5八 next to the first player's back-rank king: one attack on 5七, and on 5九 x=1, y=0 gives
        // v = 5, weight 4: 4 x 5 / 25 on the back-rank weight of zone 0, row 0.
        {"attack two ranks in front of a back-rank king", "4k4/9/9/9/9/9/9/4g4/4K4 b - 1", 481, -1},
        {"attack on the king square", "4k4/9/9/9/9/9/9/4g4/4K4 b - 1", 256, -0.8},
        // A pawn 5三 two ranks in front of the enemy king: progress 9, l = 4 / 128.
        {"pawn in front of the enemy king", "4k4/9/4P4/9/9/9/9/9/4K4 b - 1", 293, 4 / 128.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        only_weights({{c.index, 1.0}});
        shogiban b;
        set_sfen(b, c.sfen);
        EXPECT_DOUBLE_EQ(value_of(b), c.expected);
        EXPECT_DOUBLE_EQ(feature_sum(b), c.expected);
    }
}

TEST_F(Evaluate, PositionsWithoutKingsEvaluateSafely) {
    random_weights(14);
    const char* const positions[] = {
        "8k/9/9/9/9/9/9/9/9 b 2R2B4G4S4N4L18P 1",  // a mate problem: only the defending king
        "9/9/9/9/4P4/9/9/9/9 b - 1",               // no king at all
    };
    for (const char* sfen : positions) {
        SCOPED_TRACE(sfen);
        shogiban b;
        set_sfen(b, sfen);
        EXPECT_EQ(b.eval.king_relative_sum, 0.0);
        EXPECT_EQ(b.eval.king_pair_sum, 0.0);
        double magnitude;
        const double listed = feature_sum(b, &magnitude);
        EXPECT_NEAR(value_of(b), listed, 1e-9 * magnitude + 1e-6);
        // Full moves keep the state consistent there too.
        std::mt19937 rng(15);
        random_game(b, rng, 20, [&] {
            const double sum = feature_sum(b, &magnitude);
            ASSERT_NEAR(value_of(b), sum, 1e-9 * magnitude + 1e-6) << to_sfen(b);
        });
    }
}

TEST_F(Evaluate, AbsentPiecesCountTheSameWhateverTheirOwnerField) {
    random_weights(16);
    piece_list list;
    int side;
    ASSERT_TRUE(parse_sfen("lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", list, side));
    std::vector<double> values;
    for (int owner : {FIRST, SECOND, ABSENT_OWNER}) {
        for (piece_entry& e : list)
            if (e.square == 0) e.owner = owner;
        shogiban b;
        b.set_position(list, side, true);
        values.push_back(value_of(b));
        values.push_back(value_of(shogiban(b)));  // a copy exports the absent pieces with owner 999
    }
    for (double v : values) EXPECT_DOUBLE_EQ(v, values[0]);
}

TEST_F(Evaluate, DefaultWeightsValueMaterial) {
    evalmodel::set_defaults();
    shogiban b;
    // A gold in hand against nothing: 660 early and late, plus the hand-count weight (0 by default).
    set_sfen(b, "4k4/9/9/9/9/9/9/9/4K4 b G 1");
    const double v = value_of(b);
    EXPECT_GT(v, 600);
    EXPECT_LT(v, 720);
    set_sfen(b, "4k4/9/9/9/9/9/9/9/4K4 w g 1");
    EXPECT_NEAR(value_of(b), -v, 1e-9);
}

TEST(EvaluateEmptyModel, WarningIsGivenOnceAndOnlyWhenAValueIsComputed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto set_up_then_evaluate_twice = [] {
        std::fill(evalmodel::w, evalmodel::w + N, 0.0);
        shogiban a;
        shogiban b(a);
        b.refresh();
        std::cerr << "set up" << std::endl;  // set-ups and copies need no weights: nothing before this
        std::array<double, 2> out{};
        evaluate(a, out, 0);
        set_sfen(b, "4k4/9/9/9/9/9/9/9/4K4 b G 1");
        evaluate(b, out, 0);
    };
    EXPECT_EXIT(
        {
            set_up_then_evaluate_twice();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^set up\nwarning: evalmodel is empty\n$");
}
