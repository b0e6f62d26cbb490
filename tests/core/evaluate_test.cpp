#include "core/evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/eval_cache.h"
#include "core/eval_state.h"
#include "core/evalmodel.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"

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
        move_list moves;
        if (generate_legal_moves(b, moves) == 0) return;
        std::vector<move_word> all;
        for (auto& n : moves) all.push_back(n.move);
        b.do_move(all[rng() % all.size()]);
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

bool same_values(const eval_values& a, const eval_values& b) {
    return a.terms == b.terms && a.keys == b.keys && a.distance_sum == b.distance_sum && a.material == b.material &&
           a.progress == b.progress && a.king_square[0] == b.king_square[0] && a.king_square[1] == b.king_square[1] &&
           a.piece_value_sum[0] == b.piece_value_sum[0] && a.piece_value_sum[1] == b.piece_value_sum[1] &&
           a.pair_sum[0] == b.pair_sum[0] && a.pair_sum[1] == b.pair_sum[1] &&
           a.king_relative_sum == b.king_relative_sum && a.king_pair_sum == b.king_pair_sum &&
           a.king_pair_offset[0] == b.king_pair_offset[0] && a.king_pair_offset[1] == b.king_pair_offset[1];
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
        random_game(b, rng, 160, [&] {
            double magnitude;
            const double listed = feature_sum(b, &magnitude);
            ASSERT_NEAR(value_of(b), listed, 1e-9 * magnitude + 1e-6) << to_sfen(b);
            ++positions;
        });
    }
    EXPECT_GT(positions, 2000);
}

TEST_F(Evaluate, IncrementalStateEqualsRecomputationThroughMovesAndUndos) {
    random_weights(3);
    std::mt19937 rng(4);
    for (int game = 0; game < 12; ++game) {
        shogiban b;
        std::vector<eval_values> before;
        random_game(b, rng, 120, [&] {
            expect_state_matches_full(b, "after a move");
            if (HasFailure()) FAIL() << to_sfen(b) << " after " << move_to_usi(b.move_at(b.ply() - 1));
        });
        // Take every move back: each undo restores the values exactly, king moves included.
        while (b.ply() > 0) {
            const move_word m = b.move_at(b.ply() - 1);
            b.undo_move();
            const eval_values saved = b.eval;
            b.do_move(m);
            b.undo_move();
            ASSERT_TRUE(same_values(saved, b.eval)) << "undo of " << move_to_usi(m);
            expect_state_matches_full(b, "after an undo");
            if (HasFailure()) FAIL() << to_sfen(b);
        }
        EXPECT_TRUE(b.eval.history.empty());
    }
}

TEST_F(Evaluate, NullMoveKeepsTheStateAndItsUndoRestoresIt) {
    random_weights(5);
    shogiban b;
    std::mt19937 rng(6);
    random_game(b, rng, 30, [] {});
    const eval_values saved = b.eval;
    const double value = value_of(b);
    b.do_move(0);
    EXPECT_TRUE(same_values(saved, b.eval));
    EXPECT_EQ(value_of(b), value);
    b.undo_move();
    EXPECT_TRUE(same_values(saved, b.eval));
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

TEST(EvaluateEmptyModel, WarningIsGivenOncePerProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fill(evalmodel::w, evalmodel::w + N, 0.0);
            shogiban a;
            shogiban b(a);
            b.refresh();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^warning: evalmodel is empty\n$");
}
