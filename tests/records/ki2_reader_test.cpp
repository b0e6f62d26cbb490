// The KI2 reader: tokens, side marks, finding the moving piece by its notation, and failing on what fits no
// move.
#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "format_test_util.h"
#include "records/kaki_ki2_filter.h"
#include "records/kifu_array.h"
#include "records_test_util.h"

namespace {

struct ki2_case {
    const char* name;
    std::string text;
    bool reads;
    std::vector<std::string> line;  // the main line when it reads
};

// Golds on 4九 and 6九 (the first player's), kings apart: for the direction words.
const std::string golds =
    "後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n"
    "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|三\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\n| ・ ・ ・ ・ ・ ・ ・ ・ 玉|八\n| ・ ・ ・ 金 ・ 金 ・ ・ ・|九\n"
    "+---------------------------+\n先手の持駒：なし\n";

const std::vector<ki2_case>& ki2_cases() {
    static const std::vector<ki2_case> cases = {
        {"four moves with 同", "▲７六歩 △３四歩 ▲２二角成 △同　銀\n", true,
         {"▲７六歩", "△３四歩", "▲２二角成", "△同　銀"}},
        {"moves over several lines, blank lines between", "▲７六歩　△３四歩\n\n▲２六歩　△８四歩\n", true,
         {"▲７六歩", "△３四歩", "▲２六歩", "△８四歩"}},
        {"▲同歩 reads like ▲同　歩", "▲７六歩 △３四歩 ▲２六歩 △３五歩 ▲２五歩 △３六歩 ▲同歩\n", true,
         {"▲７六歩", "△３四歩", "▲２六歩", "△３五歩", "▲２五歩", "△３六歩", "▲同　歩"}},
        {"a handicap: the second player moves first", "手合割：香落ち\n△３四歩 ▲７六歩\n", true, {"△３四歩", "▲７六歩"}},
        {"a handicap with ▲ first", "手合割：香落ち\n▲７六歩 △３四歩\n", false, {}},
        {"the gold from the right", golds + "▲５八金右\n", true, {"▲５八金右"}},
        {"the gold from the left", golds + "▲５八金左\n", true, {"▲５八金左"}},
        {"a bare ▲５八金 fits no gold", golds + "▲５八金\n", false, {}},
        {"王 reads as 玉", golds + "▲１七王\n", true, {"▲１七玉"}},
        {"a token without a destination", "▲パス △３四歩\n", false, {}},
        {"comment lines between move lines", "▲７六歩\n*a comment\n△３四歩\n", true, {"▲７六歩", "△３四歩"}},
        {"the closing line gives the result and variations are not read",
         "▲７六歩 △３四歩\nまで2手で中断\n変化：2手\n△８四歩\n", true, {"▲７六歩", "△３四歩", "中断"}},
        {"投了 ends the moves", "▲７六歩 △投了 ▲２六歩\n", true, {"▲７六歩", "投了"}},
        {"a header only", "先手：A\n後手：B\n", true, {}},
        {"a drop without 打", "後手の持駒：なし\n" + std::string("▲７六歩 △３四歩 ▲２二角成 △同　銀 ▲５五角\n"), true,
         {"▲７六歩", "△３四歩", "▲２二角成", "△同　銀", "▲５五角"}},
        {"an illegal move", "▲７五歩\n", false, {}},
        {"a plain sentence is no record", "これは棋譜ではありません。\n", false, {}},
        {"a header that does not read", "手合割：九枚落ち\n▲７六歩\n", false, {}},
    };
    return cases;
}

TEST(Ki2Reader, Cases) {
    for (const ki2_case& c : ki2_cases()) {
        SCOPED_TRACE(c.name);
        kaki_ki2_filter f;
        kifu_tree tree;
        kifu_node* shown = nullptr;
        const bool ok = f.read(c.text, tree, shown);
        ASSERT_EQ(ok, c.reads) << f.error();
        if (ok) {
            EXPECT_EQ(main_line(tree), c.line);
            EXPECT_EQ(shown, tree.root().line_end());
        }
    }
}

TEST(Ki2Reader, FailureNamesTheLine) {
    kaki_ki2_filter f;
    kifu_tree tree;
    kifu_node* shown = nullptr;
    ASSERT_FALSE(f.read("先手：A\n▲７六歩 △３四歩\n\n▲２六歩 △９九金\n", tree, shown));
    EXPECT_EQ(f.error().rfind("line 4:", 0), 0u) << f.error();
    EXPECT_EQ(main_line(tree).size(), 3u);
}

TEST(Ki2Reader, TokenHelpers) {
    EXPECT_EQ(normalize_ki2_token("▲同歩"), "▲同　歩");
    EXPECT_EQ(normalize_ki2_token("▲同　歩"), "▲同　歩");
    EXPECT_EQ(normalize_ki2_token("▲５二王"), "▲５二玉");
    EXPECT_EQ(normalize_ki2_token("▲５二竜"), "▲５二龍");
    EXPECT_EQ(normalize_ki2_token("▲５二全"), "▲５二成銀");
    EXPECT_TRUE(ki2_prefix_with_substitution("▲５八金上", "▲５八金直", "上", "直"));
    EXPECT_FALSE(ki2_prefix_with_substitution("▲５八金右", "▲５八金直", "上", "直"));
    // A vertical word written "行" or "直" in place of "上": golds on 4七 and 4九, both reaching 4八.
    std::string board = golds;
    board.replace(board.find("| ・ ・ ・ ・ ・ ・ ・ ・ ・|七"), std::string("| ・ ・ ・ ・ ・ ・ ・ ・ ・|七").size(),
                  "| ・ ・ ・ ・ ・ 金 ・ ・ ・|七");
    board.replace(board.find("| ・ ・ ・ 金 ・ 金 ・ ・ ・|九"), std::string("| ・ ・ ・ 金 ・ 金 ・ ・ ・|九").size(),
                  "| ・ ・ ・ ・ ・ 金 ・ ・ ・|九");
    for (const char* token : {"▲４八金上", "▲４八金行", "▲４八金直"}) {
        SCOPED_TRACE(token);
        kaki_ki2_filter f;
        kifu_tree tree;
        kifu_node* shown = nullptr;
        ASSERT_TRUE(f.read(board + token + "\n", tree, shown)) << f.error();
        EXPECT_EQ(main_line(tree).back(), "▲４八金上");
    }
}

TEST(Ki2Reader, BatchRecord) {
    kifu_array array;
    ASSERT_TRUE(read_ki2_array("先手：A\n後手：B\n▲７六歩 △３四歩\n", array));
    EXPECT_EQ(array.size(), 3);
    EXPECT_EQ(array.player_name(0), "A");
    EXPECT_EQ(array.move_at(2), static_cast<std::uint32_t>(sq(3, 3) | sq(3, 4) << 8 | 14 << 16));
    EXPECT_FALSE(read_ki2_array("▲７六歩 △９九金\n", array));
    TempFolder folder;
    EXPECT_TRUE(load_ki2_array(folder.write("a.ki2u", "▲７六歩 △３四歩\n"), array, true));
    EXPECT_FALSE(load_ki2_array(folder / "none.ki2", array));
}

}  // namespace
