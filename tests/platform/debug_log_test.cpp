#include "platform/debug_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The log is process-wide: every test starts from an empty one.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDebugLog();
        TakeDebugLogText(true);
        std::lock_guard lock(debug_log_mutex());
        debug_log_state().lines = 0;
    }
    static std::string buffer() {
        std::lock_guard lock(debug_log_mutex());
        return debug_log_state().buffer;
    }
};

TEST_F(DebugLogTest, WritersFormatAndChain) {
    const std::string move = "７六歩";
    GetDebugDialog() << "[" << 3 << "](" << -120 << ") " << move << log_point{4, -5} << std::endl;
    DebugLog() << 4000000000u << " " << 12345678901LL << static_cast<const char*>(nullptr)
               << std::string_view("|sv") << std::endl;
    EXPECT_EQ(buffer(), "[3](-120) ７六歩(4, -5)\r\n4000000000 12345678901|sv\r\n");
    std::lock_guard lock(debug_log_mutex());
    EXPECT_EQ(debug_log_state().lines, 2u);
    EXPECT_TRUE(debug_log_state().new_text);
}

TEST_F(DebugLogTest, WindowTakesTextOnlyWhileAtTheEnd) {
    EXPECT_FALSE(TakeDebugLogText(true).changed) << "nothing written: nothing to do";
    GetDebugDialog() << "first" << std::endl;
    DebugLogUpdate scrolled_up = TakeDebugLogText(false);
    EXPECT_TRUE(scrolled_up.changed);
    EXPECT_EQ(scrolled_up.text, "");
    GetDebugDialog() << "second" << std::endl;
    EXPECT_EQ(TakeDebugLogText(false).text, "") << "still scrolled up";
    DebugLogUpdate back_at_end = TakeDebugLogText(true);  // no new write needed
    EXPECT_TRUE(back_at_end.changed);
    EXPECT_FALSE(back_at_end.clear);
    EXPECT_EQ(back_at_end.text, "first\r\nsecond\r\n");
    EXPECT_EQ(buffer(), "");
    EXPECT_FALSE(TakeDebugLogText(true).changed) << "nothing left";
}

TEST_F(DebugLogTest, ClearDropsPendingTextButNotLaterText) {
    GetDebugDialog() << "old" << std::endl;
    ClearDebugLog();
    DebugLogUpdate cleared = TakeDebugLogText(false);
    EXPECT_TRUE(cleared.changed);
    EXPECT_TRUE(cleared.clear);
    EXPECT_EQ(cleared.text, "");

    GetDebugDialog() << "old" << std::endl;
    ClearDebugLog();
    GetDebugDialog() << "new" << std::endl;  // written after the clear, before the window's next pass
    DebugLogUpdate update = TakeDebugLogText(true);
    EXPECT_TRUE(update.clear);
    EXPECT_EQ(update.text, "new\r\n");
    EXPECT_FALSE(TakeDebugLogText(true).clear) << "the clear flag is reset";
}

TEST(DebugLogTrim, RemovesTheOldestThirdNearTheLimit) {
    struct Case {
        const char* name;
        std::size_t chars;
        std::size_t limit;
        bool trimmed;
        std::size_t left;
    };
    const Case cases[] = {
        {"well below the limit", 100, 30000, false, 100},
        {"exactly limit - 10000", 20000, 30000, false, 20000},
        {"one above", 20001, 30000, true, 10001},
        {"default limit", 295000, debug_log_text_limit, true, 195000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown(c.chars, 'a');
        shown.back() = 'z';
        EXPECT_EQ(TrimDebugLogText(shown, c.limit), c.trimmed);
        EXPECT_EQ(shown.size(), c.left);
        EXPECT_EQ(shown.back(), 'z') << "the newest text stays";
    }
}

TEST(DebugLogTrim, CountsCharactersNotBytes) {
    std::string shown;
    for (int i = 0; i < 25000; ++i) shown += "歩";  // 3 bytes each
    EXPECT_TRUE(TrimDebugLogText(shown, 30000));
    EXPECT_EQ(shown.size(), 15000u * 3) << "10000 characters removed, none split";
    std::string few;
    for (int i = 0; i < 15000; ++i) few += "歩";  // 45000 bytes but 15000 characters
    EXPECT_FALSE(TrimDebugLogText(few, 30000));
}

TEST_F(DebugLogTest, EightThreadsLoseNoLine) {
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int k = 0; k < kLines; ++k)
                GetDebugDialog() << std::string("<" + std::to_string(t) + ":" + std::to_string(k) + ">") << std::endl;
        });
    // The window thread takes text at the same time, as it does in the program.
    std::string taken;
    std::thread window([&] {
        for (int pass = 0; pass < 200; ++pass) taken += TakeDebugLogText(pass % 3 != 0).text;
    });
    for (auto& w : writers) w.join();
    window.join();
    taken += TakeDebugLogText(true).text;

    // Pieces of different lines may interleave; every piece must be there exactly once.
    std::vector<std::string> tokens;
    std::size_t ends = 0;
    for (std::size_t pos = 0; pos < taken.size();) {
        if (taken.compare(pos, 2, "\r\n") == 0) {
            ++ends;
            pos += 2;
            continue;
        }
        const std::size_t close = taken.find('>', pos);
        ASSERT_EQ(taken[pos], '<');
        ASSERT_NE(close, std::string::npos);
        tokens.push_back(taken.substr(pos, close + 1 - pos));
        pos = close + 1;
    }
    EXPECT_EQ(ends, static_cast<std::size_t>(kThreads * kLines));
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kLines; ++k) expected.push_back("<" + std::to_string(t) + ":" + std::to_string(k) + ">");
    std::sort(tokens.begin(), tokens.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tokens, expected);
    std::lock_guard lock(debug_log_mutex());
    EXPECT_EQ(debug_log_state().lines, static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
