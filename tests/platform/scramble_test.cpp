#include "platform/scramble.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/temp_folder.h"

namespace {

TEST(Scramble, StoredFormIsPinned) {
    // Data files made today must read tomorrow: the first bytes of eight zero bytes, worked out by hand from
    // the xorshift32 stream the header describes.
    EXPECT_EQ(ScrambleBytes(std::string(8, '\0')), std::string("HBX1\x19\x3E\x3A\xB5\x1F\x37\xD0\xBF", 12));
}

TEST(Scramble, RoundTripsAnyBytes) {
    std::string all;
    for (int i = 0; i < 256 * 3; ++i) all += static_cast<char>(i);
    for (const std::string& plain : {std::string(), std::string("BM"), all}) {
        std::string back = "old";
        ASSERT_TRUE(UnscrambleBytes(ScrambleBytes(plain), back));
        EXPECT_EQ(back, plain);
    }
    EXPECT_NE(ScrambleBytes(all).substr(4), all);
}

TEST(Scramble, FilesReadAndCopyPlain) {
    TempFolder dir;
    const std::string picture("BM picture bytes \0\xFF", 19);
    ASSERT_TRUE(WriteScrambledFile(dir / "wp0.dat", picture));
    EXPECT_NE(file_text(dir / "wp0.dat"), picture);
    std::string bytes;
    ASSERT_TRUE(ReadScrambledFile(dir / "wp0.dat", bytes));
    EXPECT_EQ(bytes, picture);
    ASSERT_TRUE(ScrambleCopyFile(dir / "wp0.dat", dir / "wallpaper.jpg"));
    EXPECT_EQ(file_text(dir / "wallpaper.jpg"), picture);
}

TEST(Scramble, PlainOrMissingSourceFailsAndLeavesTheDestination) {
    TempFolder dir;
    dir.write("plain.dat", "not scrambled");
    dir.write("out.jpg", "old picture");
    std::string bytes = "old";
    EXPECT_FALSE(ReadScrambledFile(dir / "plain.dat", bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(ReadScrambledFile(dir / "missing.dat", bytes));
    EXPECT_FALSE(ScrambleCopyFile(dir / "plain.dat", dir / "out.jpg"));
    EXPECT_FALSE(ScrambleCopyFile(dir / "missing.dat", dir / "out.jpg"));
    EXPECT_EQ(file_text(dir / "out.jpg"), "old picture");
    ASSERT_TRUE(WriteScrambledFile(dir / "ok.dat", "x"));
    EXPECT_FALSE(ScrambleCopyFile(dir / "ok.dat", dir / "no/such/folder/out.jpg"));
}

}  // namespace
