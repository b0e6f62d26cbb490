// The printed record's rules: the set-up dialog's defaults, the figure positions, the pagination into columns,
// and the header, hand, caption and closing texts.
#include "display/kifu_print_layout.h"

#include "records/csa_filter.h"
#include "records/kifu_tree.h"

#include <gtest/gtest.h>

namespace {

TEST(KifuPrintLayout, DialogDefaults) {
    struct {
        int last_ply;
        std::array<int, 3> index;
        std::array<bool, 3> enabled;
    } cases[] = {
        {10, {1, 6, 11}, {true, true, true}},   // the start, move 5, move 10
        {1, {1, 2, 0}, {true, true, false}},    // box 3 would repeat move 1
        {0, {1, 0, 0}, {true, false, false}},   // only the start
        {2, {1, 2, 3}, {true, true, true}},
    };
    for (const auto& c : cases) {
        const pre_print_defaults d = PrePrintDefaults(c.last_ply);
        EXPECT_EQ(d.index, c.index) << c.last_ply;
        EXPECT_EQ(d.enabled, c.enabled) << c.last_ply;
    }
}

TEST(KifuPrintLayout, FigurePliesAreSortedWithoutRepeats) {
    EXPECT_EQ(FigurePlies({1, 6, 11}), (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(FigurePlies({6, 6, 1}), (std::vector<int>{0, 5}));
    EXPECT_EQ(FigurePlies({0, 3, 0}), (std::vector<int>{2}));
    EXPECT_TRUE(FigurePlies({0, 0, 0}).empty());
}

TEST(KifuPrintLayout, Pagination) {
    // Line height 100: a column passes 13637 after 137 lines (274 plies with two a line).
    struct {
        const char* what;
        int nodes, parity;
        std::vector<int> figures;
        std::vector<int> starts;
        int pages;
    } cases[] = {
        {"no moves", 1, 0, {}, {0, 1}, 1},
        {"one column", 100, 0, {0, 50}, {0, 100}, 1},
        // Lines are counted on even plies: ply 274 brings s to 13700; ply 275 starts the second column.
        {"two columns", 300, 0, {}, {0, 275, 300}, 1},
        {"second player first", 300, 1, {}, {0, 274, 300}, 1},
        // A figure costs two lines: the column ends two lines sooner.
        {"with a figure", 300, 0, {10}, {0, 271, 300}, 1},
        {"three columns", 600, 0, {}, {0, 275, 549, 600}, 2},
        // A figure at a column's first ply still counts, and so does the one after it.
        {"figure at a column start", 600, 0, {275, 300}, {0, 275, 541, 600}, 2},
    };
    for (const auto& c : cases) {
        const kifu_pagination p = PaginateKifu(c.nodes, c.parity, c.figures, 100);
        EXPECT_EQ(p.column_starts, c.starts) << c.what;
        EXPECT_EQ(p.pages, c.pages) << c.what;
    }
}

TEST(KifuPrintLayout, HeaderAndHandTexts) {
    EXPECT_EQ(PrintHeaderText("羽生", "疾風", 0, "2026年01月02日9時05分"),
              "棋譜 : ▲羽生 △疾風 (平手) (2026年01月02日9時05分)");
    EXPECT_EQ(PrintHeaderText("a", "b", 2, "d"), "棋譜 : ▲a △b (角落ち) (d)");
    EXPECT_EQ(PrintHeaderText("a", "b", 10, "d"), "棋譜 : ▲a △b (d)");
    EXPECT_NE(PrintDateNow().find("時"), std::string::npos);

    EXPECT_EQ(HandLabelText(0, "山田 太郎　Jr", {0, 1, 0, 0, 0, 0, 18}), "▲山田太郎Jr　角歩十八");
    EXPECT_EQ(HandLabelText(-1, "疾風", {2, 0, 1, 0, 0, 0, 10}), "△疾風　飛二金歩十");
    EXPECT_EQ(HandLabelText(-1, "", {}), "△　なし");
    EXPECT_EQ(HandCountText(1), "");
    EXPECT_EQ(HandCountText(9), "九");
    EXPECT_EQ(HandCountText(11), "十一");

    EXPECT_EQ(HandLabelUnits("▲Jr(2)ー歩"), (std::vector<std::string>{"▲", "Jr(2)", "ー", "歩"}));
    EXPECT_TRUE(IsTurnedUnit("ー"));
    EXPECT_TRUE(IsTurnedUnit("("));
    EXPECT_FALSE(IsTurnedUnit("歩"));
}

kifu_tree read_csa(const std::string& text) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    csa_filter filter;
    EXPECT_TRUE(filter.read(text, tree, shown)) << filter.error();
    return tree;
}

TEST(KifuPrintLayout, CaptionsAndClosingLines) {
    const std::string moves = "PI\n+\n+7776FU\n-3334FU\n";
    const kifu_tree resign = read_csa("N+山田太郎\nN-疾風\n" + moves + "%TORYO\n");
    EXPECT_EQ(FigureCaption(resign, 0, 0), "(第１図は初期盤面)");
    EXPECT_EQ(FigureCaption(resign, 1, 1), "(第２図は▲７六歩まで)");
    EXPECT_EQ(FigureCaption(resign, 2, 2), "(投了図は△３四歩まで)");
    EXPECT_EQ(FigureMark(resign, 2, 2), "(投了図)");
    EXPECT_EQ(FigureMark(resign, 1, 1), "(第２図)");
    EXPECT_EQ(ClosingText(resign), "まで、2手で疾風の勝ち");

    const kifu_tree repetition = read_csa(moves + "%SENNICHITE\n");
    EXPECT_EQ(ClosingText(repetition), "まで、2手で千日手");
    EXPECT_EQ(FigureCaption(repetition, 2, 2), "(第３図は△３四歩まで)");
    EXPECT_EQ(ClosingText(read_csa(moves + "%CHUDAN\n")), "");
    EXPECT_EQ(ClosingText(read_csa(moves)), "");

    EXPECT_EQ(SplitClosingText("まで、2手で千日手"), (std::vector<std::string>{"まで、2手で千日手"}));
    EXPECT_EQ(SplitClosingText("まで、123手で山田太郎名人の勝ち"),
              (std::vector<std::string>{"まで、123手で山田太郎名", "人の勝ち"}));
}

} // namespace
