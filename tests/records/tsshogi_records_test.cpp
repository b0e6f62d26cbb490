// Records written by tsshogi, an independent shogi library (tests/tools/tsshogi_records.mjs made the corpus):
// every record opens, with tsshogi's start position, main line and (KIF) variations.
#include <gtest/gtest.h>

#include <fstream>

#include "../platform/temp_folder.h"
#include "core/sfen.h"
#include "format_test_util.h"
#include "platform/text_encoding.h"
#include "records/kifu_array.h"
#include "records/record_loading.h"

namespace {

struct corpus_record {
    std::string name, format, sfen, text;
    bool utf8 = false;
    std::vector<std::string> lines;
};

// The JSON string starting at s[i] (at its opening quote); i moves past its closing quote.
std::string json_string(const std::string& s, std::size_t& i) {
    std::string out;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'r') out += '\r';
        else if (c == 'u') {
            // Only control characters are written as \u escapes here.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16));
            i += 4;
        } else out += c;
    }
    ++i;
    return out;
}

// One line of the corpus; the fields are known, so a small reader does.
corpus_record parse_record(const std::string& line) {
    corpus_record r;
    std::size_t i = 1;
    while (i < line.size() && line[i] == '"') {
        const std::string key = json_string(line, i);
        ++i;  // ':'
        if (line[i] == '"') {
            const std::string value = json_string(line, i);
            if (key == "name") r.name = value;
            if (key == "format") r.format = value;
            if (key == "sfen") r.sfen = value;
            if (key == "text") r.text = value;
        } else if (line[i] == '[') {
            for (++i; line[i] == '"';) {
                r.lines.push_back(json_string(line, i));
                if (line[i] == ',') ++i;
            }
            ++i;  // ']'
        } else {
            r.utf8 = line.compare(i, 4, "true") == 0;
            i = line.find_first_of(",}", i);
        }
        if (i < line.size() && line[i] == ',') ++i;
    }
    return r;
}

// Every line of the tree from the root to a leaf, depth first, children in order, in USI.
void tree_lines(const kifu_node& node, const std::string& prefix, std::vector<std::string>& out) {
    bool any = false;
    for (const kifu_node* c : node.children()) {
        if (c->kind != node_move) continue;
        any = true;
        const std::string usi = move_to_usi(c->engine_move());
        tree_lines(*c, prefix.empty() ? usi : prefix + " " + usi, out);
    }
    if (!any) out.push_back(prefix);
}

TEST(TsshogiRecords, EveryRecordOpensWithTheSameGame) {
    std::ifstream in(fixture_path("tsshogi_records.jsonl"));
    ASSERT_TRUE(in);
    TempFolder folder;
    int records = 0, with_variations = 0;
    for (std::string line; std::getline(in, line);) {
        const corpus_record r = parse_record(line);
        SCOPED_TRACE(r.name + " (" + r.format + (r.utf8 ? ", UTF-8)" : ", CP932)"));
        ASSERT_FALSE(r.lines.empty());
        ++records;
        // UTF-8 KIF and KI2 files take the extensions that say so; a UTF-8 CSA file reads through the retry.
        const std::string extension = r.format == "csa" ? ".csa" : r.utf8 ? "." + r.format + "u" : "." + r.format;
        const std::string text = to_crlf(r.text);
        const std::string path = folder.write(r.name + extension, r.utf8 ? text : utf8_to_cp932(text));
        kifu_tree tree;
        kifu_node* shown = nullptr;
        std::string error;
        ASSERT_NE(read_record_file(path, tree, shown, error), kifu_format::none) << error << "\n" << r.text;

        piece_list list;
        int side = 0;
        ASSERT_TRUE(parse_sfen(r.sfen, list, side));
        kifu_position start;
        ASSERT_TRUE(start.set(list, side));
        EXPECT_TRUE(start == tree.start());

        std::vector<std::string> ours;
        tree_lines(tree.root(), "", ours);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours[0], r.lines[0]) << "the main line";
        // The batch readers make no encoding retry: a UTF-8 CSA file is not theirs.
        if (!(r.format == "csa" && r.utf8)) {
            kifu_array array;
            ASSERT_TRUE(load_kifu_array_by_extension(path, array));
            std::string main;
            for (int i = 1; i < array.size(); ++i) main += (i > 1 ? " " : "") + move_to_usi(array.move_at(i));
            EXPECT_EQ(main, r.lines[0]) << "the batch record's main line";
        }
        // CSA has no variations, and the KI2 reader reads the main line only.
        if (r.format == "kif") {
            EXPECT_EQ(ours, r.lines);
            with_variations += r.lines.size() > 1;
        }
    }
    EXPECT_GE(records, 200);
    EXPECT_GT(with_variations, 20);
}

}  // namespace
