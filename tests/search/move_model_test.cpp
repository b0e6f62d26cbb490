// The move-prediction model: costs from probabilities, the scorer's features (hand-checked indexes, the
// index range, the list against the score, side symmetry), predict_moves, and the engine without a
// complete model file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>

#include "../platform/temp_folder.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "platform/folders.h"
#include "search/move_model.h"
#include "search/move_order.h"
#include "search/root_search.h"
#include "search/searcher.h"
#include "search/see.h"
#include "search_test_util.h"
#include "tests/support/random_games.h"

namespace {

// A complete model with every weight 0, or with random weights in -1..1.
maxent_float_model zero_model() {
    maxent_float_model m;
    m.w.assign(MOVE_MODEL_WEIGHTS, 0.0);
    m.num_weights = m.w.size();
    return m;
}

maxent_float_model random_model(unsigned seed) {
    maxent_float_model m = zero_model();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (double& x : m.w) x = d(rng);
    return m;
}

move_word last_move(const shogiban& b) { return b.ply() > 0 ? b.move_at(b.ply() - 1) : 0; }

std::vector<move_feature> features(shogiban& b, move_word m, move_word prev) {
    move_context cx;
    cx.build(0, b);
    std::vector<move_feature> f;
    list_move_features(f, true, 0, b, cx, m, prev);
    return f;
}

bool has_index(const std::vector<move_feature>& f, int index) {
    return std::any_of(f.begin(), f.end(), [&](const move_feature& x) { return x.index == index; });
}
double value_of(const std::vector<move_feature>& f, int index) {
    for (const move_feature& x : f)
        if (x.index == index) return x.value;
    return std::nan("");
}

// The position seen from the other side: the board turned, the owners and the side to move swapped.
std::unique_ptr<shogiban> turned(const shogiban& b) {
    piece_list list;
    b.get_position(list);
    for (piece_entry& e : list) {
        if (e.square > 1) e.square = mirror_square(e.square);
        if (e.owner != ABSENT_OWNER) e.owner = ~e.owner;
    }
    std::swap(list[0], list[1]);
    auto t = std::make_unique<shogiban>();
    t->set_position(list, ~b.side());
    return t;
}
move_word turned_move(move_word m) {
    if (is_null_move(m)) return m;
    const int from = move_from(m) > 1 ? mirror_square(move_from(m)) : move_from(m);
    return (m & ~0xffffu) | move_word(mirror_square(move_to(m))) << 8 | move_word(from);
}

// Positions of random games at several lengths, both sides to move, opening to late endgame.
std::vector<std::unique_ptr<shogiban>> random_positions() {
    std::vector<std::unique_ptr<shogiban>> out;
    for (unsigned seed = 1; seed <= 6; ++seed)
        for (int plies : {0, 7, 30, 61, 110, 170}) out.push_back(replay(random_game(seed, plies)));
    // Mate problems: the attacker has no king.
    out.push_back(sfen_board("7nl/6k2/6pp1/9/8p/9/9/9/9 b RBG2S 1"));
    out.push_back(sfen_board("l1g5l/2s1k2p1/p1ppppn1p/9/9/9/9/9/9 b RGS 1"));
    return out;
}

std::vector<int> changed(const shogiban& b, move_word m) {
    square_list l(0);
    move_changed_squares(b, m, l);
    std::vector<int> v;
    for (const list_node& n : l) v.push_back(int(n.move));
    return v;
}

TEST(MoveModelChangedSquares, LinesUncoveredAndReached) {
    // Rook drop on 5e: up past the own gold on 5c one square more (a gold steps up), left past the own
    // rook on 2e to the edge (it slides that way), down to the own silver on 5g (it does not step down),
    // right to the enemy pawn on 7e.
    auto b = sfen_board("8k/9/4G4/9/2p4R1/9/4S4/9/4K4 b R 1");
    const auto sq = [](int f, int r) { return square(f, r); };
    EXPECT_EQ(changed(*b, make_drop(sq(5, 5), ROOK)),
              (std::vector<int>{sq(5, 4), sq(5, 3), sq(5, 2), sq(4, 5), sq(3, 5), sq(2, 5), sq(1, 5), sq(5, 6),
                                sq(5, 7), sq(6, 5), sq(7, 5)}));
    // The rook on 2e to 2c: squares it already reached and its own square are left out.
    EXPECT_EQ(changed(*b, usi(*b, "2e2c")), (std::vector<int>{sq(1, 3), sq(3, 3), sq(4, 3), sq(5, 3), sq(6, 3)}));
    // The opening pawn push uncovers the bishop's diagonal up to the pawn on 3c, then reaches 7e.
    shogiban start;
    EXPECT_EQ(changed(start, usi(start, "7g7f")), (std::vector<int>{sq(6, 6), sq(5, 5), sq(4, 4), sq(3, 3), sq(7, 5)}));
    // A knight reaches its two squares only; for the second player they lie the other way.
    auto k = sfen_board("4k4/9/9/9/9/9/9/9/1N2K4 b - 1");
    EXPECT_EQ(changed(*k, usi(*k, "8i7g")), (std::vector<int>{sq(6, 5), sq(8, 5)}));
    auto g = sfen_board("4k2n1/9/9/9/9/9/9/9/4K4 w - 1");
    EXPECT_EQ(changed(*g, usi(*g, "2a3c")), (std::vector<int>{sq(4, 5), sq(2, 5)}));
}

TEST(MoveModelContext, ThreatsAndBestCapture) {
    // The first player's silver on 5e is attacked by a pawn and, along a free diagonal, by a bishop; the
    // silver can take the pawn.
    auto b = sfen_board("8k/1b7/9/4p4/4S4/9/9/9/4K4 b - 1");
    move_context cx;
    cx.build(0, *b);
    const int silver = square(5, 5), pawn = square(5, 4), bishop = square(8, 2);
    EXPECT_EQ(cx.threat[move_context::cell(silver)], 1100) << "a silver lost for nothing, light form";
    EXPECT_EQ(cx.threatened_square, silver);
    EXPECT_EQ(cx.threat_origin_count[move_context::cell(pawn)], 1) << "the pawn heads the attack list";
    EXPECT_EQ(cx.slider_step[move_context::cell(bishop)], 16);
    EXPECT_EQ(cx.best_capture_square, pawn);
    EXPECT_GT(cx.capture_gain[move_context::cell(pawn)], 0);
    EXPECT_EQ(std::count_if(cx.threat.begin(), cx.threat.end(), [](int x) { return x != 0; }), 1);
}

TEST(MoveModelCost, FromProbability) {
    const struct {
        double p;
        int cost;
    } cases[] = {
        {1.0, 0},     {0.5, 65},    {0.25, 130},   {1.0 / 3, 103},
        {0.1, 215},   {0.01, 431},  {1e-12, 2000},  // 65 x log2(1e12) = 2591: capped
        {0.0, 2000},  {std::nan(""), 2000},
    };
    for (const auto& c : cases) EXPECT_EQ(move_cost_of_probability(c.p), c.cost) << c.p;
}

TEST(MoveModelPredict, EqualScoresShareTheProbability) {
    // With every weight 0 all n moves score alike: p = 1/n. A list may repeat a move.
    const maxent_float_model model = zero_model();
    shogiban b;
    move_context cx;
    cx.build(0, b);
    const move_word m = usi(b, "7g7f");
    const struct {
        std::size_t n;
        int cost;
    } cases[] = {{1, 0}, {2, 65}, {3, 103}, {4, 130}, {10, 215}, {100, 431}};
    for (const auto& c : cases) {
        std::vector<move_word> moves(c.n, with_cost(m, 777));
        EXPECT_EQ(predict_moves(0, b, cx, moves, 0, model), 0);
        for (move_word x : moves) {
            EXPECT_EQ(move_cost(x), c.cost) << c.n;
            EXPECT_EQ(move_body(x), m);
        }
    }
    std::vector<move_word> none;
    EXPECT_EQ(predict_moves(0, b, cx, none, 0, model), 0);
}

TEST(MoveModelPredict, SoftmaxOfScoresAndTheBestIndex) {
    // Only the board-pawn weight is set, to ln 3: a pawn move is three times as likely as a knight move.
    maxent_float_model model = zero_model();
    model.w[1 + PAWN] = std::log(3.0);
    shogiban b;
    move_context cx;
    cx.build(0, b);
    std::vector<move_word> moves = {usi(b, "1i1h"), usi(b, "7g7f")};
    EXPECT_EQ(predict_moves(0, b, cx, moves, 0, model), 1);
    EXPECT_EQ(move_cost(moves[0]), 130);  // p = 1/4
    EXPECT_EQ(move_cost(moves[1]), 26);   // p = 3/4
}

TEST(MoveModelFeatures, OpeningPawnPushByHand) {
    shogiban b;
    const auto f = features(b, usi(b, "7g7f"), 0);
    EXPECT_TRUE(has_index(f, 1 + PAWN));
    EXPECT_TRUE(has_index(f, 396)) << "the push opens the bishop's diagonal";
    // The opened diagonal reaches the second player's pawn on 3c, which its bishop defends:
    // 445 + 8 x (pawn + 16 x pawn).
    EXPECT_TRUE(has_index(f, 445 + 8 * (PAWN + 16 * PAWN)));
    EXPECT_TRUE(has_index(f, 12396 + 10 * 6 + 5)) << "six squares from the enemy king before, five after";
    // The first player's king on 5i against the pawn arriving on 7f, early in the game:
    // V = ((6 - 5) + 9 x 9) x 9 + (7 - 5) + 40 = 780; index ((9 - 5) + 9 x 10 V) x 9 + (5 - 5) + 18086.
    EXPECT_DOUBLE_EQ(value_of(f, (4 + 9 * 7800) * 9 + 18086), (0.1 + 1.0) * 0.5);
    EXPECT_EQ(std::count_if(f.begin(), f.end(), [](const move_feature& x) { return x.index >= 18046 && x.index < 1330246; }),
              39) << "every piece but the one moving";
    EXPECT_FALSE(std::any_of(f.begin(), f.end(), [](const move_feature& x) {
        return (x.index >= 49 && x.index <= 72) || x.index >= 1330246;
    })) << "no previous move, no previous-move features";
}

TEST(MoveModelFeatures, PreviousMoveFeatures) {
    // 2g2f after 3c3d: a pawn after a pawn, two squares from it.
    auto b = replay("7g7f 3c3d");
    const move_word prev = last_move(*b);
    const auto f = features(*b, usi(*b, "2g2f"), prev);
    EXPECT_TRUE(has_index(f, 50)) << "2f is two squares from 3d";
    EXPECT_FALSE(has_index(f, 53) || has_index(f, 54)) << "2g is three squares from 3d";
    // Absolute squares: pawn after pawn; R, F of 3d = (4 - 5, 3 - 5), of 2f = (6 - 5, 2 - 5).
    const int abs_index = (((9 + 10 * ((-1 + 9 * 9) * 9 - 2)) * 9 + 1) * 9 - 3) + 1362686;
    EXPECT_TRUE(has_index(f, abs_index));
    // Relative squares: rank 6 - 4 = 2, file 2 - 3 = -1.
    EXPECT_TRUE(has_index(f, ((9 + 10 * 9) * 17 + 2) * 17 - 1 + 1986490));
}

TEST(MoveModelFeatures, IndexesInRangeAndListMatchesScore) {
    const maxent_float_model model = random_model(7);
    std::map<int, int> families;  // lowest index of a family -> hits
    for (auto& bp : random_positions()) {
        shogiban& b = *bp;
        const position_key key = b.key();
        const int ply = b.ply();
        move_context cx;
        cx.build(0, b);
        for (const move_word prev : {last_move(b), move_word(0)}) {
            for (move_word m : legal_moves(b)) {
                m = with_cost(m, static_cast<int>(m % 997));  // value bits the caller may leave
                std::vector<move_feature> f;
                list_move_features(f, true, 0, b, cx, m, prev);
                double sum = 0.0;
                for (const move_feature& x : f) {
                    ASSERT_GE(x.index, 0);
                    ASSERT_LT(x.index, MOVE_MODEL_WEIGHTS);
                    sum += model.w[x.index] * x.value;
                    for (int base : {2604, 7500, 12644, 18046, 674186, 1362686, 1986346})
                        if (x.index >= base) ++families[base];
                }
                double score = 0.0;
                score_move(score, true, 0, b, cx, m, prev, model);
                EXPECT_EQ(score, sum) << move_to_usi(m);
            }
        }
        EXPECT_EQ(b.ply(), ply) << "the sacrifice test takes back what it plays";
        EXPECT_EQ(b.key(), key);
    }
    // The positions reach the late-game, early-game and previous-move families.
    for (int base : {2604, 7500, 18046, 674186, 1362686, 1986346}) EXPECT_GT(families[base], 0) << base;
}

TEST(MoveModelFeatures, SidesAreSymmetricBelowThePairFamilies) {
    // Turning the board and swapping the sides gives the same features up to the piece-pair and
    // previous-move families, whose second-player indexes are offset on purpose.
    int compared = 0;
    for (auto& bp : random_positions()) {
        // An absent king stands on square 0 for the king-relative features, which has no mirror image.
        if (bp->king_square(FIRST) == 0 || bp->king_square(SECOND) == 0) continue;
        piece_list list;
        bp->get_position(list);
        shogiban b;
        b.set_position(list, bp->side());
        auto t = turned(b);
        const move_word prev = last_move(*bp);
        for (move_word m : legal_moves(b)) {
            auto f = features(b, m, prev);
            auto g = features(*t, turned_move(m), turned_move(prev));
            auto low = [](std::vector<move_feature>& v) {
                std::erase_if(v, [](const move_feature& x) { return x.index >= 18046; });
                std::sort(v.begin(), v.end(), [](const move_feature& x, const move_feature& y) {
                    return x.index != y.index ? x.index < y.index : x.value < y.value;
                });
            };
            low(f);
            low(g);
            ASSERT_EQ(f.size(), g.size()) << move_to_usi(m);
            for (std::size_t i = 0; i < f.size(); ++i) {
                EXPECT_EQ(f[i].index, g[i].index) << move_to_usi(m);
                EXPECT_DOUBLE_EQ(f[i].value, g[i].value) << move_to_usi(m) << " index " << f[i].index;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(MoveModelFeatures, SacrificeNearTheKingLosesNothing) {
    // A position of a random game: the pawn drop on 2b next to the enemy king on 3c loses material by
    // exchange (full form below -200), but every capture of it leaves a mate in one or a better capture
    // elsewhere, so the move keeps no exchange features. Losing moves elsewhere keep theirs.
    auto b = sfen_board("5s2l/+B8/6k1n/3+Rp1p1p/1p7/p1PG1PPNP/2NKP1n2/3pL1RSg/+l4G3 b BGS7Psl 1");
    const position_key key = b->key();
    const move_word sacrifice = usi(*b, "P*2b");
    ASSERT_LT(see(*b, sacrifice, false), -200);
    ASSERT_LT(see(*b, sacrifice, true), 0);
    const auto f = features(*b, sacrifice, 0);
    EXPECT_FALSE(has_index(f, 2600) || has_index(f, 2601) || has_index(f, 2602));
    EXPECT_EQ(b->key(), key);
    int losing_elsewhere = 0;
    for (move_word m : legal_moves(*b)) {
        if (m == sacrifice || see(*b, m, false) >= -200 || square_distance(move_to(m), square(3, 3)) <= 3) continue;
        EXPECT_TRUE(has_index(features(*b, m, 0), 2602)) << move_to_usi(m);
        ++losing_elsewhere;
    }
    EXPECT_GT(losing_elsewhere, 0);
}

TEST(MoveModelPredict, ScoresDoNotDependOnListOrder) {
    const maxent_float_model model = random_model(11);
    std::mt19937 rng(5);
    for (auto& bp : random_positions()) {
        shogiban& b = *bp;
        move_context cx;
        cx.build(0, b);
        std::vector<move_word> moves = legal_moves(b);
        if (moves.size() < 2) continue;
        std::vector<move_word> first = moves;
        const int best = predict_moves(0, b, cx, first, last_move(b), model);
        std::map<move_word, int> cost;
        for (move_word m : first) cost[move_body(m)] = move_cost(m);
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(move_body(first[i]), moves[i]) << "low 21 bits kept";

        std::vector<move_word> shuffled = moves;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        const int best2 = predict_moves(0, b, cx, shuffled, last_move(b), model);
        for (move_word m : shuffled) EXPECT_EQ(move_cost(m), cost[move_body(m)]) << move_to_usi(m);
        EXPECT_EQ(move_body(shuffled[best2]), move_body(first[best]));
        int cheapest = 2047;
        for (const auto& [body, c] : cost) cheapest = std::min(cheapest, c);
        EXPECT_EQ(move_cost(first[best]), cheapest) << "the best move is the cheapest";
    }
}

TEST(MoveModelLoading, ShortModelIsNotUsed) {
    maxent_float_model m;
    EXPECT_FALSE(move_model_loaded(nullptr));
    EXPECT_FALSE(move_model_loaded(&m));
    m.w.assign(MOVE_MODEL_WEIGHTS - 1, 0.0);
    m.path = "short.pm";
    EXPECT_FALSE(move_model_loaded(&m));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(check_move_model_size(m));
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("warning: short.pm holds 2015245 weights"), std::string::npos) << warning;
    m.w.push_back(0.0);
    EXPECT_TRUE(move_model_loaded(&m));
}

// order_moves at a budget that consults the model: the list of a position under a given model.
std::vector<move_word> ordered_with(const maxent_float_model* model, shogiban& b) {
    const auto replies = std::make_unique<reply_tables>();
    search_settings settings;
    settings.model = model;
    move_list none, out;
    order_moves(*replies, settings, 0, b, b.ply(), 1000, b.in_check(), false, 0, none, none, out);
    std::vector<move_word> v;
    for (const list_node& n : out) v.push_back(n.move);
    return v;
}

TEST(MoveModelOrdering, ClassCostsStandWithoutACompleteModel) {
    maxent_float_model short_model;
    short_model.w.assign(MOVE_MODEL_WEIGHTS - 1, 0.5);
    const maxent_float_model full = zero_model();
    for (auto& bp : random_positions()) {
        shogiban& b = *bp;
        const auto classes = ordered_with(nullptr, b);
        EXPECT_EQ(ordered_with(&short_model, b), classes);
        const auto modelled = ordered_with(&full, b);
        ASSERT_EQ(modelled.size(), classes.size());
        std::vector<move_word> a, c;
        for (move_word m : classes) a.push_back(move_body(m));
        for (move_word m : modelled) {
            c.push_back(move_body(m));
            EXPECT_GE(move_cost(m), 100);
        }
        std::sort(a.begin(), a.end());
        std::sort(c.begin(), c.end());
        EXPECT_EQ(a, c) << "the model re-costs the same moves";
        if (classes.size() > 4) {
            EXPECT_NE(modelled, classes);
        }
    }
}

std::string float_file(std::size_t count) { return std::string(count * 4, '\0'); }

class MoveModelSearcher : public ::testing::Test {
protected:
    void TearDown() override {
        searcher.reset();
        SetProgramFolderForTest("");
    }
    // Builds a Searcher whose program folder holds a model file of `count` zero weights (none: no file).
    std::string start(long count) {
        SetProgramFolderForTest(dir.path());
        if (count >= 0) {
            std::filesystem::create_directories(dir / "kifuu");
            dir.write("kifuu/default.pm", float_file(static_cast<std::size_t>(count)));
        }
        testing::internal::CaptureStderr();
        searcher = std::make_unique<Searcher>(4096);
        return testing::internal::GetCapturedStderr();
    }
    // Searches the position after a few opening moves at a budget whose root consults the model, and
    // returns the first move of the line.
    move_word first_move() {
        auto b = replay("7g7f 3c3d 2g2f");
        move_list pv;
        search_by_budget(searcher->state(), *b, 1000, pv);
        EXPECT_FALSE(pv.empty());
        return pv.empty() ? 0 : pv.first()->move;
    }
    TempFolder dir;
    std::unique_ptr<Searcher> searcher;
};

TEST_F(MoveModelSearcher, MissingShortAndCompleteFiles) {
    const struct {
        long weights;
        const char* message;
        bool used;
    } cases[] = {
        {-1, "warning: cannot open ", false},
        {1000, "holds 1000 weights", false},
        {MOVE_MODEL_WEIGHTS, "loaded: ", true},
    };
    for (const auto& c : cases) {
        const std::string errors = start(c.weights);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(move_model_loaded(searcher->settings().model), c.used) << c.weights;
        auto b = replay("7g7f 3c3d 2g2f");
        const move_word m = first_move();
        EXPECT_TRUE(is_fully_legal(*b, move_body(m))) << c.weights << " " << move_to_usi(m);
        searcher.reset();
    }
}

}  // namespace
