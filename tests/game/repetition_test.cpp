#include "game/repetition.h"

#include <gtest/gtest.h>

#include "records/kifu_tree.h"

namespace {

// A line written as positions and checks: each letter a position (the key after the move), upper case when
// the move gave check. Moves alternate between the two sides, the line's last move being the mover's.
std::vector<repetition_entry> line_of(const std::string& moves) {
    std::vector<repetition_entry> line;
    for (char c : moves) {
        const bool check = c >= 'A' && c <= 'Z';
        const std::uint32_t position = static_cast<std::uint32_t>(check ? c - 'A' : c - 'a');
        line.push_back({{position, position * 7u, 0}, check});
    }
    return line;
}

TEST(Repetition, FourfoldTable) {
    using r = repetition_result;
    struct {
        const char* what;
        const char* moves;
        r result;
    } const cases[] = {
        {"nothing repeats", "abcdefgh", r::none},
        {"three times is not enough", "abcdabcdab", r::none},
        {"the fourth occurrence draws", "abcdabcdabcdab", r::draw},
        {"an opening before the cycle changes nothing", "xyzabcdabcdabcdab", r::draw},
        {"the checking mover loses", "aBcDaBcDaBcDaB", r::mover_loses},
        {"the checking side to move loses", "AbCdAbCdAbCdAb", r::side_to_move_loses},
        {"both checking: the mover loses", "ABCDABCDABCDAB", r::mover_loses},
        {"one quiet move of the mover inside the cycle", "aBcDaBcDabcDaB", r::draw},
        {"a quiet move before the earliest occurrence does not count", "xbcDaBcDaBcDaBcDaB", r::mover_loses},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectRepetition(line_of(c.moves)), c.result) << c.what;
}

TEST(Repetition, ContinuingAPerpetualCheckTable) {
    struct {
        const char* what;
        const char* moves;
        bool continues;
    } const cases[] = {
        {"the first return after checks", "aBcDaB", true},
        {"a longer cycle of checks", "aBcDeFaBcDeF", true},
        {"the other side's moves may be checks too", "ABCDAB", true},
        {"the returning move is quiet", "aBcDab", false},
        {"a quiet move of the mover inside the cycle", "aBcdaB", false},
        {"checks, but no position returns", "aBcDeF", false},
        {"the same position after the other side's move", "BCDB", false},
        {"a quiet move before the earlier occurrence does not count", "xbcDaBcDaB", true},
        {"an empty line", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ContinuesPerpetualCheck(line_of(c.moves)), c.continues) << c.what;
}

TEST(Repetition, TheStartPositionNeverCounts) {
    // The start position has the key of "a"; with it counted this would be a fourth occurrence.
    kifu_tree record;
    const std::vector<repetition_entry> moves = line_of("bcabcabca");
    kifu_node* node = &record.root();
    for (const repetition_entry& move : moves) {
        kifu_node_data data = kifu_node_data::from_move((18 + 17) | (19 + 17) << 8 | 14 << 16, 0);
        data.key = move.key;
        data.check = move.check;
        node = node->add_child(data, true);
    }
    // A result node after the moves is not a move of the line.
    node->add_child(kifu_node_data::set_result_side(node_result, result_resign, 0), true);
    record.root().key = moves.front().key;
    const std::vector<repetition_entry> line = RepetitionLine(record);
    ASSERT_EQ(line.size(), moves.size());
    EXPECT_EQ(DetectRepetition(line), repetition_result::none);
    EXPECT_EQ(DetectRepetition({}), repetition_result::none);
}

}  // namespace
