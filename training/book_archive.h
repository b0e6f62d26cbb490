#pragma once
// Problem-book archives (".tsb"): a book folder packed into one file - the book's name and a 0 byte, then one
// record per entry of a walk of the folder (a folder before what it holds): the relative name with '\' between
// components and a 0 byte, a 32-bit little-endian length (-1 for a folder) and the file's bytes. Names are
// CP932 on disk. Qt-free.
#include <string>
#include <string_view>
#include <vector>

struct book_archive_entry {
    std::vector<std::string> path;  // UTF-8 components, each one plain name
    bool folder = false;
    std::string data;
};

struct book_archive {
    std::string book_name;  // UTF-8, one plain name
    std::vector<book_archive_entry> entries;
};

// Reads and checks a whole archive: the book name one plain component; every entry name relative, without
// "." or "..", a root, a drive or an empty component; every length -1 or within the bytes left. An empty
// entry name ends the archive (what follows is ignored). False with the reason when anything is wrong.
bool ParseBookArchive(std::string_view bytes, book_archive& out, std::string& error);

// Installs an archive under `books_folder` (ending with '/') as books_folder + the book name: the archive is
// checked whole first, its entries written into a temporary folder inside books_folder and then moved into
// place (existing folders stay, existing files are replaced). Nothing is written for an archive that fails the
// check. Returns false with the reason on any failure; the book name goes to *book_name when given.
bool InstallBookArchive(const std::string& archive_path, const std::string& books_folder, std::string& error,
                        std::string* book_name = nullptr);

// Packs the folder `book_folder` (no trailing '/') into `archive_path`: entries in name order, a folder before
// its contents. False with the reason when a file cannot be read or the archive written.
bool MakeBookArchive(const std::string& book_folder, const std::string& archive_path, std::string& error);

// The archive's bytes for a parsed archive (the inverse of ParseBookArchive).
std::string WriteBookArchive(const book_archive& archive);
