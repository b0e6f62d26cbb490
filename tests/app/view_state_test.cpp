#include "app/view_state.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewState, TheControllerSeesTheModeFlagsAndTheGameEndClearsThem) {
    ViewModeFlags flags;
    flags.dojo.active = true;
    flags.dojo.opponent = 3;
    flags.rated.active = true;
    flags.next_move_battle.active = true;
    flags.master_dojo_mate.active = true;
    flags.story.active = true;
    flags.character_game.active = true;
    ThinkViewState seen = MakeThinkViewState(ViewMode::game_running, flags, true, "/home/u/user.hjs");
    EXPECT_EQ(seen.view_mode, ViewMode::game_running);
    EXPECT_TRUE(seen.dojo);
    EXPECT_EQ(seen.dojo_opponent, 3);
    EXPECT_TRUE(seen.rated);
    EXPECT_TRUE(seen.next_move_battle);
    EXPECT_TRUE(seen.master_dojo_mate);
    EXPECT_TRUE(seen.branching);
    EXPECT_EQ(seen.user_book, "/home/u/user.hjs");

    flags.ClearFlags();
    for (bool flag : {flags.rated.active, flags.next_move_battle.active, flags.master_dojo_next.active,
                      flags.master_dojo_mate.active, flags.dojo.active, flags.rokudan.active,
                      flags.hundred_levels.active, flags.opening_quiz.active, flags.story.active,
                      flags.mate_battle.active, flags.mate_rating.active, flags.next_move_machine.active,
                      flags.resign_challenge.active, flags.character_game.active})
        EXPECT_FALSE(flag);
    EXPECT_EQ(flags.dojo.opponent, 3) << "a mode's numbers stay for its next game";
    seen = MakeThinkViewState(ViewMode::idle, flags, false, "");
    EXPECT_FALSE(seen.dojo || seen.rated || seen.next_move_battle || seen.master_dojo_mate || seen.branching);
}

TEST(ViewModes, TheThinkThreadsSeeTheModeAtOnceAndTheFlagsWhenSynced) {
    ViewModes modes;
    bool branching = false;
    modes.branching = [&] { return branching; };
    const ThinkViewState& seen = modes.ThinkState();

    modes.SetMode(ViewMode::game_running);
    EXPECT_EQ(seen.view_mode, ViewMode::game_running);
    EXPECT_FALSE(seen.branching);
    const char* book_text = seen.user_book.c_str();
    EXPECT_FALSE(seen.user_book.empty());

    modes.ModeFlags().dojo.active = true;
    branching = true;
    EXPECT_FALSE(seen.dojo) << "flags reach the threads only through a sync";
    modes.SyncThinkViewState();
    EXPECT_TRUE(seen.dojo);
    EXPECT_TRUE(seen.branching);
    // The ponder thread may be reading the book name: an unchanged name keeps its text where it was.
    EXPECT_EQ(seen.user_book.c_str(), book_text);

    modes.ModeFlags().ClearFlags();
    modes.SetMode(ViewMode::idle);
    EXPECT_EQ(seen.view_mode, ViewMode::idle);
    EXPECT_FALSE(seen.dojo);
}

} // namespace
