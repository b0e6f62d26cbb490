#include "play/move_voice.h"

#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A voice folder holding every square file but 55.wav.
class MoveVoiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/move-voice-XXXXXX";
        folder_ = std::string(mkdtemp(pattern)) + "/";
        for (int f = 1; f <= 9; ++f)
            for (int r = 1; r <= 9; ++r)
                if (f * 10 + r != 55) std::ofstream(folder_ + std::to_string(f * 10 + r) + ".wav");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    static std::vector<std::string> names(const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& f : BuildMoveVoice(text, folder_).files) out.push_back(f.substr(folder_.size()));
        return out;
    }
    static std::string folder_;
};
std::string MoveVoiceTest::folder_;

using files = std::vector<std::string>;

TEST_F(MoveVoiceTest, ReadsEachKindOfNotation) {
    const std::vector<std::pair<std::string, files>> cases = {
        {"▲７六歩", {"76.wav", "kind14.wav"}},
        {"△同　歩", {"onajiku.wav", "kind14.wav"}},
        {"▲２二角成", {"22.wav", "kind04.wav", "naru.wav"}},
        {"▲５八金右", {"58.wav", "kind07.wav", "migi.wav"}},
        {"▲３三桂不成", {"33.wav", "kind10.wav", "narazu.wav"}},
        {"▲７八成銀", {"78.wav", "kind09.wav"}},
        // A recapture that carries its square (the game-end comment's form).
        {"７六△同　歩", {"76.wav", "onajiku.wav", "kind14.wav"}},
        {"△同歩", {"onajiku.wav", "kind14.wav"}},
        // Promoted pieces moving say no "naru"; a direction word of its own stays.
        {"△４四成桂", {"44.wav", "kind11.wav"}},
        {"▲１二成香寄", {"12.wav", "kind13.wav", "yoru.wav"}},
        {"△同　龍", {"onajiku.wav", "kind03.wav"}},
        // Drops never add a direction or promotion word.
        {"▲２三銀打", {"23.wav", "kind08.wav", "utsu.wav"}},
        {"▲６八金直", {"68.wav", "kind07.wav", "sugu.wav"}},
        {"▲６八金右直", {"68.wav", "kind07.wav", "migi.wav"}},
        {"△３二銀左上成", {"32.wav", "kind08.wav", "hidari.wav", "agaru.wav", "naru.wav"}},
        {"▲８八飛引", {"88.wav", "kind02.wav", "hiku.wav"}},
        {"▲２八玉", {"28.wav", "kind01.wav"}},
        {"△５一と", {"51.wav", "kind15.wav"}},
        {"▲パス", {}},
        {"", {}},
        {"▲投了", {}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(names(text), want) << text;
}

TEST_F(MoveVoiceTest, MissingSquareFileStopsBeforeThePiece) {
    const move_voice v = BuildMoveVoice("△５五銀打", folder_);
    EXPECT_TRUE(v.files.empty());
    EXPECT_EQ(v.error, "error: 55.wav does not exist!");
    const move_voice same = BuildMoveVoice("５五△同　銀", folder_);
    EXPECT_TRUE(same.files.empty());
    EXPECT_EQ(same.error, "error: 55.wav does not exist!");
    EXPECT_TRUE(BuildMoveVoice("▲７六歩", folder_).error.empty());
}

TEST(CharacterVoiceFolder, KeyTable) {
    const std::string voice = "wav/ajisai/";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", voice},           {"unknown", voice},        {"suzuran", "wav/suzuran/"}, {"ajisai", "wav/ajisai/"},
        {"hinoki", "wav/hinoki/"}, {"kohaku", "wav/kohaku/"}, {"kozue", "wav/kozue/"}, {"mizuha", "wav/mizuha/"},
        {"akebi", "wav/akebi/"}, {"sarasa", "wav/saya/"},  {"tsugumi", "wav/"},        {"kiri", "wav/kiri/"},
        {"momo", "wav/momo/"},  {"kaedeno", "wav/kaedeno/"}, {"hagi", "wav/hagi/"},   {"nireyama", "wav/nireyama/"},
        {"tsugeno", "wav/tsugeno/"}, {"Suzuran", voice},
    };
    for (const auto& [key, want] : cases) EXPECT_EQ(CharacterVoiceSubfolder(key, voice), want) << key;
    EXPECT_EQ(GetCharacterVoiceFolder("sarasa", voice), GetProgramFolder() + "wav/saya/");
    // A move in a comment is read from the folder of the comment's clips.
    EXPECT_EQ(MoveVoiceFolder("", voice), voice);
    EXPECT_EQ(MoveVoiceFolder("sarasa", voice), "wav/sarasa/");
}

}  // namespace
