// Records saved from the middle of a game: a diagram, "手数＝N" and moves numbered on from N (the common form),
// or numbered from 1 (the old form), read in every encoding, write in the common form and read back the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "format_test_util.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records/record_loading.h"

namespace fs = std::filesystem;

namespace {

// The position after ▲７六歩 △３四歩 ▲２六歩 △８四歩 (後手 to move after ▲２六歩 with ８四歩 not yet played).
std::string diagram(bool second_to_move) {
    return std::string("手合割：平手\n先手：甲\n後手：乙\n後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
                       "+---------------------------+\n"
                       "|v香v桂v銀v金v玉v金v銀v桂v香|一\n"
                       "| ・v飛 ・ ・ ・ ・ ・v角 ・|二\n") +
           (second_to_move ? "|v歩v歩v歩v歩v歩v歩 ・v歩v歩|三\n| ・ ・ ・ ・ ・ ・v歩 ・ ・|四\n"
                           : "|v歩 ・v歩v歩v歩v歩 ・v歩v歩|三\n| ・v歩 ・ ・ ・ ・v歩 ・ ・|四\n") +
           "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n"
           "| ・ ・ 歩 ・ ・ ・ ・ 歩 ・|六\n"
           "| 歩 歩 ・ 歩 歩 歩 歩 ・ 歩|七\n"
           "| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八\n"
           "| 香 桂 銀 金 玉 金 銀 桂 香|九\n"
           "+---------------------------+\n先手の持駒：なし\n";
}

std::string numbered(int first, const std::vector<std::string>& moves) {
    std::string text = "手数----指手---------消費時間--\n";
    for (std::size_t i = 0; i < moves.size(); ++i) text += std::to_string(first + static_cast<int>(i)) + " " + moves[i] + "\n";
    return text;
}

const std::vector<std::string> first_moves = {"２五歩(26)", "８五歩(84)", "７八金(69)", "３二金(41)"};
const std::vector<std::string> second_moves = {"８四歩(83)", "２五歩(26)", "８五歩(84)"};

class scratch {
public:
    scratch() : dir_(fs::temp_directory_path() / ("record_start_ply_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~scratch() { fs::remove_all(dir_); }
    // The text as a file: CP932 with CR LF (".kif"), UTF-8 (".kifu"), or UTF-8 after a BOM under a ".kif" name.
    std::string write(const std::string& name, const std::string& text, const char* form) const {
        const std::string path = (dir_ / name).string();
        if (std::string(form) == "cp932")
            EXPECT_TRUE(write_record_file(path, text));
        else
            std::ofstream(path, std::ios::binary) << (std::string(form) == "bom" ? "\xEF\xBB\xBF" : "") << text;
        return path;
    }

private:
    fs::path dir_;
};

TEST(RecordStartPly, ARecordFromTheMiddleOfAGameReadsAndRoundTrips) {
    struct start_case {
        const char* name;
        std::string text;
        int start_ply;      // what the record reads as
        int second_moves;   // 1 when 後手 is to move at the diagram
    };
    const start_case cases[] = {
        {"手数＝4 and moves numbered on", diagram(false) + "手数＝4  △８四歩(83)  まで\n" + numbered(5, first_moves), 4, 0},
        {"moves numbered on without 手数", diagram(false) + numbered(5, first_moves), 4, 0},
        {"手数=4 in ASCII", diagram(false) + "手数=4\n" + numbered(5, first_moves), 4, 0},
        {"the old form: 手数＝4 and moves numbered from 1", diagram(false) + "手数＝4\n" + numbered(1, first_moves), 0, 0},
        {"the old form without 手数", diagram(false) + numbered(1, first_moves), 0, 0},
        {"後手番 after 手数＝3", diagram(true) + "手数＝3\n後手番\n" + numbered(4, second_moves), 3, 1},
        {"後手番 without 手数", diagram(true) + "後手番\n" + numbered(4, second_moves), 3, 1},
        {"a variation numbered on", diagram(false) + "手数＝4\n" + numbered(5, first_moves) + "変化：6手\n6 ３二金(41)\n", 4, 0},
    };
    scratch dir;
    for (const start_case& c : cases) {
        for (const char* form : {"cp932", "utf8", "bom"}) {
            SCOPED_TRACE(std::string(c.name) + " / " + form);
            const std::string path = dir.write(std::string(form) == "utf8" ? "record.kifu" : "record.kif", c.text, form);
            kifu_tree tree;
            kifu_node* shown = nullptr;
            std::string error;
            ASSERT_EQ(read_record_file(path, tree, shown, error), kifu_format::kif) << error;
            EXPECT_EQ(tree.start_ply, c.start_ply);
            EXPECT_EQ(tree.start().side(), c.second_moves ? -1 : 0);
            EXPECT_EQ(main_moves(tree).size(), c.second_moves ? second_moves.size() : first_moves.size());
            EXPECT_EQ(tree.root().next()->notation, c.second_moves ? "△８四歩" : "▲２五歩");
            kifu_array array;
            ASSERT_TRUE(load_kifu_array_by_extension(path, array));
            EXPECT_EQ(array.size(), static_cast<int>(main_moves(tree).size()) + 1);

            // Written, the record keeps its numbers: the diagram, 手数＝N and the moves on from N + 1.
            std::string out;
            kaki_kifu_filter kif;
            kif.write(out, tree, nullptr);
            const int first = c.start_ply + 1;
            EXPECT_NE(out.find(std::string("|") + (c.second_moves ? "v歩v歩v歩v歩v歩v歩 ・v歩v歩|三" : "v歩 ・v歩v歩v歩v歩 ・v歩v歩|三")),
                      std::string::npos) << out;
            if (c.start_ply > 0) {
                EXPECT_NE(out.find("手数＝" + std::to_string(c.start_ply) + "\n"), std::string::npos) << out;
            }
            EXPECT_NE(out.find(std::to_string(first) + " " + (c.second_moves ? "８四歩(83)" : "２五歩(26)")), std::string::npos) << out;
            EXPECT_EQ(out.find("後手番") != std::string::npos, c.second_moves == 1) << out;
            kifu_tree back;
            ASSERT_TRUE(read_text(kif, out, back)) << kif.error() << "\n" << out;
            expect_same_tree(tree, back);
        }
    }
}

TEST(RecordStartPly, NumbersThatDoNotFitTheStartAreRefused) {
    const std::pair<const char*, std::string> cases[] = {
        {"手数＝4 and a first move numbered 7", diagram(false) + "手数＝4\n" + numbered(7, first_moves)},
        {"a move number that skips ahead after the start", diagram(false) + numbered(5, {"２五歩(26)"}) + "7 ７八金(69)\n"},
        {"a variation before the record's start", diagram(false) + numbered(5, first_moves) + "変化：3手\n3 ３二金(41)\n"},
        {"a first move numbered on without a diagram", std::string("手合割：平手\n") + numbered(5, {"７六歩(77)"})},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        kifu_tree tree;
        kaki_kifu_filter kif;
        EXPECT_FALSE(read_text(kif, text, tree));
    }
}

// KI2 moves carry no numbers: "手数＝N" under the diagram tells the start, and the writer's KIF numbers on.
TEST(RecordStartPly, AKi2RecordFromTheMiddleOfAGameKeepsItsStart) {
    kifu_tree tree;
    kaki_ki2_filter ki2;
    ASSERT_TRUE(read_text(ki2, diagram(false) + "手数＝4\n▲２五歩 △８五歩\nまで6手で中断\n", tree)) << ki2.error();
    EXPECT_EQ(tree.start_ply, 4);
    EXPECT_EQ(main_line(tree), (std::vector<std::string>{"▲２五歩", "△８五歩", "中断"}));
    std::string out;
    kaki_kifu_filter kif;
    kif.write(out, tree, nullptr);
    EXPECT_NE(out.find("   5 ２五歩(26)"), std::string::npos) << out;
    EXPECT_NE(out.find("   7 中断"), std::string::npos) << out;
}

}  // namespace
