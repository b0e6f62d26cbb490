// The clipboard texts: golden files byte for byte (wraps, graph rows and blocks, axis labels, the move table's
// marks, lines and judgements), and the graph's rows by value.
#include "display/clipboard_export.h"

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

constexpr std::int32_t none = kifu_no_value;

struct move_spec {
    std::string notation;
    std::int32_t value = none;        // the selected evaluation (the first or the second)
    std::vector<std::string> line;    // its line
};

// A batch record of the given moves; each move's value and line go into evaluation `which` (0 game, 1 analysis).
// The start entry's value of that evaluation is start_value.
kifu_array make_record(const std::vector<move_spec>& moves, int which, std::int32_t start_value = none) {
    kifu_array a;
    a.set_player_name(0, "先手 太郎");
    a.set_player_name(-1, "後手花子");
    a.set_value(which, start_value);
    for (const move_spec& m : moves) {
        a.append_move(0);
        a.set_notation(m.notation);
        a.set_value(which, m.value);
        a.set_pv(which, m.line);
    }
    return a;
}

// n moves alternating "▲" and "△", each with the given value.
std::vector<move_spec> plain_moves(int n, std::int32_t value = none) {
    std::vector<move_spec> moves;
    for (int i = 1; i <= n; ++i) moves.push_back({std::string(i % 2 ? "▲" : "△") + "５五歩", value, {}});
    return moves;
}

void expect_golden(const std::string& text, const std::string& name) {
    std::string golden;
    const bool read = read_whole_file(std::string(HAYATEBAN_TEST_DATA) + "export/" + name, golden);
    if (!read || text != golden) {
        std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
        write_file_atomic(std::string(HAYATEBAN_TEST_OUTPUT) + name, text);
    }
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(text, golden) << "the text built is in test-output/" << name;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
        lines.push_back(text.substr(start, p - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(ClipboardExport, RecordTextWrapsTenColumnMovesSevenALine) {
    std::vector<move_spec> moves;
    for (int i = 1; i <= 16; ++i) moves.push_back({std::string(i % 2 ? "▲" : "△") + "７七銀右", none, {}});
    moves.push_back({"▲同　歩", none, {}});  // 8 columns: fits after the last full line's two moves
    std::string text;
    ASSERT_TRUE(BuildRecordText(make_record(moves, 0), text));
    expect_golden(text, "record_text.txt");
    for (const std::string& line : lines_of(text)) EXPECT_LE(sjis_width(line), 72) << line;
}

// Values at the edges of the rows: 4750 row 0, 4749 row 1, 250 row 9, 249 and -249 row 10, -250 row 11, -4750
// row 20; the last entry (a result) is never drawn.
TEST(ClipboardExport, GraphPutsEachValueInItsRow) {
    const std::int32_t values[] = {4750, 4749, 250, 249, -249, -250, -4749, -4750, 31999};
    const int rows[] = {0, 1, 9, 10, 10, 11, 19, 20, 0};
    std::vector<move_spec> moves;
    for (std::int32_t v : values) moves.push_back({"▲５五歩", v, {}});
    moves.push_back({"投了", none, {}});
    std::string text;
    BuildEvaluationGraph(make_record(moves, 0), false, text);
    const std::vector<std::string> lines = lines_of(text);
    // Two blank lines, the top line, rows 0..20 from line 3; column k at byte 8 + k.
    ASSERT_EQ(lines.size(), 2u + 1 + 21 + 2 + 1);
    for (int k = 1; k <= 9; ++k)
        for (int r = 0; r <= 20; ++r)
            EXPECT_EQ(lines[3 + r][8 + k] == '*', r == rows[k - 1]) << "value " << values[k - 1] << " row " << r;
    EXPECT_EQ(lines[3 + 10].size(), 8u + 10 + 1) << "columns 0..9: the result entry is not drawn";
}

TEST(ClipboardExport, GameResultMatchesGoldenFile) {
    // A game whose engine (second player) has values and lines; the human's moves between them are graded.
    std::vector<move_spec> moves = {
        {"▲７六歩", none, {}},
        {"△３四歩", -40, {"▲２六歩", "△８四歩"}},
        {"▲２六歩", none, {}},
        {"△８四歩", -60, {"▲２五歩", "△８五歩"}},
        {"▲５八玉", none, {}},  // expected ▲２五歩: loses 1400
        {"△８五歩", -1460, {"▲７七角", "△パス", "△パス"}},
        {"▲７七角", none, {}},
        {"△２二銀", -1500, {"▲パス", "△パス"}},
        {"投了", none, {}},
    };
    std::string text;
    ASSERT_TRUE(BuildResultText(make_record(moves, 0), false, text));
    expect_golden(text, "game_result.txt");
}

TEST(ClipboardExport, AnalysisResultMatchesGoldenFile) {
    // 23 moves without a result: one block of columns 0..22. Book moves in brackets; entry 3's missing value
    // gives move 4 neither a grade nor a judgement.
    std::vector<move_spec> moves = plain_moves(23);
    moves[0] = {"▲７六歩", 30, {"定跡手"}};
    moves[1] = {"△３四歩", 20, {"▲２六歩", "定跡手"}};
    moves[2] = {"▲５八玉", none, {}};
    moves[3] = {"△８四歩", -900, {"△５四歩"}};
    moves[4] = {"▲６八玉", 200, {"▲２六歩", "△パス"}};  // +1100 for the mover: good
    moves[5] = {"△４二玉", 1200, {"△５二金", "▲パス", "△６二銀"}};  // -1000 for the mover: bad, the losing move
    moves[7] = {"△５五歩", -100, {"△５五歩"}};
    moves[8] = {"▲５五歩", -300, {"▲５五歩"}};  // its own line: no grade (else dubious)
    moves[10] = {"▲５五歩", 4800, {"▲パス", "△パス"}};  // no value before it: no grade, no judgement
    std::string text;
    ASSERT_TRUE(BuildResultText(make_record(moves, 1, 0), true, text));
    expect_golden(text, "analysis_result.txt");
}

TEST(ClipboardExport, GraphBlocksAndAxisLabels) {
    // 70 moves: one full block and an empty second one; 131 moves: labels 70, 100 and 131 in the second block.
    std::string text;
    BuildEvaluationGraph(make_record(plain_moves(70, 120), 0), false, text);
    BuildEvaluationGraph(make_record(plain_moves(131, -800), 0), false, text);
    expect_golden(text, "graph_blocks.txt");
}

TEST(ClipboardExport, GameWithoutValuesGivesAnEmptyFrameAndPlainTable) {
    std::string graph, table;
    BuildEvaluationGraph(make_record(plain_moves(3), 0), false, graph);
    EXPECT_EQ(graph.find('*'), std::string::npos);
    BuildMoveTable(make_record(plain_moves(3), 0), false, table);
    EXPECT_EQ(table, "指し手 / 疾風の読み筋 / 形勢判断(評価値)\r\n初期局面\r\n▲５五歩\r\n△５五歩\r\n▲５五歩\r\n");
}

TEST(ClipboardExport, ExportArrayCarriesTheNames) {
    kifu_tree tree;
    tree.first_name = "山田";
    tree.second_name = "疾風";
    const kifu_array a = ExportArray(tree);
    EXPECT_EQ(a.player_name(0), "山田");
    EXPECT_EQ(a.player_name(-1), "疾風");
    EXPECT_EQ(a.size(), 1);
}

} // namespace
