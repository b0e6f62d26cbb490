// The menu template as a keyboard user meets it: within each menu, every item and submenu that has a mnemonic
// has one of its own, so that Alt and the letter always reach one command.
#include "res/command_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

// The mnemonic of a menu text ("終了(&X)" -> 'X'), upper case; 0 when it has none.
char mnemonic(const char* text) {
    for (const char* p = text; p && *p; ++p)
        if (*p == '&' && p[1] && p[1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
    return 0;
}

TEST(CommandTable, MnemonicsAreUniqueInEachMenu) {
    struct menu {
        std::string name;
        std::map<char, std::vector<std::string>> by_key;
    };
    std::vector<menu> open{{"menu bar", {}}};
    std::vector<menu> closed;
    for (const menu_entry& e : main_menu_template()) {
        if (e.kind == menu_entry_kind::item || e.kind == menu_entry_kind::popup)
            if (char key = mnemonic(e.text))
                open.back().by_key[key].push_back(e.text);
        if (e.kind == menu_entry_kind::popup)
            open.push_back({e.text, {}});
        if (e.kind == menu_entry_kind::end_popup) {
            closed.push_back(open.back());
            open.pop_back();
        }
    }
    ASSERT_EQ(open.size(), 1u) << "every submenu is closed";
    closed.push_back(open.back());
    EXPECT_GT(closed.size(), 10u);
    for (const menu& m : closed)
        for (const auto& [key, texts] : m.by_key) {
            std::string all;
            for (const std::string& t : texts)
                all += " " + t;
            EXPECT_EQ(texts.size(), 1u) << m.name << ": (" << key << ") is taken by" << all;
        }
}

} // namespace
