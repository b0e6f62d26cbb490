// Problem-book archives: the sample book round-trips byte for byte, hostile archives are refused before
// anything is written, and mutated archives never write outside the books folder.
#include "platform/file_io.h"
#include "training/book_archive.h"

#include "../app/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;
const std::string kSample = std::string(HAYATEBAN_TEST_DATA) + "training/mybook.tsb";

std::string le(std::int32_t n) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(static_cast<std::uint32_t>(n) >> (8 * i) & 0xff);
    return s;
}

std::string archive(const std::string& book, const std::string& name, std::int32_t length, const std::string& data) {
    return book + std::string(1, '\0') + name + std::string(1, '\0') + le(length) + data;
}

// Every path under `folder`, relative.
std::vector<std::string> tree_of(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(book_archive, TheSampleBookInstallsAndPacksBackByteForByte) {
    scratch_folder user;
    const std::string books = user.folder() + "books/";
    std::string error, name;
    ASSERT_TRUE(InstallBookArchive(kSample, books, error, &name)) << error;
    EXPECT_EQ(name, "mybook");
    EXPECT_EQ(tree_of(books), (std::vector<std::string>{"mybook", "mybook/bookinfo.txt", "mybook/kif"}));
    std::string info;
    ASSERT_TRUE(read_whole_file(books + "mybook/bookinfo.txt", info));
    EXPECT_EQ(info, "0123456789");
    ASSERT_TRUE(InstallBookArchive(kSample, books, error)) << "twice: the same files";
    EXPECT_EQ(tree_of(books).size(), 3u);

    ASSERT_TRUE(MakeBookArchive(books + "mybook", user.folder() + "mybook.tsb", error)) << error;
    std::string packed, sample;
    ASSERT_TRUE(read_whole_file(user.folder() + "mybook.tsb", packed));
    ASSERT_TRUE(read_whole_file(kSample, sample));
    EXPECT_EQ(packed, sample);
}

TEST(book_archive, JapaneseNamesTravelAsCp932EvenWithBackslashTrailBytes) {
    book_archive a;
    a.book_name = "詰将棋表";  // 表 ends in the byte 0x5C
    a.entries.push_back({{"ソフト"}, true, {}});
    a.entries.push_back({{"ソフト", "表.kif"}, false, "x"});
    const std::string bytes = WriteBookArchive(a);
    book_archive back;
    std::string error;
    ASSERT_TRUE(ParseBookArchive(bytes, back, error)) << error;
    EXPECT_EQ(back.book_name, a.book_name);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].path, (std::vector<std::string>{"ソフト", "表.kif"}));
}

TEST(book_archive, HostileArchivesAreRefusedAndWriteNothing) {
    struct { const char* what; std::string bytes; } cases[] = {
        {"parent folder", archive("b", "..\\x", 1, "x")},
        {"parent inside", archive("b", "kif\\..\\..\\x", 1, "x")},
        {"root", archive("b", "\\abs", 1, "x")},
        {"slash root", archive("b", "/abs", 1, "x")},
        {"drive", archive("b", "C:\\x", 1, "x")},
        {"empty component", archive("b", "kif\\\\x", 1, "x")},
        {"length -2", archive("b", "x", -2, "")},
        {"length past the end", archive("b", "x", 5, "abc")},
        {"missing length", std::string("b\0x\0\1\0", 6)},
        {"name without end", std::string("b\0x", 3)},
        {"book name with a separator", archive("a\\b", "x", 1, "x")},
        {"book name with a slash", archive("a/b", "x", 1, "x")},
        {"book name ..", archive("..", "x", 1, "x")},
        {"empty book name", archive("", "x", 1, "x")},
        {"a good entry before a bad one", archive("b", "ok", 1, "x") + "..\\y" + std::string(1, '\0') + le(1) + "y"},
    };
    for (const auto& c : cases) {
        scratch_folder user;
        const std::string path = user.folder() + "a.tsb";
        ASSERT_TRUE(write_file_atomic(path, c.bytes));
        std::string error;
        EXPECT_FALSE(InstallBookArchive(path, user.folder() + "books/", error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(tree_of(user.path), (std::vector<std::string>{"a.tsb"})) << c.what;
    }
}

TEST(book_archive, AnEmptyNameEndsTheArchive) {
    book_archive a;
    std::string error;
    const std::string bytes = archive("b", "x", 1, "x") + std::string(1, '\0') + "garbage";
    ASSERT_TRUE(ParseBookArchive(bytes, a, error)) << error;
    EXPECT_EQ(a.entries.size(), 1u);
}

TEST(book_archive, MutatedArchivesNeverWriteOutsideTheBooksFolder) {
    std::string sample;
    ASSERT_TRUE(read_whole_file(kSample, sample));
    // A richer seed: nested folders and files, so mutations reach names, lengths and data.
    book_archive seed;
    seed.book_name = "book";
    seed.entries = {{{"kif"}, true, {}}, {{"kif", "1.kif"}, false, "abc"}, {{"panel"}, true, {}},
                    {{"panel", "a.dat"}, false, "0123"}, {{"cover.bmp"}, false, "BM"}};
    const std::string seeds[] = {sample, WriteBookArchive(seed)};
    scratch_folder user;
    const std::string books = user.folder() + "books/";
    fs::create_directories(books);
    std::mt19937 rng(12345);
    const char interesting[] = {'\0', '\\', '/', '.', ':', '\xff', '\x7f', 'a'};
    int installed = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string bytes = seeds[round % 2];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0: bytes[at] = interesting[rng() % sizeof interesting]; break;
            case 1: bytes[at] = static_cast<char>(rng()); break;
            case 2: bytes.erase(at, 1 + rng() % 4); break;
            default: bytes.insert(at, 1, interesting[rng() % sizeof interesting]); break;
            }
        }
        book_archive parsed;
        std::string error;
        if (!ParseBookArchive(bytes, parsed, error))
            continue;
        // Installing the ones that pass costs a few files each: every 500th is installed for real (each file is synced to disk).
        if (round % 500 != 0)
            continue;
        const std::string path = user.folder() + "m.tsb";
        ASSERT_TRUE(write_file_atomic(path, bytes));
        installed += InstallBookArchive(path, books, error);
    }
    EXPECT_GT(installed, 0);
    for (const std::string& p : tree_of(user.path))
        EXPECT_TRUE(p == "m.tsb" || p == "books" || p.rfind("books/", 0) == 0) << p;
    for (const auto& e : fs::directory_iterator(books))
        EXPECT_NE(e.path().filename().string().rfind(".install-", 0), 0u) << "no temporary folder stays";
}

} // namespace
