// Every result kind written and read again in every format and encoding: a record never loses how it ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "format_test_util.h"
#include "platform/text_encoding.h"
#include "records/csa_filter.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records/notation.h"
#include "records/record_loading.h"

namespace fs = std::filesystem;

namespace {

// The CSA word each result is written as; a foul names the side that committed it (here the second player, for
// a win of the first player, who is to move after two moves).
constexpr const char* csa_words[result_code_count] = {"%CHUDAN", "%TORYO",    "%JISHOGI",        "%SENNICHITE",
                                                      "%TSUMI",  "%TIME_UP",  "%-ILLEGAL_ACTION", "%+ILLEGAL_ACTION",
                                                      "%ERROR",  "%KACHI"};

constexpr const char* opening = "   1 ７六歩(77)   ( 0:01/00:00:01)\n   2 ３四歩(33)   ( 0:02/00:00:02)\n";

std::string kif_text(int code) {
    return std::string("手合割：平手\n先手：甲\n後手：乙\n手数----指手---------消費時間--\n") + opening + "   3 " +
           result_name(code) + "\n";
}

// KI2 records say how a game ended in their closing line only.
std::string ki2_text(int code) {
    return std::string("先手：甲\n後手：乙\n▲７六歩 △３四歩\nまで2手で") +
           (code == result_resign ? "後手の勝ち" : result_name(code)) + "\n";
}

class scratch {
public:
    scratch() : dir_(fs::temp_directory_path() / ("record_results_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~scratch() { fs::remove_all(dir_); }
    // Writes the text (UTF-8, LF) as a record file: CP932 with CR LF, or its UTF-8 bytes as they are.
    std::string write(const std::string& name, const std::string& text, bool utf8) const {
        const std::string path = (dir_ / name).string();
        if (utf8)
            std::ofstream(path, std::ios::binary) << text;
        else
            EXPECT_TRUE(write_record_file(path, text));
        return path;
    }

private:
    fs::path dir_;
};

// The result node that ends the main line; null when the line ends with a move.
const kifu_node* end_result(const kifu_tree& tree) {
    const kifu_node* last = &tree.root();
    while (last->next()) last = last->next();
    return last->kind == node_result ? last : nullptr;
}

// Reads a file into a tree and a batch record and checks both end with the result (the same code, or for a
// foul written in CSA, which names the loser, the same winner).
void expect_result(const std::string& path, int code, bool exact_code) {
    SCOPED_TRACE(path);
    kifu_tree tree;
    kifu_node* shown = nullptr;
    std::string error;
    ASSERT_NE(read_record_file(path, tree, shown, error), kifu_format::none) << error;
    EXPECT_EQ(tree.first_name, "甲");
    EXPECT_EQ(main_moves(tree).size(), 2u);
    const kifu_node* result = end_result(tree);
    ASSERT_NE(result, nullptr);
    if (exact_code) {
        EXPECT_EQ(result->result_code, code);
    }
    EXPECT_EQ(result->result_winner(), result_winner_of(code, 0));
    EXPECT_EQ(result->notation, result_name(result->result_code));

    kifu_array array;
    ASSERT_TRUE(load_kifu_array_by_extension(path, array));
    EXPECT_EQ(array.size(), 3);
    if (exact_code) {
        EXPECT_EQ(array.result_code, code);
    }
    EXPECT_EQ(result_winner_of(array.result_code, array.result_side), result_winner_of(code, 0));
}

TEST(RecordResults, EveryResultSurvivesEveryFormatAndEncoding) {
    scratch dir;
    for (int code = 0; code < result_code_count; ++code) {
        SCOPED_TRACE(result_name(code));
        kifu_tree tree;
        kaki_kifu_filter kif;
        ASSERT_TRUE(read_text(kif, kif_text(code), tree)) << kif.error();
        std::string kif_out, csa_out;
        kif.write(kif_out, tree, nullptr);
        csa_filter().write(csa_out, tree, nullptr);
        EXPECT_NE(kif_out.find(std::string(" ") + result_name(code) + "\n"), std::string::npos) << kif_out;
        EXPECT_NE(csa_out.find(std::string("\n") + csa_words[code] + "\n"), std::string::npos) << csa_out;
        // The batch record's writers say the same.
        kifu_array array;
        ASSERT_TRUE(read_kif_array(kif_text(code), array));
        std::string kif_array_out, csa_array_out;
        write_kif_array(array, kif_array_out);
        write_csa_array(array, csa_array_out);
        // And the CSA record written as KIF again: the way back keeps the result too.
        kifu_tree from_csa;
        csa_filter csa;
        ASSERT_TRUE(read_text(csa, csa_out, from_csa)) << csa.error();
        std::string kif_from_csa;
        kif.write(kif_from_csa, from_csa, nullptr);

        const bool foul = code == result_foul_win || code == result_foul_loss;
        for (const bool utf8 : {false, true}) {
            SCOPED_TRACE(utf8 ? "UTF-8" : "CP932");
            const std::string u = utf8 ? "u" : "";
            expect_result(dir.write("read.kif" + u, kif_text(code), utf8), code, true);
            expect_result(dir.write("read.ki2" + u, ki2_text(code), utf8), code, true);
            expect_result(dir.write("written.kif" + u, kif_out, utf8), code, true);
            expect_result(dir.write("written.csa", csa_out, utf8), code, !foul);
            expect_result(dir.write("array.kif" + u, kif_array_out, utf8), code, true);
            expect_result(dir.write("array.csa", csa_array_out, utf8), code, !foul);
            expect_result(dir.write("from_csa.kif" + u, kif_from_csa, utf8), code, !foul);
            // A UTF-8 file under a CP932 name is found out by its bytes.
            if (utf8) expect_result(dir.write("plain.kif", kif_out, true), code, true);
        }
    }
}

TEST(RecordResults, AResultBeforeAnyMoveReads) {
    for (const char* word : {"%CHUDAN", "%TORYO", "%SENNICHITE", "%KACHI"}) {
        SCOPED_TRACE(word);
        kifu_tree tree;
        csa_filter csa;
        ASSERT_TRUE(read_text(csa, std::string("N+甲\nN-乙\nPI\n+\n") + word + "\n", tree)) << csa.error();
        ASSERT_NE(tree.root().next(), nullptr);
        EXPECT_EQ(tree.root().next()->kind, node_result);
        kifu_array array;
        ASSERT_TRUE(read_csa_array(std::string("PI\n+\n") + word + "\n", array));
        EXPECT_EQ(array.result_code, tree.root().next()->result_code);
    }
}

TEST(RecordResults, AVariationKeepsItsOwnEndAndTheMainLineItsResult) {
    const std::string text = std::string("手数----指手---------消費時間--\n") + opening +
                             "   3 投了\n\n変化：2手\n   2 ８四歩(83)   ( 0:00/00:00:00)\n   3 千日手\n";
    kifu_tree tree;
    kaki_kifu_filter kif;
    ASSERT_TRUE(read_text(kif, text, tree)) << kif.error();
    ASSERT_NE(end_result(tree), nullptr);
    EXPECT_EQ(end_result(tree)->result_code, result_resign);
    const kifu_node* second = tree.root().next()->child_at(1);
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(second->children().empty());
    EXPECT_EQ(second->children().front()->result_code, result_repetition);
    // Written and read again, both ends stay where they were.
    std::string out;
    kif.write(out, tree, nullptr);
    kifu_tree back;
    ASSERT_TRUE(read_text(kif, out, back)) << kif.error() << "\n" << out;
    expect_same_tree(tree, back);
    kifu_array array;
    ASSERT_TRUE(read_kif_array(text, array));
    EXPECT_EQ(array.result_code, result_resign);
}

}  // namespace

namespace {

// A KI2 record with no move says how it ended in its closing line alone, and CSA keeps it.
TEST(RecordResults, AKi2RecordWithoutMovesKeepsItsResult) {
    for (int code = 0; code < result_code_count; ++code) {
        for (const bool winner_named : {false, true}) {
            if (winner_named && code != result_resign) continue;
            const std::string ending = winner_named ? "後手の勝ち" : result_name(code);
            SCOPED_TRACE(ending);
            kifu_tree tree;
            kaki_ki2_filter ki2;
            ASSERT_TRUE(read_text(ki2, "先手：甲\n後手：乙\nまで0手で" + ending + "\n", tree)) << ki2.error();
            EXPECT_EQ(tree.first_name, "甲");
            const kifu_node* result = end_result(tree);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->result_code, code);
            std::string csa_out;
            csa_filter().write(csa_out, tree, nullptr);
            EXPECT_NE(csa_out.find(std::string("\n") + csa_words[code] + "\n"), std::string::npos) << csa_out;
        }
    }
}

// A foul read from CSA, which names the side that committed it, is named the same in every view: the KIF word
// (concerning the side to move), the result text the record list and the tool show, and CSA written again.
TEST(RecordResults, AFoulNamesTheSameLoserInEveryView) {
    struct foul_case {
        const char* moves;
        const char* word;
        const char* kif_name;
        int winner;
    };
    const foul_case cases[] = {
        {"+7776FU\n", "%+ILLEGAL_ACTION", "反則勝ち", 2},
        {"+7776FU\n", "%-ILLEGAL_ACTION", "反則負け", 1},
        {"", "%+ILLEGAL_ACTION", "反則負け", 2},
        {"", "%-ILLEGAL_ACTION", "反則勝ち", 1},
        {"+7776FU\n-3334FU\n", "%-ILLEGAL_ACTION", "反則勝ち", 1},
    };
    for (const foul_case& c : cases) {
        const std::string text = std::string("N+甲\nN-乙\nPI\n+\n") + c.moves + c.word + "\n";
        SCOPED_TRACE(text);
        kifu_tree tree;
        csa_filter csa;
        ASSERT_TRUE(read_text(csa, text, tree)) << csa.error();
        const kifu_node* result = end_result(tree);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->result_winner(), c.winner);
        EXPECT_EQ(result->result_text(), c.kif_name);
        std::string kif_out, csa_out;
        kaki_kifu_filter kif;
        kif.write(kif_out, tree, nullptr);
        EXPECT_NE(kif_out.find(std::string(" ") + c.kif_name + "\n"), std::string::npos) << kif_out;
        csa.write(csa_out, tree, nullptr);
        EXPECT_NE(csa_out.find(std::string("\n") + c.word + "\n"), std::string::npos) << csa_out;
        kifu_tree back;
        ASSERT_TRUE(read_text(kif, kif_out, back)) << kif.error();
        ASSERT_NE(end_result(back), nullptr);
        EXPECT_EQ(end_result(back)->result_text(), c.kif_name);
        EXPECT_EQ(end_result(back)->result_winner(), c.winner);
    }
}

}  // namespace
