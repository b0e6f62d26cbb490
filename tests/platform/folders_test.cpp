#include "platform/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/platform/temp_folder.h"

namespace {

using Names = std::vector<std::string>;

Names sorted(Names v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ProgramFolder, IsTheBuildsProgramFolderWithSlash) {
    // Tests run with the build's program folder as working folder, and it is their program folder.
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::current_path());
    SetProgramFolderForTest("/opt/x");
    EXPECT_EQ(GetProgramFolder(), "/opt/x/");
    SetProgramFolderForTest("");
    EXPECT_EQ(GetProgramFolder(), folder);
}

// An installed executable reads the data under its prefix; one that is not (the build's, or a copy in a folder
// that happens to be named bin/) reads the data beside it.
TEST(ProgramFolder, OfAnInstalledExecutableIsTheSharedDataFolder) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "usr/share/hayateban");
    std::filesystem::create_directories(dir / "opt/bin");
    const std::string data = dir / "usr/share/hayateban/";
    const struct {
        std::string exe_folder, program_folder;
    } cases[] = {
        {dir / "usr/bin/", data},                               // the program
        {dir / "usr/lib/hayateban/", data},                     // its tools
        {dir / "usr/sbin/", dir / "usr/sbin/"},                 // not an install folder of ours
        {dir / "usr/lib/hayateban/old/", dir / "usr/lib/hayateban/old/"},
        {dir / "opt/bin/", dir / "opt/bin/"},                   // no data installed beside it: the build's layout
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramFolderOf(c.exe_folder), c.program_folder) << c.exe_folder;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(UserFolder, XdgDataHomeIsCreated) {
    TempFolder dir;
    ScopedEnv xdg("XDG_DATA_HOME", dir / "data");
    SetUserFolderForTest("");
    EXPECT_EQ(GetUserFolder(), dir / "data/hayateban16/");
    EXPECT_TRUE(DirectoryExists(dir / "data/hayateban16"));
}

TEST(UserFolder, DefaultsToLocalShareUnderHome) {
    TempFolder dir;
    ScopedEnv xdg("XDG_DATA_HOME", "");  // empty or relative values are ignored, as the XDG rules say
    ScopedEnv home("HOME", dir.path());
    SetUserFolderForTest("");
    EXPECT_EQ(GetUserFolder(), dir / ".local/share/hayateban16/");
    EXPECT_TRUE(DirectoryExists(dir / ".local/share/hayateban16/"));
}

TEST(UserFolder, FallsBackToTheProgramFolderWhenTheDataFolderCannotBeMade) {
    TempFolder dir;
    const std::string blocker = dir.write("blocker", "a file where a folder should be");
    ScopedEnv xdg("XDG_DATA_HOME", blocker + "/data");
    SetProgramFolderForTest(dir / "prog");
    SetUserFolderForTest("");
    const std::string folder = GetUserFolder();
    SetProgramFolderForTest("");
    const std::string prefix = dir / "prog/users/";
    ASSERT_EQ(folder.rfind(prefix, 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.find('/', prefix.size()), folder.size() - 1) << "one login-name folder";
    EXPECT_TRUE(DirectoryExists(folder));
}

TEST(UserFolder, TestOverrideWins) {
    SetUserFolderForTest("/tmp/u");
    EXPECT_EQ(GetUserFolder(), "/tmp/u/");
    SetUserFolderForTest("");
}

TEST(FileTests, FileAndDirectoryExist) {
    TempFolder dir;
    const std::string file = dir.write("a.kif", "x");
    struct Case {
        const char* name;
        std::string path;
        bool file;
        bool folder;
    };
    const Case cases[] = {
        {"empty path", "", false, false},
        {"a file", file, true, false},
        {"a folder", dir.path(), false, true},
        {"a folder with slash", dir.path() + "/", false, true},
        {"missing", dir / "none.kif", false, false},
        {"file used as folder", file + "/x", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.path), c.file);
        EXPECT_EQ(DirectoryExists(c.path), c.folder);
    }
}

TEST(Paths, DirectoryPartOf) {
    struct Case {
        const char* path;
        const char* part;
    };
    const Case cases[] = {
        {"name.kif", ""}, {"a/b/c.kif", "a/b/"}, {"a/b/", "a/b/"}, {"/x", "/"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DirectoryPartOf(c.path), c.part) << c.path;
}

TEST(Paths, MakeRelativePath) {
    struct Case {
        const char* folder;
        const char* file;
        const char* relative;
    };
    const Case cases[] = {
        {"/data/db", "/data/db/a.kif", "a.kif"},  // no leading "./"
        {"/data/db/", "/data/db/sub/a.kif", "sub/a.kif"},
        {"/data/db", "/data/other/a.kif", "../other/a.kif"},
        {"/data/db", "/data/db/./x/../a.kif", "a.kif"},
        {"/data/db", "/data/dbx/a.kif", "../dbx/a.kif"},  // a name that merely starts like the folder
        {"/", "/a/b.kif", "a/b.kif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeRelativePath(c.folder, c.file), c.relative) << c.folder << " " << c.file;
        std::string out = "old";
        MakeRelativePath(c.file, c.folder, out);  // the other argument order
        EXPECT_EQ(out, c.relative);
    }
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(MakeRelativePath(cwd, "games/a.kif"), "games/a.kif") << "relative paths start at the working folder";
}

class ListFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.kif", "B.KIF", "c.csa", "d.txt", "e.kif.bak", "f.Ki2", "sub/g.kif"}) {
            std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
            dir_.write(name, "x");
        }
        std::filesystem::create_directories(dir_ / "more.kif");  // a folder whose name looks like a record
    }
    TempFolder dir_;
};

TEST_F(ListFolderTest, FiltersByExactExtensionAndKeepsThePath) {
    for (const std::string& folder : {dir_.path(), dir_.path() + "/"}) {
        Names files{"kept"}, subfolders;
        ListFolder(folder, files, subfolders, Names{".kif", ".ki2"});
        EXPECT_EQ(sorted(files), sorted({"kept", dir_ / "a.kif"})) << "B.KIF and f.Ki2 differ in case";
        EXPECT_EQ(sorted(subfolders), sorted({dir_ / "more.kif", dir_ / "sub"})) << "not recursive";
    }
}

TEST_F(ListFolderTest, UpperCaseFilterFindsUpperCaseNames) {
    Names files, subfolders;
    ListFolder(dir_.path(), files, subfolders, Names{".KIF", ".Ki2"});
    EXPECT_EQ(sorted(files), sorted({dir_ / "B.KIF", dir_ / "f.Ki2"})) << "no name is lower-cased";
}

TEST_F(ListFolderTest, NullTerminatedFilterList) {
    const char* const filters[] = {".csa", nullptr};
    Names files, subfolders;
    ListFolder(dir_.path(), files, subfolders, filters);
    EXPECT_EQ(files, Names{dir_ / "c.csa"});
    EXPECT_EQ(subfolders.size(), 2u);

    Names none_files, none_folders;
    ListFolder(dir_.path(), none_files, none_folders, static_cast<const char* const*>(nullptr));
    EXPECT_TRUE(none_files.empty());
    EXPECT_TRUE(none_folders.empty()) << "no filter list: nothing happens";
}

TEST_F(ListFolderTest, UnreadableFolderGivesNothing) {
    Names files, subfolders;
    ListFolder(dir_ / "missing", files, subfolders, Names{".kif"});
    ListFolder(dir_ / "a.kif", files, subfolders, Names{".kif"});
    ListFolder("", files, subfolders, Names{".kif"});
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(subfolders.empty());
    EXPECT_TRUE(EnumerateFiles(dir_ / "missing", true).empty());
}

TEST_F(ListFolderTest, EnumerateFilesSortsNamesByBytes) {
    EXPECT_EQ(EnumerateFiles(dir_.path(), true), (Names{"B.KIF", "a.kif", "c.csa", "d.txt", "e.kif.bak", "f.Ki2"}));
    EXPECT_EQ(EnumerateFiles(dir_.path() + "/", false), (Names{"more.kif", "sub"}));
}

}  // namespace
