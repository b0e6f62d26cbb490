#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/temp_folder.h"

namespace {

// Names in the folder other than the ones given: a failed or finished write leaves no temporary file.
int other_entries(const TempFolder& dir, const std::string& keep) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename() != keep) ++n;
    return n;
}

TEST(ReadWholeFile, ReadsEveryByte) {
    TempFolder dir;
    std::string bytes("a\0b\r\n\x1A\xFF", 7);
    bytes += std::string(200000, 'x');  // more than one read
    const std::string path = dir.write("f.bin", bytes);
    std::string out = "old";
    ASSERT_TRUE(read_whole_file(path, out));
    EXPECT_EQ(out, bytes);
}

TEST(ReadWholeFile, FailsOnMissingFileAndOnFolder) {
    TempFolder dir;
    std::string out = "old";
    EXPECT_FALSE(read_whole_file(dir / "missing", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(read_whole_file(dir.path(), out));
}

TEST(WriteFileAtomic, ReplacesTheFileAndKeepsItsMode) {
    TempFolder dir;
    const std::string path = dir.write("user.ini", "old text");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(write_file_atomic(path, "new text"));
    EXPECT_EQ(file_text(path), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(other_entries(dir, "user.ini"), 0);
}

TEST(WriteFileAtomic, CreatesANewFileAndWritesEmptyContent) {
    TempFolder dir;
    ASSERT_TRUE(write_file_atomic(dir / "new.kif", ""));
    EXPECT_EQ(file_text(dir / "new.kif"), "");
    ASSERT_TRUE(write_file_atomic(dir / "new.kif", std::string("\0\1", 2)));
    EXPECT_EQ(file_text(dir / "new.kif"), std::string("\0\1", 2));
}

TEST(WriteFileAtomic, NewFileFollowsTheUmask) {
    TempFolder dir;
    const mode_t old_mask = ::umask(027);
    const bool written = write_file_atomic(dir / "new.ini", "x");
    ::umask(old_mask);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteFileAtomic, SymbolicLinkStaysAndItsTargetIsReplaced) {
    TempFolder dir;
    ASSERT_EQ(::mkdir((dir / "dotfiles").c_str(), 0755), 0);
    dir.write("dotfiles/user.ini", "old");
    std::filesystem::create_symlink("dotfiles/user.ini", dir / "user.ini");
    ASSERT_TRUE(write_file_atomic(dir / "user.ini", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "user.ini"));
    EXPECT_EQ(file_text(dir / "dotfiles/user.ini"), "new");
    EXPECT_EQ(other_entries(dir, "user.ini"), 1);  // only "dotfiles"
}

// Runs check in a child process without root rights when the test runs as root (root writes into
// read-only folders); returns whether check passed.
bool as_unprivileged_user(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WriteFileAtomic, ReadOnlyFolderReportsFailureAndKeepsTheOldFile) {
    TempFolder dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // others may enter it, only its owner may write
    const std::string folder = dir / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/record.kif";
    std::ofstream(path) << "old record";
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);  // the file itself is writable: only the folder forbids
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    EXPECT_TRUE(as_unprivileged_user([&] { return !write_file_atomic(path, "new record"); }));
    EXPECT_EQ(file_text(path), "old record");
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST(WriteFileAtomic, ImpossiblePathsFail) {
    TempFolder dir;
    const std::string file = dir.write("plain", "x");
    EXPECT_FALSE(write_file_atomic(file + "/inside", "y")) << "parent is a regular file";
    EXPECT_FALSE(write_file_atomic(dir / "no/such/folder/f", "y"));
    EXPECT_FALSE(write_file_atomic("", "y"));
    EXPECT_FALSE(write_file_atomic(dir.path() + "/", "y")) << "a folder path names no file";
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    ::close(::open((dir / "sub/keep").c_str(), O_CREAT | O_WRONLY, 0644));
    EXPECT_FALSE(write_file_atomic(dir / "sub", "y")) << "cannot replace a folder";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
    EXPECT_EQ(file_text(file), "x");
    EXPECT_EQ(other_entries(dir, "plain"), 1);  // only "sub": no temporary file was left behind
}

}  // namespace
