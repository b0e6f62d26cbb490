#include "platform/stale_temps.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/platform/temp_folder.h"

namespace {

TEST(StaleTemps, OnlyOurOwnPatterns) {
    struct {
        const char* name;
        bool ours;
    } const cases[] = {
        {"user.ini.tmpAb12Cd", true},   {"rating.txt.tmp000000", true}, {"user.hjs.Q1w2E3", true},
        {"user.ini", false},            {"user.ini.tmpAb12C", false},   {"user.ini.tmpAb12Cd~", false},
        {".tmpAb12Cd", false},          {"user.ini.tmpAb-2Cd", false},  {"kifu.kif.Q1w2E3", false},
        {"notes.tmp", false},
        {"game.kif.tmp4242.Ab12Cd", true}, {"b.hjs.tmp7.Q1w2E3", true},    {".tmp4242.Ab12Cd", false},
        {"game.kif.tmp42x.Ab12Cd", false}, {"game.kif.tmp.Ab12Cd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOwnTempName(c.name), c.ours) << c.name;
}

TEST(StaleTemps, OldOnesGoFromTheFolderAndItsSubfoldersOthersStay) {
    namespace fs = std::filesystem;
    TempFolder folder;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto make = [&](const std::string& name, bool aged) {
        const std::string path = folder.write(name, "x");
        if (aged) fs::last_write_time(path, old);
        return path;
    };
    fs::create_directories(folder / "books/deeper");
    const std::string gone[] = {make("user.ini.tmpAb12Cd", true), make("books/user.hjs.Q1w2E3", true)};
    const std::string kept[] = {
        make("rating.txt.tmpZz99Zz", false),      // may be a save still running
        make("books/deeper/a.ini.tmpAb12Cd", true),  // two folders down: not ours to sweep
        make("user.ini", true),
        make("notes.txt", true),
    };
    fs::create_symlink(folder / "user.ini", folder / "link.tmpAb12Cd");
    EXPECT_EQ(RemoveStaleTempFiles(folder.path()), 2);
    for (const std::string& p : gone) EXPECT_FALSE(fs::exists(p)) << p;
    for (const std::string& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::is_symlink(folder / "link.tmpAb12Cd"));
    EXPECT_EQ(RemoveStaleTempFiles(folder / "missing"), 0);
}

// The pid of a process that has ended.
pid_t dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A save killed before its rename leaves "NAME.tmp<pid>.XXXXXX": once that pid is gone the file goes at once,
// at start-up and at the next save of the same file; a live writer's stays, as does every other file.
TEST(StaleTemps, ATempWhoseWriterIsDeadGoesAtOnce) {
    namespace fs = std::filesystem;
    TempFolder folder;
    const std::string dead = std::to_string(dead_pid());
    const std::string alive = std::to_string(::getpid());
    const std::string gone = folder.write("user.ini.tmp" + dead + ".Ab12Cd", "x");
    const std::string kept[] = {
        folder.write("user.ini.tmp" + alive + ".Ab12Cd", "x"),  // a save under way in this process
        folder.write("user.ini.tmpAb12Cd", "x"),                // no pid: only its age tells
        folder.write("user.ini", "keep"),
    };
    EXPECT_EQ(RemoveStaleTempFiles(folder.path()), 1);
    EXPECT_FALSE(fs::exists(gone));
    for (const std::string& p : kept) EXPECT_TRUE(fs::exists(p)) << p;

    // The next save of a record clears what a killed save of that record left, and only that.
    const std::string record_temp = folder.write("game.kif.tmp" + dead + ".Q1w2E3", "half");
    const std::string other_temp = folder.write("other.kif.tmp" + dead + ".Q1w2E3", "half");
    ASSERT_TRUE(write_file_atomic(folder / "game.kif", "record"));
    EXPECT_FALSE(fs::exists(record_temp));
    EXPECT_TRUE(fs::exists(other_temp));
    EXPECT_EQ(file_text(folder / "game.kif"), "record");
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("game.kif.tmp")) << entry.path();
}

}  // namespace
