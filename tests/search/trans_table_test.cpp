// The transposition table: slot rules of store and probe, generations, the dominance probe, the cutoff test,
// and eight threads storing and probing one table.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "core/sfen.h"
#include "core/shogiban.h"
#include "search/search_rules.h"
#include "search/searcher.h"
#include "search/trans_table.h"

namespace {

constexpr std::uint32_t N = 64;

// A key whose home slot in a table of N entries is `slot`; `tag` tells keys of one slot apart.
position_key key_at(std::uint32_t slot, std::uint32_t tag = 0, hand_word hand = 0) {
    return position_key{slot + N * (tag + 1), 0, hand};
}

struct probed {
    bool found = false;
    int depth = 0, value = 0, bound = 0;
    move_word move = 0;
};

probed probe(const trans_table& t, const position_key& k) {
    probed p;
    p.found = t.probe(k, p.depth, p.value, p.bound, p.move);
    return p;
}

TEST(TransTable, StoreRulesWithinFiveSlots) {
    trans_table t(N);
    // Five other keys of the current generation fill the home slot and the four after it.
    for (std::uint32_t s = 10; s < 15; ++s) ASSERT_TRUE(t.store(key_at(s), 100, 1, BOUND_EXACT, 0));
    EXPECT_EQ(t.used_count(), 5);
    EXPECT_FALSE(t.store(key_at(10, 7), 300, 2, BOUND_EXACT, 0)) << "no free or old slot within five";
    EXPECT_FALSE(probe(t, key_at(10, 7)).found);
    EXPECT_EQ(t.used_count(), 5);
    EXPECT_EQ(t.generation_count(), 5);

    // The same key is always overwritten, even by a shallower result.
    ASSERT_TRUE(t.store(key_at(12), 900, 5, BOUND_LOWER, 0x1234));
    ASSERT_TRUE(t.store(key_at(12), 100, -7, BOUND_UPPER, 0));
    const probed p = probe(t, key_at(12));
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.depth, 100);
    EXPECT_EQ(p.value, -7);
    EXPECT_EQ(p.bound, BOUND_UPPER);
    EXPECT_EQ(t.used_count(), 5);

    // After a new generation the old entries are replaced: the generation count grows, the used count not.
    t.next_generation();
    EXPECT_EQ(t.generation_count(), 0);
    ASSERT_TRUE(t.store(key_at(10, 7), 300, 2, BOUND_EXACT, 0));
    EXPECT_EQ(t.used_count(), 5);
    EXPECT_EQ(t.generation_count(), 1);
    EXPECT_TRUE(probe(t, key_at(10, 7)).found);
    EXPECT_FALSE(probe(t, key_at(10)).found);
    // Rewriting a key of an older generation counts it once in the new generation.
    ASSERT_TRUE(t.store(key_at(11), 50, 0, BOUND_EXACT, 0));
    EXPECT_EQ(t.generation_count(), 2);
    ASSERT_TRUE(t.store(key_at(11), 60, 0, BOUND_EXACT, 0));
    EXPECT_EQ(t.generation_count(), 2);
}

TEST(TransTable, ProbeStopsAtAFreeSlotAndWraps) {
    trans_table t(N);
    // Keys homed at slot 62 wrap past the end: slots 62, 63, then 0.
    for (std::uint32_t tag = 0; tag < 3; ++tag) ASSERT_TRUE(t.store(key_at(62, tag), 100, int(tag), BOUND_EXACT, 0));
    EXPECT_TRUE(t.is_used(0));
    EXPECT_EQ(probe(t, key_at(62, 2)).value, 2);

    // A probe stops at a free slot: an entry that lies past one is not found.
    ASSERT_TRUE(t.store(key_at(20), 100, 0, BOUND_EXACT, 0));
    ASSERT_TRUE(t.store(key_at(20, 1), 100, 0, BOUND_EXACT, 0));  // slot 21
    ASSERT_TRUE(t.store(key_at(20, 2), 100, 0, BOUND_EXACT, 0));  // slot 22
    ASSERT_TRUE(t.free_slot_for(key_at(20, 1)));
    EXPECT_FALSE(probe(t, key_at(20, 2)).found);
    EXPECT_TRUE(probe(t, key_at(20)).found);
}

// Tables of any size: the last block of locks and used bits may be partial, and a walk past the end goes
// back to the first block.
TEST(TransTable, KeysWrapPastTheLastBlockOfAnySize) {
    for (std::uint32_t n : {64u, 41u, 33u, 5u}) {
        trans_table t(n);
        const auto key = [n](std::uint32_t tag) { return position_key{(n - 1) + n * (tag + 1), 0, 0}; };
        for (std::uint32_t tag = 0; tag < 3; ++tag) ASSERT_TRUE(t.store(key(tag), 100, int(tag), BOUND_EXACT, 0)) << n;
        for (std::uint32_t tag = 0; tag < 3; ++tag) EXPECT_EQ(probe(t, key(tag)).value, int(tag)) << n;
        EXPECT_TRUE(t.is_used(n - 1) && t.is_used(0) && t.is_used(1)) << n;
        EXPECT_EQ(t.used_count(), 3) << n;
        t.clear();
        EXPECT_FALSE(t.is_used(n - 1) || t.is_used(0) || t.is_used(1)) << n;
        EXPECT_FALSE(probe(t, key(2)).found) << n;
    }
}

TEST(TransTable, ClearAndGenerations) {
    trans_table t(N);
    ASSERT_TRUE(t.store(key_at(5), 100, 42, BOUND_EXACT, 0x777));
    t.clear();
    EXPECT_EQ(t.used_count(), 0);
    EXPECT_EQ(t.generation_count(), 0);
    EXPECT_FALSE(probe(t, key_at(5)).found);
    EXPECT_EQ(t.entry(5).value, 42) << "the data stays in memory";

    ASSERT_TRUE(t.store(key_at(5), 100, 42, BOUND_EXACT, 0x777));
    t.next_generation();
    EXPECT_TRUE(probe(t, key_at(5)).found) << "an older generation is still found";
    ASSERT_TRUE(t.store(key_at(5, 3), 100, 1, BOUND_EXACT, 0)) << "but may be replaced";
    EXPECT_FALSE(probe(t, key_at(5)).found);
}

TEST(TransTable, FreeSlotForFindsTheKeyPastFreeSlotsElseTheFirstUsed) {
    trans_table t(N);
    ASSERT_TRUE(t.store(key_at(40), 100, 0, BOUND_EXACT, 0));
    ASSERT_TRUE(t.store(key_at(40, 1), 100, 0, BOUND_EXACT, 0));  // slot 41
    ASSERT_TRUE(t.store(key_at(40, 2), 100, 0, BOUND_EXACT, 0));  // slot 42
    ASSERT_TRUE(t.free_slot_for(key_at(40, 1)));
    EXPECT_FALSE(t.is_used(41));
    // The key in slot 42 lies past the free slot 41 and is still the one freed.
    ASSERT_TRUE(t.free_slot_for(key_at(40, 2)));
    EXPECT_FALSE(t.is_used(42));
    EXPECT_TRUE(t.is_used(40));
    // A key not in the table frees the first used slot of its sequence.
    ASSERT_TRUE(t.free_slot_for(key_at(38, 9)));
    EXPECT_FALSE(t.is_used(40));
    EXPECT_EQ(t.used_count(), 0);
    EXPECT_FALSE(t.free_slot_for(key_at(38, 9))) << "nothing in use, nothing freed";
}

TEST(TransTable, DominanceProbe) {
    const hand_word one_pawn = 1u << 24, two_pawns = 2u << 24;
    struct dominance_case {
        const char* name;
        hand_word stored_hand;
        int bound;
        hand_word probe_hand;
        int side;
        int lower, upper;
        move_word move;
    };
    const int L = -9999999, U = 9999999;
    const dominance_case cases[] = {
        {"equal hands, exact", one_pawn, BOUND_EXACT, one_pawn, FIRST, 30, 30, 0x55},
        {"equal hands, lower bound", one_pawn, BOUND_LOWER, one_pawn, FIRST, 30, U, 0x55},
        {"equal hands, upper bound", one_pawn, BOUND_UPPER, one_pawn, SECOND, L, 30, 0x55},
        {"first to move holds more: lower bound applies", one_pawn, BOUND_LOWER, two_pawns, FIRST, 30, U, 0x55},
        {"second to move, first holds more: lower bound does not", one_pawn, BOUND_LOWER, two_pawns, SECOND, L, U, 0},
        {"second to move, first holds more: upper bound applies", one_pawn, BOUND_UPPER, two_pawns, SECOND, L, 30, 0},
        {"first to move holds less: upper bound applies", two_pawns, BOUND_EXACT, one_pawn, FIRST, L, 30, 0},
        {"incomparable hands", one_pawn | 1, BOUND_EXACT, two_pawns, FIRST, L, U, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trans_table t(N);
        ASSERT_TRUE(t.store(key_at(7, 0, c.stored_hand), 500, 30, c.bound, 0x55));
        int lower = L, upper = U;
        move_word m = 0;
        EXPECT_TRUE(t.probe_dominance(c.side, 400, lower, upper, key_at(7, 0, c.probe_hand), m));
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(m, c.move);
        // Too shallow an entry never applies.
        lower = L, upper = U;
        t.probe_dominance(c.side, 600, lower, upper, key_at(7, 0, c.probe_hand), m);
        EXPECT_EQ(lower, L);
        EXPECT_EQ(upper, U);
    }
}

TEST(TransTable, DominanceProbeStopsAtAnOldGeneration) {
    // Another key in slot 50 and the wanted key behind it in slot 51, both written in generation 0.
    for (int age : {2, 3}) {
        SCOPED_TRACE(age);
        trans_table t(N);
        ASSERT_TRUE(t.store(key_at(50, 1), 500, 0, BOUND_EXACT, 0));
        ASSERT_TRUE(t.store(key_at(50, 2), 500, 77, BOUND_EXACT, 0));
        for (int g = 0; g < age; ++g) t.next_generation();
        int lower = -9999999, upper = 9999999;
        move_word m = 0;
        t.probe_dominance(FIRST, 0, lower, upper, key_at(50, 2), m);
        // Generation g - 2 is passed over; g - 3 ends the scan before the slot that would apply.
        EXPECT_EQ(lower, age == 2 ? 77 : -9999999);
        EXPECT_TRUE(probe(t, key_at(50, 2)).found) << "the exact probe looks at no generation";
    }
}

// Eight threads store and probe random keys of a small table; every entry found must be the one stored for
// its key (value and move derived from the key), and the used count must match the used bits.
TEST(TransTable, EightThreadsStoreAndProbe) {
    trans_table t(4096);
    std::atomic<int> mismatches{0};
    std::atomic<long> found{0};
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 40000; ++i) {
            const std::uint32_t id = rng() % 6000;
            const position_key k{id * 2654435761u, id, id & 7};
            const int value = int(id) * 3 - 9000;
            const move_word mv = id << 8;
            if (rng() % 2 == 0) {
                t.store(k, int(id % 1000), value, int(id % 3) + 1, mv);
            } else {
                probed p = probe(t, k);
                if (p.found) {
                    ++found;
                    if (p.value != value || p.move != mv || p.depth != int(id % 1000) || p.bound != int(id % 3) + 1)
                        ++mismatches;
                }
                int lower = -9999999, upper = 9999999;
                move_word m = 0;
                t.probe_dominance(FIRST, 0, lower, upper, k, m);
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned s = 1; s <= 8; ++s) threads.emplace_back(worker, s);
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GT(found.load(), 0);
    int bits = 0;
    for (std::uint32_t i = 0; i < t.size(); ++i) bits += t.is_used(i);
    EXPECT_EQ(t.used_count(), bits);
}

class HashCutoff : public ::testing::Test {
protected:
    void SetUp() override {
        searcher = std::make_unique<Searcher>(N);
    }
    std::unique_ptr<Searcher> searcher;
};

TEST_F(HashCutoff, BoundsAndMoveLegality) {
    shogiban board;
    trans_table& t = searcher->trans_table();
    const move_word pawn_push = make_move(make_square(7, 7), make_square(7, 6), PAWN, false);
    const move_word illegal = make_move(make_square(5, 5), make_square(5, 4), PAWN, false);
    struct cutoff_case {
        const char* name;
        int value, bound;
        move_word move;
        int alpha, beta;
        bool cut;
        int cut_value;
        int ply = 0;  // the node's ply: a mate value is stored counted from its node
    };
    const cutoff_case cases[] = {
        {"exact cuts any window", 40, BOUND_EXACT, pawn_push, -100, 100, true, 40},
        {"upper bound at or below alpha", -200, BOUND_UPPER, 0, -100, 100, true, -200},
        {"upper bound inside the window", 0, BOUND_UPPER, 0, -100, 100, false, 0},
        {"lower bound at or above beta", 300, BOUND_LOWER, pawn_push, -100, 100, true, 300},
        {"lower bound inside the window", 50, BOUND_LOWER, pawn_push, -100, 100, false, 0},
        {"illegal stored move prevents the cut", 40, BOUND_EXACT, illegal, -100, 100, false, 0},
        // A mate in one from the node, read at ply 6 and at ply 2 (say, the next move's search).
        {"a win is read at the node's ply", MATE_IN_ONE, BOUND_EXACT, pawn_push, -100, 100, true, MATE_IN_ONE - 6, 6},
        {"a win is read at another ply", MATE_IN_ONE, BOUND_EXACT, pawn_push, -100, 100, true, MATE_IN_ONE - 2, 2},
        {"a loss is read at the node's ply", 3 - MATE_BASE, BOUND_UPPER, 0, -100, 100, true, 3 + 5 - MATE_BASE, 5},
        {"the game history's mark is no distance", 100000, BOUND_EXACT, 0, -100, 100, true, 100000, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        searcher->new_game();
        ASSERT_TRUE(t.store(board.key(), 500, c.value, c.bound, c.move));
        int value = 12345;
        move_word m = 0xdead;
        EXPECT_EQ(hash_cutoff(t, board, c.ply, 400, c.alpha, c.beta, value, m), c.cut);
        if (c.cut) {
            EXPECT_EQ(value, c.cut_value);
            EXPECT_EQ(m, c.move);
        }
        if (c.move == illegal) {
            EXPECT_EQ(m, 0xdeadu) << "an illegal move is not given out";
        }
    }
}

TEST_F(HashCutoff, StoreIfRunningStoresNothingAfterStop) {
    trans_table& t = searcher->trans_table();
    searcher->control().stop.raise();
    EXPECT_FALSE(t.store_if_running(key_at(9), 100, 1, BOUND_EXACT, 0));
    searcher->control().stop.clear();
    EXPECT_FALSE(probe(t, key_at(9)).found);
    EXPECT_TRUE(t.store_if_running(key_at(9), 100, 1, BOUND_EXACT, 0));
    EXPECT_TRUE(probe(t, key_at(9)).found);
}

}  // namespace
