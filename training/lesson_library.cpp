#include "training/lesson_library.h"

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "records/kifu_db.h"
#include "records/kifu_tree.h"
#include "training/progress_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStartLabel = "初期局面から";
constexpr int kMoveSlots = 1000;
constexpr const char* kCourseCodes[] = {"i", "f", "k"};

// The characters of a UTF-8 line with their byte offsets in the line's CP932 form, where the record format
// counts its columns.
struct cp932_chars {
    std::vector<std::size_t> utf8_at;   // start of character i in the UTF-8 text; one past the end last
    std::vector<std::size_t> bytes_at;  // its CP932 offset; the CP932 length last
    explicit cp932_chars(const std::string& s) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < s.size();) {
            std::size_t n = 1;
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0xF0) n = 4;
            else if (c >= 0xE0) n = 3;
            else if (c >= 0xC0) n = 2;
            n = std::min(n, s.size() - i);
            utf8_at.push_back(i);
            bytes_at.push_back(bytes);
            bytes += static_cast<std::size_t>(sjis_width(std::string_view(s).substr(i, n)));
            i += n;
        }
        utf8_at.push_back(s.size());
        bytes_at.push_back(bytes);
    }
    std::size_t count() const { return utf8_at.size() - 1; }
    std::size_t cp932_size() const { return bytes_at.back(); }
    // The index of the first character starting at or after CP932 byte b.
    std::size_t char_at_byte(std::size_t b) const {
        std::size_t i = 0;
        while (i < count() && bytes_at[i] < b)
            ++i;
        return i;
    }
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The move number and text of a move line (one beginning with a blank); number -1 when it names none.
void read_move_line(const std::string& line, int& number, std::string& text) {
    number = -1;
    text.clear();
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    long value = 0;
    std::size_t digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 9) {
        value = value * 10 + (line[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || value >= kMoveSlots)
        return;
    number = static_cast<int>(value);
    const cp932_chars chars(line);
    if (chars.cp932_size() <= 6)
        return;
    const std::size_t from = chars.char_at_byte(5);
    for (std::size_t k = chars.char_at_byte(6); k < chars.count(); ++k) {
        const char c = line[chars.utf8_at[k]];
        if (c == '(' || c == ' ') {
            text = line.substr(chars.utf8_at[from], chars.utf8_at[k] - chars.utf8_at[from]);
            return;
        }
    }
}

// The section text of a heading comment ("第3節"), false when the line is none.
bool read_heading(const std::string& line, std::string& section, std::string& shown) {
    std::size_t mark = line.find("節　");
    if (mark == std::string::npos)
        mark = line.find("節 ");
    if (mark == std::string::npos)
        return false;
    const std::size_t end = mark + std::string("節").size();
    std::size_t start = line.find("第");
    if (start == std::string::npos || start > mark) {
        const cp932_chars chars(line);
        std::size_t k = 0;
        while (k < chars.count() && chars.utf8_at[k] < mark)
            ++k;
        const std::size_t want = chars.bytes_at[k] >= 4 ? chars.bytes_at[k] - 4 : 0;
        start = chars.utf8_at[chars.char_at_byte(want)];
    }
    section = line.substr(start, end - start);
    shown = section;
    // A one-digit section number is shown full-width so that the tree reads evenly.
    const std::string dai = "第";
    if (sjis_width(section) < 6 && starts_with(section, dai.c_str()) && section.size() > dai.size() &&
        section[dai.size()] >= '0' && section[dai.size()] <= '9') {
        static const char* const wide[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
        shown = dai + wide[section[dai.size()] - '0'] + section.substr(dai.size() + 1);
    }
    return true;
}

int dash_level(const std::string& line, std::string& rest) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == '-')
        ++n;
    rest = line.substr(n);
    return static_cast<int>(n);
}

// The text between the first and the last TAB, or after the only one; empty without a TAB.
std::string tab_field(const std::string& rest) {
    const std::size_t first = rest.find('\t');
    if (first == std::string::npos)
        return {};
    const std::size_t last = rest.rfind('\t');
    return last == first ? rest.substr(first + 1) : rest.substr(first + 1, last - first - 1);
}

bool read_cp932_file(const std::string& path, std::string& text) {
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    text = to_lf(cp932_to_utf8(bytes));
    return true;
}

// Inserts an item as the last child at a level, given the last item of each level so far; nullptr when the
// level above has no item yet.
lesson_item* insert_at_level(lesson_contents& contents, std::vector<lesson_item*>& last, int level,
                             const std::string& text) {
    std::vector<lesson_item>* siblings = nullptr;
    if (level == 0)
        siblings = &contents.courses;
    else if (level - 1 < static_cast<int>(last.size()) && last[level - 1])
        siblings = &last[level - 1]->children;
    if (!siblings)
        return nullptr;
    siblings->push_back(lesson_item{text, -1, {}});
    last.resize(level + 1);
    last[level] = &siblings->back();
    // Deeper levels restart under the new item.
    return last[level];
}

void write_items(const lesson_contents& contents, const std::vector<lesson_item>& items, int level, std::string& out) {
    for (const lesson_item& item : items) {
        out += std::string(level, '-') + item.text;
        if (const LessonEntry* e = contents.entry_of(item)) {
            out += "\t" + e->file;
            if (level >= 3)
                out += "\t" + e->label;
        }
        out += "\r\n";
        write_items(contents, item.children, level + 1, out);
    }
}

fs::file_time_type modified(const fs::path& p, bool& ok) {
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(p, ec);
    ok = !ec;
    return t;
}

} // namespace

int lesson_contents::add_entry(const LessonEntry& entry) {
    if (static_cast<int>(entries.size()) >= max_entries)
        return -1;
    entries.push_back(entry);
    return static_cast<int>(entries.size()) - 1;
}

std::string LessonSectionLabel(const std::string& section, int c, int k, const std::vector<std::string>& moves) {
    auto mark = [](int side) { return side % 2 == 0 ? std::string("▲") : std::string("△"); };
    auto move = [&](int n) { return n >= 0 && n < static_cast<int>(moves.size()) ? moves[n] : std::string(); };
    if (c <= 1)
        return section + "：初手" + mark(c + 1 + k) + move(c);
    return section + "：" + mark(c + k) + move(c - 1) + "に" + mark(c + 1 + k) + move(c);
}

std::string ParseLessonText(const std::string& text, bool upper_first, std::vector<lesson_section>* sections) {
    const int k = upper_first ? 1 : 0;
    std::vector<std::string> moves(kMoveSlots);
    int c = 0;
    bool header = true;
    std::string out;
    std::vector<lesson_section> found;
    for (const std::string& line : SplitTextLines(text)) {
        out += line + "\n";
        if (line.empty())
            continue;
        if (header && starts_with(line, "手数--")) {
            header = false;
            if (sections)
                sections->push_back({kStartLabel, kStartLabel});
            out += std::string("#% label ") + kStartLabel + "\n";
            continue;
        }
        if (!header && line[0] == ' ') {
            int number;
            std::string move;
            read_move_line(line, number, move);
            if (number >= 0) {
                c = number;
                if (!move.empty())
                    moves[c] = move;
            }
            continue;
        }
        std::string section, shown;
        if (line[0] == '*' && read_heading(line, section, shown)) {
            const std::string label = LessonSectionLabel(section, c, k, moves);
            found.push_back({label, shown});
            out += "#% label " + label + "\n";
        }
    }
    if (sections) {
        // The tree lists a lesson's sections in order of their shown text.
        for (const lesson_section& s : found) {
            sections->push_back(s);
            std::stable_sort(sections->begin(), sections->end(), [](const lesson_section& a, const lesson_section& b) {
                return utf8_to_cp932(a.shown) < utf8_to_cp932(b.shown);
            });
        }
    }
    return out;
}

bool ReadLessonText(const std::string& kouza_folder, const std::string& file, std::string& text,
                    std::vector<lesson_section>* sections) {
    std::string raw;
    if (!read_cp932_file(kouza_folder + file, raw)) {
        text.clear();
        return false;
    }
    text = ParseLessonText(raw, !file.empty() && file[0] == 'k', sections);
    return true;
}

void BuildLessonContents(const std::string& kouza_folder, lesson_contents& contents,
                         std::vector<std::string>& unreadable) {
    contents = {};
    std::string index;
    if (!read_cp932_file(kouza_folder + "index.txt", index))
        return;
    int course = -1, chapter = 0, lesson = 0;
    std::vector<lesson_item*> last;
    for (const std::string& line : SplitTextLines(index)) {
        std::string rest;
        const int level = dash_level(line, rest);
        if (level > 2)
            continue;
        const std::size_t tab = rest.rfind('\t');
        const std::string title = tab == std::string::npos ? rest : rest.substr(0, tab);
        if (level == 0) {
            if (++course >= 3)
                return;  // three course codes: the rest is not part of the library
            chapter = lesson = 0;
        } else if (course < 0) {
            continue;
        } else if (level == 1) {
            ++chapter;
            lesson = 0;
        } else {
            ++lesson;
        }
        lesson_item* item = insert_at_level(contents, last, level, title);
        if (!item)
            continue;
        const std::string code = kCourseCodes[course];
        if (level == 1) {
            item->entry = contents.add_entry({code + std::to_string(chapter) + ".txt", ""});
        } else if (level == 2) {
            const std::string file = code + std::to_string(chapter) + "-" + std::to_string(lesson) + ".kif";
            std::string text;
            std::vector<lesson_section> sections;
            if (!ReadLessonText(kouza_folder, file, text, &sections)) {
                unreadable.push_back(file);
                continue;
            }
            for (const lesson_section& s : sections)
                item->children.push_back(lesson_item{s.shown, contents.add_entry({file, s.label}), {}});
        }
    }
}

std::string LessonContentsText(const lesson_contents& contents) {
    std::string out;
    write_items(contents, contents.courses, 0, out);
    return out;
}

void ParseLessonContents(const std::string& text, lesson_contents& contents) {
    contents = {};
    std::vector<lesson_item*> last;
    for (const std::string& line : SplitTextLines(text)) {
        if (line.empty())
            continue;
        std::string rest;
        const int level = dash_level(line, rest);
        if (level > 4)
            continue;
        const std::size_t first = rest.find('\t');
        const std::string title = rest.substr(0, first);
        std::string file = tab_field(rest), label;
        const std::size_t last_tab = rest.rfind('\t');
        if (first != std::string::npos && last_tab != first)
            label = rest.substr(last_tab + 1);
        lesson_item* item = insert_at_level(contents, last, level, title);
        if (item && !file.empty())
            item->entry = contents.add_entry({file, label});
    }
}

bool LoadLessonContents(const std::string& path, lesson_contents& contents) {
    std::string text;
    if (!read_cp932_file(path, text)) {
        contents = {};
        return false;
    }
    ParseLessonContents(text, contents);
    return true;
}

bool SaveLessonContents(const std::string& path, const lesson_contents& contents) {
    return write_file_atomic(path, utf8_to_cp932(LessonContentsText(contents)));
}

std::string LessonCachePath(const std::string& user_folder) { return user_folder + "kouza_index2.txt"; }

bool LessonCacheStale(const std::string& cache_path, const std::string& kouza_folder) {
    bool ok = false;
    const fs::file_time_type cache = modified(cache_path, ok);
    if (!ok)
        return true;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(kouza_folder, ec)) {
        const std::string name = e.path().filename().string();
        const bool source = name == "index.txt" || (name.size() > 4 && name.compare(name.size() - 4, 4, ".kif") == 0);
        bool known = false;
        if (source && modified(e.path(), known) > cache && known)
            return true;
    }
    return false;
}

void LoadOrBuildLessonContents(const std::string& kouza_folder, const std::string& cache_path,
                               lesson_contents& contents, std::vector<std::string>& unreadable) {
    if (!LessonCacheStale(cache_path, kouza_folder) && LoadLessonContents(cache_path, contents))
        return;
    BuildLessonContents(kouza_folder, contents, unreadable);
    SaveLessonContents(cache_path, contents);  // a cache that cannot be written is built again next time
}

bool ParseLessonIndexLine(const std::string& cache_path, std::vector<LessonListItem>& list) {
    std::string text;
    if (!read_cp932_file(cache_path, text))
        return false;
    std::string titles[3];
    std::set<std::string> listed;
    for (const std::string& line : SplitTextLines(text)) {
        std::string rest;
        const int level = dash_level(line, rest);
        if (level <= 2)
            titles[level] = rest.substr(0, rest.find('\t'));
        if (rest.find('\t') == std::string::npos)
            continue;
        const std::string file = tab_field(rest);
        if (listed.insert(file).second)
            list.push_back({titles[0] + "編/" + titles[1] + "/" + titles[2], file});
    }
    return true;
}

std::string LessonFileForPosition(const std::string& cache_path, const std::string& file) {
    std::vector<LessonListItem> list;
    ParseLessonIndexLine(cache_path, list);
    for (const LessonListItem& item : list)
        if (item.file == file)
            return item.name;
    return {};
}

bool SearchLessonDatabase(const std::string& db_base, bool exact, const kifu_position& position,
                          std::vector<std::string>& hits) {
    kifu_db db;
    if (!db.open(db_base, 0))
        return true;
    std::vector<std::string> lines;
    if (exact) {
        if (db.find_position(position, lines))
            hits.insert(hits.end(), lines.begin(), lines.end());
    } else {
        std::vector<kifu_position> candidates;
        db.read_entries(position, candidates);
        for (const kifu_position& p : candidates)
            if (db.find_position(p, lines))
                hits.insert(hits.end(), lines.begin(), lines.end());
    }
    db.close();
    return true;
}

namespace {

void erase_all(std::string& s, const std::string& what) {
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p))
        s.erase(p, what.size());
}

const std::string& explanation_of(const kifu_node& node) {
    return node.comment.empty() ? node.markup_text : node.comment;
}

} // namespace

std::vector<lesson_move_row> LessonMoveRows(const kifu_node& node) {
    std::vector<lesson_move_row> rows{{" [１手戻る]", ""}};
    for (const kifu_node* child : node.children()) {
        static const char* const kinds[] = {"○", "◇", "×"};
        int kind = child->markup_kind;
        if (kind == markup_unparsed) {
            // Not parsed yet: the mark that opens the comment.
            kind = markup_none;
            for (int k = 0; k < 3; ++k)
                if (child->comment.rfind(kinds[k], 0) == 0)
                    kind = k;
        }
        rows.push_back({child->notation, kind >= 0 && kind < 3 ? kinds[kind] : ""});
    }
    return rows;
}

std::string LessonCommentText(const kifu_node& node) {
    std::string text = explanation_of(node);
    erase_all(text, "@");
    erase_all(text, "＄");
    return text;
}

std::string LessonSectionAt(const kifu_tree& record, const kifu_node* node) {
    std::map<const kifu_node*, std::string> sections;
    for (const auto& [name, labelled] : record.labels())
        if (!starts_with(name, "haya_goto_")) sections.emplace(labelled, name);
    for (; node; node = node->prev())
        if (const auto it = sections.find(node); it != sections.end()) return it->second;
    return {};
}

std::string LessonPreviewText(const kifu_node& node) {
    std::string text = explanation_of(node);
    const std::string space = "　";
    const std::size_t first = text.find(space);
    if (text.size() > 1 && first != std::string::npos) {
        const std::size_t second = text.find(space, first + space.size());
        if (second != std::string::npos)
            text = text.substr(second + space.size());
    }
    erase_all(text, "*");
    erase_all(text, "@");
    return text;
}
