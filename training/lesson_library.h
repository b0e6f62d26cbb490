#pragma once
// The opening lessons on disk: the table of contents "kouza/index.txt", the chapter texts, one KIF record per
// lesson with its section headings, the contents tree and its cache, the lesson list that names a lesson file,
// and the position search in the lesson database "kouza/index". Qt-free; the files are CP932.
#include <string>
#include <vector>

class kifu_position;

// What a selectable contents item opens: a chapter's text file (empty label) or a section of a lesson record.
struct LessonEntry {
    std::string file;   // relative to kouza/
    std::string label;  // the section label, empty for a chapter
};

// One lesson of the lesson list: "course編/chapter/lesson" and its file.
struct LessonListItem {
    std::string name;
    std::string file;
};

// A contents tree item: level 0 course, 1 chapter, 2 lesson, 3 section, 4 an item below a section (kept from a
// cache that holds one).
struct lesson_item {
    std::string text;
    int entry = -1;  // index into lesson_contents::entries, -1 for none
    std::vector<lesson_item> children;
};

struct lesson_contents {
    static constexpr int max_entries = 10000;
    std::vector<lesson_item> courses;
    std::vector<LessonEntry> entries;

    // Stores an entry and returns its index; -1 once the table is full (the item then has none).
    int add_entry(const LessonEntry& entry);
    const LessonEntry* entry_of(const lesson_item& item) const {
        return item.entry >= 0 && item.entry < static_cast<int>(entries.size()) ? &entries[item.entry] : nullptr;
    }
};

// One section heading of a lesson record: its label and the text the contents tree shows for it.
struct lesson_section {
    std::string label;
    std::string shown;
};

// The section label of a heading read after move line c: k is 1 in a lesson whose upper hand moves first (the
// marks flip), moves[n] the move text of move n ("" when none).
std::string LessonSectionLabel(const std::string& section, int c, int k, const std::vector<std::string>& moves);

// Reads a lesson record's text (UTF-8, LF): returns it with a "#% label" line after the move-list header and
// after every section heading, and gives the sections, "初期局面から" first and the others sorted by shown
// text. `upper_first` flips the side marks.
std::string ParseLessonText(const std::string& text, bool upper_first, std::vector<lesson_section>* sections);

// Reads the lesson file kouza_folder + file (CP932). False when it does not open.
bool ReadLessonText(const std::string& kouza_folder, const std::string& file, std::string& text,
                    std::vector<lesson_section>* sections);

// Builds the contents tree from kouza_folder's index.txt and the lesson records; the files of lessons that do
// not read go to unreadable (each once). An index that does not open gives an empty tree.
void BuildLessonContents(const std::string& kouza_folder, lesson_contents& contents,
                         std::vector<std::string>& unreadable);

// The cache text of a contents tree (UTF-8, CR LF) and its reading; an unreadable line is skipped.
std::string LessonContentsText(const lesson_contents& contents);
void ParseLessonContents(const std::string& text, lesson_contents& contents);
// The cache file (CP932). Load: false when it does not open. Save: atomic, false when it cannot be written.
bool LoadLessonContents(const std::string& path, lesson_contents& contents);
bool SaveLessonContents(const std::string& path, const lesson_contents& contents);

// The cache lives in the per-user folder; it is stale when missing or older than index.txt or a lesson file.
std::string LessonCachePath(const std::string& user_folder);
bool LessonCacheStale(const std::string& cache_path, const std::string& kouza_folder);
// Reads the cache, or builds the tree and writes the cache when it is stale. The unreadable lesson files of a
// build go to unreadable.
void LoadOrBuildLessonContents(const std::string& kouza_folder, const std::string& cache_path,
                               lesson_contents& contents, std::vector<std::string>& unreadable);

// The lesson list of a cache file; false when it does not open.
bool ParseLessonIndexLine(const std::string& cache_path, std::vector<LessonListItem>& list);
// The display name of the first list item with that file, empty when none or without a cache.
std::string LessonFileForPosition(const std::string& cache_path, const std::string& file);

// Looks the position up in the lesson database at db_base and appends the hits' lesson files (exact: the
// position itself; otherwise every stored position that holds its board pieces). A database that does not
// open gives no hits. Always true.
bool SearchLessonDatabase(const std::string& db_base, bool exact, const kifu_position& position,
                          std::vector<std::string>& hits);

class kifu_node;
class kifu_tree;

// One row of the lesson window's move list.
struct lesson_move_row {
    std::string move;
    std::string kind;  // "○", "◇", "×" from the markup of the child's comment, else empty
};
// Row 0 " [１手戻る]", then every child of the node in child order.
std::vector<lesson_move_row> LessonMoveRows(const kifu_node& node);
// The explanation the lesson window shows for a node: its comment, or the markup text once the markup was
// parsed out of it, without "@" and "＄".
std::string LessonCommentText(const kifu_node& node);
// The section a lesson's node stands in, as the contents name it ("第2節：△同　飛に▲３四飛"): the label of
// the nearest node at or before it on its line; empty when the record has no section labels there.
std::string LessonSectionAt(const kifu_tree& record, const kifu_node* node);
// The contents dialog's preview of a section node: the comment (or markup text) after its second ideographic
// space when it holds two, without "*" and "@".
std::string LessonPreviewText(const kifu_node& node);
