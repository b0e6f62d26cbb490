#include "app/sound_player.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(SoundQueue, HoldsAtMost1023NamesInOrder) {
    SoundQueue queue;
    for (int i = 0; i < 1023; ++i)
        ASSERT_TRUE(queue.push(std::to_string(i)));
    EXPECT_FALSE(queue.push("dropped"));
    EXPECT_EQ(queue.size(), 1023);
    std::string name;
    ASSERT_TRUE(queue.pop(name));
    EXPECT_EQ(name, "0");
    EXPECT_TRUE(queue.push("1023")) << "one slot is free again";
    EXPECT_FALSE(queue.pop_if_head("2")) << "the head is 1";
    EXPECT_TRUE(queue.pop_if_head("1"));
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.peek(name));
    EXPECT_FALSE(queue.pop(name));
}

// A player whose sink can be held so that a test fills the queue while the first sound "plays".
struct held_player {
    scratch_folder files;
    null_audio_sink* sink;
    std::unique_ptr<SoundPlayer> player;
    held_player() {
        auto owned = std::make_unique<null_audio_sink>();
        sink = owned.get();
        sink->hold();
        player = std::make_unique<SoundPlayer>(std::move(owned));
    }
    ~held_player() {
        sink->release();
        player->Stop();
    }
    std::string wav(const std::string& name) { return files.file(name + ".wav", 44); }
    bool wait_playing(const std::string& path) {
        for (int i = 0; i < 400; ++i) {
            if (sink->playing() == path)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    bool wait_played(std::size_t count) {
        for (int i = 0; i < 400; ++i) {
            if (sink->played().size() >= count && player->queue().empty())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& p : sink->played())
            out.push_back(std::filesystem::path(p).stem().string());
        return out;
    }
};

TEST(SoundPlayer, The1024thWaitingNameIsDropped) {
    held_player p;
    std::string first = p.wav("first");
    std::string other = p.wav("other");
    std::string last = p.wav("last");
    p.player->Play(first, SoundMode::queue);
    ASSERT_TRUE(p.wait_playing(first));
    // The name being played still holds its slot: 1022 more fit.
    for (int i = 0; i < 1022; ++i)
        p.player->Play(other, SoundMode::queue);
    p.player->Play(last, SoundMode::queue);
    EXPECT_EQ(p.player->queue().size(), 1023);
    p.sink->release();
    ASSERT_TRUE(p.wait_played(1023));
    auto names = p.names();
    EXPECT_EQ(names.size(), 1023u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "last"), 0);
}

TEST(SoundPlayer, ImmediateModesAgainstAQueue) {
    struct {
        SoundMode mode;
        std::vector<std::string> expected;
        const char* why;
    } cases[] = {
        {SoundMode::when_idle, {"a", "b", "c"}, "when_idle meets a non-empty queue and is dropped"},
        {SoundMode::next, {"a", "x", "b", "c"}, "next plays before the next queued name"},
        {SoundMode::replace, {"a", "x"}, "replace drops the queue; the sound playing ends first"},
        {static_cast<SoundMode>(4), {"a", "b", "c"}, "other values do nothing"},
        {static_cast<SoundMode>(-1), {"a", "b", "c"}, "negative values do nothing"},
    };
    for (const auto& c : cases) {
        held_player p;
        std::string a = p.wav("a"), b = p.wav("b"), cc = p.wav("c"), x = p.wav("x");
        p.player->Play(a, SoundMode::queue);
        ASSERT_TRUE(p.wait_playing(a));
        p.player->Play(b, SoundMode::queue);
        p.player->Play(cc, SoundMode::queue);
        p.player->Play(x, c.mode);
        p.sink->release();
        ASSERT_TRUE(p.wait_played(c.expected.size())) << c.why;
        std::this_thread::sleep_for(120ms); // anything wrongly kept would play by now
        EXPECT_EQ(p.names(), c.expected) << c.why;
    }
}

TEST(SoundPlayer, ImmediateRequestOnAnEmptyQueuePlays) {
    for (SoundMode mode : {SoundMode::when_idle, SoundMode::next, SoundMode::replace}) {
        held_player p;
        p.sink->release();
        std::string x = p.wav("x");
        p.player->Play(x, mode);
        ASSERT_TRUE(p.wait_played(1)) << "mode " << static_cast<int>(mode);
        EXPECT_EQ(p.names(), std::vector<std::string>{"x"});
    }
}

TEST(SoundPlayer, AMissingQueuedFileIsDroppedNotRetried) {
    held_player p;
    p.sink->release();
    std::string missing = p.files.folder() + "missing.wav";
    std::string a = p.wav("a");
    p.player->Play(missing, SoundMode::queue);
    p.player->Play(a, SoundMode::queue);
    ASSERT_TRUE(p.wait_played(1));
    EXPECT_EQ(p.names(), std::vector<std::string>{"a"});
}

TEST(SoundPlayer, StopWaitsForTheSoundPlayingAndEmptiesTheQueue) {
    held_player p;
    std::string a = p.wav("a"), b = p.wav("b");
    p.player->Play(a, SoundMode::queue);
    ASSERT_TRUE(p.wait_playing(a));
    p.player->Play(b, SoundMode::queue);
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        p.sink->release();
    });
    p.player->Stop(); // returns only after "a" has ended
    releaser.join();
    EXPECT_EQ(p.names(), std::vector<std::string>{"a"});
    EXPECT_TRUE(p.player->queue().empty());
    p.player->Stop(); // a second stop does nothing
}

TEST(SoundPlayer, StopWhileIdleReturns) {
    held_player p;
    p.sink->release();
    p.player->Stop();
    EXPECT_TRUE(p.sink->played().empty());
}

} // namespace
