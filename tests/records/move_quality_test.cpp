/*
 * Checks how evaluation numbers become words and move marks. classify_move_quality rates one move
 * by the change it brings, the value before it and its number, and may flag it as the losing move.
 * A later pass over all the marks leaves that flag on one move of the chosen side.
 */
#include <gtest/gtest.h>

#include "records/move_quality.h"

namespace {

TEST(JudgementWord, Boundaries) {
    // Each limit belongs to the stronger word: 299 is even, 300 is not. The last value is the
    // smallest int, which has no positive counterpart, so taking its absolute value would
    // overflow.
    const std::pair<int, const char*> cases[] = {
        {0, "互角"},          {299, "互角"},       {-299, "互角"},       {300, "先手有利"},   {-300, "後手有利"},
        {799, "先手有利"},    {800, "先手優勢"},   {-800, "後手優勢"},   {1999, "先手優勢"}, {2000, "先手勝勢"},
        {-89999, "後手勝勢"}, {90000, "先手勝ち"}, {-90000, "後手勝ち"}, {-2147483647 - 1, "後手勝ち"},
    };
    for (const auto& [value, word] : cases) EXPECT_STREQ(judgement_word(value), word) << value;
}

TEST(ClassifyMoveQuality, Table) {
    struct case_ {
        int change, before, number;
        int quality;
        bool losing;
        const char* text;
    };
    // The losing flag depends on the value before the move: a drop of 1000 loses the game from
    // -399 up to 799, but not from -400, where the game was already bad. Smaller drops have
    // narrower limits, -299 for 400 and -199 for 100.
    const case_ cases[] = {
        {-1000, -399, 10, 2, true, "敗着?"},
        {-1000, -400, 10, 2, false, "悪手?"},
        {-1000, 800, 10, 2, false, "悪手?"},    // already far ahead: not the losing move
        {-1000, 799, 10, 2, true, "敗着?"},
        {-400, -299, 60, 1, true, "敗着?"},
        {-400, -300, 60, 1, false, "疑問手?"},
        {-100, -199, 49, 1, true, "敗着?"},
        {-100, -200, 49, 1, false, "疑問手?"},
        {-100, 0, 50, 3, false, ""},           // late in the game a small loss has no mark
        {-100, 300, 10, 3, false, ""},
        {-99, 0, 10, 3, false, ""},
        {600, 0, 10, 0, false, "好手!"},
        {599, 0, 10, 3, false, ""},
    };
    for (const case_& c : cases) {
        const move_quality q = classify_move_quality(c.change, c.before, c.number);
        EXPECT_EQ(q.move_number, c.number);
        EXPECT_EQ(q.quality, c.quality) << c.change << " " << c.before;
        EXPECT_EQ(q.losing, c.losing) << c.change << " " << c.before;
        EXPECT_EQ(move_quality_text(q), c.text) << c.change << " " << c.before;
    }
}

TEST(KeepLastLosingMove, OnlyTheLatestOfTheChosenSideStays) {
    const std::vector<move_quality> marks = {
        {1, 2, true}, {2, 1, true}, {3, 1, true}, {4, 2, true}, {5, 3, false}, {6, 1, false},
    };
    std::vector<move_quality> first = marks;
    // Side 0 has the odd move numbers. Of its flagged moves 1 and 3 the later one stays, and the
    // flags of the other side are cleared.
    keep_last_losing_move(first, 0);
    std::vector<bool> flags;
    for (const move_quality& q : first) flags.push_back(q.losing);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true, false, false, false}));
    std::vector<move_quality> second = marks;
    // Side -1 has the even numbers, and here too the later of its flagged moves 2 and 4 stays.
    keep_first_losing_move(second, -1);
    flags.clear();
    for (const move_quality& q : second) flags.push_back(q.losing);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, false, true, false, false}));
}

}  // namespace
