#include "mate/mate_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "tests/search/search_test_util.h"

namespace {

constexpr std::uint32_t INF_PN = mate_table::PROOF_INFINITY;
constexpr std::uint32_t INF_DN = mate_table::DFPN_DISPROOF_INFINITY;
constexpr std::uint32_t NO_EXTRA = 0xffffffffu;

// Hands: one gold (0x100), one gold and a pawn, two golds.
constexpr hand_word GOLD1 = 0x100, GOLD1_PAWN1 = 0x1000100, GOLD2 = 0x300, SILVER1 = 0x1000;

position_key key_of(std::uint32_t low, std::uint32_t high, hand_word hand) { return {low, high, hand}; }

// The i-th key (i from 0, high word `high`, counting lows upwards) whose probe walk starts at `home` in a
// table of n slots.
position_key key_at(std::uint32_t home, std::uint32_t n, int i, std::uint32_t high = 7) {
    for (std::uint32_t low = 0;; ++low)
        if (mate_table::home_slot(low, high, n) == home && i-- == 0) return {low, high, 0};
}

struct answer {
    bool found;
    std::uint32_t pn, dn, length;
    hand_word hand;
    move_word move;
};

answer ask(const mate_table& t, const position_key& k, int s, std::uint32_t length = 500) {
    answer a{false, 1, 1, length, 0, 0};
    a.found = t.lookup_proof(k, s, a.pn, a.dn, a.length, a.hand, &a.move);
    return a;
}

TEST(MateTable, FillLimitStopsNewKeysButNotKnownOnes) {
    mate_table t(100);
    const int limit = t.fill_limit();
    ASSERT_EQ(limit, static_cast<int>(t.size() * 0.7));
    for (int i = 0; i < limit; ++i) ASSERT_TRUE(t.store(key_of(i, 0, 0), FIRST, 5, 5, 3, 0, NO_EXTRA)) << i;
    EXPECT_EQ(t.used_count(), limit);
    EXPECT_FALSE(t.store(key_of(limit + 10, 0, 0), FIRST, 5, 5, 3, 0, NO_EXTRA));
    EXPECT_TRUE(t.store(key_of(10, 0, 0), FIRST, 0, INF_DN, 3, 0x1234, 0));
    // The other attacker of a known key needs a slot of its own.
    EXPECT_FALSE(t.store(key_of(11, 0, 0), SECOND, 0, INF_DN, 3, 0x1234, 0));
    t.clear();
    EXPECT_EQ(t.used_count(), 0);
    EXPECT_FALSE(ask(t, key_of(10, 0, 0), FIRST).found);
    EXPECT_TRUE(t.store(key_of(limit + 10, 0, 0), FIRST, 5, 5, 3, 0, NO_EXTRA));
}

TEST(MateTable, OneAttackersRecordsUseTheWholeMemoryOfTwoRecordEntries) {
    // The memory of n entries that each kept both attackers' records holds half again as many records of
    // one attacker, as a solve writes them: more than n of them are stored before the fill limit.
    for (const std::uint32_t n : {100u, 1000u, 1u << 16}) {
        mate_table t(n);
        EXPECT_GE(t.size(), n * 3 / 2 - n / 50) << n;
        int stored = 0;
        while (t.store(key_of(stored, 1, 0), SECOND, 5, 5, 3, 0, NO_EXTRA)) ++stored;
        EXPECT_GT(stored, static_cast<int>(n)) << n;
        EXPECT_EQ(stored, t.fill_limit()) << n;
    }
}

TEST(MateTable, SettledRecordsResistUnsettledNumbers) {
    mate_table t(1000);
    const position_key k = key_of(7, 9, GOLD1);
    ASSERT_TRUE(t.store(k, FIRST, 0, INF_DN, 5, 0x0a0b0c, GOLD1));
    EXPECT_FALSE(t.store(k, FIRST, 3, 4, 2, 0, NO_EXTRA));
    answer a = ask(t, k, FIRST);
    EXPECT_EQ(a.pn, 0u);
    EXPECT_EQ(a.length, 5u);
    EXPECT_EQ(a.move, 0x0a0b0cu);
    EXPECT_EQ(a.hand, GOLD1);
    // A disproof replaces the proof; the best move survives a null-move store.
    EXPECT_TRUE(t.store(k, FIRST, INF_PN, 0, 0, 0, NO_EXTRA));
    a = ask(t, k, FIRST);
    EXPECT_EQ(a.pn, INF_PN);
    EXPECT_EQ(a.dn, 0u);
    EXPECT_EQ(a.move, 0x0a0b0cu);
}

TEST(MateTable, ASettledRecordUnderAnotherHandTakesOverItsNodesSlot) {
    mate_table t(1000);
    const position_key k = key_of(7, 9, GOLD1_PAWN1);
    ASSERT_TRUE(t.store(k, FIRST, 3, 4, 2, 0, NO_EXTRA));
    // The proof needs one gold: the node's slot now holds it under that hand, and no slot is added.
    ASSERT_TRUE(t.store_settled(k, GOLD1, FIRST, 0, INF_DN, 5, 0x0a0b0c, GOLD1));
    EXPECT_EQ(t.used_count(), 1);
    answer a = ask(t, key_of(7, 9, GOLD1), FIRST);
    EXPECT_EQ(a.pn, 0u);
    EXPECT_EQ(a.move, 0x0a0b0cu);
    EXPECT_EQ(ask(t, k, FIRST).pn, 0u);                  // the node's own hand dominates it
    EXPECT_FALSE(ask(t, key_of(7, 9, SILVER1), FIRST).found);  // an incomparable hand sees nothing
    // The other attacker's record of the same key keeps its own slot and numbers.
    const position_key shared = key_of(8, 9, GOLD2);
    ASSERT_TRUE(t.store(shared, FIRST, 3, 4, 2, 0, NO_EXTRA));
    ASSERT_TRUE(t.store(shared, SECOND, 6, 6, 2, 0, NO_EXTRA));
    ASSERT_TRUE(t.store_settled(shared, GOLD1, FIRST, 0, INF_DN, 5, 0x0a0b0c, GOLD1));
    EXPECT_EQ(t.used_count(), 3);
    a = ask(t, shared, SECOND);
    EXPECT_EQ(a.pn, 6u);
    EXPECT_EQ(ask(t, shared, FIRST).pn, 0u);
}

TEST(MateTable, TheTwoAttackersRecordsOfOneKeyNeverAnswerForEachOther) {
    mate_table t(1000);
    const position_key k = key_of(7, 9, GOLD2);
    ASSERT_TRUE(t.store(k, FIRST, 0, INF_DN, 5, 0x0a0b0c, GOLD1));
    EXPECT_FALSE(ask(t, k, SECOND).found);
    int result = 0;
    move_word m = 0;
    EXPECT_FALSE(t.lookup_result(k, SECOND, 0, result, m));
    // The other attacker's numbers, settled or not, leave the proof, its hand and its move as they were.
    ASSERT_TRUE(t.store(k, SECOND, 3, 4, 2, 0, NO_EXTRA));
    answer a = ask(t, k, FIRST);
    EXPECT_EQ(a.pn, 0u);
    EXPECT_EQ(a.hand, GOLD1);
    EXPECT_EQ(ask(t, k, SECOND).pn, 3u);
    ASSERT_TRUE(t.store(k, SECOND, INF_PN, 0, 0, 0x0d0e0f, SILVER1));
    a = ask(t, k, FIRST);
    EXPECT_EQ(a.pn, 0u);
    EXPECT_EQ(a.length, 5u);
    EXPECT_EQ(a.hand, GOLD1);
    EXPECT_EQ(a.move, 0x0a0b0cu);
    a = ask(t, k, SECOND);
    EXPECT_EQ(a.dn, 0u);
    EXPECT_EQ(a.hand, SILVER1);
    EXPECT_EQ(a.move, 0x0d0e0fu);
    // A disproof of the first player leaves the second player's disproof alone.
    ASSERT_TRUE(t.store(k, FIRST, INF_PN, 0, 0, 0, NO_EXTRA));
    EXPECT_EQ(ask(t, k, FIRST).dn, 0u);
    EXPECT_EQ(ask(t, k, SECOND).hand, SILVER1);
    EXPECT_EQ(t.used_count(), 2);
}

TEST(MateTable, AClaimedSlotStartsWithTheNullMove) {
    mate_table t(100);
    // Two keys of one home slot: after clearing, the second claims the slot that held the first's record.
    const position_key old = key_at(20, t.size(), 0), next = key_at(20, t.size(), 1);
    ASSERT_TRUE(t.store(old, FIRST, 0, INF_DN, 3, 0x0a0b0c, 0));
    t.clear();
    std::uint32_t slot = 0;
    ASSERT_TRUE(t.store(next, FIRST, 0, INF_DN, 1, 0, 0));
    ASSERT_EQ(t.find_slot(next, FIRST, slot), 1);
    ASSERT_EQ(slot, 20u);
    EXPECT_EQ(ask(t, next, FIRST).move, 0u);
}

TEST(MateTable, UnsettledLengthOnlyShrinks) {
    mate_table t(1000);
    const position_key k = key_of(1, 2, 0);
    t.store(k, FIRST, 3, 3, 4, 0, NO_EXTRA);
    t.store(k, FIRST, 5, 6, 9, 0, NO_EXTRA);
    answer a = ask(t, k, FIRST);
    EXPECT_EQ(a.pn, 5u);
    EXPECT_EQ(a.dn, 6u);
    EXPECT_EQ(a.length, 4u);
    t.store(k, FIRST, 5, 6, 2, 0, NO_EXTRA);
    EXPECT_EQ(ask(t, k, FIRST).length, 2u);
}

TEST(MateTable, HandDominanceForTheFirstPlayer) {
    mate_table t(1000);
    // Proved with one gold; disproved with two golds on another board.
    t.store(key_of(1, 1, GOLD1), FIRST, 0, INF_DN, 7, 0x111, GOLD1);
    t.store(key_of(2, 2, GOLD2), FIRST, INF_PN, 0, 0, 0, NO_EXTRA);
    struct row {
        const char* what;
        position_key key;
        bool found;
        std::uint32_t pn;
    } rows[] = {
        {"more than the proof's hand is proved", key_of(1, 1, GOLD1_PAWN1), true, 0},
        {"the same hand is proved", key_of(1, 1, GOLD1), true, 0},
        {"less than the proof's hand gives no answer", key_of(1, 1, 0), true, 1},
        {"an incomparable hand is ignored", key_of(1, 1, SILVER1), false, 1},
        {"less than the disproof's hand is disproved", key_of(2, 2, GOLD1), true, INF_PN},
        {"more than the disproof's hand gives no answer", key_of(2, 2, GOLD2 | 0x1000000), true, 1},
    };
    for (const row& r : rows) {
        const answer a = ask(t, r.key, FIRST);
        EXPECT_EQ(a.found, r.found) << r.what;
        EXPECT_EQ(a.pn, r.pn) << r.what;
    }
    EXPECT_EQ(ask(t, key_of(1, 1, GOLD2), FIRST).length, 7u);
}

TEST(MateTable, HandDominanceForTheSecondPlayerReadsTheFirstPlayersHand) {
    mate_table t(1000);
    // The second player attacking: a proof holds when the first player holds no more than the key's hand.
    t.store(key_of(3, 3, GOLD1), SECOND, 0, INF_DN, 3, 0x222, 0);
    EXPECT_EQ(ask(t, key_of(3, 3, 0), SECOND).pn, 0u);
    EXPECT_EQ(ask(t, key_of(3, 3, GOLD2), SECOND).pn, 1u);
    // Both attackers of one key keep records and best moves of their own.
    t.store(key_of(3, 3, GOLD1), FIRST, 0, INF_DN, 5, 0x333, 0);
    EXPECT_EQ(t.used_count(), 2);
    EXPECT_EQ(ask(t, key_of(3, 3, GOLD1), SECOND).move, 0x222u);
    EXPECT_EQ(ask(t, key_of(3, 3, GOLD1), SECOND).length, 3u);
    EXPECT_EQ(ask(t, key_of(3, 3, GOLD1), FIRST).length, 5u);
}

TEST(MateTable, BoundsOfDominatingUnsettledRecords) {
    mate_table t(1000);
    t.store(key_of(5, 5, GOLD1), FIRST, 4, 9, 6, 0, NO_EXTRA);
    // With more in hand the entry's dn is a lower bound; with less, its pn.
    answer more = ask(t, key_of(5, 5, GOLD2), FIRST);
    EXPECT_TRUE(more.found);
    EXPECT_EQ(more.pn, 1u);
    EXPECT_EQ(more.dn, 9u);
    answer less = ask(t, key_of(5, 5, 0), FIRST);
    EXPECT_EQ(less.pn, 4u);
    EXPECT_EQ(less.dn, 1u);
    EXPECT_EQ(less.move, 0u);
}

TEST(MateTable, OfSeveralComparableSettledRecordsTheAnswerDoesNotDependOnTheirSlots) {
    // Records of one board under different hands share a walk, so they sit in the order they were stored.
    struct record {
        hand_word hand;
        std::uint32_t pn, dn, length;
        move_word move;
        std::uint32_t extra;
    };
    const record long_proof{GOLD1, 0, INF_DN, 9, 0x111, GOLD1}, short_proof{SILVER1, 0, INF_DN, 5, 0x222, SILVER1},
        narrow_disproof{GOLD2 | SILVER1 | 0x3000000, INF_PN, 0, 1, 0x333, GOLD2},
        wide_disproof{GOLD1_PAWN1 | SILVER1 | 0x2000000, INF_PN, 0, 1, 0x444, GOLD1 | 0x3000000};
    struct row {
        const char* what;
        record first, second;
        hand_word query;
        std::uint32_t pn;
        move_word move;
    } rows[] = {
        {"the shorter proof", long_proof, short_proof, GOLD1 | SILVER1, 0, 0x222},
        {"the disproof refuting the wider hand", narrow_disproof, wide_disproof, GOLD1 | SILVER1, INF_PN, 0x444},
        {"a proof before a disproof", wide_disproof, long_proof, GOLD1_PAWN1 | SILVER1, 0, 0x111},
    };
    for (const row& r : rows) {
        for (const bool swapped : {false, true}) {
            mate_table t(1000);
            for (const record& x : swapped ? std::vector{r.second, r.first} : std::vector{r.first, r.second})
                ASSERT_TRUE(t.store(key_of(4, 4, x.hand), FIRST, x.pn, x.dn, x.length, x.move, x.extra));
            const answer a = ask(t, key_of(4, 4, r.query), FIRST);
            EXPECT_EQ(a.pn, r.pn) << r.what << (swapped ? ", stored the other way round" : "");
            EXPECT_EQ(a.move, r.move) << r.what << (swapped ? ", stored the other way round" : "");
        }
    }
}

TEST(MateTable, AKeyBehindFifteenOtherKeysCannotBeStoredOrFound) {
    mate_table t(1000);
    const std::uint32_t n = t.size();
    // Sixteen keys of one home slot.
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(t.store(key_at(100, n, i), FIRST, 2, 2, 1, 0, NO_EXTRA));
    const position_key last = key_at(100, n, 15);
    EXPECT_FALSE(t.store(last, FIRST, 2, 2, 1, 0, NO_EXTRA));
    EXPECT_FALSE(ask(t, last, FIRST).found);
    std::uint32_t slot = 0;
    EXPECT_EQ(t.find_slot(last, FIRST, slot), 0);
    EXPECT_EQ(t.find_slot(key_at(100, n, 3), FIRST, slot), 1);
    EXPECT_EQ(slot, 103u);
    // A key's record of the other attacker is another record: the walk has no slot for it.
    EXPECT_EQ(t.find_slot(key_at(100, n, 3), SECOND, slot), 0);
}

TEST(MateTable, DfpnStoresIntoAFullWalkReplaceItsLightestUnsettledRecordNeverASettledOne) {
    // Fifteen hands of one board fill its walk, as a long mate gathering pawns in hand does.
    mate_table t(1000);
    const position_key board = key_at(100, t.size(), 0);
    auto with_pawns = [&](int n) {
        position_key k = board;
        k.hand = static_cast<hand_word>(n) << 24;
        return k;
    };
    // A record weighs the nodes searched for it, whatever its numbers.
    for (int i = 0; i < 15; ++i) {
        const std::uint32_t nodes = i == 6 ? 3 : 300 + i;  // the seventh took the least search
        ASSERT_TRUE(t.store_settled(with_pawns(i), with_pawns(i).hand, FIRST, 900 - nodes, 900 - nodes, 1, 0,
                                    NO_EXTRA, nodes));
    }
    const position_key newcomer = with_pawns(15);
    EXPECT_FALSE(t.store(newcomer, FIRST, 5, 5, 1, 0, NO_EXTRA));
    const int used = t.used_count();
    ASSERT_TRUE(t.store_settled(newcomer, newcomer.hand, FIRST, 5, 5, 1, 0, NO_EXTRA, 5));
    EXPECT_EQ(ask(t, newcomer, FIRST).pn, 5u);
    EXPECT_EQ(t.used_count(), used);
    std::uint32_t slot = 0;
    EXPECT_EQ(t.find_slot(with_pawns(6), FIRST, slot), 0);
    EXPECT_EQ(t.find_slot(with_pawns(14), FIRST, slot), 1);
    // Numbers of less search than every record of the walk are the ones not kept; a settled record's are.
    EXPECT_FALSE(t.store_settled(with_pawns(16), with_pawns(16).hand, FIRST, 1000, 2000, 1, 0, NO_EXTRA, 1));
    EXPECT_EQ(t.find_slot(with_pawns(16), FIRST, slot), 0);
    EXPECT_EQ(t.find_slot(newcomer, FIRST, slot), 1);
    ASSERT_TRUE(t.store_settled(with_pawns(16), with_pawns(16).hand, FIRST, INF_PN, 0, 1, 0, NO_EXTRA));
    EXPECT_EQ(t.find_slot(with_pawns(16), FIRST, slot), 1);
    EXPECT_EQ(t.find_slot(newcomer, FIRST, slot), 0);

    // A walk of settled records keeps them all.
    mate_table settled(1000);
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(settled.store(with_pawns(i), FIRST, 0, INF_DN, 9, 0, 0));
    EXPECT_FALSE(settled.store_settled(newcomer, newcomer.hand, FIRST, 5, 5, 1, 0, NO_EXTRA));
    EXPECT_EQ(ask(settled, with_pawns(3), FIRST).pn, 0u);
}

TEST(MateTable, AFullWalkGivesUpTheSameRecordWhateverSlotsItsRecordsTook) {
    // Fifteen hands of one board, all searched as long as the newcomer: the one of the smallest numbers goes,
    // stored first or last.
    auto with_pawns = [](const position_key& board, int n) {
        position_key k = board;
        k.hand = static_cast<hand_word>(n) << 24;
        return k;
    };
    for (const bool reversed : {false, true}) {
        mate_table t(1000);
        const position_key board = key_at(100, t.size(), 0);
        for (int j = 0; j < 15; ++j) {
            const int i = reversed ? 14 - j : j;
            const std::uint32_t n = i == 9 ? 260 : 270 + i;  // the tenth the least
            ASSERT_TRUE(t.store_settled(with_pawns(board, i), with_pawns(board, i).hand, FIRST, n, n + 1, 1, 0,
                                        NO_EXTRA, 300));
        }
        ASSERT_TRUE(t.store_settled(with_pawns(board, 15), with_pawns(board, 15).hand, FIRST, 300, 300, 1, 0,
                                    NO_EXTRA, 300));
        std::uint32_t slot = 0;
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(t.find_slot(with_pawns(board, i), FIRST, slot), i == 9 ? 0 : 1) << i << (reversed ? " reversed" : "");
    }
}

// Adds the keys of the positions within `depth` legal moves of the board's to `keys`, up to `limit` of them.
void collect_keys(shogiban& b, int depth, std::size_t limit, std::set<std::pair<std::uint32_t, std::uint32_t>>& keys) {
    keys.emplace(b.key().low, b.key().high);
    if (depth == 0) return;
    move_list moves(0);
    generate_legal_moves(b, moves);
    for (const list_node& n : moves) {
        if (keys.size() >= limit) return;
        b.do_move(n.move);
        collect_keys(b, depth - 1, limit, keys);
        b.undo_move();
    }
}

TEST(MateTable, KeysOfAMateSearchSpreadOverAPowerOfTwoTable) {
    // The positions near a mate problem's, which differ in a few pieces, fill a fifth of a table of 2^14
    // entries: every key finds a slot. Walks started from the sum of the key words crowded onto few slots,
    // and most such stores failed.
    mate_table t(1u << 14);
    const std::vector<std::string> lines = data_lines("mate/long.txt");
    auto b = sfen_board(lines.front().substr(5, lines.front().find(" #") - 5));
    std::set<std::pair<std::uint32_t, std::uint32_t>> keys;
    collect_keys(*b, 3, 5500, keys);
    ASSERT_EQ(keys.size(), 5500u);
    for (const auto& [low, high] : keys) ASSERT_TRUE(t.store(key_of(low, high, 0), FIRST, 2, 2, 1, 0, NO_EXTRA));
}

TEST(MateTable, ProbesWrapFromTheLastSlotAndCrossLockGroups) {
    // With slot locks, and without them for a table one thread uses.
    for (const bool one_thread : {false, true}) {
        SCOPED_TRACE(one_thread ? "one thread" : "locked");
        mate_table t(40);
        if (one_thread) t.use_from_one_thread();
        const std::uint32_t n = t.size(), last = n - 1;
        ASSERT_GT(n, mate_table::BLOCK_SLOTS);
        // Home slot the last, then 0, 1 ...
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.store(key_at(last, n, i), FIRST, 0, INF_DN, 1, i + 1, 0));
        std::uint32_t slot = 0;
        EXPECT_EQ(t.find_slot(key_at(last, n, 2), FIRST, slot), 1);
        EXPECT_EQ(slot, 1u);
        EXPECT_EQ(ask(t, key_at(last, n, 2), FIRST).move, 3u);
        // A full walk across the groups gives up its lightest record.
        for (int i = 3; i < 15; ++i) ASSERT_TRUE(t.store(key_at(last, n, i), FIRST, 9, 9, 1, 0, NO_EXTRA));
        ASSERT_TRUE(t.store_settled(key_at(last, n, 15), 0, FIRST, 0, INF_DN, 1, 16, 0));
        EXPECT_EQ(ask(t, key_at(last, n, 15), FIRST).move, 16u);
        EXPECT_EQ(ask(t, key_at(last, n, 2), FIRST).move, 3u);
    }
}

TEST(MateTable, GarbageCollectionFreesLightUnsettledRecordsAndKeepsSettledOnesFindable) {
    mate_table t(100);
    const std::uint32_t n = t.size();
    // Chains of one home slot (10, and n - 2 wrapping from the last slot): unsettled records of growing
    // weight (the nodes searched for them), then a proof and a disproof behind them, so that freeing leaves
    // gaps in the walks.
    auto unsettled = [&](const position_key& k, std::uint32_t numbers, std::uint64_t nodes) {
        return t.store(k, FIRST, numbers, numbers, 1, 0, NO_EXTRA, nodes);
    };
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(unsettled(key_at(10, n, i), 1000, std::uint64_t{1} << i));
    position_key proved = key_at(10, n, 6);
    proved.hand = GOLD1;
    const position_key disproved = key_at(10, n, 7), light = key_at(n - 2, n, 0), behind = key_at(n - 2, n, 1);
    ASSERT_TRUE(t.store(proved, FIRST, 0, INF_DN, 9, 0x777, GOLD1));
    ASSERT_TRUE(t.store(disproved, SECOND, INF_PN, 0, 0, 0, NO_EXTRA));
    ASSERT_TRUE(unsettled(light, 1000, 1));
    ASSERT_TRUE(t.store(behind, FIRST, 0, INF_DN, 3, 0x888, 0));
    // Middle and heavy unsettled records fill the rest up to the limit.
    for (std::uint32_t i = 0; t.used_count() < t.fill_limit(); ++i) {
        const std::uint32_t n = i % 2 == 0 ? 5000 : 500000;
        unsettled(key_of(1000 + i, 40, 0), n, n);
    }
    EXPECT_FALSE(t.store(key_of(5000, 5, 0), FIRST, 2, 2, 1, 0, NO_EXTRA));

    const int freed = t.collect_garbage();
    EXPECT_GE(freed, t.fill_limit() / 2);
    EXPECT_LT(freed, t.fill_limit() * 5 / 7);
    EXPECT_EQ(t.used_count(), t.fill_limit() - freed);
    // The lightest records went first; proofs and disproofs stay and are still found behind the gaps.
    EXPECT_FALSE(ask(t, key_at(10, n, 0), FIRST).found);
    EXPECT_FALSE(ask(t, light, FIRST).found);
    EXPECT_FALSE(ask(t, key_of(1000, 40, 0), FIRST).found);
    EXPECT_EQ(ask(t, key_of(1001, 40, 0), FIRST).pn, 500000u);
    position_key richer = proved;
    richer.hand = GOLD2;
    const answer proof = ask(t, richer, FIRST);
    EXPECT_EQ(proof.pn, 0u);
    EXPECT_EQ(proof.length, 9u);
    EXPECT_EQ(proof.move, 0x777u);
    EXPECT_EQ(ask(t, disproved, SECOND).dn, 0u);
    EXPECT_EQ(ask(t, behind, FIRST).move, 0x888u);
    EXPECT_TRUE(t.store(key_of(5000, 5, 0), FIRST, 2, 2, 1, 0, NO_EXTRA));

    // With too few unsettled records to free, searched disproofs and proofs of mates within two plies go as
    // well; longer proofs and the positions a caller ruled out (disproofs of length 0) never.
    mate_table settled(100);
    for (std::uint32_t i = 0; i < 35; ++i) settled.store(key_of(i, 0, 0), FIRST, 0, INF_DN, i < 30 ? 5 : 1, 0, 0);
    for (std::uint32_t i = 35; i < 70; ++i)
        settled.store(key_of(i, 0, 0), FIRST, INF_PN, 0, i < 60 ? mate_table::SEARCHED_DISPROOF : 0, 0, NO_EXTRA);
    EXPECT_EQ(settled.collect_garbage(), 30);
    EXPECT_EQ(ask(settled, key_of(3, 0, 0), FIRST).pn, 0u);
    EXPECT_FALSE(ask(settled, key_of(31, 0, 0), FIRST).found);
    EXPECT_FALSE(ask(settled, key_of(40, 0, 0), FIRST).found);
    EXPECT_EQ(ask(settled, key_of(65, 0, 0), FIRST).dn, 0u);

    // Settled only: every unsettled record goes, however heavy, and every settled one stays, the short
    // proofs and searched disproofs too.
    mate_table mixed(100);
    for (std::uint32_t i = 0; i < 20; ++i)
        ASSERT_TRUE(mixed.store(key_of(i, 0, 0), FIRST, 7, 7, 1, 0, NO_EXTRA, std::uint64_t{1} << (i % 16)));
    ASSERT_TRUE(mixed.store(key_of(20, 0, 0), FIRST, 0, INF_DN, 1, 0, 0));
    ASSERT_TRUE(mixed.store(key_of(21, 0, 0), FIRST, INF_PN, 0, mate_table::SEARCHED_DISPROOF, 0, NO_EXTRA));
    ASSERT_TRUE(mixed.store(key_of(22, 0, 0), FIRST, 0, INF_DN, 9, 0, 0));
    EXPECT_EQ(mixed.collect_garbage(true), 20);
    EXPECT_EQ(mixed.used_count(), 3);
    EXPECT_FALSE(ask(mixed, key_of(15, 0, 0), FIRST).found);
    EXPECT_EQ(ask(mixed, key_of(20, 0, 0), FIRST).pn, 0u);
    EXPECT_EQ(ask(mixed, key_of(21, 0, 0), FIRST).dn, 0u);
    EXPECT_EQ(ask(mixed, key_of(22, 0, 0), FIRST).length, 9u);
    // Settled only, with too few unsettled records to make room: the short proofs and searched disproofs go as
    // well, the longer proofs and the ruled-out positions stay.
    for (std::uint32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(settled.store(key_of(100 + i, 0, 0), FIRST, 7, 7, 1, 0, NO_EXTRA, std::uint64_t{1} << 14));
    for (std::uint32_t i = 30; i < 60; ++i)
        settled.store(key_of(i, 0, 0), FIRST, i < 35 ? 0 : INF_PN, i < 35 ? INF_DN : 0,
                      i < 35 ? 1 : mate_table::SEARCHED_DISPROOF, 0, i < 35 ? 0 : NO_EXTRA);
    EXPECT_EQ(settled.used_count(), 75);
    EXPECT_EQ(settled.collect_garbage(true), 35);
    EXPECT_FALSE(ask(settled, key_of(102, 0, 0), FIRST).found);
    EXPECT_FALSE(ask(settled, key_of(33, 0, 0), FIRST).found);
    EXPECT_FALSE(ask(settled, key_of(50, 0, 0), FIRST).found);
    EXPECT_EQ(ask(settled, key_of(3, 0, 0), FIRST).pn, 0u);
    EXPECT_EQ(ask(settled, key_of(65, 0, 0), FIRST).dn, 0u);
}

TEST(MateTable, DepthLimitedLookup) {
    mate_table t(1000);
    const position_key mate = key_of(1, 9, GOLD1), none = key_of(2, 9, GOLD1), open = key_of(3, 9, 0);
    t.store(mate, FIRST, 7 + 2, 99, 99, 0x4444, NO_EXTRA);
    t.store(none, FIRST, 0, 99, 99, 0, NO_EXTRA);
    t.store(open, FIRST, 1, 99, 6, 0, NO_EXTRA);
    struct row {
        const char* what;
        position_key key;
        int min_depth;
        bool found;
        int result;
    } rows[] = {
        {"a mate with the same hand", mate, 99, true, 7},
        {"a mate with more in hand", key_of(1, 9, GOLD2), 99, true, 7},
        {"no mate with less in hand", key_of(2, 9, 0), 0, true, -2},
        {"no mate says nothing with more in hand", key_of(2, 9, GOLD2), 0, false, -999},
        {"searched deep enough without a result", open, 6, true, -1},
        {"searched too shallow", open, 7, false, -999},
    };
    for (const row& r : rows) {
        int result = 5;
        move_word m = 0;
        EXPECT_EQ(t.lookup_result(r.key, FIRST, r.min_depth, result, m), r.found) << r.what;
        EXPECT_EQ(result, r.result) << r.what;
    }
}

}  // namespace
