/*
 * Lays the lesson and dojo sources into the program folder, then checks the laid-out copies rather
 * than the sources. The order matters: both folders are copied first, the lesson records are read
 * next, the index is built from them, and the dojo games are looked up in that index last. The
 * first problem found ends the run with a message and 1, and files already written stay in place.
 */
#include "lessons.h"

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_db.h"
#include "records/kifu_tree.h"
#include "training/dojo_records.h"
#include "training/lesson_library.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives the exit status back, so a check can report and leave in one return statement.
int fail(const std::string& what) {
    std::fprintf(stderr, "make-mode-data: %s\n", what.c_str());
    return 1;
}

// Copies every file of a source folder as CP932 with CR LF; the names copied go to names, sorted.
bool lay_out(const fs::path& from, const fs::path& to, std::vector<std::string>& names) {
    // With an error code, a source folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec))
        if (e.is_regular_file())
            names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting makes the copying and the later checks run in the
    // same order everywhere.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string text;
        if (!read_whole_file((from / name).string(), text) ||
            !write_file_atomic((to / name).string(), utf8_to_cp932(to_crlf(text)))) {
            std::fprintf(stderr, "make-mode-data: cannot lay out %s\n", (from / name).string().c_str());
            return false;
        }
    }
    // The iterator has overwritten the result of create_directories, so ec tells here whether the
    // source folder opened. A folder without regular files also counts as a failure.
    return !ec && !names.empty();
}

// Case-sensitive, and a bare ".kif" is refused: the name needs at least five characters, as in
// "a.kif".
bool is_kif(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".kif") == 0; }

} // namespace

int build_lessons(const std::string& data_folder, const std::string& program_folder) {
    const fs::path kouza = fs::path(program_folder) / "kouza";
    const fs::path dojo = fs::path(program_folder) / "dojo";
    std::vector<std::string> lessons, games;
    if (!lay_out(fs::path(data_folder) / "lessons", kouza, lessons) || !lay_out(fs::path(data_folder) / "dojo", dojo, games))
        return fail("the lesson or dojo sources are missing");
    const std::string kouza_folder = kouza.string() + "/";

    // Every lesson the contents name reads, and every section label names a node of its record.
    lesson_contents contents;
    std::vector<std::string> unreadable;
    BuildLessonContents(kouza_folder, contents, unreadable);
    if (!unreadable.empty())
        return fail("kouza: " + unreadable.front() + " does not read");
    int sections = 0;
    for (const std::string& file : lessons) {
        if (!is_kif(file))
            continue;
        std::string text;
        std::vector<lesson_section> found;
        kifu_tree tree;
        kifu_node* shown = nullptr;
        kaki_kifu_filter filter;
        // The text reader also collects the file's section labels, which are looked up below in
        // the tree the filter builds from the same text.
        if (!ReadLessonText(kouza_folder, file, text, &found) || !filter.read(text, tree, shown))
            return fail("kouza/" + file + ": " + filter.error());
        for (const lesson_section& s : found) {
            if (!tree.find_label(s.label))
                return fail("kouza/" + file + ": the section " + s.label + " names no node");
            ++sections;
        }
    }
    std::vector<std::string> failed;
    // Must come before the dojo loop, which searches this index.
    if (!build_kifu_db((kouza / "index").string(), kouza.string(), failed))
        return fail("kouza/index: " + (failed.empty() ? std::string("cannot be written") : failed.front()));

    // Every dojo game reads, and the lesson database teaches its end position.
    dojo_index index;
    if (!LoadDojoIndex(dojo.string() + "/", index) || index.total <= 0)
        return fail("dojo/index.txt names no position");
    int positions = 0;
    for (const dojo_strategy& s : index.strategies)
        for (std::size_t o = 0; o < s.openings.size(); ++o)
            for (std::size_t v = 0; v < s.openings[o].variations.size(); ++v)
                for (int k = 1; k <= s.openings[o].variations[v].positions; ++k) {
                    // Openings and variations are numbered from 1 in the key but from 0 in the
                    // vectors: o = 0, v = 2, k = 1 asks for opening 1, variation 3, game 1.
                    const std::string key = DojoGameKey(s.code, static_cast<int>(o) + 1, static_cast<int>(v) + 1, k);
                    kifu_tree tree;
                    kifu_node* shown = nullptr;
                    kaki_kifu_filter filter;
                    if (!filter.read_file((dojo / (key + ".kif")).string(), tree, shown))
                        return fail("dojo/" + key + ".kif: " + filter.error());
                    kifu_position end;
                    // The position searched for is the one after the last move of the line from
                    // the root.
                    tree.set_position_at(tree.root().line_end(), end);
                    std::vector<std::string> hits;
                    SearchLessonDatabase((kouza / "index").string(), true, end, hits);
                    if (hits.empty())
                        return fail("dojo/" + key + ".kif: no lesson teaches its position");
                    ++positions;
                }
    // The file count takes in everything copied to kouza, not just the .kif records.
    std::printf("kouza: %zu files, %d sections; dojo: %d positions\n", lessons.size(), sections, positions);
    return 0;
}
