// The CSA reader and writer: the format's edge cases, the records other servers write, golden output and the
// comment escape on CP932 bytes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "../platform/temp_folder.h"
#include "format_test_util.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records_test_util.h"

namespace {

int board_pieces(const kifu_position& p) {
    int n = 0;
    for (int f = 1; f <= 9; ++f)
        for (int r = 1; r <= 9; ++r) n += p.at(f, r) >= 0;
    return n;
}

int hand_count(const kifu_position& p, int side) {
    int n = 0;
    for (int kind : {2, 4, 7, 8, 10, 12, 14}) n += p.hand(kind, side).count;
    return n;
}

int move_count(const kifu_tree& tree) { return static_cast<int>(main_moves(tree).size()); }

const kifu_node* last_node(const kifu_tree& tree) { return const_cast<kifu_tree&>(tree).root().line_end(); }

struct csa_case {
    const char* name;
    const char* text;
    bool reads;
    std::function<void(const kifu_tree&)> check;
};

const csa_case csa_cases[] = {
    {"empty text: no pieces placed", "", true,
     [](const kifu_tree& t) { EXPECT_EQ(board_pieces(t.start()), 0); }},
    {"PI gives the standard setup", "PI\n+\n", true,
     [](const kifu_tree& t) { EXPECT_TRUE(t.start() == kifu_position()); }},
    {"PI with pieces taken away gives the handicap", "PI82HI22KA\n-\n-3334FU\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(t.handicap, 5);
         EXPECT_EQ(t.start().at(8, 2), -1);
         EXPECT_EQ(move_count(t), 1);
     }},
    {"PI taking away a piece that is not there", "PI55FU\n+\n", false, nullptr},
    {"board squares in piece lines place pieces", "P+59OU57FU\nP-51OU\n+\n+5756FU\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(board_pieces(t.start()), 3);
         EXPECT_EQ(move_count(t), 1);
     }},
    {"00AL gives the remaining pieces to the hand", "P+59OU\nP-51OU\nP-00AL\n+\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(hand_count(t.start(), -1), 38);
         EXPECT_EQ(hand_count(t.start(), 0), 0);
     }},
    {"no side line and one move: a record without moves", "PI\n+7776FU\n", true,
     [](const kifu_tree& t) { EXPECT_EQ(move_count(t), 0); }},
    {"no side line and two moves", "PI\n+7776FU\n-3334FU\n", false, nullptr},
    {"%TORYO ends the game with a resignation", "PI\n+\n+7776FU\n%TORYO\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(last_node(t)->kind, node_result);
         EXPECT_EQ(last_node(t)->result_code, result_resign);
         EXPECT_EQ(last_node(t)->result_side, -1);
     }},
    {"an unknown result word", "PI\n+\n+7776FU\n%XYZ\n", false, nullptr},
    {"a result word in the header", "PI\n%TORYO\n+\n", false, nullptr},
    {"%TIME_UP: the side to move lost on time", "PI\n+\n+7776FU\n%TIME_UP\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(last_node(t)->result_code, result_time_loss);
         EXPECT_EQ(last_node(t)->result_side, -1);
     }},
    {"%-ILLEGAL_ACTION: the second player loses", "PI\n+\n+7776FU\n%-ILLEGAL_ACTION\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(last_node(t)->result_code, result_foul_loss);
         EXPECT_EQ(last_node(t)->result_side, -1);
     }},
    {"%+ILLEGAL_ACTION: the first player loses", "PI\n+\n+7776FU\n%+ILLEGAL_ACTION\n", true,
     [](const kifu_tree& t) { EXPECT_EQ(last_node(t)->result_side, 0); }},
    {"%ILLEGAL_MOVE, %MAX_MOVES and %OUTE_SENNICHITE are result words", "PI\n+\n+7776FU\n%MAX_MOVES\n", true,
     [](const kifu_tree& t) { EXPECT_EQ(last_node(t)->result_code, result_jishogi); }},
    {"moves after a result word are not read", "PI\n+\n+7776FU\n%CHUDAN\n-3334FU\n", true,
     [](const kifu_tree& t) { EXPECT_EQ(move_count(t), 1); }},
    {"T0, T and T-5", "PI\n+\n+7776FU\nT\n-3334FU\nT-5\n+2726FU\nT0\n", true,
     [](const kifu_tree& t) {
         const kifu_node* n = t.root().next();
         EXPECT_EQ(n->time, 0);
         EXPECT_EQ(n->next()->time, -5);
         EXPECT_EQ(n->next()->next()->time, 0);
     }},
    {"a time with a fraction keeps whole seconds", "V3.0\nPI\n+\n+7776FU,T6.123\n", true,
     [](const kifu_tree& t) { EXPECT_EQ(t.root().next()->time, 6); }},
    {"moves and times on one line", "PI\n+\n+2726FU,T12,-3334FU,T5\n", true,
     [](const kifu_tree& t) {
         ASSERT_EQ(move_count(t), 2);
         EXPECT_EQ(t.root().next()->time, 12);
         EXPECT_EQ(t.root().next()->next()->time, 5);
     }},
    {"N+ alone gives an empty name; N* names the second player", "N+\nN*Bob\nPI\n+\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(t.first_name, "");
         EXPECT_EQ(t.second_name, "Bob");
     }},
    {"a 28-byte rank line", "P2 * -HI *  *  *  *  * -KA *\n+\n", true,
     [](const kifu_tree& t) {
         ASSERT_GE(t.start().at(8, 2), 0);
         EXPECT_EQ(t.start().piece(t.start().at(8, 2)).kind, 2);
         EXPECT_EQ(t.start().piece(t.start().at(2, 2)).kind, 4);
     }},
    {"a 28-byte rank line that does not end with *", "P2 * -HI *  *  *  *  * -KA+F\n+\n", false, nullptr},
    {"a second king of one side", "P+59OU\nP+51OU\n+\n", false, nullptr},
    {"a king in hand (no writer could write it back)", "P+00HI00OU\n+\n", false, nullptr},
    {"a nineteenth pawn", "P+00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU\n+\n",
     false, nullptr},
    {"two pieces on one square", "P+59OU\nP+59KI\n+\n", false, nullptr},
    {"a move of the other side's piece", "P+59OU\nP-51OU\n+\n+5152OU\n", false, nullptr},
    {"a drop of a piece not in hand", "PI\n+\n+0055KA\n", false, nullptr},
    {"a move from an empty square", "PI\n+\n+5554FU\n", false, nullptr},
    {"a pawn drop that mates", "P-11OU\nP-21KE\nP+23KI\nP+00FU\n+\n+0012FU\n", false, nullptr},
    {"a move leaving the mover's king attacked", "P+59OU58KI\nP-51OU\nP-55HI\n+\n+5848KI\n", false, nullptr},
    {"a header line of no CSA form", "PI\nxyz\n+\n", false, nullptr},
    {"CSA 3.0: $ lines, V3.0 and '* comments", "'CSA encoding=UTF-8\nV3.0\n$EVENT:test\n'*start\nPI\n+\n+7776FU\n'*a move comment\n", true,
     [](const kifu_tree& t) {
         EXPECT_EQ(t.root().comment, "start");
         EXPECT_EQ(t.root().next()->comment, "a move comment");
     }},
    {"several games: the first is read", "PI\n+\n+7776FU\n/\nPI\n+\n+2726FU\n-8384FU\n", true,
     [](const kifu_tree& t) { EXPECT_EQ(main_line(t), std::vector<std::string>{"▲７六歩"}); }},
};

TEST(CsaFilter, ReadCases) {
    for (const csa_case& c : csa_cases) {
        SCOPED_TRACE(c.name);
        csa_filter f;
        kifu_tree tree;
        kifu_node* shown = nullptr;
        const bool ok = f.read(c.text, tree, shown);
        ASSERT_EQ(ok, c.reads) << f.error();
        if (ok) {
            EXPECT_EQ(shown, tree.root().line_end());
            EXPECT_TRUE(f.error().empty());
        } else {
            EXPECT_FALSE(f.error().empty());
        }
        if (ok && c.check) c.check(tree);
    }
}

TEST(CsaFilter, FailureNamesTheLine) {
    csa_filter f;
    kifu_tree tree;
    kifu_node* shown = nullptr;
    ASSERT_FALSE(f.read("PI\n+\n+7776FU\n-3334FU\n+5554FU\n", tree, shown));
    EXPECT_EQ(f.error().rfind("line 5:", 0), 0u) << f.error();
    EXPECT_EQ(move_count(tree), 2) << "what was read before the bad line stays";
}

// A small record with everything the CSA writer carries.
kifu_tree sample_tree() {
    kifu_tree tree;
    csa_filter f;
    EXPECT_TRUE(read_text(f, "N+先手の人\nN-後手の人\nPI\n+\n+7776FU\n-3334FU\n+8822UM\n-3122GI\n+0045KA\n", tree));
    kifu_node* n = tree.root().next();
    tree.root().comment = "root\r\n\r\nthree lines";
    n->time = 3;
    n->evals[0] = {120, {"７六歩", "３四歩"}};
    n->comment = "表>と十\\ソ\\\\";
    n = n->next();
    n->time = 75;
    n->evals[1] = {-45, {}};
    n->comment = "</comment> inside";
    n->next()->comment = "\r\nleading empty line";
    return tree;
}

TEST(CsaFilter, WriteMatchesGoldenFile) {
    TempFolder folder;
    const kifu_tree tree = sample_tree();
    csa_filter f;
    ASSERT_TRUE(f.write_file(folder / "out.csa", tree, nullptr));
    std::string written, golden;
    ASSERT_TRUE(read_whole_file(folder / "out.csa", written));
    ASSERT_TRUE(read_whole_file(fixture_path("golden_game.csa"), golden));
    EXPECT_EQ(written, golden);
}

TEST(CsaFilter, WriteThenReadKeepsMovesTimesEvaluationsAndComments) {
    const kifu_tree tree = sample_tree();
    TempFolder folder;
    csa_filter f;
    ASSERT_TRUE(f.write_file(folder / "g.csa", tree, nullptr));
    kifu_tree back;
    kifu_node* shown = nullptr;
    ASSERT_TRUE(f.read_file(folder / "g.csa", back, shown)) << f.error();
    EXPECT_TRUE(back.start() == tree.start());
    EXPECT_EQ(back.first_name, "先手の人");
    EXPECT_EQ(main_moves(back), main_moves(tree));
    EXPECT_EQ(main_line(back), main_line(tree));
    EXPECT_EQ(back.root().comment, tree.root().comment);
    const kifu_node* a = tree.root().next();
    const kifu_node* b = back.root().next();
    for (; a && b; a = a->next(), b = b->next()) {
        EXPECT_EQ(a->time, b->time);
        EXPECT_EQ(a->evals, b->evals);
        // A comment's leading empty line is lost (an empty block adds nothing to an empty comment).
        const std::string expected = a->comment.rfind("\r\n", 0) == 0 ? a->comment.substr(2) : a->comment;
        EXPECT_EQ(b->comment, expected);
    }
    // The root's evaluations stand before the first move and are not read back.
    EXPECT_EQ(back.root().evals[0].value, kifu_no_value);
    EXPECT_EQ(back.root().evals[1].value, 0);
}

TEST(CsaFilter, CommentEscapeWorksOnCp932Bytes) {
    // 表 (0x95 0x5C) and 十 (0x8F 0x5C) end in a backslash byte: escaped byte-wise, each takes one more.
    std::string escaped;
    escape_comment("表>十\\", escaped);
    EXPECT_EQ(escaped, "表\\\\>十\\\\\\");
    std::string unescaped;
    unescape_comment(escaped, unescaped);
    EXPECT_EQ(unescaped, "表>十\\");
    std::string plain;
    unescape_comment("a\\", plain);
    EXPECT_EQ(plain, "a") << "a backslash at the very end is dropped";

    kifu_tree tree;
    csa_filter f;
    ASSERT_TRUE(read_text(f, "PI\n+\n+7776FU\n", tree));
    tree.root().next()->comment = "表>十\\";
    TempFolder folder;
    ASSERT_TRUE(f.write_file(folder / "c.csa", tree, nullptr));
    std::string bytes;
    ASSERT_TRUE(read_whole_file(folder / "c.csa", bytes));
    EXPECT_NE(bytes.find("'<comment>\x95\x5c\x5c\\>\x8f\x5c\x5c\\\\</comment>"), std::string::npos);
    kifu_tree back;
    kifu_node* shown = nullptr;
    ASSERT_TRUE(f.read_file(folder / "c.csa", back, shown));
    EXPECT_EQ(back.root().next()->comment, "表>十\\");
}

TEST(CsaFilter, PositionOfAMateProblemKeepsBoardAndHands) {
    csa_filter f;
    kifu_tree tree;
    ASSERT_TRUE(read_text(f, "P-11OU\nP-21KE\nP+23KI\nP+00KI00FU\n+\n", tree));
    std::string text;
    ASSERT_TRUE(f.write_position(text, tree, &tree.root()));
    EXPECT_NE(text.find("P+00KI\nP+00FU\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("指し手"), std::string::npos);
    kifu_tree back;
    ASSERT_TRUE(read_text(f, text, back));
    EXPECT_TRUE(back.start() == tree.start());
}

TEST(CsaFilter, PositionAfterANodesMove) {
    csa_filter f;
    kifu_tree tree;
    ASSERT_TRUE(read_text(f, "PI\n+\n+7776FU\n-3334FU\n", tree));
    std::string text;
    ASSERT_TRUE(f.write_position(text, tree, tree.root().next()));
    EXPECT_NE(text.find("P7+FU+FU * +FU"), std::string::npos) << text;
    EXPECT_NE(text.find("手番\n-\n"), std::string::npos);
}

TEST(CsaFilter, MoveTextsAndCodes) {
    EXPECT_EQ(move_to_csa(sq(7, 7) | sq(7, 6) << 8 | 14 << 16, 0), "+7776FU");
    EXPECT_EQ(move_to_csa(sq(8, 8) | sq(2, 2) << 8 | 5 << 16 | 1 << 20, 0), "+8822UM");
    EXPECT_EQ(move_to_csa(sq(5, 5) << 8 | 4 << 16, -1), "-0055KA");
    EXPECT_EQ(csa_piece_kind("NG"), 9);
    EXPECT_EQ(csa_piece_kind("AL"), -1);
    EXPECT_EQ(csa_piece_kind("XX"), 0);
    EXPECT_STREQ(csa_piece_code(6), "DM");
    EXPECT_EQ(csa_special_move_code("%KACHI"), 10);
    EXPECT_EQ(csa_special_move_code("%NOPE"), 0);
}

TEST(CsaFilter, NamesAndBatchRecords) {
    TempFolder folder;
    const std::string path =
        folder.write("n.csa", "N+Alice\r\nPI\r\n+\r\n+7776FU\r\nT4\r\n'<comment>hi</comment>\r\nN-Bob\r\n");
    std::array<std::string, 2> names;
    ASSERT_TRUE(read_csa_names(path, names));
    EXPECT_EQ(names[0], "Alice");
    EXPECT_EQ(names[1], "Bob");
    EXPECT_FALSE(read_csa_names(folder / "missing.csa", names));

    kifu_array array;
    ASSERT_TRUE(load_csa_array(path, array));
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array.move_at(1), static_cast<std::uint32_t>(sq(7, 7) | sq(7, 6) << 8 | 14 << 16));
    EXPECT_EQ(array.time_at(1), 4);
    EXPECT_EQ(array.comment_at(1), "hi");
    EXPECT_EQ(array.player_name(0), "Alice");

    std::string text;
    ASSERT_TRUE(write_csa_array(array, text));
    kifu_array back;
    ASSERT_TRUE(read_csa_array(text, back));
    EXPECT_EQ(back.move_at(1), array.move_at(1));
    EXPECT_EQ(back.comment_at(1), "hi");
    ASSERT_TRUE(save_csa_array(folder / "a.csa", array));
    EXPECT_FALSE(save_csa_array(folder / "no/such/folder/a.csa", array));
}

TEST(CsaFilter, NumbersFromTheFileSaturate) {
    // Times and evaluations past int's range are read as its bounds; the KIF writer then sums the times
    // without wrapping.
    const std::string text = "PI\n+\n+7776FU\nT99999999999\n'<fight>99999999999</fight>\n-3334FU\nT-99999999999\n"
                             "+2726FU\nT99999999999\n";
    csa_filter f;
    kifu_tree tree;
    ASSERT_TRUE(read_text(f, text, tree)) << f.error();
    const kifu_node* first = tree.root().next();
    EXPECT_EQ(first->time, INT_MAX);
    EXPECT_EQ(first->evals[0].value, INT_MAX);
    EXPECT_EQ(first->next()->time, INT_MIN);
    std::string kif;
    ASSERT_TRUE(kaki_kifu_filter().write(kif, tree, nullptr));
    EXPECT_NE(kif.find("/1193046:28:14)"), std::string::npos) << kif;
}

}  // namespace
