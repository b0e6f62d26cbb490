#include "game/user_ini.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "tests/platform/temp_folder.h"

namespace {

class UserIniTest : public ::testing::Test {
protected:
    std::string bytes() const {
        std::string b;
        read_whole_file(path, b);
        return b;
    }
    void put(const std::string& b) const { ASSERT_TRUE(write_file_atomic(path, b)); }

    TempFolder folder;
    std::string path = folder / "user.ini";
};

TEST_F(UserIniTest, MissingFileGivesDefaultsAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(ReadIniInt("computer", "learn", 7, path), 7);
    EXPECT_EQ(ReadIniString("normal", "name", "既定", path), "既定");
    ASSERT_TRUE(WriteIniInt("computer", "learn", 0, path));
    ASSERT_TRUE(WriteIniInt("computer", "hint", -3, path));
    EXPECT_EQ(bytes(), "[computer]\r\nlearn=0\r\nhint=-3\r\n");
    EXPECT_EQ(ReadIniInt("Computer", "LEARN", 7, path), 0);
    EXPECT_EQ(ReadIniInt("computer", "hint", 7, path), -3);
}

TEST_F(UserIniTest, TextIsCp932OnDiskAndUtf8InMemory) {
    // "表" is 0x95 0x5C and "ソ" 0x83 0x5C in CP932: a trail byte that is a backslash.
    ASSERT_TRUE(WriteIniString("kifuu1", "joseki_filename", "表ソ/定跡.hjs", path));
    EXPECT_EQ(bytes(), "[kifuu1]\r\njoseki_filename=\x95\x5C\x83\x5C/\x92\xE8\x90\xD5.hjs\r\n");
    EXPECT_EQ(ReadIniString("kifuu1", "joseki_filename", "", path), "表ソ/定跡.hjs");
}

TEST_F(UserIniTest, IntegersAndEmptyValuesFollowTheProfileIntegerRead) {
    put("[s]\r\na=12abc\r\nb=abc\r\nc=\r\nd= -4 \r\n");
    struct {
        const char* key;
        int value;
    } const cases[] = {{"a", 12}, {"b", 0}, {"c", 99}, {"d", -4}, {"e", 99}};
    for (const auto& c : cases) EXPECT_EQ(ReadIniInt("s", c.key, 99, path), c.value) << c.key;
    EXPECT_EQ(ReadIniString("s", "c", "default", path), "");
}

TEST_F(UserIniTest, AWriteKeepsEveryOtherByte) {
    const std::string before = "; mine\n[window]\r\nmain=1 2 3 4\r\n\xff\x80 not text\r\n[computer]\r\nlearn=1\r\n";
    put(before);
    ASSERT_TRUE(WriteIniInt("computer", "learn", 0, path));
    std::string expected = before;
    expected.replace(expected.find("learn=1"), 7, "learn=0");
    EXPECT_EQ(bytes(), expected);
}

TEST_F(UserIniTest, WhatCannotBeStoredIsRefusedAndTheFileKept) {
    put("[s]\r\nk=old\r\n");
    EXPECT_FALSE(WriteIniString("s", "k", "caf\xC3\xA9", path));  // "é" has no CP932 form
    EXPECT_FALSE(WriteIniString("s", "k", "two\nlines", path));
    EXPECT_TRUE(WriteIniString("s", "k", "what?", path));          // a real '?' is fine
    EXPECT_EQ(ReadIniString("s", "k", "", path), "what?");
    EXPECT_EQ(ReadIniString("s\xC3\xA9", "k", "none", path), "none");
}

TEST_F(UserIniTest, AnUnreadableOrUnreachableFileIsNotReplaced) {
    std::filesystem::create_directory(path);  // "user.ini" is a folder: exists, cannot be read
    EXPECT_FALSE(WriteIniInt("s", "k", 1, path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(ReadIniInt("s", "k", 5, path), 5);
    EXPECT_FALSE(WriteIniInt("s", "k", 1, folder / "no/such/folder/user.ini"));
}

TEST_F(UserIniTest, AnOversizedFileReadsAsDefaultsIsNamedAndIsNeverWritten) {
    EXPECT_EQ(IniRefusalText(path), "") << "a missing file is no refusal";
    // A sparse file of 2 GB: only its size is looked at, so the test reads none of it.
    put("[s]\r\nk=1\r\n");
    constexpr std::uintmax_t huge = std::uintmax_t{2} << 30;
    std::filesystem::resize_file(path, huge);
    const std::size_t before = IniFileReads();
    EXPECT_EQ(ReadIniInt("s", "k", 7, path), 7);
    EXPECT_EQ(ReadIniString("s", "k", "none", path), "none");
    EXPECT_FALSE(WriteIniInt("s", "k", 2, path));
    {
        IniWriteBatch batch;
        EXPECT_FALSE(WriteIniInt("s", "k", 3, path));
    }
    EXPECT_EQ(std::filesystem::file_size(path), huge);
    EXPECT_LE(IniFileReads(), before + 1) << "the refusal is kept while the file stays as it is";
    const std::string text = IniRefusalText(path);
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find("既定の設定"), std::string::npos) << text;
    // Cut back to a settings file's size, it is read again.
    std::filesystem::resize_file(path, 10);
    EXPECT_EQ(ReadIniInt("s", "k", 7, path), 1);
    EXPECT_EQ(IniRefusalText(path), "");
}

TEST_F(UserIniTest, AFileAtTheLimitIsNotGrownPastIt) {
    // Exactly the limit: read, but a write that makes it longer would leave a file the next start refuses.
    std::string text = "[s]\r\nk=1\r\n;";
    text += std::string(ini_file_limit - text.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(text.size(), ini_file_limit);
    put(text);
    TakeIniWriteFailure();
    EXPECT_EQ(ReadIniInt("s", "k", 7, path), 1);
    EXPECT_TRUE(WriteIniInt("s", "k", 2, path)) << "the same length fits";
    EXPECT_FALSE(WriteIniString("s", "longer", "value", path));
    {
        IniWriteBatch batch;
        WriteIniString("s", "longer", "value", path);
    }
    EXPECT_EQ(std::filesystem::file_size(path), ini_file_limit);
    EXPECT_EQ(ReadIniInt("s", "k", 7, path), 2);
    EXPECT_NE(TakeIniWriteFailure().find(path), std::string::npos);
    EXPECT_EQ(TakeIniWriteFailure(), "") << "a failure is told once";
}

TEST_F(UserIniTest, AWriteThatCannotReachItsFileIsToldNotDropped) {
    TakeIniWriteFailure();
    EXPECT_TRUE(WriteIniInt("s", "k", 1, path));
    EXPECT_EQ(TakeIniWriteFailure(), "");
    const std::string fifo = folder / "fifo.ini", dangling = folder / "dangling.ini", dir = folder / "dir.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "gone/user.ini", dangling);
    std::filesystem::create_directory(dir);
    for (const std::string& p : {fifo, dangling, dir}) {
        {
            IniWriteBatch batch;
            WriteIniInt("s", "k", 1, p);
        }
        const std::string failure = TakeIniWriteFailure();
        EXPECT_NE(failure.find(p), std::string::npos) << p << ": " << failure;
    }
}

TEST_F(UserIniTest, ConcurrentWritersLoseNoKey) {
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
                WriteIniInt("race", key, k, path);
                ReadIniInt("race", "k0_0", 0, path);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(ReadIniInt("race", "k" + std::to_string(t) + "_" + std::to_string(k), -1, path), k);
        }
    }
}

TEST_F(UserIniTest, SeveralKeysGoInOneWriteOrNotAtAll) {
    put("[s]\r\na=1\r\n");
    EXPECT_FALSE(WriteIniStrings("s", {{"a", "2"}, {"b", "bad\r\n"}}, path));
    EXPECT_EQ(bytes(), "[s]\r\na=1\r\n");
    EXPECT_TRUE(WriteIniStrings("s", {{"a", "2"}, {"b", "3"}}, path));
    EXPECT_EQ(bytes(), "[s]\r\na=2\r\nb=3\r\n");
}

TEST_F(UserIniTest, TheFileIsReadOnceAndAgainOnlyWhenItChanged) {
    std::string text = "[s]\r\n";
    for (int i = 0; i < 1000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    put(text);
    // A file changed just now is read again until it has aged (its time cannot tell a change in the same tick).
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::size_t before = IniFileReads();
    for (int i = 0; i < 1000; i += 7) EXPECT_EQ(ReadIniInt("s", "k" + std::to_string(i), -1, path), i);
    EXPECT_EQ(ReadIniString("t", "missing", "none", path), "none");
    EXPECT_EQ(IniFileReads(), before + 1) << "one read for every lookup";
    // A change by someone else is seen, also one in the same tick of the file system's clock as our write.
    ASSERT_TRUE(WriteIniInt("s", "k1", 100, path));
    EXPECT_EQ(ReadIniInt("s", "k1", -1, path), 100);
    std::string same_size = bytes();
    same_size.replace(same_size.find("k1=100"), 6, "k1=200");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << same_size;  // in place: the same inode
    EXPECT_EQ(ReadIniInt("s", "k1", -1, path), 200);
}

TEST_F(UserIniTest, ABatchWritesTheFileOnceAtItsEnd) {
    put("[s]\r\na=1\r\n");
    {
        IniWriteBatch batch;
        ASSERT_TRUE(WriteIniInt("s", "a", 2, path));
        ASSERT_TRUE(WriteIniStrings("t", {{"b", "3"}, {"c", "4"}}, path));
        EXPECT_EQ(ReadIniInt("s", "a", 0, path), 2) << "reads see the batch's writes";
        EXPECT_EQ(bytes(), "[s]\r\na=1\r\n") << "the file waits for the batch's end";
    }
    EXPECT_EQ(bytes(), "[s]\r\na=2\r\n[t]\r\nb=3\r\nc=4\r\n");
}

TEST_F(UserIniTest, TheDefaultFileIsUserIniInTheUserFolder) {
    SetUserFolderForTest(folder.path());
    EXPECT_EQ(UserIniPath(), folder.path() + "/user.ini");
    ASSERT_TRUE(WriteIniInt("computer", "kento", 5));
    EXPECT_EQ(ReadIniInt("computer", "kento", 0, path), 5);
    SetUserFolderForTest("");
}

}  // namespace
