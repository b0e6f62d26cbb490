// The pieces the filters share (comment lines, tag blocks), finding the format of a text, the encodings of
// record files and reading by extension.
#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "format_test_util.h"
#include "records/csa_filter.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records/record_loading.h"
#include "platform/text_encoding.h"

namespace {

TEST(KifuFilter, SplitCrLfLines) {
    struct split_case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a", {"a"}},
        {"", {}},
        {"\r\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\nb\rc", {"a\nb\rc"}},
    };
    for (const split_case& c : cases) {
        std::vector<std::string> pieces;
        split_crlf_lines(c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    EXPECT_EQ(comment_lines("a\nb\r\nc"), (std::vector<std::string>{"a", "b", "c"})) << "a bare LF breaks a line too";
}

TEST(KifuFilter, TagBlocks) {
    std::vector<std::string> words;
    ASSERT_TRUE(extract_tag_block("'<fight>-120 ７六歩 ３四歩</fight>", "<fight>", "</fight>", words));
    EXPECT_EQ(words, (std::vector<std::string>{"-120", "７六歩", "３四歩"}));
    words.clear();
    ASSERT_TRUE(extract_tag_block("<fight>1  2 </fight>", "<fight>", "</fight>", words));
    EXPECT_EQ(words, (std::vector<std::string>{"1", "", "2"}));
    words.clear();
    EXPECT_FALSE(extract_tag_block("<fight>1 2", "<fight>", "</fight>", words));
    EXPECT_FALSE(extract_tag_block("</fight><fight>", "<fight>", "</fight>", words));
    std::string whole;
    ASSERT_TRUE(extract_tag_block_csa("'<comment>a b</comment>", "<comment>", "</comment>", whole));
    EXPECT_EQ(whole, "a b");
}

TEST(KifuFilter, FindingTheFormat) {
    struct format_case {
        const char* name;
        std::string text;
        kifu_format format;
    } cases[] = {
        {"an empty text is CSA", "", kifu_format::csa},
        {"comments and version lines are CSA", "'comment\nV2.2\n$EVENT:x\n", kifu_format::csa},
        {"a CSA record", "PI\n+\n+7776FU\n", kifu_format::csa},
        {"a KIF record", "手合割：平手\n手数----指手--\n   1 ７六歩(77)\n", kifu_format::kif},
        {"a KI2 record", "先手：A\n▲７六歩 △３四歩\n", kifu_format::ki2},
        {"a plain sentence is no record", "今日は良い天気です。\n", kifu_format::none},
        {"ASCII garbage is no record", "hello world\n", kifu_format::none},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        kifu_tree tree;
        kifu_node* shown = nullptr;
        EXPECT_EQ(read_kifu_text(c.text, tree, shown), c.format);
    }
}

TEST(KifuFilter, EncodingsOfRecordFiles) {
    TempFolder folder;
    const std::string kif = "手合割：平手\r\n先手：羽生\r\n手数----指手--\r\n   1 ７六歩(77)\r\n";
    struct file_case {
        const char* name;
        std::string file;
        std::string bytes;
    } cases[] = {
        {"CP932", "a.kif", utf8_to_cp932(kif)},
        {"UTF-8 through the retry", "b.kif", kif},
        {"UTF-8 with a BOM and Ctrl-Z", "c.kif", "\xef\xbb\xbf" + kif + "\x1a"},
        {"UTF-8 by its extension", "d.kifu", kif},
        {"CP932 in a .kifu file", "e.kifu", utf8_to_cp932(kif)},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        kifu_tree tree;
        ASSERT_TRUE(load_kifu_tree_by_extension(folder.write(c.file, c.bytes), tree));
        EXPECT_EQ(tree.first_name, "羽生");
        EXPECT_EQ(main_line(tree).size(), 1u);
    }
    const std::string csa = "'CSA encoding=UTF-8\r\nN+羽生\r\nPI\r\n+\r\n+7776FU\r\n";
    kifu_tree tree;
    kifu_node* shown = nullptr;
    csa_filter f;
    ASSERT_TRUE(f.read_file(folder.write("v3.csa", csa), tree, shown));
    EXPECT_EQ(tree.first_name, "羽生") << "the encoding line chooses UTF-8";
    // The batch readers make no retry, but UTF-8 bytes are taken for what they are.
    kifu_array array;
    EXPECT_TRUE(load_kifu_array_by_extension(folder / "b.kif", array));
    EXPECT_TRUE(load_kifu_array_by_extension(folder / "a.kif", array));
    EXPECT_TRUE(load_kifu_array_by_extension(folder / "d.kifu", array));
}

TEST(KifuFilter, ReadingByExtension) {
    TempFolder folder;
    const std::string csa = folder.write("g.csa", "PI\r\n+\r\n+7776FU\r\n");
    folder.write("g.CSA", "PI\r\n+\r\n+7776FU\r\n");
    folder.write("g.ki2", utf8_to_cp932("▲７六歩 △３四歩\r\n"));
    folder.write("g.txt", "PI\r\n+\r\n");
    folder.write("csa", "PI\r\n+\r\n");
    kifu_tree tree;
    kifu_array array;
    EXPECT_TRUE(load_kifu_tree_by_extension(csa, tree));
    EXPECT_TRUE(load_kifu_array_by_extension(csa, array));
    EXPECT_EQ(array.size(), 2);
    for (const char* refused : {"g.CSA", "g.txt", "csa"}) {
        EXPECT_FALSE(load_kifu_tree_by_extension(folder / refused, tree)) << refused;
        EXPECT_FALSE(load_kifu_array_by_extension(folder / refused, array)) << refused;
    }
    EXPECT_FALSE(load_kifu_tree_by_extension("a.c", tree));
    EXPECT_TRUE(load_kifu_tree_by_extension(folder / "g.ki2", tree));
    EXPECT_EQ(main_line(tree).size(), 2u);
    EXPECT_FALSE(load_kifu_tree_by_extension(folder / "missing.kif", tree));

    kifu_node* shown = nullptr;
    std::string error;
    EXPECT_EQ(read_record_file(folder / "g.txt", tree, shown, error), kifu_format::csa) << "found by trying";
    EXPECT_EQ(read_record_file(folder.write("bad.kif", "1 ７五歩(77)\n"), tree, shown, error), kifu_format::none);
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

}  // namespace
