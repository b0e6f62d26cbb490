// Pools and pooled lists.
#include <gtest/gtest.h>

#include <thread>

#include "core/pool.h"

namespace {

std::vector<move_word> moves_of(const move_list& l) {
    std::vector<move_word> out;
    for (const auto& n : l) out.push_back(n.move);
    return out;
}

TEST(Pool, AllocChainsTheRestOfTheBlockInAddressOrder) {
    pool p;
    auto* first = static_cast<char*>(p.alloc(12));
    EXPECT_EQ(p.block_count, 1);
    // The free head is object 127, which leads down to object 1.
    EXPECT_EQ(static_cast<char*>(p.free_head), first + 127 * p.object_size);
    void* n = p.free_head;
    int count = 0;
    while (n != nullptr) {
        ++count;
        n = *static_cast<void**>(n);
    }
    EXPECT_EQ(count, 127);
}

TEST(MoveList, PushInsertEraseAndOrder) {
    move_list l(3);
    l.push_back(2);
    l.push_back(3);
    l.push_front(1);
    l.insert_before(l.first()->next, 9);
    EXPECT_EQ(moves_of(l), (std::vector<move_word>{1, 9, 2, 3}));
    l.erase(l.first()->next);
    EXPECT_EQ(moves_of(l), (std::vector<move_word>{1, 2, 3}));
    EXPECT_EQ(l.size(), 3u);
}

TEST(MoveList, ClearReturnsNodesAndTheNextPushReusesTheFirst) {
    move_list l(2);
    l.push_back(1);
    list_node* first = l.first();
    l.push_back(2);
    l.clear();
    EXPECT_TRUE(l.empty());
    l.push_back(5);
    EXPECT_EQ(l.first(), first);
}

TEST(MoveList, ReleasingAnEmptyListChangesNothing) {
    move_list l(4);
    pool& p = get_pool(pool_family::move_list, 4);
    void* head = p.free_head;
    l.release();
    l.release();
    EXPECT_EQ(p.free_head, head);
    EXPECT_TRUE(l.empty());
}

TEST(MoveList, AssignFromAnotherThreadIndexUsesItsOwnPool) {
    move_list a(1), b(5);
    a.push_back(7);
    a.push_back(8);
    b.push_back(1);
    b.assign(a);
    EXPECT_EQ(moves_of(b), (std::vector<move_word>{7, 8}));
    // b's nodes come from thread 5's pool: returning them feeds that pool's free head.
    list_node* node = b.first();
    b.clear();
    EXPECT_EQ(get_pool(pool_family::move_list, 5).free_head, node);
    EXPECT_NE(get_pool(pool_family::move_list, 1).free_head, static_cast<void*>(node));
}

TEST(MoveValueList, KeepsValuesAndGrowsPastOneBlock) {
    move_value_list l;
    for (int i = 0; i < 300; ++i) l.push_back(move_word(i), -i);
    int i = 0;
    for (const auto& n : l) {
        EXPECT_EQ(n.move, move_word(i));
        EXPECT_EQ(n.value, -i);
        ++i;
    }
    EXPECT_EQ(i, 300);
    EXPECT_GE(get_pool(pool_family::move_value_list, 0).block_count, 3);
}

TEST(MoveList, AppenderLinksBothWaysAndKeepsEveryNodeOfThePool) {
    // Thread index 5's pool, which no other test here uses: the appender takes its nodes through its own copy of
    // the free head, across two new blocks, and the pool must know every node again once the list is cleared.
    move_list l(5);
    l.push_back(1);
    {
        move_list::appender out(l);
        for (int i = 2; i <= 300; ++i) out.push_back(move_word(i));
    }
    l.push_back(301);
    std::vector<move_word> expected;
    for (int i = 1; i <= 301; ++i) expected.push_back(move_word(i));
    EXPECT_EQ(moves_of(l), expected);
    std::vector<move_word> backwards;
    for (const list_node* n = l.sentinel()->previous; n != l.sentinel(); n = n->previous) backwards.push_back(n->move);
    EXPECT_EQ(backwards, std::vector<move_word>(expected.rbegin(), expected.rend()));

    pool& p = get_pool(pool_family::move_list, 5);
    EXPECT_EQ(p.block_count, 3);
    l.clear();
    int free_nodes = 0;
    for (void* n = p.free_head; n != nullptr; n = *static_cast<void**>(n)) ++free_nodes;
    EXPECT_EQ(free_nodes, 3 * pool::BLOCK_OBJECTS);
}

TEST(Pool, ThreadIndexZeroIsPerThread) {
    pool* main_pool = &get_pool(pool_family::move_list, 0);
    pool* other = nullptr;
    std::thread t([&] { other = &get_pool(pool_family::move_list, 0); });
    t.join();
    EXPECT_NE(main_pool, other);
    EXPECT_EQ(&get_pool(pool_family::move_list, 3), &get_pool(pool_family::move_list, 3));
}

}  // namespace
