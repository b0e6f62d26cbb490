// Problem books: the 53-problem book's chapters, the index and its rebuild, and the line a problem shows.
#include "game/user_ini.h"
#include "platform/file_io.h"
#include "training/problem_books.h"
#include "training/progress_file.h"

#include "../app/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(problem_books, A53ProblemBookEndsWithItsThirdChapter) {
    tsume_book_progress p(53);
    EXPECT_EQ(p.chapters, 3);
    EXPECT_EQ(p.ChapterSize(2), 3);
    // Starting from the middle chapter, 25 solves complete it and move tlevel to the last one,
    // whose cells 3 to 24 have no problem behind them and so come pre-marked as solved.
    p.tlevel = p.clevel = 1;
    for (int n = 0; n < 25; ++n) {
        p.problem = n;
        p.RecordSolved();
    }
    ASSERT_EQ(p.tlevel, 2);
    EXPECT_TRUE(p.solved[3] && p.solved[24]) << "the missing problems of the last chapter count as solved";
    EXPECT_FALSE(p.solved[2]);
    p.clevel = 2;
    p.problem = 3;
    EXPECT_FALSE(p.Chosen()) << "a cell past the last problem";
    // rfind with position 0 is a prefix test, so text after the percentage is left unchecked. The
    // 50 is two full chapters of 25; the 22 pre-marked cells are not counted, and 50 / 53 gives
    // 94%.
    EXPECT_EQ(p.ProgressText().rfind("完全制覇まであと 3 問\n達成率 53問中50問 94%", 0), 0u) << p.ProgressText();
    for (int n = 0; n < 3; ++n) {
        p.problem = n;
        p.RecordSolved();
    }
    EXPECT_EQ(p.ProgressText(), "完全制覇おめでとうございます");
    EXPECT_EQ(tsume_book_progress(0).ProgressText(), "完全制覇おめでとうございます") << "a book without problems";
}

struct books_fixture : ::testing::Test {
    scratch_folder program, user;
    // Members are initialised in declaration order, so both scratch folders must stay declared
    // above this one.
    book_folders where{program.folder(), user.folder()};
    void book(const scratch_folder& base, const std::string& name, const std::string& title, int problems) {
        const fs::path folder = base.path / "books" / name;
        fs::create_directories(folder / "kif");
        ASSERT_TRUE(WriteProgressLines((folder / "bookinfo.txt").string(), {title}));
        for (int i = 0; i < problems; ++i)
            base.file("books/" + name + "/kif/1-" + std::to_string(i + 1) + ".kif", 1);
    }
};

// Book "a" is in both folders and keeps the program folder's title and count. The "save" folder
// has a kif folder but no bookinfo.txt, and is not listed.
TEST_F(books_fixture, TheIndexListsEveryBookOnceProgramFolderFirst) {
    book(program, "a", "Ａの本", 3);
    book(user, "a", "copy", 1);
    book(user, "b", "tab\there", 2);
    fs::create_directories(user.path / "books" / "save" / "kif");
    const std::vector<BookEntry> list = BuildBookIndex(where);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "Ａの本");
    EXPECT_EQ(list[0].problems, 3);
    EXPECT_EQ(list[1].title, "tab here") << "a tab in a title would end the index";
    std::string index;
    ASSERT_TRUE(read_whole_file(where.IndexPath(), index));
    // The file holds the title in Shift_JIS, two bytes for each of its three characters.
    EXPECT_EQ(index, "a\t\x82\x60\x82\xCC\x96\x7B\t3\r\nb\ttab here\t2\r\n");

    // Three cells are marked solved in a book of two problems, so the count read back has to stop
    // at 2.
    WriteIniString("tsumebook", "solved", "1101", where.SaveIniPath("b"));
    WriteIniInt("tsumebook", "tlevel", 0, where.SaveIniPath("b"));
    EXPECT_EQ(LoadBookList(where)[1].solved, 2) << "at most the problem count";
    fs::remove_all(user.path / "books" / "b");
    EXPECT_EQ(BuildBookIndex(where).size(), 1u) << "a book whose folder went is dropped";
}

TEST_F(books_fixture, AnIndexLineWithoutThreeFieldsEndsTheList) {
    fs::create_directories(user.path / "books");
    // The second line has four fields, so reading stops there and the well-formed third line is
    // not listed either.
    ASSERT_TRUE(WriteProgressLines(where.IndexPath(), {"a\tA\t1", "b\tB\tx\ty", "c\tC\t3"}));
    EXPECT_EQ(LoadBookList(where).size(), 1u);
}

TEST_F(books_fixture, AProblemShowsTheLineCommentedRight) {
    fs::create_directories(program.path / "books" / "x" / "kif");
    fs::copy_file(std::string(HAYATEBAN_TEST_DATA) + "training/tsumebattle/9-9.kif",
                  program.path / "books" / "x" / "kif" / "1-1.kif");
    // Chapter and problem are counted from 0 here but from 1 in file names: 0, 0 opens 1-1.kif.
    const kifu_tree tree = LoadBookProblem(where, "x", 0, 0);
    ASSERT_NE(tree.root().next(), nullptr);
    EXPECT_NE(tree.root().next()->comment.find("正解"), std::string::npos);
    EXPECT_EQ(LineLength(LoadBookProblem(where, "x", 0, 1)), 0) << "a missing problem is an empty record";
}

} // namespace
