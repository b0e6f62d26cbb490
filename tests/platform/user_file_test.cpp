#include "platform/user_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/platform/temp_folder.h"

namespace {

// A file of size bytes that takes no room: a hole.
std::string sparse_file(const TempFolder& dir, const std::string& name, std::uint64_t size) {
    const std::string path = dir.write(name, "");
    std::filesystem::resize_file(path, size);
    return path;
}

TEST(UserFile, OnlyARegularFileWithinTheLimitIsRead) {
    TempFolder dir;
    const std::string fifo = dir / "pipe.kif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.kif");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.kif");
    struct {
        std::string path;
        user_file_problem expected;
    } cases[] = {
        {dir.write("game.kif", "abc"), user_file_problem::none},
        {sparse_file(dir, "limit.kif", user_file_limit), user_file_problem::none},
        {sparse_file(dir, "over.kif", user_file_limit + 1), user_file_problem::too_large},
        {sparse_file(dir, "huge.kif", std::uint64_t{50} << 20), user_file_problem::too_large},
        {fifo, user_file_problem::not_regular},  // would block a reader that waits for a writer
        {"/dev/zero", user_file_problem::not_regular},
        {dir / "zero.kif", user_file_problem::not_regular},
        {dir.path(), user_file_problem::folder},
        {dir / "none.kif", user_file_problem::missing},
        {dir / "dangling.kif", user_file_problem::missing},
        {dir / "game.kif/x", user_file_problem::missing},
        {"", user_file_problem::missing},
        {dir / "\xEF\xBF\xBD.kif", user_file_problem::bad_name},  // a name whose bytes were not decodable
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_user_file(c.path), c.expected) << c.path;
        std::string out = "old";
        EXPECT_EQ(read_user_file(c.path, out), c.expected) << c.path;
        if (c.expected != user_file_problem::none) {
            EXPECT_EQ(out, "") << c.path;
            EXPECT_FALSE(user_file_problem_text(c.expected).empty());
            EXPECT_FALSE(user_file_problem_text_ja(c.expected).empty());
        }
    }
    std::string out;
    ASSERT_EQ(read_user_file(dir / "game.kif", out), user_file_problem::none);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(read_user_file(dir / "game.kif", out, 2), user_file_problem::too_large) << "the limit is a parameter";
}

// A dialog shows "\x8A\xFB" as two U+FFFD (or one): the path it gives back finds the file's own bytes again.
TEST(UserFile, ALossyNameFindsTheBytesOfItsOneFile) {
    TempFolder dir;
    const std::string sjis_folder = "\x8A\xFB";  // 棋 in Shift_JIS
    std::filesystem::create_directory(dir / sjis_folder);
    const std::string file = dir.write(sjis_folder + "/\x95\x88.kif", "abc");  // 譜
    dir.write("a\x95\x88.kif", "");
    dir.write("a\x96\x88.kif", "");  // decodes as the one above
    struct {
        std::string given;
        std::string found;
    } const cases[] = {
        {dir / "\uFFFD\uFFFD/\uFFFD\uFFFD.kif", file},
        {dir / "\uFFFD/\uFFFD.kif", file},               // a run of U+FFFD for the whole sequence
        {dir / "\uFFFD\uFFFD/none.kif", dir / (sjis_folder + "/none.kif")},  // the folder found, the name kept
        {dir / "a\uFFFD\uFFFD.kif", dir / "a\uFFFD\uFFFD.kif"},        // two files fit: none is chosen
        {file, file},
    };
    for (const auto& c : cases) EXPECT_EQ(recover_file_name_bytes(c.given), c.found) << c.given;
    std::string out;
    EXPECT_EQ(read_user_file(recover_file_name_bytes(dir / "\uFFFD\uFFFD/\uFFFD\uFFFD.kif"), out), user_file_problem::none);
    EXPECT_EQ(out, "abc");
}

// A save dialog opened with a Shift_JIS name gives it back with U+FFFD: the record is saved under the name's
// bytes in its own folder, a new file (another extension) as well as the file it was read from.
TEST(UserFile, ASavedNameKeepsTheBytesItWasOfferedWith) {
    TempFolder dir;
    const std::string sjis_folder = "\x8A\xFB";  // 棋
    const std::string offered = "\x8A\xFB\x95\x88";  // 棋譜
    std::filesystem::create_directory(dir / sjis_folder);
    const std::string there = dir.write(sjis_folder + "/" + offered + ".kif", "");
    const std::string folder = dir / sjis_folder;
    struct {
        std::string chosen;
        std::string saved;
        const char* why;
    } const cases[] = {
        {dir / "\uFFFD\uFFFD/\uFFFD\uFFFD\uFFFD\uFFFD.kif", there, "the file it was read from"},
        {dir / "\uFFFD\uFFFD/\uFFFD\uFFFD\uFFFD\uFFFD.csa", folder + "/" + offered + ".csa", "a new file"},
        {dir / "\uFFFD/\uFFFD.csa", folder + "/" + offered + ".csa", "each broken run as one U+FFFD"},
        {dir / "\uFFFD\uFFFD/other.kif", folder + "/other.kif", "a name typed in its place"},
        {dir / "\uFFFD\uFFFD/x\uFFFD.kif", folder + "/x\uFFFD.kif", "another name: nothing to find it by"},
        {dir / "plain.kif", dir / "plain.kif", "nothing lost"},
    };
    for (const auto& c : cases) EXPECT_EQ(recover_saved_path_bytes(c.chosen, offered), c.saved) << c.why;
}

}  // namespace
