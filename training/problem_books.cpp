#include "training/problem_books.h"

#include "game/user_ini.h"
#include "platform/folders.h"
#include "records/kaki_kifu_filter.h"
#include "training/progress_file.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::vector<std::string> book_folder_names(const std::string& base) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(base + "books", ec))
        if (e.is_directory() && e.path().filename() != "save")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string book_folders::File(const std::string& folder, const std::string& relative) const {
    const std::string in_program = program + "books/" + folder + "/" + relative;
    return FileExists(in_program) ? in_program : user + "books/" + folder + "/" + relative;
}

std::vector<BookEntry> LoadBookList(const book_folders& where) {
    std::vector<BookEntry> list;
    std::vector<std::string> lines;
    if (!ReadProgressLines(where.IndexPath(), lines))
        return list;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = split_tabs(line);
        BookEntry e;
        if (f.size() != 3 || !ParseProgressInt(f[2], e.problems))
            break;
        e.folder = f[0];
        e.title = f[1];
        e.solved = std::min(e.problems, GetBookSolvedCount(where, e.folder));
        list.push_back(std::move(e));
    }
    return list;
}

std::vector<BookEntry> BuildBookIndex(const book_folders& where) {
    std::error_code ec;
    fs::create_directories(where.user + "books/save", ec);
    std::vector<BookEntry> list = LoadBookList(where);
    std::vector<std::string> names = book_folder_names(where.program);
    for (const std::string& name : book_folder_names(where.user))
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    bool appended = false;
    for (const std::string& name : names) {
        if (std::any_of(list.begin(), list.end(), [&](const BookEntry& e) { return e.folder == name; }))
            continue;
        const std::string info = where.File(name, "bookinfo.txt");
        if (!FileExists(info))
            continue;
        std::vector<std::string> lines;
        ReadProgressLines(info, lines);
        std::string title = lines.empty() ? std::string() : lines.front();
        std::replace(title.begin(), title.end(), '\t', ' ');
        list.push_back({title, name, CountBookProblems(where, name), 0});
        appended = true;
    }
    const auto gone = [&](const BookEntry& e) { return std::find(names.begin(), names.end(), e.folder) == names.end(); };
    const bool removed = std::any_of(list.begin(), list.end(), gone);
    list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
    if (!appended && !removed)
        return list;
    std::vector<std::string> lines;
    for (const BookEntry& e : list)
        lines.push_back(e.folder + "\t" + e.title + "\t" + std::to_string(e.problems));
    WriteProgressLines(where.IndexPath(), lines);
    return LoadBookList(where);
}

int CountBookProblems(const book_folders& where, const std::string& folder) {
    const std::string base = DirectoryExists(where.program + "books/" + folder) ? where.program : where.user;
    int count = 0;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(base + "books/" + folder + "/kif", ec))
        count += e.is_regular_file() && e.path().extension() == ".kif";
    return count;
}

int GetBookSolvedCount(const book_folders& where, const std::string& folder) {
    const std::string ini = where.SaveIniPath(folder);
    const std::string solved = ReadIniString("tsumebook", "solved", "", ini).substr(0, 25);
    return std::max(0, ReadIniInt("tsumebook", "tlevel", 0, ini)) * 25 +
           static_cast<int>(std::count(solved.begin(), solved.end(), '1'));
}

kifu_tree LoadBookProblem(const book_folders& where, const std::string& folder, int chapter, int number) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    const std::string name = "kif/" + std::to_string(chapter + 1) + "-" + std::to_string(number + 1) + ".kif";
    if (!filter.read_file(where.File(folder, name), tree, shown))
        return kifu_tree();
    const auto& firsts = tree.root().children();
    if (firsts.size() < 2)
        return tree;
    for (kifu_node* child : firsts)
        if (child->comment.find("正解") != std::string::npos) {
            tree.select_line(child);
            break;
        }
    const int shown_plies = tree.ply_of(tree.root().line_end());
    if (shown_plies > 0 && shown_plies % 2 == 0)
        for (kifu_node* child : firsts) {
            kifu_node* end = child;
            int plies = 1;
            while (end->next()) {
                end = end->next();
                ++plies;
            }
            if (plies % 2 == 1) {
                tree.select_line(end);
                break;
            }
        }
    return tree;
}
