// Record analysis through the real engine and think controller, as tools/analyse runs it.
#include "analysis/analysis_stats.h"
#include "analysis/record_analysis.h"
#include "game/headless_view.h"
#include "game/levels.h"
#include "game/self_play.h"
#include "game/think_controller.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

struct AnalysisFixture : ::testing::Test {
    HeadlessView view;
    ThinkViewState view_state;
    std::unique_ptr<ThinkController> controller;
    void SetUp() override {
        view_state.view_mode = ViewMode::next_move_hint;
        ThinkEnvironment env;
        env.view = view.handle();
        env.view_state = &view_state;
        env.table_entries = 1 << 16;
        controller = std::make_unique<ThinkController>(env);
    }
    void Load(const std::string& csa) {
        kifu_tree tree;
        kifu_node* shown = nullptr;
        ASSERT_EQ(read_kifu_text(csa, tree, shown), kifu_format::csa);
        controller->record().assign(tree);
        controller->GotoNode(&controller->record().root());
    }
    // The whole line at the weakest analysis level, each position thought about for at most max_ms.
    HeadlessAnalysisResult Analyse(int max_ms, AnalysisRun& run) {
        HeadlessAnalysisOptions options;
        options.kiryoku = 0;
        options.max_ms = max_ms;
        return AnalyseRecordHeadless(*controller, view, options, run);
    }
};

TEST_F(AnalysisFixture, TheEnginesOwnGameAgreesWithItsAnalysisAtItsLevel) {
    SelfPlayOptions play;
    play.level = {16, 16};
    play.move_ms = 1000;
    play.max_moves = 16;
    PlayEngineGame(*controller, view, play);
    const int moves = controller->record().ply_of(controller->record().root().line_end());

    AnalysisRun run;
    const HeadlessAnalysisResult result = Analyse(1000, run);
    EXPECT_TRUE(result.complete) << result.error;
    EXPECT_FALSE(controller->busy());
    int with_block = 0, nodes = 0;
    for (const kifu_node* n = &controller->record().root(); n != nullptr; n = n->next()) {
        if (n->kind == node_result) continue;
        ++nodes;
        with_block += n->evals[1].value != kifu_no_value;
    }
    EXPECT_EQ(with_block, nodes) << "every position of the line holds its analysis";
    EXPECT_GE(nodes, moves);
    EXPECT_TRUE(controller->record().root().evals[1].pv.empty());

    AnalysisStats stats;
    ComputeAnalysisStats(controller->record(), stats);
    EXPECT_GT(stats.agreement[0], 0.4) << "the engine mostly plays what it would advise";
    EXPECT_GT(stats.agreement[1], 0.4);
}

TEST_F(AnalysisFixture, ARecaptureAgreesThroughItsSameSquareText) {
    Load("PI\n+\n+7776FU\n-3334FU\n+8822UM\n-3122GI\n");
    AnalysisRun run;
    ASSERT_TRUE(Analyse(1000, run).complete);
    ASSERT_EQ(run.size(), 5);
    const kifu_node* recapture = controller->record().step(&controller->record().root(), 4);
    ASSERT_NE(recapture, nullptr);
    ASSERT_FALSE(recapture->evals[1].pv.empty());
    // Silver and rook can both recapture, and which one the engine prefers is the weights' choice: either way
    // its line names the recapture by the same-square text, as the record does.
    const std::string same_square = "△同　";
    EXPECT_EQ(recapture->evals[1].pv.front().substr(0, same_square.size()), same_square) << recapture->evals[1].pv.front();
    EXPECT_EQ(recapture->notation, "△同　銀");
}

// The record's text without the analysis's own comment lines.
std::string without_analysis(const kifu_tree& tree) {
    std::string text;
    kaki_kifu_filter kif;
    EXPECT_TRUE(kif.write(text, tree, nullptr));
    std::istringstream lines(text);
    std::string out, line;
    while (std::getline(lines, line))
        if (line.rfind("**解析 ", 0) != 0) out += line + "\n";
    return out;
}

TEST_F(AnalysisFixture, TheRecordStaysWholeBesideWhatTheAnalysisAdds) {
    // A variation, a comment, a result and a first evaluation: a think that cut the record at its node, or a
    // walk that lost its place, would leave the record other than it was.
    kifu_tree tree;
    kifu_node* shown = nullptr;
    ASSERT_EQ(read_kifu_text("手合割：平手\n手数----指手---------消費時間--\n"
                             "   1 ７六歩(77)\n   2 ３四歩(33)\n*a comment\n   3 ２六歩(27)\n   4 投了\n"
                             "\n変化：3手\n   3 ２二角成(88)\n   4 同　銀(31)\n",
                             tree, shown),
              kifu_format::kif);
    controller->record().assign(tree);
    kifu_node* second = controller->record().step(&controller->record().root(), 2);
    ASSERT_NE(second, nullptr);
    second->evals[0] = kifu_eval{123, {"▲２六歩"}};
    controller->GotoNode(&controller->record().root());
    const std::string before = without_analysis(controller->record());

    AnalysisRun run;
    const HeadlessAnalysisResult result = Analyse(300, run);
    ASSERT_TRUE(result.complete) << result.error;
    EXPECT_EQ(result.positions, 4);
    EXPECT_EQ(without_analysis(controller->record()), before);
    for (int ply = 1; ply <= 3; ++ply)
        EXPECT_NE(controller->record().step(&controller->record().root(), ply)->evals[1].value, kifu_no_value) << ply;
    EXPECT_EQ(controller->current_node(), controller->record().step(&controller->record().root(), 3));
}

TEST_F(AnalysisFixture, APositionWithoutAKingEndsTheAnalysisKeepingWhatWasFound) {
    controller->Reset(11, false);  // the mate-problem layout: the first player has no king
    AnalysisRun run;
    const HeadlessAnalysisResult result = Analyse(500, run);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.positions, 0);
    EXPECT_EQ(result.error, "異常な局面に到達しましたので解析を中断します");
}

} // namespace
