// The board view's voices offscreen, through its own sound player (a null sink when no sound server answers).
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/main_frame.h"
#include "app/voice_player.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct view_voices : ::testing::Test {
    view_test_env env;
    screen_size saved_screen = g_screen_size;
    std::unique_ptr<CHayaApp> app;
    std::unique_ptr<CMainFrame> frame;
    CHayaView* view = nullptr;
    null_audio_sink* sink = nullptr;

    void SetUp() override {
        g_screen_size = {1280, 1024};
        env.program.file("original.hjs", 9981628);
        for (const char* name : {"sente", "76", "kind14", "k117", "k001", "blank"})
            env.program.file(std::string("wav/suzuran/") + name + ".wav", 64);
        app = std::make_unique<CHayaApp>();
        frame = std::make_unique<CMainFrame>();
        view = frame->View();
        sink = dynamic_cast<null_audio_sink*>(&view->Sound().sink());
    }
    void TearDown() override {
        frame.reset();
        app.reset();
        g_screen_size = saved_screen;
    }
    std::vector<std::string> played(std::size_t count) {
        pump_until([&] { return sink->played().size() >= count; }, 5000);
        std::vector<std::string> names;
        for (const std::string& p : sink->played()) names.push_back(p.substr(env.program.folder().size()));
        return names;
    }
};

TEST_F(view_voices, AMoveIsReadAloudAfterItsSideWord) {
    if (!sink) GTEST_SKIP() << "a sound server answered: the sink plays for real";
    ASSERT_TRUE(view->Settings().sound.yomiage1 != 0) << "reading moves aloud is on by default";
    EXPECT_EQ(view->Voices().VoiceFolder(), "wav/suzuran/");
    // What a move made in a game queues: the mover's side word, then the move.
    view->Sound().Play(env.program.folder() + view->Voices().VoiceFolder() + "sente.wav", SoundMode::queue);
    view->Voices().QueueMoveVoice("▲７六歩");
    EXPECT_EQ(played(3), (std::vector<std::string>{"wav/suzuran/sente.wav", "wav/suzuran/76.wav",
                                                   "wav/suzuran/kind14.wav"}));
}

TEST_F(view_voices, TheTeachersClipsComeFromTheStyleKeysFolder) {
    if (!sink) GTEST_SKIP() << "a sound server answered: the sink plays for real";
    EXPECT_EQ(view->Voices().CharacterVoiceFolder("ajisai"), env.program.folder() + "wav/ajisai/");
    EXPECT_EQ(view->Voices().CharacterVoiceFolder(""), env.program.folder() + "wav/suzuran/");
    EXPECT_TRUE(view->Voices().PlayCharacterClip("reset", true));
    // No game: the style key is empty, so no character folder holds the clip.
    EXPECT_FALSE(view->Voices().PlayCharacterClip("001", true));
    view->Voices().QueueWav("suzuran/k117.wav");
    EXPECT_EQ(played(1), std::vector<std::string>{"wav/suzuran/k117.wav"});
}

}  // namespace
