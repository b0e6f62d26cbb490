// Records in UTF-8 read whole, and a record that stops making sense says where and why instead of opening empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "format_test_util.h"
#include "platform/text_encoding.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records/record_loading.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* standard_rows[9] = {
    "|v香v桂v銀v金v玉v金v銀v桂v香|一", "| ・v飛 ・ ・ ・ ・ ・v角 ・|二", "|v歩v歩v歩v歩v歩v歩v歩v歩v歩|三",
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四", "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五", "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六",
    "| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七", "| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八", "| 香 桂 銀 金 玉 金 銀 桂 香|九"};

// A KIF record with names and a board diagram (rank rows replaced where given), then the moves.
std::string diagram_kif(const std::string& moves, const std::map<int, std::string>& rows = {}) {
    std::string text = "先手：先手の名前\n後手：後手の名前\n後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
                       "+---------------------------+\n";
    for (int rank = 1; rank <= 9; ++rank) text += (rows.count(rank) ? rows.at(rank) : standard_rows[rank - 1]) + std::string("\n");
    text += "+---------------------------+\n先手の持駒：なし\n手数----指手---------消費時間--\n" + moves;
    return text;
}

constexpr const char* two_moves = "   1 ７六歩(77)   ( 0:01/00:00:01)\n   2 ３四歩(33)   ( 0:02/00:00:02)\n";

// The same record as KI2: the diagram, then the moves without their numbers.
std::string diagram_ki2() {
    std::string text = diagram_kif("");
    text.resize(text.rfind("手数----"));
    return text + "▲７六歩 △３四歩\n";
}

class scratch {
public:
    scratch() : dir_(fs::temp_directory_path() / ("record_faults_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~scratch() { fs::remove_all(dir_); }
    std::string write_bytes(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    fs::path dir_;
};

TEST(RecordFaults, AUtf8DiagramRecordReadsWholeUnderEveryName) {
    scratch dir;
    kifu_tree expected;
    kaki_kifu_filter kif;
    ASSERT_TRUE(read_text(kif, diagram_kif(two_moves), expected)) << kif.error();
    ASSERT_EQ(main_moves(expected).size(), 2u);
    const std::string text = diagram_kif(two_moves);
    struct variant {
        const char* name;
        std::string bytes;
        kifu_format format = kifu_format::kif;
    };
    const std::string ki2 = diagram_ki2();
    const variant variants[] = {
        {"a.kif", text},
        {"b.kifu", text},
        {"c.kif", "\xEF\xBB\xBF" + to_crlf(text)},
        {"d.kif", utf8_to_cp932(to_crlf(text))},
        {"e.kifu", utf8_to_cp932(text)},  // a CP932 record under the UTF-8 name still reads
        {"f.ki2", ki2, kifu_format::ki2},
        {"g.ki2u", ki2, kifu_format::ki2},
        {"h.ki2", utf8_to_cp932(to_crlf(ki2)), kifu_format::ki2},
        {"i.ki2u", "\xEF\xBB\xBF" + ki2, kifu_format::ki2},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string path = dir.write_bytes(v.name, v.bytes);
        kifu_tree tree;
        kifu_node* shown = nullptr;
        std::string error;
        ASSERT_EQ(read_record_file(path, tree, shown, error), v.format) << error;
        EXPECT_EQ(tree.first_name, "先手の名前");
        EXPECT_EQ(tree.second_name, "後手の名前");
        EXPECT_TRUE(tree.start() == expected.start());
        EXPECT_EQ(main_line(tree), main_line(expected));
        kifu_array array;
        ASSERT_TRUE(load_kifu_array_by_extension(path, array));
        EXPECT_EQ(array.player_name(0), "先手の名前");
        EXPECT_EQ(array.size(), 3);
    }
    // The garbled reading of UTF-8 bytes is no record: the CP932 decoding of a diagram row holds no pieces.
    kifu_tree garbled;
    EXPECT_FALSE(read_text(kif, cp932_to_utf8(text), garbled));
}

struct fault_case {
    const char* what;
    std::string text;
    const char* error;  // the start of the error the reader gives
};

TEST(RecordFaults, AFaultIsReportedWithItsLine) {
    const fault_case cases[] = {
        {"three kings", diagram_kif(two_moves, {{5, "| ・ ・ ・ ・ 玉 ・ ・ ・ ・|五"}}),
         "line 14: a second king of one side"},
        {"二歩", diagram_kif(two_moves, {{5, "| ・ ・ ・ ・ 歩 ・ ・ ・ ・|五"}, {7, "| 歩 歩 歩 歩 歩 歩 歩 歩 ・|七"}}),
         "line 4: a board diagram with two of the first player's pawns on file 5 (二歩)"},
        {"pawn on rank 1",
         diagram_kif(two_moves, {{1, "|v香v桂v銀v金v玉v金v銀v桂 歩|一"}, {9, "| 香 桂 銀 金 玉 金 銀 桂 香|九"},
                                 {7, "| 歩 歩 歩 歩 歩 歩 歩 歩 ・|七"}}),
         "line 4: a board diagram with a first player's pawn on the last rank"},
        {"a square of no piece", diagram_kif(two_moves, {{4, "| ・ ・ ・ ・ 犬 ・ ・ ・ ・|四"}}),
         "line 9: a board diagram square that holds no piece"},
        {"a short rank", diagram_kif(two_moves, {{6, "| ・ ・|"}}), "line 11: a board diagram rank"},
        {"unknown handicap", "手合割：九枚落ち\n手数----指手--\n   1 ７六歩(77)\n", "line 1: an unknown handicap"},
        {"too many pawns in hand", "先手の持駒：歩十九\n手数----指手--\n", "line 1: more pieces of one kind"},
        {"an illegal first move", diagram_kif("   1 ７五歩(77)\n"), "line 18: an illegal move"},
        {"同 at ply 1", diagram_kif("   1 同　歩(77)\n"), "line 18: a move text that does not read"},
        {"an unreadable move", diagram_kif(std::string(two_moves) + "   3 ☆☆☆\n"), "line 20: a move text"},
    };
    scratch dir;
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        kifu_tree tree;
        kaki_kifu_filter kif;
        EXPECT_FALSE(read_text(kif, c.text, tree));
        EXPECT_EQ(kif.error().rfind(c.error, 0), 0u) << kif.error();
        // The same through a file under each KIF name, in both encodings: an error, never an empty record.
        for (const char* name : {"f.kif", "f.kifu"})
            for (const std::string& bytes : {c.text, utf8_to_cp932(c.text)}) {
                const std::string path = dir.write_bytes(name, bytes);
                std::string error;
                kifu_node* shown = nullptr;
                EXPECT_EQ(read_record_file(path, tree, shown, error), kifu_format::none) << name;
                EXPECT_EQ(error.rfind(c.error, 0), 0u) << name << ": " << error;
            }
    }
    // The KI2 reader gives the header's faults alike.
    kifu_tree tree;
    kaki_ki2_filter ki2;
    EXPECT_FALSE(read_text(ki2, cases[0].text, tree));
    EXPECT_EQ(ki2.error().rfind(cases[0].error, 0), 0u) << ki2.error();
}

}  // namespace
