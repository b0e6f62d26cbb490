#pragma once
// Problem books: folders "books/<name>/" of the program folder (books that come with the program) and of the
// user folder (installed books) holding "bookinfo.txt" (first line the title), "kif/C-N.kif" problems in
// chapters of 25, "panel/C.dat" chapter pictures and "cover.bmp"; the user's index "books/info.txt" and each
// book's progress "books/save/<name>.ini". Qt-free.
#include "records/kifu_tree.h"
#include "training/problem_grid.h"

#include <string>
#include <vector>

struct BookEntry {
    std::string title;
    std::string folder;
    int problems = 0;
    int solved = 0;
};

// Where the books are: the program folder and the user folder, both ending with '/'.
struct book_folders {
    std::string program;
    std::string user;
    // The path of a file of a book: under the program folder when it is there, else under the user folder.
    std::string File(const std::string& folder, const std::string& relative) const;
    std::string IndexPath() const { return user + "books/info.txt"; }
    std::string SaveIniPath(const std::string& folder) const { return user + "books/save/" + folder + ".ini"; }
};

// The index "books/info.txt": one "folder TAB title TAB count" line per book; the first line without exactly
// three fields ends the list. The solved counts come from the books' progress files.
std::vector<BookEntry> LoadBookList(const book_folders& where);
// Rebuilds the index from the book folders (program folder first, "save" left out, a folder named in both
// listed once), keeping the order of the books already listed, and writes it when it changed. A tab in a title
// becomes a blank, so the index stays readable.
std::vector<BookEntry> BuildBookIndex(const book_folders& where);
// The number of ".kif" files in the book's "kif/" folder (program folder first).
int CountBookProblems(const book_folders& where, const std::string& folder);
// Solved problems of a book: tlevel x 25 + the solved flags of its highest chapter.
int GetBookSolvedCount(const book_folders& where, const std::string& folder);
// A problem of a book: the KIF record with the first first move commented "正解" as its line; when the line
// shown has an even, non-zero length and there are several first moves, the first whose line ends at an odd
// ply. An empty record when the file does not read.
kifu_tree LoadBookProblem(const book_folders& where, const std::string& folder, int chapter, int number);

// A book's progress: chapters of 25 problems in [tsumebook] of its own ini file.
struct tsume_book_progress : problem_grid_progress {
    static constexpr int kCells = 25;
    explicit tsume_book_progress(int problems) : problem_grid_progress(problems, kCells) {}
};
