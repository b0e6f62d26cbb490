// Node, frontier, quiescence, one-ply and threaded root searches on small positions.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "platform/debug_log.h"
#include "search/move_text.h"
#include "search/node_search.h"
#include "search/root_search.h"
#include "search/search_rules.h"
#include "search/searcher.h"
#include "search_test_util.h"

namespace {

// The processors this test may run on: a run pinned to one cannot show two workers sharing a node.
int usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

class NodeSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        evalmodel::set_defaults();
        searcher = std::make_unique<Searcher>(1u << 18);
    }
    static void TearDownTestSuite() { searcher.reset(); }
    void SetUp() override {
        searcher->control().stop.clear();
        searcher->control().set_worker_count(1);
        searcher->new_game();
        searcher->state().settings = search_settings{};
        bound.emplace(searcher->state());
    }
    void TearDown() override { bound.reset(); }
    static std::unique_ptr<Searcher> searcher;
    // The node searches called directly run on the test's thread: it works for the searcher's state.
    std::optional<search_binding> bound;
};
std::unique_ptr<Searcher> NodeSearch::searcher;

bool mates(shogiban& b, move_word m) {
    if (!is_fully_legal(b, m)) return false;
    b.do_move(m);
    const bool mated = has_no_legal_move(b);
    b.undo_move();
    return mated;
}

// The threat is the opponent's reply to a pass, unless its piece can be taken with profit or the side to
// move is in check.
TEST_F(NodeSearch, ThreatMove) {
    struct row {
        const char* sfen;
        const char* threat;
    };
    const row rows[] = {
        {"4k4/9/9/9/S3r4/9/9/9/5K3 b - 1", "5e9e"},     // the rook takes the loose silver
        {"4k4/9/9/9/S3r4/9/9/7B1/5K3 b - 1", "none"},  // the bishop wins the threatening rook
        {"4k4/9/9/9/4r4/9/9/9/4K4 b - 1", "none"},     // in check
    };
    for (const row& r : rows) {
        auto b = sfen_board(r.sfen);
        EXPECT_EQ(move_to_usi(threat_move(0, *b)), r.threat) << r.sfen;
        EXPECT_EQ(to_sfen(*b), r.sfen);
    }
}

TEST_F(NodeSearch, ValueConventionsAndBudgetRules) {
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    move_list pv;
    EXPECT_EQ(job_search({.max = 1000, .alpha = 50, .beta = 50}, 0, *b, pv), 50);
    EXPECT_EQ(job_search({.max = 1000, .alpha = 90001, .beta = 95000}, 0, *b, pv), 90001);
    EXPECT_EQ(dfpn_budget(0), 10);
    EXPECT_EQ(dfpn_budget(600), 100);
    EXPECT_EQ(dfpn_budget(1000), 655);
    EXPECT_EQ(dfpn_budget(1600), 10995);
    EXPECT_EQ(child_anchor(-1, 4, true), 3);
    EXPECT_EQ(child_anchor(3, 4, true), 3);
    EXPECT_EQ(child_anchor(3, 5, false), 3);
    EXPECT_EQ(child_anchor(3, 4, false), -1);
}

TEST_F(NodeSearch, EvaluationsOfExtremeWeightsStayBelowTheMateValues) {
    // A weight file may hold any finite float: sums past int's range (and infinities cancelling into NaN) are
    // held at half the mate base instead of being converted out of range.
    const std::vector<double> saved(evalmodel::w, evalmodel::w + KING_REL_OWN_BASE);
    const char* const positions[] = {"lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5",
                                     "4k4/9/4P4/9/9/9/9/9/4K4 b RB2G2S2N2L8Prb2g2s2n2l9p 1"};
    bool limited = false;
    for (double weight : {3e38, 1e300}) {
        for (int i = 0; i < KING_REL_OWN_BASE; ++i) evalmodel::w[i] = i % 3 == 0 ? -weight : weight;
        for (const char* sfen : positions) {
            clear_eval_cache();
            const int v = evaluate_for_side(*sfen_board(sfen), 0);
            EXPECT_LE(std::abs(v), MATE_BASE / 2) << sfen;
            limited |= std::abs(v) == MATE_BASE / 2;
        }
    }
    EXPECT_TRUE(limited);
    std::copy(saved.begin(), saved.end(), evalmodel::w);
    clear_eval_cache();
}

TEST_F(NodeSearch, RepetitionFourPliesBack) {
    auto b = replay("5i4h 5a4b 4h5i 4b5a");
    EXPECT_EQ(check_repetition(*b, 4, -1), 0);
    auto three = replay("5i4h 5a4b 4h5i");
    EXPECT_EQ(check_repetition(*three, 3, -1), -1);
    // The first player has given every check since ply 0: a repetition loses for it.
    EXPECT_EQ(check_repetition(*b, 4, 0), -50000);
}

TEST_F(NodeSearch, CostBetween101And139IsSearchedAt100) {
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    struct {
        int cost, remaining, after;
    } cases[] = {{120, 600, 100}, {139, 600, 100}, {150, 399, 150}, {100, 600, 100}};
    for (const auto& c : cases) {
        move_word m = with_cost(usi(*b, "7g7f"), c.cost);
        int legal = 0, non_losing = 0;
        bool check = false;
        move_list child;
        search_child(0, 0, nullptr, *b, 0, 1000 - c.remaining, 1000, -FULL_WINDOW, FULL_WINDOW, -1, -1, 0, 0, m, legal,
                     non_losing, false, check, child);
        EXPECT_EQ(move_cost(m), c.after) << c.cost << " at " << c.remaining;
        EXPECT_EQ(legal, 1);
    }
    // A null move offered in check returns alpha without a search.
    auto check = sfen_board("4k4/9/9/9/4r4/9/9/9/4K4 b - 1");
    move_word null_move = 0;
    int legal = 0, non_losing = 0;
    bool gives = false;
    move_list child;
    EXPECT_EQ(search_child(0, 0, nullptr, *check, 0, 0, 600, -77, 77, -1, -1, 0, 0, null_move, legal, non_losing, false,
                           gives, child),
              -77);
    EXPECT_EQ(legal, 0);
}

// A brother's raised best reaches the node below a shared node through its window: the node's beta falls to
// minus its parent's best, and a node whose best has reached that beta is done (its result can no longer
// change the parent's), so that the threads searching below it stop; its move is then not searched.
TEST_F(NodeSearch, AParentsRaisedBestClosesTheWindowOfTheNodeBelow) {
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    struct {
        int parent_best, node_best, beta_after;
        bool done;
    } cases[] = {{-FULL_WINDOW, 0, FULL_WINDOW, false}, {-50, 20, 50, false}, {-50, 50, 50, true}, {-50, 90, 50, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node_best);
        split_node parent;
        parent.best = c.parent_best;
        split_node node;
        node.parent = &parent;
        node.alpha = node.best = c.node_best;
        node.beta = FULL_WINDOW;
        node.remaining = 400;
        move_word m = with_cost(usi(*b, "7g7f"), 100);
        int legal = 0, non_losing = 0;
        bool check = false;
        move_list child;
        const int v = search_child(0, 0, &node, *b, 0, 0, 400, c.node_best, FULL_WINDOW, -1, -1, 0, 0, m, legal,
                                   non_losing, false, check, child);
        EXPECT_EQ(node.beta, c.beta_after);
        EXPECT_EQ(node.is_done(), c.done);
        if (c.done) {
            EXPECT_EQ(v, c.beta_after);
        }
        EXPECT_EQ(b->ply(), 0);
    }
}

TEST_F(NodeSearch, QuiescenceEdges) {
    // A pawn-drop check the king cannot answer: the dropping side loses.
    auto b = sfen_board("7nk/7n1/9/8L/9/9/9/9/4K4 b P 1");
    b->do_move(make_drop(square(1, 2), PAWN));
    int cell = NOT_EVALUATED;
    move_list pv;
    EXPECT_EQ(quiesce(0, *b, 1, -FULL_WINDOW, FULL_WINDOW, -1, cell, pv), PAWN_DROP_MATE);
    // An evaluation more than 3000 below alpha returns alpha itself.
    auto q = sfen_board("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    cell = NOT_EVALUATED;
    EXPECT_EQ(quiesce(0, *q, 0, 5000, 6000, -1, cell, pv), 5000);
    EXPECT_NE(cell, NOT_EVALUATED);
}

TEST_F(NodeSearch, RootProbeWithoutABookGivesNoMove) {
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    move_list pv;
    int value = -1;
    EXPECT_FALSE(root_probe(searcher->state(), *b, pv, 0, value));
    EXPECT_TRUE(pv.empty());
}

TEST_F(NodeSearch, OnePlyFindsTheMateInOne) {
    auto b = sfen_board("4k4/9/4P4/9/9/9/9/9/4K4 b G 1");
    move_list pv;
    EXPECT_EQ(search_one_ply(0, *b, pv), MATE_IN_ONE);
    ASSERT_FALSE(pv.empty());
    EXPECT_TRUE(mates(*b, pv.first()->move));
}

struct mate_case {
    const char* sfen;
    int budget;
};

TEST_F(NodeSearch, SearchFindsMates) {
    const mate_case cases[] = {
        {"4k4/9/4P4/9/9/9/9/9/4K4 b G 1", 300},
        {"8k/9/8P/9/9/9/9/9/4K4 b G 1", 600},
        {"4k4/9/4SG3/9/9/9/9/9/4K4 b - 1", 400},
        {"9/8k/9/8P/9/9/9/9/4K4 b GG 1", 300},
        {"9/8k/9/8P/9/9/9/9/4K4 b GG 1", 800},
    };
    for (const auto& c : cases) {
        auto b = sfen_board(c.sfen);
        searcher->new_game();
        move_list pv;
        const int v = search_by_budget(searcher->state(), *b, c.budget, pv);
        EXPECT_GE(v, 99000) << c.sfen << " at " << c.budget;
        ASSERT_FALSE(pv.empty()) << c.sfen;
        EXPECT_TRUE(is_fully_legal(*b, pv.first()->move)) << c.sfen;
    }
}

// A middle game of a lost match game: the second player mates in 15 (P*4h first), a proof df-pn finds in about
// 2,500 nodes (the probe's table may give a longer one). The tree search finds it too, but only at a level the
// clock of a 0.5 s move did not reach, and played a losing king move. The probe before the tree search answers with the mate and its proof before a
// single tree node; a budget whose share of df-pn nodes is too small for the proof (a weak level) leaves the
// position to the tree search.
TEST_F(NodeSearch, MatesProvedCheaplyAreAnsweredBeforeTheTreeSearch) {
    const char* sfen = "ln1g5/1Ssk5/p1pppG1+Rp/6p2/7n1/1PPP1P3/P2BP+bPgP/1S6R/LN1s1K3 w NL2Pgl2p 82";
    const struct {
        int budget;
        bool probe_mates;
    } cases[] = {{3450, true}, {1300, true}, {700, false}};
    for (const auto& c : cases) {
        auto b = sfen_board(sfen);
        searcher->new_game();
        reset_node_counts();
        move_list pv;
        const int v = search_by_budget(searcher->state(), *b, c.budget, pv);
        ASSERT_FALSE(pv.empty()) << c.budget;
        if (!c.probe_mates) {
            EXPECT_LT(v, 99000) << c.budget << ": " << line_to_csa(b->side(), pv);
            EXPECT_GT(searched_nodes(), 0);
            continue;
        }
        EXPECT_EQ(searched_nodes(), 0) << c.budget;
        // The line is the proof: every move legal, a check after each of the attacker's, the defender mated at
        // its end, and the value that of a mate of its length.
        const std::string text = line_to_csa(b->side(), pv);
        int made = 0;
        for (const list_node& n : pv) {
            ASSERT_TRUE(is_fully_legal(*b, n.move)) << text;
            b->do_move(n.move);
            if (++made % 2 == 1) {
                EXPECT_TRUE(b->in_check()) << made << ": " << text;
            }
        }
        EXPECT_TRUE(has_no_legal_move(*b)) << text;
        EXPECT_EQ(v, MATE_BASE - made) << text;
    }
    // A forbidden mating move (the analysis lists its next candidates so) is left to the tree search.
    auto one = sfen_board("4k4/9/4P4/9/9/9/9/9/4K4 b G 1");
    searcher->new_game();
    move_list forbidden;
    forbidden.push_back(usi(*one, "G*5b"));
    searcher->forbid_moves(*one, forbidden);
    reset_node_counts();
    move_list pv;
    search_by_budget(searcher->state(), *one, 800, pv);
    EXPECT_GT(searched_nodes(), 0);
}

TEST_F(NodeSearch, RootImprovementsGoToTheDebugLog) {
    ClearDebugLog();
    auto b = sfen_board("4k4/9/4P4/9/9/9/9/9/4K4 b G 1");
    move_list pv;
    search_by_budget(searcher->state(), *b, 800, pv);
    std::string text;
    {
        std::lock_guard<std::recursive_mutex> hold(debug_log_mutex());
        text = debug_log_state().buffer;
    }
    // "[%2d](%5d) " with the remaining plies and the value from the first player's view, then the line.
    EXPECT_NE(text.find("[ 8]("), std::string::npos) << text;
    EXPECT_NE(text.find("+0052KI"), std::string::npos) << text;
    EXPECT_EQ(text.find("info depth"), std::string::npos);
}

TEST_F(NodeSearch, LineReadBackFromTheTable) {
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    const move_word first = usi(*b, "7g7f");
    b->do_move(first);
    const move_word second = usi(*b, "3c3d");
    b->undo_move();
    searcher->trans_table().store(b->key(), 500, 10, BOUND_EXACT, first);
    position_key after = b->key();
    after.update(*b, first);
    searcher->trans_table().store(after, 400, -10, BOUND_EXACT, second);
    move_list line;
    extract_pv(*b, line);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line.first()->move, first);
    EXPECT_EQ(line.first()->next->move, second);
    EXPECT_EQ(b->ply(), 0);

    // A pass stored after the second move ends the line there: the move stored after the pass is not shown.
    const move_word pass = with_cost(0, 100);
    b->do_move(first);
    b->do_move(second);
    searcher->trans_table().store(b->key(), 300, 10, BOUND_EXACT, pass);
    b->do_move(pass);
    searcher->trans_table().store(b->key(), 200, -10, BOUND_EXACT, usi(*b, "2h2f"));
    b->undo_move();
    b->undo_move();
    b->undo_move();
    line.clear();
    extract_pv(*b, line);
    EXPECT_EQ(line.size(), 2u) << line_to_csa(b->side(), line);
    EXPECT_EQ(b->ply(), 0);
}

TEST_F(NodeSearch, LineEndsAtItsFirstPass) {
    // Positions whose searched lines held passes, one of them in the middle of the line.
    const char* const positions[] = {
        "2s1k1s1b/lp2g1g1l/n1p1p1n2/3pr4/2P1B2PP/1R2PP2p/PP1P2P1N/3S1GSp1/LN1GK3L w 3P 1",
        "ln1gkg1n1/1rs2s1bl/pppppp2p/6pp1/8P/P7L/1PPPPPPPN/1BGS1S3/LN2KG2R w - 1",
    };
    for (const char* sfen : positions) {
        auto b = sfen_board(sfen);
        searcher->new_game();
        move_list pv;
        search_by_budget(searcher->state(), *b, 500, pv);
        ASSERT_FALSE(pv.empty()) << sfen;
        int shown = 0;
        for (const list_node& n : pv) {
            ++shown;
            EXPECT_FALSE(is_null_move(n.move)) << sfen << ": " << line_to_csa(b->side(), pv);
            if (!is_fully_legal(*b, n.move)) break;
            b->do_move(n.move);
        }
        EXPECT_EQ(b->ply(), shown) << "every move of the line is legal in turn";
    }
}

TEST_F(NodeSearch, SingleThreadSearchesRepeatThemselves) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        auto b = replay(random_game(seed * 7, 24));
        std::string first;
        int first_value = 0;
        for (int run = 0; run < 2; ++run) {
            searcher->new_game();
            move_list pv;
            const int v = search_by_budget(searcher->state(), *b, 600, pv);
            std::string text;
            for (const list_node& n : pv) text += move_to_usi(n.move) + " ";
            if (run == 0) {
                first = text;
                first_value = v;
            } else {
                EXPECT_EQ(text, first) << seed;
                EXPECT_EQ(v, first_value) << seed;
            }
        }
    }
}

TEST_F(NodeSearch, PoolsOfTwoToEightReturnLegalMoves) {
    // Up to four workers take the root's moves from its two ends; eight share them as any node's.
    for (int workers : {2, 4, 8}) {
        SCOPED_TRACE(workers);
        searcher->control().set_worker_count(workers);
        int sharing = 0;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            auto b = replay(random_game(seed * 13, 30));
            if (has_no_legal_move(*b)) continue;
            searcher->new_game();
            reset_node_counts();
            move_list pv;
            search_by_budget(searcher->state(), *b, 900, pv);
            int busy = 0;
            for (int t = 1; t <= 8; ++t) busy += searched_nodes_of(t) > 0;
            EXPECT_LE(busy, workers);
            sharing += busy >= 2;
            ASSERT_FALSE(pv.empty()) << seed;
            EXPECT_TRUE(is_fully_legal(*b, pv.first()->move)) << seed << " " << move_to_usi(pv.first()->move);
        }
        // Besides the root job's worker, others searched nodes of their own: the split points were shared.
        if (usable_processors() > 1) {
            EXPECT_GT(sharing, 0);
        }
    }
}

TEST_F(NodeSearch, RaisingTheStopByteEndsTheSearch) {
    searcher->control().set_worker_count(8);
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    std::atomic<bool> finished{false};
    std::chrono::steady_clock::time_point ended;
    std::thread search([&] {
        move_list pv;
        search_by_budget(searcher->state(), *b, 3000, pv);
        ended = std::chrono::steady_clock::now();
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto raised = std::chrono::steady_clock::now();
    searcher->control().stop.raise();
    search.join();
    EXPECT_TRUE(finished);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - raised).count();
    std::printf("stop byte to return: %lld ms\n", static_cast<long long>(ms));
    searcher->control().stop.clear();
}

}  // namespace
