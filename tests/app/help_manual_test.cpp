// The manual the build lays out in the program folder's html/ (the test's working folder): every link and
// picture it names is there, every anchor a link points at exists, each menu of the main window has a page that
// names every command of that menu (read from the menu table itself), each mode section has its picture, and
// every page is UTF-8 that says so.
#include <gtest/gtest.h>

#include "res/command_table.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kManual = "html";

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

std::map<std::string, std::string> pages() {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(kManual))
        if (entry.path().extension() == ".html") out[entry.path().filename().string()] = read(entry.path());
    return out;
}

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= s.size() + (extra == 0)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// "棋譜を開く(&O)..." -> "棋譜を開く": the words a reader looks for.
std::string plain(const char* text) {
    std::string s = text;
    if (auto amp = s.find("(&"); amp != std::string::npos) s.erase(amp, 4);
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

TEST(HelpManual, EveryLinkAndPictureLeadsSomewhere) {
    ASSERT_TRUE(fs::is_regular_file(kManual / "index.html")) << "the Help menu opens html/index.html";
    const auto all = pages();
    const std::regex ref(R"re((?:href|src)="([^"]*)")re"), id(R"re(\bid="([^"]*)")re");
    std::set<std::string> reached{"index.html"};
    int links = 0, pictures = 0;
    for (const auto& [name, html] : all) {
        for (const std::string& target : matches(html, ref)) {
            if (target.rfind("http:", 0) == 0 || target.rfind("https:", 0) == 0) continue;
            const std::size_t hash = target.find('#');
            const std::string file = hash == std::string::npos ? target : target.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
            const fs::path path = file.empty() ? kManual / name : kManual / file;
            ASSERT_TRUE(fs::is_regular_file(path)) << name << " -> " << target;
            if (!anchor.empty()) {
                const auto ids = matches(read(path), id);
                EXPECT_NE(std::find(ids.begin(), ids.end(), anchor), ids.end()) << name << " -> " << target;
            }
            if (path.extension() == ".png") {
                ++pictures;
                EXPECT_LT(fs::file_size(path), 80u * 1024) << path << " should stay small";
            }
            if (path.extension() == ".html") reached.insert(path.filename().string());
            ++links;
        }
    }
    for (const auto& [name, html] : all) EXPECT_TRUE(reached.count(name)) << name << " is linked from no page";
    std::printf("%zu pages, %d links and pictures, %d picture references\n", all.size(), links, pictures);
}

TEST(HelpManual, PagesAreJapaneseInUtf8) {
    for (const auto& [name, html] : pages()) {
        EXPECT_TRUE(valid_utf8(html)) << name;
        EXPECT_NE(html.find(R"(<meta charset="UTF-8">)"), std::string::npos) << name;
        EXPECT_NE(html.find(R"(<html lang="ja">)"), std::string::npos) << name;
    }
}

// Each top menu has the page whose heading is "<menu> メニュー", and that page names every item and submenu of
// the menu, and no item that the menu does not have.
TEST(HelpManual, EachMenuPageNamesEveryCommandOfItsMenu) {
    const auto all = pages();
    const std::span<const menu_entry> menu = main_menu_template();
    int depth = 0, commands = 0;
    const std::string* page = nullptr;
    std::string page_name;
    std::map<std::string, std::set<std::string>> named;  // page -> the names of its menu's entries
    for (const menu_entry& e : menu) {
        if (e.kind == menu_entry_kind::popup && depth++ == 0) {
            const std::string heading = "<h1>" + plain(e.text) + " メニュー</h1>";
            page = nullptr;
            for (const auto& [name, html] : all)
                if (html.find(heading) != std::string::npos) page = &html, page_name = name;
            EXPECT_NE(page, nullptr) << "no page for the menu " << e.text;
            continue;
        }
        if (e.kind == menu_entry_kind::end_popup) {
            --depth;
            continue;
        }
        if (e.kind == menu_entry_kind::separator || !page) continue;
        EXPECT_NE(page->find(plain(e.text)), std::string::npos) << page_name << " does not name " << e.text;
        named[page_name].insert(plain(e.text));
        commands += e.kind == menu_entry_kind::item;
    }
    EXPECT_GT(commands, 100);
    // A term names one item, or several ("a ／ b") or a run of them ("a ～ b").
    const std::regex term(R"re(<dt>([^<]*)</dt>)re"), between(" ／ | ～ ");
    for (const auto& [name, names] : named)
        for (const std::string& text : matches(all.at(name), term))
            for (auto it = std::sregex_token_iterator(text.begin(), text.end(), between, -1);
                 it != std::sregex_token_iterator(); ++it) {
                const std::string item = plain(it->str().c_str());
                EXPECT_TRUE(names.count(item)) << name << " describes " << item << ", which its menu does not have";
            }
}

// Every mode section (a heading with an id on the mode pages) shows its window, but the story mode, whose
// separate program is not included.
TEST(HelpManual, EachModeSectionHasItsPicture) {
    const std::regex section(R"re(<h2 id="([^"]*)">)re");
    int sections = 0;
    for (const char* name : {"game-modes.html", "training-modes.html", "viewing.html"}) {
        const std::string html = read(kManual / name);
        const std::vector<std::string> ids = matches(html, section);
        EXPECT_FALSE(ids.empty()) << name;
        for (const std::string& id : ids) {
            const std::size_t start = html.find("<h2 id=\"" + id + "\">");
            const std::size_t end = html.find("<h2", start + 1);
            const std::string body = html.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (id == "story") continue;
            EXPECT_NE(body.find("<img src=\"images/"), std::string::npos) << name << "#" << id;
            ++sections;
        }
    }
    EXPECT_GE(sections, 20);
}

}  // namespace
