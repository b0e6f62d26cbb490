// The child stack with blocks of eight records: runs of nested nodes across block ends keep their records, a run
// that outgrows its block moves whole and in order, erasing keeps the order, and closed runs give their room back.
#include <gtest/gtest.h>

#include <vector>

#include "mate/child_stack.h"

namespace {

struct record {
    int depth;
    int index;
};
using small_stack = child_stack<record, 8, 3>;

// Opens a run at each depth of `counts` with that many records, the deeper runs opened while it is open, and
// checks after each deeper node returns that the run still holds its own records in order.
void descend(small_stack& stack, const std::vector<int>& counts, int depth, int& checked) {
    if (depth == static_cast<int>(counts.size())) return;
    small_stack::run run(stack);
    for (int i = 0; i < counts[depth]; ++i) *run.push_back() = {depth, i};
    const record* first = run.begin();
    // Twice near the root, so that a deeper run reuses the room of one that has gone; once further down.
    for (int repeat = 0; repeat < (depth < 8 ? 2 : 1); ++repeat) {
        descend(stack, counts, depth + 1, checked);
        ASSERT_EQ(run.begin(), first) << "depth " << depth;
        ASSERT_EQ(run.size(), counts[depth]) << "depth " << depth;
        for (int i = 0; i < counts[depth]; ++i) {
            ASSERT_EQ(run.begin()[i].depth, depth);
            ASSERT_EQ(run.begin()[i].index, i) << "depth " << depth;
        }
        ++checked;
    }
}

TEST(ChildStack, NestedRunsKeepTheirRecordsAcrossBlockEnds) {
    const struct {
        const char* what;
        std::vector<int> counts;
    } cases[] = {
        {"runs that fill blocks exactly", {8, 8, 8}},
        {"runs that leave less than the room", {6, 6, 6, 6}},
        {"runs that leave just the room", {5, 5, 5}},
        {"empty runs between full ones", {0, 7, 0, 0, 8, 1}},
        {"one record a node, a long path", std::vector<int>(40, 1)},
        {"mixed", {3, 2, 7, 1, 4, 8, 2, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        small_stack stack;
        int checked = 0;
        descend(stack, c.counts, 0, checked);
        EXPECT_GT(checked, 0);
    }
}

TEST(ChildStack, ARunThatOutgrowsItsBlockMovesWholeInOrder) {
    small_stack stack;
    small_stack::run below(stack);
    for (int i = 0; i < 4; ++i) *below.push_back() = {0, i};  // four of eight left: the next run starts here
    {
        small_stack::run run(stack);
        ASSERT_EQ(run.begin(), below.end());
        for (int i = 0; i < 7; ++i) *run.push_back() = {1, i};
        ASSERT_EQ(run.size(), 7);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(run.begin()[i].index, i);
        EXPECT_EQ(stack.blocks(), 2);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(below.begin()[i].index, i);
    // The room is back: the next run starts where the one before did.
    small_stack::run again(stack);
    EXPECT_EQ(again.begin(), below.end());
}

TEST(ChildStack, EraseKeepsTheOrderOfTheOthers) {
    small_stack stack;
    small_stack::run run(stack);
    for (int i = 0; i < 6; ++i) *run.push_back() = {0, i};
    run.erase(run.begin() + 2);
    run.erase(run.begin() + 4);
    run.erase(run.begin());
    std::vector<int> left;
    for (const record& r : run) left.push_back(r.index);
    EXPECT_EQ(left, (std::vector<int>{1, 3, 4}));
    // A deeper run starts after the records that are left.
    small_stack::run deeper(stack);
    EXPECT_EQ(deeper.begin(), run.end());
}

TEST(ChildStack, BlocksAreKeptFromSearchToSearch) {
    small_stack stack;
    int checked = 0;
    descend(stack, {8, 8, 8, 8}, 0, checked);
    const int blocks = stack.blocks();
    EXPECT_EQ(blocks, 4);
    descend(stack, {8, 8, 8, 8}, 0, checked);
    EXPECT_EQ(stack.blocks(), blocks);
}

}  // namespace
