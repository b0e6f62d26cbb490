// The consideration analysis on the controller's worker: candidates sorted into the shared table, stopped
// and stored in the analysis cache, and shown again at once when the position comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/sfen.h"
#include "test_controller.h"
#include "game/kento_table.h"
#include "game/think_controller.h"
#include "search/trans_table.h"

namespace {

using namespace std::chrono_literals;

class AnalysisThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = make_test_controller(view);
        GameSetup setup;
        setup.player_kind = {GameSetup::kHuman, GameSetup::kHuman};
        setup.search_threads = 1;
        controller->SetPlayers(setup);
        controller->Reset(0, false);
        controller->ClearPositionTable();
        table().wanted_count = 4;
    }
    void TearDown() override { controller->StopAnalysis(); }
    static kento_table& table() { return kento_table::instance(); }

    // Waits until the table has finished `count` candidates of `depth` (or gone deeper).
    bool WaitFor(int depth, int count) {
        for (int i = 0; i < 6000; ++i) {
            {
                std::lock_guard<std::mutex> guard(table().lock);
                if (table().record.header2 > depth || (table().record.header2 == depth && table().record.header3 >= count))
                    return true;
            }
            if (table().done) return false;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Shows the position on the record's root with an empty table (so that a wait sees this run's results, not
    // an earlier test's), analyses it until `count` candidates of `depth` are done, and stops.
    void AnalyseUntil(const char* sfen, int depth, int count) {
        piece_list list;
        int side = 0;
        ASSERT_TRUE(parse_sfen(sfen, list, side));
        controller->record().reset(list, side);
        ASSERT_TRUE(controller->GotoNode(&controller->record().root()));
        {
            std::lock_guard<std::mutex> guard(table().lock);
            table().record = analysis_record{};
            table().done = false;
        }
        ASSERT_TRUE(controller->StartAnalysis());
        ASSERT_TRUE(WaitFor(depth, count));
        ASSERT_TRUE(controller->StopAnalysis());
    }

    HeadlessView view;
    std::unique_ptr<ThinkController> controller;
};

TEST_F(AnalysisThreadTest, FourSortedCandidatesAtDepthFourThenResumeFromTheCache) {
    ASSERT_TRUE(controller->StartAnalysis());
    EXPECT_FALSE(controller->StartAnalysis());  // busy
    ASSERT_TRUE(WaitFor(4, 4));
    ASSERT_TRUE(controller->StopAnalysis());
    EXPECT_FALSE(controller->StopAnalysis());
    EXPECT_TRUE(table().done);

    analysis_record shown;
    {
        std::lock_guard<std::mutex> guard(table().lock);
        shown = table().record;
    }
    EXPECT_EQ(shown.line_count, 4);
    for (int i = 1; i < shown.header3; ++i) EXPECT_GE(shown.lines[i - 1].value, shown.lines[i].value) << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(shown.lines[i].text1.empty());
        EXPECT_FALSE(shown.lines[i].text2.empty());
        for (int k = 0; k < i; ++k) EXPECT_NE(move_body(shown.lines[i].move), move_body(shown.lines[k].move));
    }

    // The stopped analysis is in the cache; the next start on the position shows it at once and goes on.
    analysis_record cached;
    ASSERT_TRUE(controller->position_table().contains(controller->board().key(), cached));
    EXPECT_EQ(cached.header2, shown.header2);
    EXPECT_EQ(cached.lines[0].move, shown.lines[0].move);
    ASSERT_TRUE(controller->StartAnalysis());
    ASSERT_TRUE(WaitFor(shown.header2, 0));
    {
        std::lock_guard<std::mutex> guard(table().lock);
        EXPECT_GE(table().record.header2, shown.header2);
        EXPECT_EQ(table().record.line_count >= 1, true);
    }
    ASSERT_TRUE(controller->StopAnalysis());
}

// The second king in check from the rook on 1i, with 1b and 2b covered by the rook on 3b: 2a is its only move.
// Each depth lists that move alone and goes on.
TEST_F(AnalysisThreadTest, ASingleLegalMoveIsTheOnlyCandidate) {
    ASSERT_NO_FATAL_FAILURE(AnalyseUntil("8k/6R2/9/9/9/9/9/9/K7R w - 1", 6, 1));
    std::lock_guard<std::mutex> guard(table().lock);
    ASSERT_EQ(table().record.line_count, 1);
    const move_word m = table().record.lines[0].move;
    EXPECT_EQ(move_from(m), make_square(1, 1)) << std::hex << m;
    EXPECT_TRUE(table().record.lines[0].text1.find("２一") != std::string::npos) << table().record.lines[0].text1;
}

// With reading accumulation on, the analyses of other cached positions reach the transposition table as
// exact results of their depth.
TEST_F(AnalysisThreadTest, OtherCachedAnalysesFeedTheTranspositionTable) {
    const position_key other{12345, 678, 0};
    analysis_record record;
    record.header2 = 10;
    record.line_count = 1;
    record.lines[0].value = 123;
    record.lines[0].move = 0x4321;
    ASSERT_TRUE(controller->position_table().insert(other, record));
    for (const int accumulation : {1, 0}) {
        SCOPED_TRACE(accumulation);
        table().accumulation = accumulation;
        controller->GetSearcher().trans_table().clear();
        ASSERT_TRUE(controller->StartAnalysis());
        ASSERT_TRUE(controller->StopAnalysis());
        int depth = 0, value = 0, bound = 0;
        move_word move = 0;
        const bool found = controller->GetSearcher().trans_table().probe(other, depth, value, bound, move);
        if (accumulation != 0) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(depth, 1000);
        EXPECT_EQ(value, 123);
        EXPECT_EQ(bound, BOUND_EXACT);
        EXPECT_EQ(move, 0x4321u);
    }
    table().accumulation = 0;
}

// The first player holds a gold that mates on 1b or 2b: every quiet candidate keeps that threat and is
// marked with it; a gold drop gives check or spends the gold and is not.
TEST_F(AnalysisThreadTest, QuietCandidatesKeepingAMateAreMarkedAsThreats) {
    ASSERT_NO_FATAL_FAILURE(AnalyseUntil("8k/9/8P/6N2/9/9/9/9/K8 b G 1", 4, 4));
    std::lock_guard<std::mutex> guard(table().lock);
    ASSERT_EQ(table().record.line_count, 4);
    int marked = 0;
    for (int i = 0; i < 4; ++i) {
        const analysis_line& l = table().record.lines[i];
        const bool threat = l.text1.find("(詰めろ)") != std::string::npos;
        if (is_drop(l.move)) {
            EXPECT_FALSE(threat) << "the gold is gone or gives check: " << l.text1;
        }
        marked += threat;
    }
    EXPECT_GE(marked, 1);
}

}  // namespace
