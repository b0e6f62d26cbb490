#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

TEST(CopyData, RequestsSurviveTheWireAndArriveWhole) {
    std::string wire = encode_copy_data(copy_data_is_idle, "") +
                       encode_copy_data(copy_data_command_line, std::string("/tmp/a b.kif") + '\0');
    // Fed one byte at a time, nothing decodes before a request is complete.
    std::string buffer;
    std::vector<copy_data> got;
    for (char c : wire) {
        buffer.push_back(c);
        copy_data request;
        decode_status status;
        while ((status = decode_copy_data(buffer, request)) == decode_status::ok)
            got.push_back(request);
        ASSERT_EQ(status, decode_status::incomplete);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, copy_data_is_idle);
    EXPECT_EQ(got[0].data, "");
    EXPECT_EQ(got[1].kind, copy_data_command_line);
    EXPECT_EQ(got[1].data, std::string("/tmp/a b.kif") + '\0');
    EXPECT_TRUE(buffer.empty());
}

TEST(CopyData, AnOverlongRequestIsRefused) {
    std::string wire = encode_copy_data(1, "x");
    wire[4] = wire[5] = wire[6] = wire[7] = '\xff'; // length 4 GiB - 1
    copy_data request;
    EXPECT_EQ(decode_copy_data(wire, request), decode_status::bad);
}

TEST(CopyData, AnswersKeepTheirSign) {
    std::string wire = encode_answer(1) + encode_answer(0) + encode_answer(-1);
    EXPECT_EQ(decode_answer(wire), 1);
    EXPECT_EQ(decode_answer(wire), 0);
    EXPECT_EQ(decode_answer(wire), -1);
    EXPECT_EQ(decode_answer(wire), std::nullopt);
}

TEST(CommandLine, JoinedAndUnquoted) {
    const char* argv[] = {"hayateban", "/home/u/game 1.kif", nullptr};
    EXPECT_EQ(JoinCommandLine(2, argv), "/home/u/game 1.kif");
    EXPECT_EQ(JoinCommandLine(1, argv), "");
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"a.kif\"", "a.kif"},
        {"\"\"", "\"\""}, // exactly two quotes: not stripped
        {"\"ab", "a"},   // longer than 2 is enough: first and last go, quote or not
        {"\"a", "\"a"},  // two characters: kept
        {"a.kif", "a.kif"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripCommandLineQuotes(c.in), c.out) << c.in;
}

// A first copy as the second copy sees it: answers by request kind, recording what it was asked.
struct answers {
    bool reachable;
    std::int32_t found, idle, taken;
};
constexpr answers everything_fine{true, 1, 1, 1};

struct fake_first_copy {
    explicit fake_first_copy(answers a = everything_fine)
        : reachable(a.reachable), found(a.found), idle(a.idle), taken(a.taken) {}
    bool reachable;
    std::int32_t found, idle, taken;
    std::vector<std::pair<std::uint32_t, std::string>> asked;
    std::optional<std::int32_t> operator()(std::uint32_t kind, const std::string& data) {
        if (!reachable)
            return std::nullopt;
        asked.emplace_back(kind, data);
        switch (kind) {
        case instance_find:
            return found;
        case copy_data_is_idle:
            return idle;
        case copy_data_command_line:
            return taken;
        default:
            return 1;
        }
    }
};

TEST(CommandLine, ARelativeNameGoesToTheFirstCopyWithTheSecondCopysFolder) {
    EXPECT_EQ(CommandLineForFirstCopy("game.kif", "/home/u/records"), "/home/u/records/game.kif");
    EXPECT_EQ(CommandLineForFirstCopy("\"sub dir/game.kif\"", "/home/u/"), "/home/u/sub dir/game.kif");
    EXPECT_EQ(CommandLineForFirstCopy("\x8A\xFB.kif", "/tmp"), "/tmp/\x8A\xFB.kif") << "Shift_JIS bytes kept";
    EXPECT_EQ(CommandLineForFirstCopy("/abs/game.kif", "/home/u"), "/abs/game.kif");
    EXPECT_EQ(CommandLineForFirstCopy("", "/home/u"), "");
}

TEST(HandOver, OutcomesOfASecondStart) {
    struct {
        const char* name;
        std::string command_line;
        answers first;
        std::string message;
        bool activate_after;
    } cases[] = {
        {"idle first copy takes the file", "/tmp/a.kif", everything_fine, "", false},
        {"no first copy reachable", "/tmp/a.kif", {false, 1, 1, 1}, second_copy_text, false},
        {"no marked window yet", "/tmp/a.kif", {true, 0, 1, 1}, second_copy_text, false},
        {"empty command line", "", everything_fine, second_copy_text, true},
        {"first copy is in a game", "/tmp/a.kif", {true, 1, 0, 1}, first_copy_busy_text, true},
        {"first copy refuses the file", "/tmp/a.kif", {true, 1, 1, 0}, first_copy_busy_text, true},
    };
    for (const auto& c : cases) {
        fake_first_copy first(c.first);
        hand_over_result result =
            HandOverToFirstCopy(c.command_line, [&](std::uint32_t k, const std::string& d) { return first(k, d); });
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(result.activate_after, c.activate_after) << c.name;
    }
}

TEST(HandOver, TheFileGoesWithItsTerminatingZeroOnlyAfterTheIdleQuestion) {
    fake_first_copy first;
    HandOverToFirstCopy("\"/tmp/a.kif\"", [&](std::uint32_t k, const std::string& d) { return first(k, d); });
    ASSERT_EQ(first.asked.size(), 4u);
    EXPECT_EQ(first.asked[0].first, instance_find);
    EXPECT_EQ(first.asked[1].first, copy_data_is_idle);
    EXPECT_EQ(first.asked[1].second, "");
    EXPECT_EQ(first.asked[2].first, instance_activate);
    EXPECT_EQ(first.asked[3].first, copy_data_command_line);
    EXPECT_EQ(first.asked[3].second, std::string("\"/tmp/a.kif\"") + '\0') << "quotes are the first copy's to strip";

    fake_first_copy busy({true, 1, 0, 1});
    HandOverToFirstCopy("/tmp/a.kif", [&](std::uint32_t k, const std::string& d) { return busy(k, d); });
    for (const auto& [kind, data] : busy.asked)
        EXPECT_NE(kind, copy_data_command_line) << "a busy first copy is not sent the file";
}

} // namespace
