#include "app/startup_checks.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

TEST(StandardBook, OnlyTheExactSizePasses) {
    struct {
        std::int64_t size; // -1: no file
        book_check expected;
    } cases[] = {
        {9981628, book_check::ok},
        {9981627, book_check::wrong_size},
        {9981629, book_check::wrong_size},
        {0, book_check::wrong_size},
        {-1, book_check::missing},
    };
    for (const auto& c : cases) {
        scratch_folder program;
        if (c.size >= 0)
            program.file("original.hjs", static_cast<std::uintmax_t>(c.size));
        EXPECT_EQ(CheckStandardBook(program.folder()), c.expected) << c.size;
    }
}

TEST(RequiredFiles, MissingBookStopsMissingHelpWarns) {
    struct {
        bool book, help;
        int result;
        const char* message;
    } cases[] = {
        {true, true, 0, ""},
        {false, true, 1, "起動に必要なファイル(original.hjs)がありません\n再インストールしてください"},
        {false, false, 1, "起動に必要なファイル(original.hjs)がありません\n再インストールしてください"},
        {true, false, 2,
         "ファイル(html/index.html)がありません\n正常に動作しない可能性があります\n再インストールをおすすめします"},
    };
    for (const auto& c : cases) {
        scratch_folder program;
        if (c.book)
            program.file("original.hjs", standard_book_size);
        if (c.help)
            program.file("html/index.html", 10);
        std::string message = "stale";
        EXPECT_EQ(CheckRequiredFiles(program.folder(), message), c.result);
        EXPECT_EQ(message, c.message);
    }
}

} // namespace
