// Records written and read again, and readers fed thousands of damaged records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "format_test_util.h"
#include "platform/text_encoding.h"
#include "records/csa_filter.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"

namespace {

const char* const fixtures[] = {"variations.kif", "handicap.kif", "diagram.kif", "game.csa", "game.ki2", "utf8.kif",
                               "from_move_4.kifu"};

kifu_tree read_fixture(const std::string& name) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    EXPECT_NE(read_kifu_file(fixture_path(name), tree, shown), kifu_format::none) << name;
    return tree;
}

// Result nodes are written but not read back (the readers make no node for end words).
void drop_results(kifu_tree& tree) {
    std::vector<kifu_node*> stack{&tree.root()}, results;
    std::set<kifu_node*> seen;
    while (!stack.empty()) {
        kifu_node* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        if (n->kind == node_result) results.push_back(n);
        for (kifu_node* c : n->children()) stack.push_back(c);
    }
    for (kifu_node* r : results) tree.delete_node(r);
}

TEST(RecordRoundTrip, KifKeepsTheWholeTree) {
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        kifu_tree original = read_fixture(name);
        drop_results(original);
        std::string text;
        ASSERT_TRUE(kaki_kifu_filter().write(text, original, nullptr));
        kifu_tree back;
        kaki_kifu_filter f;
        ASSERT_TRUE(read_text(f, text, back)) << f.error() << "\n" << text;
        expect_same_tree(original, back);
    }
}

TEST(RecordRoundTrip, FixturesHoldWhatTheRoundTripShouldKeep) {
    const kifu_tree tree = read_fixture("variations.kif");
    EXPECT_EQ(tree.root().next()->children().size(), 2u) << "a variation at move 2";
    EXPECT_NE(tree.find_label("居飛車"), nullptr);
    EXPECT_EQ(tree.find_label("居飛車")->parents().size(), 1u);
    EXPECT_EQ(tree.find_label("居飛車")->next()->parents().size(), 2u) << "a goto link";
    EXPECT_EQ(tree.root().evals[0].value, 35);
    bool comment_seen = false;
    for (const kifu_node* n = tree.root().next(); n; n = n->next()) comment_seen |= n->comment == "表>と十\\ソ";
    EXPECT_TRUE(comment_seen);
    EXPECT_EQ(main_line(read_fixture("utf8.kif")), main_line(tree)) << "the UTF-8 copy reads through the retry";
}

TEST(RecordRoundTrip, CsaKeepsTheMainLine) {
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        kifu_tree original = read_fixture(name);
        drop_results(original);
        std::string text;
        ASSERT_TRUE(csa_filter().write(text, original, nullptr));
        kifu_tree back;
        csa_filter f;
        ASSERT_TRUE(read_text(f, text, back)) << f.error();
        EXPECT_TRUE(back.start() == original.start());
        EXPECT_EQ(main_moves(back), main_moves(original));
        EXPECT_EQ(main_line(back), main_line(original));
        const kifu_node* a = original.root().next();
        const kifu_node* b = back.root().next();
        for (; a && b; a = a->next(), b = b->next()) {
            EXPECT_EQ(a->time, b->time);
            EXPECT_EQ(a->comment, b->comment);
            EXPECT_EQ(a->evals, b->evals);
        }
    }
}

// One random change of a record text: a byte replaced, a range cut out, a line doubled or moved, a token of
// the formats put in, or the end cut off.
void mutate(std::string& text, std::mt19937& rng) {
    static const char* const tokens[] = {"変化：", "#% goto ", "#% label ", "同", "成", "不成", "打", "+", "-", "P1",
                                         "%TORYO", "'<comment>", "</comment>", "*<fight>", "**評価値 ", "▲", "△", "(", ")", "00",
                                         "\n", "手数--", "手合割：", "９ ８ ７ ６ ５ ４ ３ ２ １", "|", "+---", "\\"};
    if (text.empty()) text.push_back('x');
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::size_t at = pick(text.size());
    switch (rng() % 6) {
    case 0: text[at] = static_cast<char>(rng()); break;
    case 1: text.erase(at, 1 + pick(16)); break;
    case 2: {
        const std::size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
        text.insert(pick(text.size() + 1), line);
        break;
    }
    case 3: text.insert(at, tokens[pick(std::size(tokens))]); break;
    case 4: text.resize(at); break;
    default: text.insert(at, std::to_string(static_cast<int>(rng() % 200) - 20)); break;
    }
}

// FUZZ_SEED and FUZZ_ROUNDS (per fixture) run it longer by hand.
TEST(RecordRoundTrip, DamagedRecordsNeverCrashAReader) {
    std::mt19937 rng(std::getenv("FUZZ_SEED") ? std::atoi(std::getenv("FUZZ_SEED")) : 1213);
    int reads = 0, rewritten = 0;
    for (const char* name : fixtures) {
        std::string original;
        ASSERT_TRUE(read_whole_file(fixture_path(name), original));
        for (int round = 0, rounds = std::getenv("FUZZ_ROUNDS") ? std::atoi(std::getenv("FUZZ_ROUNDS")) : 600; round < rounds; ++round) {
            std::string bytes = original;
            for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) mutate(bytes, rng);
            const std::string text = decode_record_bytes(bytes);
            kifu_tree tree;
            kifu_node* shown = nullptr;
            if (read_kifu_text(text, tree, shown) != kifu_format::none) {
                ++reads;
                // Whatever reads must write a KIF that reads again.
                std::string kif;
                kaki_kifu_filter().write(kif, tree, shown);
                kifu_tree back;
                kaki_kifu_filter f;
                EXPECT_TRUE(read_text(f, kif, back)) << f.error() << "\n" << kif;
                rewritten += 1;
            }
            kifu_array array;
            read_csa_array(text, array);
            read_kif_array(text, array);
            read_ki2_array(text, array);
            std::string out;
            write_kif_array(array, out);
            write_csa_array(array, out);
        }
    }
    EXPECT_GT(reads, 100);
    EXPECT_EQ(rewritten, reads);
}

}  // namespace
