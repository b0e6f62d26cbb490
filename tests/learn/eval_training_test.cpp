// Weight fitting: known weights recovered from a small synthetic set (directly, through a shared pair factor and
// beside a constant part of the value), the logistic scale of scored results, and the search's evaluation
// against the fit's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/sfen.h"
#include "learn/eval_factors.h"
#include "learn/eval_training.h"
#include "search/node_search.h"
#include "search/searcher.h"
#include "tests/search/search_test_util.h"
#include "tests/support/random_games.h"

namespace {

// Samples over three features, each with coefficients -2..2, and a target that is exactly the logistic of
// the known weights.
struct synthetic_set {
    std::vector<std::array<int, 3>> x;
    std::vector<float> targets;
    std::vector<std::size_t> train, valid;
};

synthetic_set make_set(const double (&w)[3], double scale, int count) {
    synthetic_set s;
    std::mt19937 rng(5);
    for (int i = 0; i < count; ++i) {
        std::array<int, 3> x;
        double v = 0;
        for (int k = 0; k < 3; ++k) {
            x[k] = static_cast<int>(rng() % 5) - 2;
            v += x[k] * w[k];
        }
        s.x.push_back(x);
        s.targets.push_back(static_cast<float>(1 / (1 + std::exp(-v / scale))));
        (i % 5 == 0 ? s.valid : s.train).push_back(static_cast<std::size_t>(i));
    }
    return s;
}

TEST(EvalTraining, RecoversKnownWeightsOfASyntheticSet) {
    const double known[3] = {300, -150, 40};
    const synthetic_set set = make_set(known, 400, 2000);
    const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f, pair_keys&) {
        for (int k = 0; k < 3; ++k) f.push_back({k + 1, static_cast<double>(set.x[i][static_cast<std::size_t>(k)])});
        return 0.0;
    };
    for (int threads : {1, 3}) {
        std::vector<double> w(5, 0.0);  // indexes 0 and 4 are never used and stay 0
        fit_options o;
        o.scale = 400;
        o.threads = threads;
        o.max_passes = 200;
        const std::vector<fit_pass> passes = fit_weights(w, features, set.targets, set.train, set.valid, o);
        ASSERT_FALSE(passes.empty());
        EXPECT_LT(passes.back().valid_loss, passes.front().valid_loss);
        EXPECT_NEAR(w[1], 300, 6) << threads;
        EXPECT_NEAR(w[2], -150, 6) << threads;
        EXPECT_NEAR(w[3], 40, 6) << threads;
        EXPECT_EQ(w[0], 0);
        EXPECT_EQ(w[4], 0);
    }
}

// Two positions whose searched value and game result disagree, each with a weight of its own: the fit drives
// each position's sigmoid to lambda x sigmoid(value / S_teacher) + (1 - lambda) x result, for every lambda.
TEST(EvalTraining, TheTargetMixesTheSearchValueAndTheResult) {
    struct toy {
        double score, outcome;
    };
    const toy positions[2] = {{400, 0.0}, {-400, 1.0}};  // ahead by the search and lost; behind and won
    const double teacher_scale = 400, scale = 500;
    const double ahead = 1 / (1 + std::exp(-1.0));
    for (const double lambda : {0.0, 0.25, 0.5, 0.9}) {
        std::vector<float> targets;
        for (const toy& t : positions) targets.push_back(static_cast<float>(mixed_target(t.score, teacher_scale, t.outcome, lambda)));
        EXPECT_NEAR(targets[0], lambda * ahead, 1e-6) << lambda;
        EXPECT_NEAR(targets[1], lambda * (1 - ahead) + (1 - lambda), 1e-6) << lambda;
        const feature_source features = [](std::size_t i, std::vector<eval_feature>& f, pair_keys&) {
            f.push_back({static_cast<int>(i) + 1, 1.0});
            return 0.0;
        };
        std::vector<double> w(3, 0.0);
        fit_options o;
        o.scale = scale;
        o.max_passes = 100;
        fit_weights(w, features, targets, {0, 1}, {}, o);
        for (int i = 0; i < 2; ++i) {
            // A target of 0 or 1 has no finite weight: the fit only heads that way.
            const double fitted = 1 / (1 + std::exp(-w[static_cast<std::size_t>(i) + 1] / scale));
            EXPECT_NEAR(fitted, targets[static_cast<std::size_t>(i)], lambda == 0 ? 0.05 : 0.002) << lambda << " " << i;
        }
    }
}

// A sample's constant (an exchange gain) is part of its value and no weight's: the fit recovers the weights of
// targets made with constants that go with feature 0, where a fit blind to them would give feature 0 about 500.
TEST(EvalTraining, TheConstantPartOfAValueIsKeptOutOfTheWeights) {
    const double known[3] = {300, -150, 40};
    const synthetic_set set = make_set(known, 400, 2000);
    const auto constant = [&](std::size_t i) { return 200.0 * set.x[i][0] + (static_cast<int>(i % 7) - 3) * 30; };
    std::vector<float> targets(set.targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        double v = constant(i);
        for (int k = 0; k < 3; ++k) v += set.x[i][static_cast<std::size_t>(k)] * known[k];
        targets[i] = static_cast<float>(1 / (1 + std::exp(-v / 400)));
    }
    const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f, pair_keys&) {
        for (int k = 0; k < 3; ++k) f.push_back({k, static_cast<double>(set.x[i][static_cast<std::size_t>(k)])});
        return constant(i);
    };
    std::vector<double> w(3, 0.0);
    fit_options o;
    o.scale = 400;
    o.max_passes = 200;
    const std::vector<fit_pass> passes = fit_weights(w, features, targets, set.train, set.valid, o);
    EXPECT_LT(passes.back().valid_loss, passes.front().valid_loss);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(w[k], known[k], 6) << k;
}

// Piece-pair key of a board piece: rank and file 1..9, kind code (1 rook, 9 pawn), second player or not.
int board_key(int rank, int file, int code, bool second) { return 20 * (9 * (rank - 1) + file - 1) + (second ? 10 : 0) + code; }

// What a pair adds per unit of the early phase: sign x factor x its early weight.
double pair_value(const std::vector<double>& w, int a, int b) {
    const pair_index p = piece_pair_index(a, b);
    return p.sign * p.factor * w[static_cast<std::size_t>(PIECE_PAIR_BASE + 2 * p.index)];
}

TEST(EvalTraining, ASharedPairFactorCarriesToEveryPairOfItsPattern) {
    init_ppkey_mirror();
    // Trained: a first-player rook on rank 4 file 4 with a first-player pawn on rank 5 file 5.
    const int rook = board_key(4, 4, 1, false), pawn = board_key(5, 5, 9, false);
    const pair_index trained = piece_pair_index(rook, pawn);
    const double value = 120;  // the pattern's value per unit
    std::mt19937 rng(9);
    std::vector<int> x;
    std::vector<float> targets;
    std::vector<std::size_t> train, valid;
    for (int i = 0; i < 1500; ++i) {
        x.push_back(static_cast<int>(rng() % 5) - 2);
        targets.push_back(static_cast<float>(1 / (1 + std::exp(-x.back() * value / 400))));
        (i % 5 == 0 ? valid : train).push_back(static_cast<std::size_t>(i));
    }
    const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f, pair_keys&) {
        f.push_back({PIECE_PAIR_BASE + 2 * trained.index, x[i] * trained.sign * trained.factor});
        eval_factors::add_factor_features(f);
        return 0.0;
    };
    std::vector<double> w(eval_factors::END, 0.0);
    fit_options o;
    o.scale = 400;
    o.max_passes = 200;
    // Only the offset factor may learn: the pairs' own weights are frozen and the piece factors pinned at 0.
    o.frozen.assign(w.size(), false);
    std::fill(o.frozen.begin() + PIECE_PAIR_BASE, o.frozen.begin() + evalmodel::NUM_FEATURES, true);
    o.ranges.push_back({eval_factors::PIECE_BASE, eval_factors::OFFSET_BASE, 1e3});
    fit_weights(w, features, targets, train, valid, o);
    eval_factors::bake(w);
    ASSERT_EQ(w.size(), static_cast<std::size_t>(evalmodel::NUM_FEATURES));

    struct {
        const char* what;
        int a, b;
        double expected;
    } cases[] = {
        {"the trained pair", rook, pawn, value},
        {"the same placement elsewhere", board_key(2, 6, 1, false), board_key(3, 7, 9, false), value},
        {"its left-right mirror", board_key(7, 3, 1, false), board_key(8, 2, 9, false), value},
        {"its colour flip counts for the other side", board_key(6, 6, 1, true), board_key(5, 5, 9, true), -value},
        {"another offset learns nothing", board_key(4, 4, 1, false), board_key(6, 4, 9, false), 0},
        {"other kinds learn nothing", board_key(4, 4, 3, false), board_key(5, 5, 9, false), 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(pair_value(w, c.a, c.b), c.expected, 4) << c.what;
}

// The fit of real positions with every weight training, the pair features given as keys and computed in each
// iteration, against the same fit with them listed one by one (and their factors listed too when factorised):
// the same losses pass by pass and the same weights.
TEST(EvalTraining, PairKeysFitAsTheListedPairFeatures) {
    evalmodel::set_defaults();
    std::mt19937 rng(23);
    std::vector<std::pair<piece_list, int>> positions;
    std::vector<float> targets;
    std::vector<std::size_t> train, valid;
    for (unsigned game = 0; game < 6; ++game) {
        shogiban b;
        for (int ply = 0; ply < 90; ++ply) {
            const std::vector<move_word> moves = legal_moves(b);
            if (moves.empty()) break;
            b.do_move(pick_move(moves, rng));
            if (ply % 3) continue;
            piece_list list;
            b.get_position(list);
            (positions.size() % 5 == 0 ? valid : train).push_back(positions.size());
            positions.emplace_back(list, b.side());
            targets.push_back(std::uniform_real_distribution<float>(0.1f, 0.9f)(rng));
        }
    }
    struct {
        const char* what;
        bool factorised, pairs_frozen;
    } cases[] = {
        {"pairs trained", false, false},
        {"pairs trained through their factors", true, false},
        {"pairs frozen, their sums folded", false, true},
    };
    // Each case three ways: the features listed, compact and kept, compact and made afresh in every pass.
    for (const auto& c : cases) {
        std::vector<double> fits[3];
        std::vector<fit_pass> passes[3];
        for (int form = 0; form < 3; ++form) {
            const bool compact = form > 0;
            const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f, pair_keys& pairs) {
                shogiban b;
                b.set_position(positions[i].first, positions[i].second, true);
                if (compact) {
                    compact_features(b, f, pairs);
                    return 0.0;
                }
                list_eval_features(b, f);
                if (c.factorised) eval_factors::add_factor_features(f);
                return 0.0;
            };
            std::vector<double>& w = fits[form];
            w.assign(evalmodel::w, evalmodel::w + evalmodel::NUM_FEATURES);
            if (c.factorised) w.resize(eval_factors::END, 0.0);
            fit_options o;
            o.scale = 1000;
            o.l2 = 1e-6;
            o.threads = 2;
            o.max_passes = 4;
            o.patience = 10;
            o.factorised = c.factorised && compact;
            o.stream = form == 2;
            if (c.pairs_frozen) {
                o.frozen.assign(w.size(), false);
                std::fill(o.frozen.begin() + PIECE_PAIR_BASE, o.frozen.begin() + KING_PAIR_BASE, true);
            }
            passes[form] = fit_weights(w, features, targets, train, valid, o);
        }
        for (int form = 1; form < 3; ++form) {
            ASSERT_EQ(passes[0].size(), passes[form].size()) << c.what << " form " << form;
            for (std::size_t k = 0; k < passes[0].size(); ++k) {
                EXPECT_NEAR(passes[0][k].train_loss, passes[form][k].train_loss, 1e-7) << c.what << " form " << form << " pass " << k;
                EXPECT_NEAR(passes[0][k].valid_loss, passes[form][k].valid_loss, 1e-7) << c.what << " form " << form << " pass " << k;
            }
        }
        ASSERT_EQ(passes[0].size(), 5u) << c.what;
        EXPECT_LT(passes[1].back().train_loss, passes[1].front().train_loss - 0.01) << c.what;
        if (c.factorised)
            for (std::vector<double>& w : fits) eval_factors::bake(w);
        std::size_t moved = 0, moved_pairs = 0;
        for (std::size_t k = 0; k < fits[0].size(); ++k) {
            for (int form = 1; form < 3; ++form)
                ASSERT_NEAR(fits[0][k], fits[form][k], 1e-3 * (1 + std::abs(fits[0][k]))) << c.what << " form " << form << " weight " << k;
            if (fits[1][k] != evalmodel::w[k]) {
                ++moved;
                moved_pairs += k >= PIECE_PAIR_BASE && k < KING_PAIR_BASE;
            }
        }
        EXPECT_GT(moved, 100u) << c.what;
        if (c.pairs_frozen) EXPECT_EQ(moved_pairs, 0u);
        else EXPECT_GT(moved_pairs, 1000u) << c.what;
    }
}

TEST(EvalTraining, FrozenWeightsKeepTheirValues) {
    const double known[3] = {300, -150, 40};
    const synthetic_set set = make_set(known, 400, 500);
    const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f, pair_keys&) {
        for (int k = 0; k < 3; ++k) f.push_back({k, static_cast<double>(set.x[i][static_cast<std::size_t>(k)])});
        return 0.0;
    };
    std::vector<double> w = {0, 0, 7};
    fit_options o;
    o.scale = 400;
    o.max_passes = 5;
    o.frozen = {false, false, true};
    fit_weights(w, features, set.targets, set.train, set.valid, o);
    EXPECT_EQ(w[2], 7);
    EXPECT_GT(w[0], 100);
    EXPECT_LT(w[1], -50);
}

TEST(EvalTraining, StopsWhenValidationRisesAndKeepsTheBestPass) {
    // Training pulls the one weight up without bound; validation wants sigmoid(w) = 0.6, so it first improves
    // and then worsens.
    const std::vector<float> targets = {1, 1, 0.6f, 0.6f};
    const feature_source features = [](std::size_t, std::vector<eval_feature>& f, pair_keys&) {
        f.push_back({0, 1.0});
        return 0.0;
    };
    for (int patience : {1, 3}) {
        std::vector<double> w = {0.0};
        fit_options o;
        o.scale = 1;
        o.max_passes = 50;
        o.patience = patience;
        const std::vector<fit_pass> passes = fit_weights(w, features, targets, {0, 1}, {2, 3}, o);
        ASSERT_GT(passes.size(), static_cast<std::size_t>(patience) + 1);
        EXPECT_EQ(passes.front().pass, 0);
        EXPECT_NEAR(passes.front().valid_loss, logistic_loss(0, 1, 0.6f), 1e-12);
        const std::size_t kept = passes.size() - 1 - static_cast<std::size_t>(patience);
        EXPECT_GT(kept, 0u);
        for (std::size_t k = 0; k < passes.size(); ++k) {
            if (k == kept) continue;
            EXPECT_GT(passes[k].valid_loss, passes[kept].valid_loss) << k;
        }
        for (std::size_t k = 1; k < passes.size(); ++k) EXPECT_LT(passes[k].train_loss, passes[k - 1].train_loss);
        // The weight left is the kept iterate's.
        EXPECT_NEAR(logistic_loss(w[0], 1, 0.6f), passes[kept].valid_loss, 1e-12);
    }
}

TEST(EvalTraining, FitsTheLogisticScaleOfResults) {
    std::mt19937 rng(3);
    std::vector<double> values, outcomes;
    for (int i = 0; i < 20000; ++i) {
        const double v = static_cast<double>(static_cast<int>(rng() % 4001) - 2000);
        const double p = 1 / (1 + std::exp(-v / 600));
        values.push_back(v);
        outcomes.push_back(std::uniform_real_distribution<double>(0, 1)(rng) < p ? 1.0 : 0.0);
    }
    EXPECT_NEAR(fit_sigmoid_scale(values, outcomes), 600, 40);
    EXPECT_EQ(fit_sigmoid_scale({}, {}), 0);
}

TEST(EvalTraining, MeasuresHowValuesAgreeWithATeacher) {
    const std::vector<double> scores = {-300, -100, 0, 200, 500};
    const std::vector<double> outcomes = {0, 0, 1, 1, 1};
    const struct {
        std::vector<double> values;
        double correlation, slope;
    } cases[] = {
        {{-600, -200, 0, 400, 1000}, 1, 0.5},    // the teacher's scores in twice its unit
        {{300, 100, 0, -200, -500}, -1, -1},     // the wrong sign
        {{-500, -300, -200, 0, 300}, 1, 0.7021}, // an offset of -200: still correlated, the slope through 0 moves
        {{7, 7, 7, 7, 7}, 0, 2100.0 / 245},      // no spread: no correlation
    };
    for (const auto& c : cases) {
        const value_agreement a = measure_agreement(c.values, scores, outcomes);
        EXPECT_NEAR(a.correlation, c.correlation, 1e-9) << c.values[0];
        EXPECT_NEAR(a.slope, c.slope, 1e-4) << c.values[0];
        // The loss is taken at the values' best scale.
        const auto loss_at = [&](double scale) {
            double sum = 0;
            for (std::size_t i = 0; i < scores.size(); ++i) sum += logistic_loss(c.values[i], scale, outcomes[i]);
            return sum / 5;
        };
        EXPECT_NEAR(a.result_loss, loss_at(a.scale), 1e-12) << c.values[0];
        EXPECT_LE(a.result_loss, loss_at(a.scale * 0.8) + 1e-9) << c.values[0];
        EXPECT_LE(a.result_loss, loss_at(std::min(a.scale * 1.25, 100000.0)) + 1e-9) << c.values[0];
    }
    // Values that order the results better lose less against them.
    EXPECT_LT(measure_agreement(cases[0].values, scores, outcomes).result_loss,
              measure_agreement(cases[1].values, scores, outcomes).result_loss);
    const value_agreement none = measure_agreement({}, {}, {});
    EXPECT_EQ(none.correlation, 0);
    EXPECT_EQ(none.result_loss, 0);
}

// The search's evaluation (the incremental state after full moves and undos, from the side to move, truncated)
// against the value the fit computes from a fresh board's features, with every weight random.
TEST(EvalTraining, TheSearchEvaluatesAsTheFitDoes) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int i = 0; i < evalmodel::NUM_FEATURES; ++i) evalmodel::w[i] = u(rng);
    evalmodel::expand_pairs();
    int compared = 0;
    auto expect_same = [&](const shogiban& b, const std::string& where) {
        clear_eval_cache();
        piece_list position;
        b.get_position(position);
        const auto fit = static_cast<int>(feature_value(position, b.side(), evalmodel::w));
        EXPECT_NEAR(evaluate_for_side(b, 0), b.side() == FIRST ? fit : -fit, 1) << where;
        ++compared;
    };
    const char* sfens[] = {
        "l6nl/1r1sgk3/p1npppb1p/2p3pp1/1p7/2P1P1P2/PPSP1P1PP/1BG2S1R1/LN1GK2NL w GS 1",  // hands, second to move
        "4k4/9/4P4/9/9/9/9/9/4K4 b RBGSNL2Prbgsnl15p 1",                                  // full hands
        "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",                  // a lance short
        "4k4/4+R4/9/9/9/9/9/4+b4/4K4 b - 1",                                                // promoted, near kings
    };
    for (const char* sfen : sfens) expect_same(*sfen_board(sfen), sfen);
    for (unsigned game = 0; game < 4; ++game) {
        shogiban b;
        for (int ply = 0; ply < 110; ++ply) {
            const std::vector<move_word> moves = legal_moves(b);
            if (moves.empty()) break;
            // A move tried and taken back leaves the state as it was.
            b.do_move(pick_move(moves, rng));
            expect_same(b, "after a move tried");
            b.undo_move();
            expect_same(b, "after its undo");
            b.do_move(pick_move(moves, rng));
            expect_same(b, "after a move");
            if (HasFailure()) FAIL() << "game " << game << " ply " << ply;
        }
    }
    EXPECT_GT(compared, 1000);
    evalmodel::set_defaults();
}

}  // namespace
