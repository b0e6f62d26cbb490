// The undo journal and the entry area.
#include <gtest/gtest.h>

#include "core/journal.h"
#include "platform/errors.h"

namespace {

TEST(Journal, WordWrittenTwiceIsUndoneToItsFirstValue) {
    pointer_stack j;
    j.alloc(2048);
    std::uint32_t word = 5;
    std::int32_t other = -1;
    const std::uint32_t mark = j.size();
    j.write(word, 6);
    j.write(other, 3);
    j.write(word, 7);
    EXPECT_EQ(word, 7u);
    j.undo_to(mark);
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(other, -1);
    EXPECT_EQ(j.size(), mark);
}

// Runs of every length up to a few times the undo's stride, three words written in turn so that each is
// written again within a run: only replaying every pair newest first gives back each mark's words.
TEST(Journal, RunsOfAnyLengthAreUndoneNewestFirst) {
    for (std::uint32_t length = 0; length <= 13; ++length) {
        pointer_stack j;
        j.alloc(2048);
        std::uint32_t words[3] = {100, 200, 300};
        j.write(words[0], 1);
        const std::uint32_t mark = j.size();
        for (std::uint32_t i = 0; i < length; ++i) j.write(words[i % 3], 1000 + i);
        const std::uint32_t inner = j.size();
        j.write(words[1], 7);
        j.write(words[1], 8);
        j.undo_to(inner);
        EXPECT_EQ(words[1], length >= 2 ? 1000 + (length - 2) / 3 * 3 + 1 : 200) << "length " << length;
        j.undo_to(mark);
        EXPECT_EQ(words[0], 1u) << "length " << length;
        EXPECT_EQ(words[1], 200u) << "length " << length;
        EXPECT_EQ(words[2], 300u) << "length " << length;
        EXPECT_EQ(j.size(), mark);
    }
}

TEST(Journal, GrowsByDoublingAndKeepsEarlierMarks) {
    pointer_stack j;
    j.alloc(2048);
    std::vector<std::uint32_t> words(5000, 0);
    std::vector<std::uint32_t> marks;
    for (std::uint32_t i = 0; i < words.size(); ++i) {
        marks.push_back(j.size());
        j.write(words[i], i + 1);
    }
    EXPECT_GE(j.capacity, 4096u);
    for (std::size_t i = words.size(); i-- > 0;) {
        j.undo_to(marks[i]);
        EXPECT_EQ(words[i], 0u);
        if (i > 0) {
            EXPECT_EQ(words[i - 1], i);
        }
    }
}

TEST(Journal, AllocationFailuresThrowWithTheirTexts) {
    struct fail_case {
        const char* expected;
        void (*run)();
    };
    // Capacities that cannot hold their margin take the failure path without exhausting memory.
    const fail_case cases[] = {
        {"cannot allocate memory in stack::alloc()", [] { stack s; s.alloc(8, 16); }},
        {"cannot allocate memory in pointer_stack::alloc()", [] { pointer_stack p; p.alloc(100); }},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.expected;
        } catch (const alloc_error& e) {
            EXPECT_STREQ(e.what(), c.expected);
        }
    }
}

TEST(Stack, AllocZeroFillsAndReallocKeepsTop) {
    stack s;
    s.alloc(64, 16);
    EXPECT_EQ(s.end - s.begin, 48);
    for (std::uint32_t i = 0; i < 64; ++i) EXPECT_EQ(s.begin[i], 0u);
    s.begin[3] = 42;
    s.top = s.begin + 10;
    s.realloc(128);
    EXPECT_EQ(s.begin[3], 42u);
    EXPECT_EQ(s.top - s.begin, 10);
    EXPECT_EQ(s.end - s.begin, 112);
    EXPECT_EQ(s.begin[100], 0u);
}

}  // namespace
