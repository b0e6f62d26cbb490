// Replay through the view's commands (offscreen) with a hand-driven tick source and the recording sound sink:
// the pace at both ends of the speed range, the side words by handicap and kings, where runs stop, a second run
// refused, stop, and a close asked during a run ignored.
#include "display/replay.h"
#include "offscreen_view_fixture.h"
#include "records/csa_filter.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// Pauses recorded, not waited: fire() runs the oldest pending one.
struct fake_ticks final : ReplayTicks {
    std::vector<int> waits;
    std::deque<std::function<void()>> pending;
    void After(int ms, std::function<void()> fn) override {
        waits.push_back(ms);
        pending.push_back(std::move(fn));
    }
    bool fire() {
        if (pending.empty()) return false;
        auto fn = std::move(pending.front());
        pending.pop_front();
        fn();
        return true;
    }
    void run_out() {
        for (int i = 0; i < 1000 && fire(); ++i) {
        }
    }
};

const char* const side_words[] = {"sente", "gote", "shitate", "uwate", "semekata", "gyokukata"};

struct replay_fixture : offscreen_view_fixture {
    null_audio_sink* sink = nullptr;
    fake_ticks ticks;

    void SetUp() override {
        for (const char* name : side_words) env.program.file(std::string("wav/suzuran/") + name + ".wav", 64);
        build_frame();
        sink = dynamic_cast<null_audio_sink*>(&view->Sound().sink());
        view->Settings().sound.komaoto = 0;
        CHayaView::SetReplayTicksForTest(&ticks);
    }
    void TearDown() override {
        CHayaView::SetReplayTicksForTest(nullptr);
        offscreen_view_fixture::TearDown();
    }
    void load(const std::string& csa) {
        kifu_tree& record = view->Controller()->record();
        kifu_node* shown = nullptr;
        csa_filter filter;
        ASSERT_TRUE(filter.read(csa, record, shown)) << filter.error();
        view->Painter().SetKifu(record, &record.root());
    }
    // The side words played, in order, once `count` of them have come.
    std::vector<std::string> words(std::size_t count) {
        std::vector<std::string> out;
        pump_until([&] {
            out.clear();
            for (const std::string& p : sink->played())
                for (const char* w : side_words)
                    if (p == env.program.folder() + "wav/suzuran/" + w + ".wav") out.push_back(w);
            return out.size() >= count;
        }, 3000);
        return out;
    }
};

TEST(ReplayRules, PaceAndWords) {
    EXPECT_EQ(ReplayPace(0, true), 100);
    EXPECT_EQ(ReplayPace(100, true), 5100);
    EXPECT_EQ(ReplayPace(0, false), 500);
    EXPECT_EQ(ReplayPace(100, false), 2500);
    using M = ViewMode;
    for (M mode : {M::idle, M::lesson, M::game_viewing}) EXPECT_TRUE(ReplayRunAllowed(mode));
    for (M mode : {M::game_running, M::move_being_applied, M::replay, M::board_edit, M::book_edit, M::consideration,
                   M::closing, M::story})
        EXPECT_FALSE(ReplayRunAllowed(mode)) << static_cast<int>(mode);
}

TEST_F(replay_fixture, AForwardRunPacesReadsTheSidesAndStopsAtTheResult) {
    load("PI\n+\n+7776FU\n-3334FU\n+2726FU\n%TORYO\n");
    view->Settings().saigen.speed = 0;
    view->OnCommand(40092);
    EXPECT_EQ(view->Mode(), ViewMode::replay);
    EXPECT_TRUE(view->ReplayRunning());
    EXPECT_FALSE(view->CanClose());  // a close during the run is ignored
    view->OnCommand(40087);           // a second run is refused
    view->OnCommand(40092);
    EXPECT_EQ(view->Painter().Ply(), 1);
    ticks.run_out();
    EXPECT_FALSE(view->ReplayRunning());
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(view->Painter().Ply(), 3);
    EXPECT_EQ(ticks.waits, (std::vector<int>{100, 100, 100}));
    EXPECT_TRUE(frame->IsCommandEnabled(40092));
    EXPECT_FALSE(frame->IsCommandEnabled(40090));
    if (sink) {
        EXPECT_EQ(words(3), (std::vector<std::string>{"sente", "gote", "sente"}));
    }

    // Backwards at speed 100: the slower reverse pace, no voices, down to ply 0.
    view->Settings().saigen.speed = 100;
    view->OnCommand(40087);
    ticks.run_out();
    EXPECT_EQ(view->Painter().Ply(), 0);
    EXPECT_EQ(ticks.waits, (std::vector<int>{100, 100, 100, 2500, 2500, 2500}));
    // At ply 0 a reverse run ends at once.
    view->OnCommand(40087);
    EXPECT_FALSE(view->ReplayRunning());
    EXPECT_EQ(ticks.waits.size(), 6u);
    // Forward at speed 100.
    view->OnCommand(40092);
    ticks.run_out();
    EXPECT_EQ(ticks.waits.back(), 5100);
    if (sink) {
        EXPECT_EQ(words(6).size(), 6u);
    }
}

TEST_F(replay_fixture, HandicapAndOneKingWords) {
    if (!sink) GTEST_SKIP() << "a sound server answered: the sink plays for real";
    load("PI82HI\n-\n-3334FU\n+7776FU\n");
    view->OnCommand(40092);
    ticks.run_out();
    EXPECT_EQ(words(2), (std::vector<std::string>{"uwate", "shitate"}));

    load("PI59OU\n+\n+7776FU\n-3334FU\n");
    view->OnCommand(40092);
    ticks.run_out();
    const std::vector<std::string> all = words(4);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], "semekata");
    EXPECT_EQ(all[3], "gyokukata");
}

TEST_F(replay_fixture, StopEndsTheRunAndALessonRunKeepsItsMode) {
    load("PI\n+\n+7776FU\n-3334FU\n+2726FU\n");
    view->OnCommand(40092);
    ASSERT_TRUE(view->ReplayRunning());
    view->OnCommand(40090);
    EXPECT_FALSE(view->ReplayRunning());
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_TRUE(view->CanClose());
    const int ply = view->Painter().Ply();
    ticks.run_out();  // the dropped pause does nothing
    EXPECT_EQ(view->Painter().Ply(), ply);

    view->SetMode(ViewMode::lesson);
    view->OnCommand(40092);
    EXPECT_TRUE(view->ReplayRunning());
    EXPECT_EQ(view->Mode(), ViewMode::lesson);
    view->OnCommand(40092);  // refused: one run at a time
    ticks.run_out();
    EXPECT_EQ(view->Painter().Ply(), 3);
    EXPECT_EQ(view->Mode(), ViewMode::lesson);

    view->SetMode(ViewMode::game_running);  // a game: no run, no step
    view->OnCommand(40092);
    view->OnCommand(40086);
    EXPECT_FALSE(view->ReplayRunning());
    EXPECT_EQ(view->Painter().Ply(), 3);
}

} // namespace
