#include "platform/string_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitStringBy, KeepsInnerEmptyPiecesButNoFinalOne) {
    struct Case {
        const char* name;
        std::string text;
        std::string separator;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a,,b, gives a, empty, b", "a,,b,", ",", {"a", "", "b"}},
        {"empty text gives nothing", "", ",", {}},
        {",a gives empty and a", ",a", ",", {"", "a"}},
        {"no separator", "abc", ",", {"abc"}},
        {"only separators", ",,", ",", {"", ""}},
        {"separator of two bytes", "1::2::", "::", {"1", "2"}},
        {"blank separator", "10  30", " ", {"10", "", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pieces pieces;
        EXPECT_TRUE(SplitStringBy(c.text, c.separator, pieces));
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(SplitStringBy, AppendsToWhatIsThere) {
    Pieces pieces{"old"};
    SplitStringBy("x,y", ",", pieces);
    EXPECT_EQ(pieces, (Pieces{"old", "x", "y"}));
}

TEST(ParseNumberList, ReadsEachPieceAsPercentD) {
    struct Case {
        std::string text;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"10 x 30", {10, 0, 30}},
        {"", {}},
        {"-5 +7 12abc", {-5, 7, 12}},
        {"1  2", {1, 0, 2}},  // the empty piece between two blanks reads as 0
        {"99999999999 -99999999999", {2147483647, -2147483648}},
    };
    for (const Case& c : cases) {
        std::vector<int> numbers{42};  // replaced, not appended to
        ParseNumberList(c.text, numbers);
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
}

TEST(JoinNumbers, SingleBlanksNoneAtTheEnds) {
    EXPECT_EQ(JoinNumbers({1, 22, 333}), "1 22 333");
    EXPECT_EQ(JoinNumbers({}), "");
    EXPECT_EQ(JoinNumbers({-7}), "-7");
    std::vector<int> back;
    ParseNumberList(JoinNumbers({80, -1, 0, 120}), back);
    EXPECT_EQ(back, (std::vector<int>{80, -1, 0, 120}));
}

class ReadLinesTest : public ::testing::Test {
protected:
    TempFolder dir_;
};

TEST_F(ReadLinesTest, SkipsCommentsAndPadsFields) {
    const std::string path = dir_.write("rows.csv", "# title\r\na,b,c\r\nx\r\n\r\n1,,2,3\nlast,row");
    std::vector<Pieces> rows;
    EXPECT_TRUE(ReadLines(path, 3, rows));
    const std::vector<Pieces> expected{
        {"a", "b", "c"}, {"x", "", ""}, {"", "", ""}, {"1", "", "2", "3"}, {"last", "row", ""}};
    EXPECT_EQ(rows, expected);
}

TEST_F(ReadLinesTest, MissingFileGivesNoRowsButTrue) {
    std::vector<Pieces> rows{{"kept"}};
    EXPECT_TRUE(ReadLines(dir_ / "missing.csv", 2, rows));
    EXPECT_EQ(rows, (std::vector<Pieces>{{"kept"}}));
}

}  // namespace
