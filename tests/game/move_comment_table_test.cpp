#include "game/move_comment_table.h"

#include <gtest/gtest.h>

namespace {

TEST(MoveCommentTable, SelectsTheCommentOfThePlayedMove) {
    MoveCommentTable table;
    table.correct_move = 0x00102233;
    table.correct_text = "正解";
    table.others = {{0x00104455, "惜しい"}, {0x00106677, "悪手"}, {0x00104455, "後の説明"}};
    const struct {
        std::uint32_t move;
        bool differs;
        const char* selected;
        const char* why;
    } cases[] = {
        {0x00102233, false, "正解", "the correct move"},
        {0xFFF02233, false, "正解", "same move, other cost bits"},
        {0x00106677, true, "悪手", "a listed answer"},
        {0x00104455, true, "後の説明", "the last of two entries wins"},
        {0x00108899, true, "", "an answer not in the list"},
    };
    for (const auto& c : cases) {
        table.selected = "stale";
        table.Select(c.move);
        EXPECT_EQ(table.differs, c.differs) << c.why;
        EXPECT_EQ(table.selected, c.selected) << c.why;
    }
}

}  // namespace
