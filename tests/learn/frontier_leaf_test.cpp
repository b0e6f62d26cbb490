// The frontier leaf: found once, it gives the search's own frontier value of a move under any weights (captures,
// checks, promotions, drops and mates among the moves); the search leaf gives the short search's value of every
// move under the weights it was found with; and a comparison fit on either lifts the teacher's move over the
// other of a two-move toy position, for either side to move.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/sfen.h"
#include "learn/comparison_training.h"
#include "learn/frontier_leaf.h"
#include "learn/position_file.h"
#include "learn/search_leaf.h"
#include "search/node_search.h"
#include "search/search_rules.h"
#include "search/search_state.h"
#include "search/searcher.h"
#include "tests/search/search_test_util.h"
#include "tests/support/random_games.h"

namespace {

// The node search's frontier value of a move: minus the quiescence of the position after it, on the board.
int searched_value(const Searcher& searcher, shogiban& b, move_word m) {
    const search_binding bound(searcher.state());
    b.do_move(m);
    move_list pv(0);
    int cell = NOT_EVALUATED;
    const int v = -quiesce(0, b, b.ply(), -FULL_WINDOW, FULL_WINDOW, -1, cell, pv);
    b.undo_move();
    return v;
}

// A board set to `p` now: a board keeps its evaluation's running sums from the weights it was set up with.
std::unique_ptr<shogiban> board_of(const std::pair<piece_list, int>& p) {
    auto b = std::make_unique<shogiban>();
    b->set_position(p.first, p.second, true);
    return b;
}

// Positions with captures, checks, promotions, drops and mates among their moves, and positions of two random
// games.
std::vector<std::pair<piece_list, int>> test_positions(std::mt19937& rng) {
    const char* sfens[] = {
        "4k4/9/9/9/4r4/9/9/4R4/4K4 b - 1",                                                // rooks face to face
        "4k4/9/4P4/9/9/9/9/9/4K4 b G 1",                                                  // a drop mates
        "4k4/9/9/2P6/9/9/9/9/4K4 b - 1",                                                  // a pawn promotes
        "4k4/9/9/9/9/9/9/4r4/4K4 b G 1",                                                  // in check
        "4k4/4+R4/9/9/9/9/9/4+b4/4K4 b - 1",                                              // promoted, checks
        "l6nl/1r1sgk3/p1npppb1p/2p3pp1/1p7/2P1P1P2/PPSP1P1PP/1BG2S1R1/LN1GK2NL w GS 1",  // hands, exchanges
        "4k4/9/9/9/9/9/9/9/4K4 b RBGSNL2Prbgsnl15p 1",                                    // every drop
    };
    std::vector<std::pair<piece_list, int>> positions;
    for (const char* sfen : sfens) {
        auto b = sfen_board(sfen);
        positions.emplace_back();
        b->get_position(positions.back().first);
        positions.back().second = b->side();
    }
    for (unsigned game = 0; game < 2; ++game) {
        shogiban b;
        for (int ply = 0; ply < 100; ++ply) {
            const std::vector<move_word> moves = legal_moves(b);
            if (moves.empty()) break;
            b.do_move(pick_move(moves, rng));
            if (ply % 10 != 9) continue;
            positions.emplace_back();
            b.get_position(positions.back().first);
            positions.back().second = b.side();
        }
    }
    return positions;
}

void set_weights(const std::vector<double>* w) {
    if (w) std::copy(w->begin(), w->end(), evalmodel::w);
    else evalmodel::set_defaults();
    evalmodel::expand_pairs();
    clear_eval_cache();
}

std::vector<double> random_weights(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-50, 50);
    std::vector<double> w(evalmodel::NUM_FEATURES);
    for (double& x : w) x = u(rng);
    return w;
}

TEST(FrontierLeaf, GivesTheSearchsValueUnderOtherWeights) {
    Searcher searcher(1u << 16);
    std::mt19937 rng(29);
    const std::vector<std::pair<piece_list, int>> positions = test_positions(rng);
    // Every leaf found with the built-in weights.
    evalmodel::set_defaults();
    evalmodel::expand_pairs();
    clear_eval_cache();
    struct found {
        std::size_t position;
        move_word move;
        frontier_leaf leaf;
        int value;
    };
    std::vector<found> leaves;
    int gains = 0, mates = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        auto b = board_of(positions[i]);
        for (move_word m : legal_moves(*b)) {
            found f{i, m, {}, 0};
            f.value = frontier_move(searcher.state(), *b, m, f.leaf);
            EXPECT_EQ(f.value, searched_value(searcher, *b, m)) << to_sfen(*b);
            EXPECT_EQ(f.value, -frontier_search_value(f.leaf, evalmodel::w)) << to_sfen(*b);
            gains += !f.leaf.fixed && f.leaf.gain != 0;
            mates += f.leaf.fixed;
            leaves.push_back(f);
        }
    }
    EXPECT_GT(gains, 20);
    EXPECT_GT(mates, 0);
    // Under random weights the same leaves give what the search now finds.
    std::uniform_real_distribution<double> u(-50, 50);
    for (int i = 0; i < evalmodel::NUM_FEATURES; ++i) evalmodel::w[i] = u(rng);
    evalmodel::expand_pairs();
    clear_eval_cache();
    for (const found& f : leaves) {
        auto b = board_of(positions[f.position]);
        EXPECT_NEAR(-frontier_search_value(f.leaf, evalmodel::w), searched_value(searcher, *b, f.move), 1)
            << to_sfen(*b) << " " << decode_usi_move(static_cast<std::uint16_t>(f.move));
        if (HasFailure()) break;
    }
    evalmodel::set_defaults();
    evalmodel::expand_pairs();
    clear_eval_cache();
}

// The engine's search at budget 200 of the position after `move` (set afresh, so no game before it), from
// the mover's view: what the search leaf stands for.
int short_search_value(Searcher& searcher, const shogiban& board, move_word move) {
    auto b = std::make_unique<shogiban>();
    piece_list position;
    board.get_position(position);
    b->set_position(position, board.side(), true);
    b->do_move(move);
    auto child = std::make_unique<shogiban>();
    b->get_position(position);
    child->set_position(position, b->side(), true);
    searcher.new_game();
    move_list pv;
    const int first = searcher.search(*child, 200, pv);  // from the first player's view
    return board.side() == FIRST ? first : -first;
}

// The search leaf gives the short search's value of every move, to the centipawn, under the weights it was
// found with: the built-in ones and random ones. It lies at the end of a line, not at the frontier: many of its
// values differ from the frontier's.
// The packed leaf keeps millions of leaves in memory: every leaf reads back exactly, the lists with absent
// pieces, pieces in hand, promoted pieces and mates among them.
TEST(FrontierLeaf, PackedLeavesReadBackExactly) {
    Searcher searcher(1u << 16);
    std::mt19937 rng(31);
    evalmodel::set_defaults();
    evalmodel::expand_pairs();
    clear_eval_cache();
    int absent = 0, in_hand = 0, promoted = 0, fixed = 0, second = 0, leaves = 0;
    for (const auto& position : test_positions(rng)) {
        auto b = board_of(position);
        for (move_word m : legal_moves(*b)) {
            frontier_leaf leaf, back;
            frontier_move(searcher.state(), *b, m, leaf);
            packed_frontier_leaf packed;
            packed.pack(leaf);
            packed.unpack(back);
            ASSERT_EQ(back.position, leaf.position) << to_sfen(*b) << " " << move_to_usi(m);
            EXPECT_EQ(back.side, leaf.side);
            EXPECT_EQ(back.gain, leaf.gain);
            EXPECT_EQ(back.fixed, leaf.fixed);
            for (const piece_entry& p : leaf.position) {
                absent += p.owner == ABSENT_OWNER;
                in_hand += p.square == 1;
                promoted += p.square > 1 && is_promoted_kind(p.kind);
            }
            fixed += leaf.fixed;
            second += leaf.side == SECOND;
            ++leaves;
        }
    }
    EXPECT_GT(absent, 0);
    EXPECT_GT(in_hand, 0);
    EXPECT_GT(promoted, 0);
    EXPECT_GT(fixed, 0);
    EXPECT_GT(second, 0);
    EXPECT_GT(leaves - second, 0);
}

TEST(SearchLeaf, GivesTheShortSearchsValueOfEveryMove) {
    Searcher searcher(1u << 16);
    search_leaf_finder finder;
    std::mt19937 rng(31);
    const std::vector<std::pair<piece_list, int>> positions = test_positions(rng);
    const std::vector<double> random = random_weights(rng);
    for (const std::vector<double>* w : {static_cast<const std::vector<double>*>(nullptr), &random}) {
        set_weights(w);
        int moves = 0, mates = 0, beyond_frontier = 0;
        bool wrong = false;
        for (const auto& p : positions) {
            auto b = board_of(p);
            for (move_word m : legal_moves(*b)) {
                frontier_leaf leaf, at_frontier;
                int value = 0;
                EXPECT_TRUE(finder.find(*b, m, leaf, value)) << to_sfen(*b) << " " << move_to_usi(m);
                const int searched = short_search_value(searcher, *b, m);
                EXPECT_EQ(value, searched) << to_sfen(*b) << " " << move_to_usi(m);
                // The leaf's own value under the weights, from the mover's view (the leaf's side to move).
                EXPECT_EQ(leaf.side, b->side());
                EXPECT_EQ(frontier_search_value(leaf, evalmodel::w), searched) << to_sfen(*b);
                ++moves;
                mates += leaf.fixed;
                searcher.new_game();  // the search's own entries would answer the frontier's quiescence
                beyond_frontier += frontier_move(searcher.state(), *b, m, at_frontier) != searched;
                wrong = value != searched || leaf.side != b->side();
                if (wrong) break;
            }
            if (wrong) break;
        }
        EXPECT_GT(mates, 0);
        EXPECT_GT(beyond_frontier, moves / 4) << moves;
    }
    set_weights(nullptr);
}

// A comparison fit on either kind of leaf lifts the teacher's move of a two-move toy position over the other,
// as the search the leaves stand for values them under the fitted weights, for either side to move (the second
// case of each pair is the first turned round for the second player). At the frontier the teacher moves the
// rook aside where the frontier prefers taking the pawn; with search leaves the other move puts the rook where
// the short search finds a gain one move on, which the frontier does not see.
TEST(SearchLeaf, AComparisonFitLiftsTheTeachersMove) {
    Searcher searcher(1u << 16);
    search_leaf_finder finder;
    const struct {
        bool search;
        const char* sfen;
        const char* teacher;
        const char* other;
    } cases[] = {
        {false, "4k4/9/9/9/4p4/9/9/4R4/4K4 b - 1", "5h2h", "5h5e"},
        {false, "4k4/4r4/9/9/4P4/9/9/9/4K4 w - 1", "5b8b", "5b5e"},
        {true, "4k4/9/9/9/4p4/9/9/4R4/4K4 b - 1", "5h3h", "5h2h"},
        {true, "4k4/4r4/9/9/4P4/9/9/9/4K4 w - 1", "5b7b", "5b8b"},
    };
    for (const auto& c : cases) {
        set_weights(nullptr);
        auto b = sfen_board(c.sfen);
        // The value the search gives the move, on a board set afresh.
        auto searched = [&](move_word m) {
            auto fresh = sfen_board(c.sfen);
            return c.search ? short_search_value(searcher, *fresh, m) : searched_value(searcher, *fresh, m);
        };
        const move_word moves[2] = {legal_usi_move(*b, c.teacher), legal_usi_move(*b, c.other)};
        ASSERT_NE(moves[0], 0u) << c.teacher;
        ASSERT_NE(moves[1], 0u) << c.other;
        std::vector<frontier_leaf> leaves(2);
        int before[2];
        for (std::size_t k = 0; k < 2; ++k) {
            if (c.search) ASSERT_TRUE(finder.find(*b, moves[k], leaves[k], before[k])) << c.sfen;
            else before[k] = frontier_move(searcher.state(), *b, moves[k], leaves[k]);
            EXPECT_EQ(before[k], searched(moves[k])) << c.sfen;
        }
        ASSERT_LT(before[0], before[1]) << c.sfen;
        const leaf_feature_source features = [&](std::size_t i, std::vector<eval_feature>& f) {
            return frontier_features(leaves[i], f);
        };
        std::vector<double> w(evalmodel::w, evalmodel::w + evalmodel::NUM_FEATURES);
        comparison_options o;
        o.width = 200;  // the teacher's move trails by under two widths: the sigmoid still has a slope there
        o.max_passes = 5;
        const int sign = b->side() == FIRST ? 1 : -1;
        const std::vector<comparison_position> positions = {{0, 2, sign, -1}};
        // A step against the gradient raises the teacher's leaf against the other's.
        std::vector<double> gradient(w.size(), 0.0);
        comparison_loss(w, features, positions, o, &gradient);
        double lift = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            std::vector<eval_feature> f;
            frontier_features(leaves[k], f);
            for (const eval_feature& e : f)
                lift += (k == 0 ? -1 : 1) * sign * e.coefficient * gradient[static_cast<std::size_t>(e.index)];
        }
        EXPECT_GT(lift, 0) << c.sfen;
        fit_comparison(w, features, positions, {}, o);
        set_weights(&w);
        // The search itself, under the fitted weights, now values the teacher's move higher against the other.
        const int after[2] = {searched(moves[0]), searched(moves[1])};
        EXPECT_GT(after[0] - after[1], before[0] - before[1] + 50) << c.sfen;
    }
    set_weights(nullptr);
}

// The cache gives back what it was given for the weights it was found with, nothing for other weights, and an
// error (and nothing) for a file cut short.
TEST(SearchLeaf, TheCacheKeepsTheLeavesOfItsWeights) {
    const std::string folder = ::testing::TempDir() + "search_leaf_cache";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = search_leaf_cache::path_for(folder, "HBPOS001 some games");
    EXPECT_NE(path, search_leaf_cache::path_for(folder, "HBPOS001 other games"));
    auto b = sfen_board("4k4/9/9/9/4p4/9/9/4R4/4K4 b - 1");
    search_leaf_finder finder;
    std::vector<search_leaf_entry> entries;
    for (move_word m : legal_moves(*b)) {
        frontier_leaf leaf;
        int value = 0;
        search_leaf_entry& e = entries.emplace_back();
        e.move = move_body(m);
        e.matched = finder.find(*b, m, leaf, value);
        e.leaf.pack(leaf);
    }
    std::string error;
    search_leaf_cache cache;
    ASSERT_TRUE(cache.load(path, 7, error));  // no file yet: empty
    cache.add(3, 40, entries);
    ASSERT_TRUE(cache.save(path, error)) << error;
    search_leaf_cache again;
    ASSERT_TRUE(again.load(path, 7, error)) << error;
    ASSERT_NE(again.find(3, 40), nullptr);
    EXPECT_EQ(again.find(3, 41), nullptr);
    const std::vector<search_leaf_entry>& read = *again.find(3, 40);
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        frontier_leaf x, y;
        read[k].leaf.unpack(x);
        entries[k].leaf.unpack(y);
        EXPECT_EQ(read[k].move, entries[k].move);
        EXPECT_EQ(read[k].matched, entries[k].matched);
        EXPECT_EQ(frontier_search_value(x, evalmodel::w), frontier_search_value(y, evalmodel::w));
        EXPECT_TRUE(x.position == y.position && x.side == y.side && x.fixed == y.fixed && x.gain == y.gain);
    }
    ASSERT_TRUE(again.load(path, 8, error));
    EXPECT_EQ(again.positions(), 0u);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    EXPECT_FALSE(again.load(path, 7, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(again.positions(), 0u);
    std::filesystem::remove_all(folder);
}

}  // namespace
