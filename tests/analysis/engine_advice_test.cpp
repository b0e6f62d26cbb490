/*
 * Pins down the geometry, texts and statistics behind the analysis graph, the hint and mate boxes
 * and the candidate panel, by comparing them with worked numbers and exact Japanese strings. Tests
 * that need a record parse a short CSA text into a tree, walk its selected line into a vector of
 * nodes, and either write second evaluations into those nodes or let an analysis run do so. An
 * evaluation belongs to the node of the move just played: its value is for the position after the
 * move, while its line is what the engine preferred instead of that move. The statistics and the
 * tree edits both depend on that offset.
 */
#include "analysis/analysis_stats.h"
#include "analysis/engine_advice.h"
#include "analysis/graph_marks.h"
#include "analysis/graph_math.h"
#include "analysis/kento_texts.h"
#include "records/kifu_filter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Parses a CSA record and expects it to be recognised as CSA. The check is an EXPECT because
// gtest's ASSERT macros can't be used in a function that returns a value, so a bad text still
// returns a tree and the calling test goes on. The node reported through shown is not used.
kifu_tree ReadCsa(const std::string& text) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    EXPECT_EQ(read_kifu_text(text, tree, shown), kifu_format::csa);
    return tree;
}

// Follows next() from the root, so index 0 is the start position and index n the node after n
// moves; a closing result such as %TORYO gets an entry of its own. The pointers refer to nodes
// inside the tree, so the tree must outlive the vector.
std::vector<kifu_node*> Line(kifu_tree& tree) {
    std::vector<kifu_node*> nodes;
    for (kifu_node* n = &tree.root(); n != nullptr; n = n->next()) nodes.push_back(n);
    return nodes;
}

// Second evaluations on a record's line: value and line per node, from the root.
void SetAnalysis(kifu_tree& tree, const std::vector<kifu_eval>& evals) {
    // The shorter of the two lists ends the loop, so a test may give fewer evaluations than there
    // are nodes. Only evals[1] is written; evals[0] keeps what the reader left there.
    std::vector<kifu_node*> nodes = Line(tree);
    for (std::size_t i = 0; i < evals.size() && i < nodes.size(); ++i) nodes[i]->evals[1] = evals[i];
}

// The curve keeps a margin of 20 pixels on each side, so a ply lies at 20 + ply * (width - 40) /
// (rows - 1): ply 3 of 11 rows in 440 pixels gives 20 + 3 * 400 / 10 = 140.
TEST(GraphMath, PlyPositionHeightAndClick) {
    EXPECT_EQ(GraphPlyX(0, 1, 400), 20) << "a lone start row sits on the axis";
    EXPECT_EQ(GraphPlyX(0, 11, 440), 20);
    EXPECT_EQ(GraphPlyX(10, 11, 440), 420);
    EXPECT_EQ(GraphPlyX(3, 11, 440), 140);

    // Zero lies at half the height and the full scale 20 pixels from the edge, which leaves 80
    // pixels each way in a height of 200. At the scale 2000 a value of -1300 is 1300 * 80 / 2000 =
    // 52 below the middle, hence 152 further down.
    EXPECT_EQ(GraphPointHeight(5000, 200, 1), 20);
    EXPECT_EQ(GraphPointHeight(99999, 200, 1), 20) << "beyond 5000 is drawn like 5000";
    EXPECT_EQ(GraphPointHeight(99999, 200, -1), 180) << "flipped: the mirror position";
    EXPECT_EQ(GraphPointHeight(-99999, 200, 1), 180);
    EXPECT_EQ(GraphPointHeight(0, 200, 1), 100);
    EXPECT_EQ(GraphPointHeight(-1300, 200, 1, 2000), 152) << "at a smaller scale";
    // A row without a value gets the height -1, so it can't be mistaken for a point at zero. The
    // other row is 2500 * 80 / 3000 = 66.7 above the middle, cut to 66, which gives 34.
    EXPECT_EQ(GraphPointHeights({{"a", {}, 0, false}, {"b", {}, 2500, true}}, 200, 1), (std::vector<int>{-1, 34}))
        << "2500 at the scale 3000";
    // The scale is the least step that holds every value; a mate's value is drawn at the edge of 5000.
    const struct {
        std::vector<int> values;
        int scale;
    } scales[] = {{{}, 1000}, {{0, 300, -1000}, 1000}, {{200, -1300}, 2000}, {{2500}, 3000}, {{4000}, 5000}, {{99999}, 5000}};
    for (const auto& c : scales) {
        std::vector<GraphRow> rows;
        for (int v : c.values) rows.push_back({"m", {}, v, true});
        // This row carries a large number but is flagged as having no value. If the flag were
        // ignored, each case would come out at 5000.
        rows.push_back({"none", {}, 90000, false});
        EXPECT_EQ(GraphScale(rows), c.scale) << c.values.size();
    }

    // A click goes to the nearest ply and is held within the rows. With 11 rows in 440 pixels the
    // plies are 40 apart, at 20, 60 and so on, so the border between ply 0 and ply 1 is x = 40: 39
    // still gives 0 and 40 gives 1.
    struct {
        int x, rows, width, ply;
    } clicks[] = {
        {300, 1, 440, 0}, {20, 11, 440, 0}, {39, 11, 440, 0}, {40, 11, 440, 1}, {420, 11, 440, 10},
        {1000, 11, 440, 10}, {-50, 11, 440, 0},
        {25, 11, 40, 0}, {5, 11, 30, 0},  // too narrow for a curve: the formula would divide by zero
    };
    for (const auto& c : clicks)
        EXPECT_EQ(GraphClickPly(c.x, c.rows, c.width), c.ply) << "x " << c.x << " width " << c.width;
}

// Only passes at the end of a line go. One in the middle has to stay, since without it two moves
// of the same player would stand side by side as if the other had never had a turn.
TEST(GraphMath, LineTextsDropSpacesAndTrailingPasses) {
    struct {
        const char* name;
        std::vector<std::string> line;
        bool brackets;
        const char* text;
    } cases[] = {
        {"moves joined", {"▲７六歩", "△３四歩"}, false, "▲７六歩△３四歩"},
        {"ideographic spaces dropped", {"▲７六歩", "△同　歩"}, false, "▲７六歩△同歩"},
        {"a reply pass dropped", {"▲２二角成", "△パス"}, false, "▲２二角成"},
        {"a run of passes dropped", {"▲２二角成", "△パス", "▲パス", "△パス"}, false, "▲２二角成"},
        {"a pass inside stays", {"▲２六歩", "△パス", "▲２五歩"}, false, "▲２六歩△パス▲２五歩"},
        {"book move in brackets", {"▲７六歩", "定跡手"}, true, "▲７六歩(定跡手)"},
        {"book move plain", {"▲７六歩", "定跡手"}, false, "▲７六歩定跡手"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinLineText(c.line, c.brackets), c.text) << c.name;
}

// The number is padded to six places and the shorter word with ideographic spaces, so that the
// brackets of different rows stand under each other.
TEST(GraphMath, JudgementTextsLineUp) {
    EXPECT_EQ(JudgementValueText(0), "互角　　 (     0)");
    EXPECT_EQ(JudgementValueText(-500), "後手有利 (  -500)");
    EXPECT_EQ(JudgementValueText(99999), "先手勝ち ( 99999)");
}

// In the analysis list a row pairs its own line with the value of the row before, which is the
// evaluation of the position the move was chosen from. Row 1 therefore shows 30 and row 2 shows
// 40, the last row's 900 appears nowhere, and the start row stays blank.
TEST(GraphMath, TheAnalysisListShowsEachValueOnTheNextRow) {
    const std::vector<GraphRow> rows = {
        {"初期盤面", {}, 30, true},
        {"▲７六歩", {"▲２六歩", "△パス"}, 40, true},
        {"△３二金", {"△３四歩", "▲同　歩"}, 900, true},
    };
    const std::vector<move_quality> marks = {{2, 2, false}};
    const std::vector<GraphListRow> list = GraphListTexts(graph_analysis, rows, marks);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (GraphListRow{"初期盤面", "", "", ""}));
    EXPECT_EQ(list[1], (GraphListRow{"1: ▲７六歩", "", "▲２六歩", "互角　　 (    30)"}));
    EXPECT_EQ(list[2], (GraphListRow{"2: △３二金", "悪手?", "△３四歩▲同歩", "互角　　 (    40)"}));

    const std::vector<GraphRow> eval_rows = {{"初期局面", {}, 0, true}, {"▲７六歩", {}, 0, false},
                                             {"△３四歩", {"▲２六歩"}, -350, true}};
    // The mark with true puts <敗着?> in the line column of row 1, which has no line of its own, and
    // the missing value reads as dashes rather than as zero.
    const std::vector<GraphListRow> eval_list = GraphListTexts(graph_evaluation, eval_rows, {{1, 1, true}});
    EXPECT_EQ(eval_list[1], (GraphListRow{"1: ▲７六歩", "", "<敗着?>", "----"}));
    EXPECT_EQ(eval_list[2].judgement, "後手有利 (  -350)") << "the evaluation list keeps the value on its row";
}

// Agreement and loss are counted over different entries. The result node has no line and counts as
// a disagreement for the second player, but having no value it adds nothing to the loss, whose
// average is taken over two moves.
TEST(AnalysisStats, AgreementLossesAndEstimate) {
    kifu_tree tree = ReadCsa("PI\n+\n+7776FU\n-3334FU\n+2726FU\n-8384FU\n+2625FU\n%TORYO\n");
    // Entries 0..6 (the result node last). Value before move 3 is 0 (40 % → 50 % arithmetic is tested below).
    SetAnalysis(tree, {
        {0, {}},
        {0, {"▲７六歩"}},                       // first: agrees
        {-1000, {"△８四歩"}},                   // second: differs, value from 0 to -1000: gains for the second
        {-1000, {"▲２六歩"}},                   // first: agrees
        {4000, {"△３二金"}},                    // second: differs, before -1000
        {4000, {"▲２五歩"}},                    // first: agrees; before is 4000 > 3000: not counted
        {kifu_no_value, {}},                     // the result node: a second-player move for the agreement
    });
    AnalysisStats stats;
    ASSERT_TRUE(ComputeAnalysisStats(tree, stats));
    EXPECT_DOUBLE_EQ(stats.agreement[0], 1.0);
    EXPECT_DOUBLE_EQ(stats.agreement[1], 0.0) << "three second-player entries, the result node among them";
    EXPECT_DOUBLE_EQ(stats.average_loss[0], 0.0) << "agreeing moves count with no loss";
    // Win rates are the first player's, so the second player's changes are multiplied by -1. The
    // move from 0 to -1000 takes the rate from 0.5 to about 0.45, a gain that counts double: about
    // -997. The move from -1000 to 4000 takes it to about 0.69 and counts once: about 2398.
    const double gain = 2 * 10000.0 * (-1) * (WinRate(0) - WinRate(-1000));
    const double loss = 10000.0 * (-1) * (WinRate(-1000) - WinRate(4000));
    EXPECT_NEAR(stats.average_loss[1], (gain + loss) / 2, 1e-9);
    EXPECT_NEAR(stats.largest_loss[1], loss, 1e-9);
    // Changes are in plain evaluation points seen from the mover's side, without the doubling of
    // gains: +1000 for the first move and -5000 for the second, an average of -2000.
    EXPECT_DOUBLE_EQ(stats.worst_change[1], -5000);
    EXPECT_DOUBLE_EQ(stats.average_change[1], (1000 - 5000) / 2.0);

    const AnalysisSideTexts first = AnalysisResultTexts(stats, 0, 12);
    EXPECT_EQ(first.agreement, "指し手一致率　100.0%");
    EXPECT_EQ(first.average_loss, "平均損失　0.0");
    EXPECT_EQ(first.estimate, "推定棋力　七段以上");
}

TEST(AnalysisStats, ARiseFromFortyToFiftyPercentCountsMinusTwoThousand) {
    // Solves p = 1 / (1 + exp(-v / 5000)) for v, which gives about -2027. Rounding to a whole
    // number shifts the rate slightly, so the expected -2000 is compared with a tolerance of 1.
    const int forty = static_cast<int>(std::lround(-5000 * std::log(1 / 0.4 - 1)));  // p(v) = 0.4
    kifu_tree tree = ReadCsa("PI\n+\n+7776FU\n-3334FU\n");
    SetAnalysis(tree, {{forty, {}}, {0, {"▲２六歩"}}, {0, {"△８四歩"}}});
    AnalysisStats stats;
    ComputeAnalysisStats(tree, stats);
    EXPECT_NEAR(stats.average_loss[0], -2000, 1) << "twice -1000 (the value is a whole number)";
    // A side without a single counted move has the average NaN, not 0, because 0 would read as
    // perfect play and earn the top estimate. The texts below turn NaN into a dash.
    EXPECT_TRUE(std::isnan(stats.average_loss[1])) << "the second player's only move is the last entry";
    const AnalysisSideTexts second = AnalysisResultTexts(stats, 1, 12);
    EXPECT_EQ(second.average_loss, "平均損失　－");
    EXPECT_EQ(second.estimate, "推定棋力　－");
}

// A loss of zero or less gives an open-ended grade with 以上, while any positive loss gives a
// definite one. The pair 6.5 and 6.6 lies on either side of t = 2700, where the ＋ is dropped.
TEST(AnalysisStats, EstimateLevels) {
    struct {
        double loss;
        int kiryoku;
        const char* text;
    } cases[] = {
        {100, 12, "推定棋力　４級"},     // t = 2800 - 1522 = 1278 → index 12
        {0, 12, "推定棋力　七段以上"},
        {-5, 0, "推定棋力　初段以上"},
        {6.5, 12, "推定棋力　六段＋"},   // t = 2701: one level below as soon as anything is lost
        {6.6, 12, "推定棋力　六段"},     // t = 2699
        {std::nan(""), 12, "推定棋力　－"},
    };
    for (const auto& c : cases) EXPECT_EQ(EstimateText(c.loss, c.kiryoku), c.text) << c.loss;
}

// The word for the balance changes at 300 either way: 299 and -299 are still 互角. A book move as
// the second entry replaces the whole verdict, so its value of 2500 is not shown, and when only
// passes follow the best move the 以下 part is left out.
TEST(EngineAdvice, HintBoxTexts) {
    struct {
        std::vector<std::string> line;
        int value;
        const char* text;
    } cases[] = {
        {{"▲７六歩", "定跡手"}, 2500, "最善手は ▲７六歩\n定跡手です"},
        {{"▲７六歩", "△３四歩", "▲２六歩"}, 300, "最善手は ▲７六歩\n以下 △３四歩▲２六歩 にて 先手有利 です"},
        {{"▲２二角成", "△同　銀"}, -300, "最善手は ▲２二角成\n以下 △同銀 にて 後手有利 です"},
        {{"▲２二角成", "△パス", "▲パス"}, 299, "最善手は ▲２二角成\nにて 互角 です"},
        {{"▲１一角成"}, -299, "最善手は ▲１一角成\nにて 互角 です"},
        {{"▲５二金"}, 90000, "最善手は ▲５二金\nにて 先手勝ち です"},
        {{}, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HintBoxText(c.line, c.value), c.text);
}

// The first two calls differ only in the mode, which alone moves the level from 28 to 38.
TEST(EngineAdvice, HintLevelsAndSetup) {
    EXPECT_EQ(HintLevel(ViewMode::record_analysis, 35, 12), 28) << "an analysis step thinks at the analysis level";
    EXPECT_EQ(HintLevel(ViewMode::idle, 35, 12), 38);
    EXPECT_EQ(HintLevel(ViewMode::game_running, 9, 12), 11);

    GameSetup players;
    players.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    players.main_time = {600, 600};
    players.strength = {100, 200};
    players.teaching = true;
    players.name = {"A", "B"};
    // Only the side asked for, here 0, is turned into a computer player with the main time -1 and
    // the given strength. Teaching is switched off for the whole setup, and the names are kept.
    const GameSetup hint = MakeHintSetup(players, 0, 1556, 2);
    EXPECT_EQ(hint.player_kind[0], GameSetup::kComputer);
    EXPECT_EQ(hint.main_time[0], -1);
    EXPECT_EQ(hint.strength[0], 1556);
    EXPECT_EQ(hint.main_time[1], 600) << "the other side stays";
    EXPECT_EQ(hint.strength[1], 200);
    EXPECT_FALSE(hint.teaching);
    EXPECT_EQ(hint.name, players.name);
    EXPECT_EQ(hint.search_threads, 2);
}

// Each result of the run is for one position, in order from the root. Its value goes to that
// position's node, but its line goes one node further, to the move played from there, so that the
// move can be compared with the advice.
TEST(EngineAdvice, AnAnalysisRunLandsInTheSecondEvaluations) {
    kifu_tree tree = ReadCsa("PI\n+\n+7776FU\n-3334FU\n%TORYO\n");
    AnalysisRun run;
    run.add({"▲２六歩", "△８四歩"}, 30);
    run.add({"△８四歩"}, 10);
    std::vector<GraphRow> rows = ApplyAnalysisRun(tree, run);
    ASSERT_EQ(rows.size(), 2u) << "a stopped analysis writes only the analysed positions";
    EXPECT_EQ(rows[0], (GraphRow{"初期盤面", {}, 30, true}));
    EXPECT_EQ(rows[1], (GraphRow{"▲７六歩", {"▲２六歩", "△８四歩"}, 10, true}));
    std::vector<kifu_node*> nodes = Line(tree);
    // The root takes the first value but no line, because no move led to it. The first result's
    // line has moved on to node 1, beside the second result's value.
    EXPECT_EQ(nodes[0]->evals[1], (kifu_eval{30, {}}));
    EXPECT_EQ(nodes[1]->evals[1], (kifu_eval{10, {"▲２六歩", "△８四歩"}}));
    EXPECT_EQ(nodes[2]->evals[1].value, kifu_no_value);
    EXPECT_TRUE(HasRecordEvaluations(tree, 1));
    EXPECT_FALSE(HasRecordEvaluations(tree, 0));

    // Applying the longer run to the same tree again fills in node 2 with the value -20 and the
    // line of the second result. The node pointers taken before are still used, so applying a run
    // must not replace nodes.
    run.add({"▲２六歩"}, -20);
    run.add({}, 99);  // more results than moves: the result node takes none
    rows = ApplyAnalysisRun(tree, run);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(nodes[2]->evals[1], (kifu_eval{-20, {"△８四歩"}}));
    EXPECT_EQ(nodes[3]->evals[1].value, kifu_no_value);

    kifu_tree root_only = ReadCsa("PI\n+\n+7776FU\n");
    Line(root_only)[0]->evals[1] = {0, {}};
    EXPECT_FALSE(HasRecordEvaluations(root_only, 1)) << "kind 1 skips the root";
    EXPECT_TRUE(HasRecordEvaluations(root_only, 2));
}

// The line ends in a bare newline and comes back with \r\n like the rest of the text. A mate may
// be added to the record only when no game is running and it is not against the side to move's own
// king.
TEST(EngineAdvice, MateResultTexts) {
    const mate_claim shortest{mate_length::shortest, 3};
    const MateResultText mate = BuildMateResult(3, 3, false, "▲２二金　 \n", true, ViewMode::idle, shortest);
    EXPECT_EQ(mate.text, "3手詰みです\r\n\r\n▲２二金　 \r\n");
    EXPECT_TRUE(mate.add_allowed);
    EXPECT_TRUE(mate.another_allowed);
    // A mate whose length the search did not settle (its time ran out) is given as a bound, and where the line is
    // shorter than the proof behind it, the bound is the proof's and the line is marked as an example.
    struct {
        int line;
        mate_claim claim;
        const char* text;
    } claims[] = {
        {3, {mate_length::at_most, 3}, "3手以内の詰みです\r\n（これより短い詰みがないことは確かめられていません）\r\n\r\n▲２二金　 \r\n"},
        {3, {mate_length::at_most, 7},
         "7手以内の詰みです\r\n（これより短い詰みがないことは確かめられていません）\r\n"
         "（手順は一例で、玉方が最も長く逃れる応手とは限りません）\r\n\r\n▲２二金　 \r\n"},
        // A mating line whose defender need not resist longest is given without a mate's length.
        {3, {mate_length::line_only, 3},
         "詰みがあります\r\n（3手の手順は一例で、詰みの手数は確かめられていません）\r\n\r\n▲２二金　 \r\n"},
    };
    // The bound in the text comes from the claim and not from the line's length: a line of 3 moves
    // with a proof of 7 reads 7手以内. An uncertain length still leaves both buttons allowed.
    for (const auto& c : claims) {
        const MateResultText r = BuildMateResult(c.line, c.line, false, "▲２二金　 \n", true, ViewMode::idle, c.claim);
        EXPECT_EQ(r.text, c.text);
        EXPECT_TRUE(r.add_allowed && r.another_allowed);
    }
    EXPECT_FALSE(BuildMateResult(1, 1, false, "", true, ViewMode::game_running, shortest).add_allowed) << "not during a game";
    EXPECT_FALSE(BuildMateResult(1, 1, false, "", false, ViewMode::idle, shortest).add_allowed)
        << "a mate of the side to move's own king";

    // Without a line the claim passed in is ignored and the value decides: -2 is a proven absence
    // of mate, while -1 and 0 leave the question open. When earlier solutions were being avoided,
    // -2 only says that no other one was found.
    struct {
        int value;
        bool avoided;
        const char* text;
    } none[] = {{-2, false, "詰みません"}, {-1, false, "不明です"}, {0, false, "不明です"}, {-2, true, "別解は見つかりませんでした"}};
    for (const auto& c : none) {
        const MateResultText r = BuildMateResult(0, c.value, c.avoided, "", true, ViewMode::idle, shortest);
        EXPECT_EQ(r.text, c.text);
        EXPECT_FALSE(r.add_allowed || r.another_allowed);
    }
}

// The moves are taken from a second record with the same opening, which gives real encoded move
// words. The first two are already in the tree, so only the third and fourth are appended after
// ply 2.
TEST(EngineAdvice, ASolutionReplacesTheResultNodeAndKeepsOtherLines) {
    kifu_tree source = ReadCsa("PI\n+\n+7776FU\n-3334FU\n+8822UM\n-3122GI\n");
    std::vector<move_word> moves;
    for (kifu_node* n : Line(source))
        if (n != &source.root()) moves.push_back(n->engine_move());

    kifu_tree tree = ReadCsa("PI\n+\n+7776FU\n-3334FU\n%TORYO\n");
    kifu_node* after_two = Line(tree)[2];
    // Passing false leaves the selected line as it was, so next() on the following line still
    // returns the result node and not the pass.
    after_two->add_child(kifu_node_data::from_move(0, 0), false);  // another continuation (a pass) stays
    kifu_node* result = after_two->next();
    ASSERT_EQ(result->kind, node_result);
    kifu_node* last = AppendSolution(tree, result, {moves[2], moves[3]});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->notation, "△同　銀") << "a capture on the previous destination reads 同";
    EXPECT_EQ(last->prev()->notation, "▲２二角成");
    EXPECT_EQ(after_two->next(), last->prev()) << "the solution is the selected line";
    ASSERT_EQ(after_two->children().size(), 2u) << "the result node went, the other line stayed";
    EXPECT_EQ(tree.ply_of(last), 4);

    EXPECT_EQ(AppendSolution(tree, &tree.root(), {moves[3]}), nullptr) << "a move that does not fit";
}

// The same candidate is changed step by step, so each expectation depends on the assignments above
// it. A book move is called 定跡手 whatever its row, and a nonzero book mark replaces the weight in
// column 4 with a word.
TEST(KentoTexts, RowsBarAndPanel) {
    kento_candidate best;
    best.text1 = "▲７六歩";
    best.text2 = "△３四歩▲２六歩";
    best.value = 12000;
    EXPECT_EQ(CandidateRowTexts(0, best),
              (std::array<std::string, 7>{"最善手", "▲７六歩", "", "", "", "△３四歩▲２六歩", "先手勝勢 ( 12000)"}));
    kento_candidate book = best;
    book.text2 = "----";
    book.value = 0;
    book.book_mark = 0;
    book.book_weight = 45;
    book.archive_number1 = 12;
    EXPECT_EQ(CandidateRowTexts(4, book),
              (std::array<std::string, 7>{"定跡手", "▲７六歩", "12", "0", "45 %", "----", "互角　　 (     0)"}));
    book.book_mark = 1;
    EXPECT_EQ(CandidateRowTexts(2, book)[4], "(悪手)");
    book.book_mark = 2;
    EXPECT_EQ(CandidateRowTexts(2, book)[4], "(不採用)");
    EXPECT_EQ(CandidateRankText(1, "---"), "次善手");
    // From the third row on the rank is the row index plus one, padded to three places.
    EXPECT_EQ(CandidateRankText(2, "---"), "  3");
    EXPECT_EQ(CandidateRankText(9, "---"), " 10");

    // The bar's centre is half the width and it moves up to 125 pixels each way, reached at 5000:
    // 12000 is held at 150 + 125 = 275, and -2500 gives 150 - 62.5.
    EXPECT_EQ(BalanceBarX(12000, 300), 275) << "fully on the first player's side";
    EXPECT_EQ(BalanceBarX(0, 300), 150);
    EXPECT_EQ(BalanceBarX(-2500, 300), 87) << "87.5 truncated";
    EXPECT_EQ(PanelValueText(12000), "先手勝勢（評価値 12000）") << "the word of 5000, never a 勝ち word";

    EXPECT_EQ(PanelStateText(false, true), "思考一時停止");
    EXPECT_EQ(PanelStateText(true, true), "思考完了");
    EXPECT_EQ(PanelStateText(true, false), "思考中");
    EXPECT_EQ(PanelDepthText(false, 10, {}), "<異常局面>");
    // <定跡> needs book moves in both rows; with one book move beside an ordinary candidate the
    // depth decides the text again, as the last line shows.
    EXPECT_EQ(PanelDepthText(true, 10, {"定跡手", "定跡手"}), "<定跡>");
    EXPECT_EQ(PanelDepthText(true, 1, {"最善手"}), "");
    EXPECT_EQ(PanelDepthText(true, 16, {"定跡手", "次善手"}), "<七段>");
}

} // namespace
