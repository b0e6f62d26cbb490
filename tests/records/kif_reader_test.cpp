// The KIF reader: the body grammar, move texts, variations, the system's own lines, and batch records.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "format_test_util.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records_test_util.h"

namespace {

const std::string header = "手合割：平手\n先手：\n後手：\n手数----指手---------消費時間--\n";

struct kif_case {
    const char* name;
    std::string text;
    bool reads;
    std::function<void(kifu_tree&, kifu_node*)> check;
};

std::vector<std::string> line(std::initializer_list<const char*> moves) { return {moves.begin(), moves.end()}; }

const std::vector<kif_case>& kif_cases() {
    static const std::vector<kif_case> cases = {
        {"an empty text: an even game without moves", "", true,
         [](kifu_tree& t, kifu_node* shown) {
             EXPECT_EQ(shown, &t.root());
             EXPECT_TRUE(t.start() == kifu_position());
         }},
        {"move lines without a header", "1 ７六歩(77)\n2 ３四歩(33)\n", true,
         [](kifu_tree& t, kifu_node*) { EXPECT_EQ(main_line(t), line({"▲７六歩", "△３四歩"})); }},
        {"同　歩 takes the destination of the move before",
         header + "1 ７六歩(77)\n2 ３四歩(33)\n3 ２二角成(88)\n4 同　銀(31)\n", true,
         [](kifu_tree& t, kifu_node*) { EXPECT_EQ(main_line(t).back(), "△同　銀"); }},
        {"同銀 without the full-width space reads alike", header + "1 ７六歩(77)\n2 ３四歩(33)\n3 ２二角成(88)\n4 同銀(31)\n",
         true, [](kifu_tree& t, kifu_node*) { EXPECT_EQ(main_line(t).back(), "△同　銀"); }},
        {"同　歩 as the first move", header + "1 同　歩(77)\n", false, nullptr},
        {"同歩 as the first move", header + "1 同歩(77)\n", false, nullptr},
        {"a move without its origin", header + "1 ７六歩\n", false, nullptr},
        {"hands lines without a diagram give no piece to drop", "後手の持駒：なし\n" + std::string("先手の持駒：角\n手数--\n1 ５五角(00)\n"), false, nullptr},
        {"２二角成(88) promotes, ２二角不成(88) does not",
         header + "1 ７六歩(77)\n2 ３四歩(33)\n3 ２二角成(88)\n3 ２二角不成(88)\n", true,
         [](kifu_tree& t, kifu_node*) {
             const auto& kids = t.root().next()->next()->children();
             ASSERT_EQ(kids.size(), 2u);
             EXPECT_EQ(kids[0]->engine_move() >> 20 & 1, 1u);
             EXPECT_EQ(kids[0]->engine_move() >> 16 & 15, 5u);
             EXPECT_EQ(kids[1]->engine_move() >> 20 & 1, 0u);
             EXPECT_EQ(kids[1]->engine_move() >> 16 & 15, 4u);
         }},
        {"a move number that skips ahead", header + "1 ７六歩(77)\n3 ２六歩(27)\n", false, nullptr},
        {"a repeated move number starts a variation",
         header + "1 ７六歩(77)\n2 ３四歩(33)\n3 ２六歩(27)\n2 ８四歩(83)\n", true,
         [](kifu_tree& t, kifu_node*) {
             EXPECT_EQ(t.root().next()->children().size(), 2u);
             EXPECT_EQ(main_line(t), line({"▲７六歩", "△３四歩", "▲２六歩"}));
         }},
        {"投了 with its time ends the line with a result", header + "1 ７六歩(77)\n   2 投了   ( 0:01/00:05:00)\n投了\n", true,
         [](kifu_tree& t, kifu_node*) {
             EXPECT_EQ(main_line(t), line({"▲７六歩", "投了"}));
             EXPECT_EQ(t.root().next()->next()->result_winner(), 1) << "the second player, to move, resigned";
         }},
        {"the first of the writer's result words ends the line", header + "1 ７六歩(77)\n2 反則負け\n2 反則勝ち\n2 不明\n", true,
         [](kifu_tree& t, kifu_node*) {
             EXPECT_EQ(main_line(t), line({"▲７六歩", "反則負け"}));
             EXPECT_EQ(t.root().next()->children().size(), 1u);
         }},
        {"a variation that starts with an end word is dropped",
         header + "1 ７六歩(77)\n2 ３四歩(33)\n変化：2手\n2 中断\n*dropped\n変化：2手\n2 ８四歩(83)\n", true,
         [](kifu_tree& t, kifu_node*) {
             EXPECT_EQ(t.root().next()->children().size(), 2u);
             EXPECT_EQ(t.root().next()->children()[1]->comment, "");
         }},
        {"a variation header without a move", header + "1 ７六歩(77)\n変化：1手\n*only a comment\n", false, nullptr},
        {"変化:N手 and 変化N手", header + "1 ７六歩(77)\n変化:1手\n1 ２六歩(27)\n変化1手\n1 ５六歩(57)\n", true,
         [](kifu_tree& t, kifu_node*) { EXPECT_EQ(t.root().children().size(), 3u); }},
        {"a variation after moves that were not read", header + "1 ７六歩(77)\n変化：5手\n5 ２六歩(27)\n", false, nullptr},
        {"evaluation blocks and comments", header + "*root\n1 ７六歩(77)\n*<fight>120 ７六歩 ３四歩</fight>\n*<fight></fight>\n*<analyze>-5</analyze>\n*text\n",
         true,
         [](kifu_tree& t, kifu_node*) {
             EXPECT_EQ(t.root().comment, "root");
             const kifu_node* n = t.root().next();
             EXPECT_EQ(n->evals[0], (kifu_eval{120, {"７六歩", "３四歩"}}));
             EXPECT_EQ(n->evals[1], (kifu_eval{-5, {}}));
             EXPECT_EQ(n->comment, "text");
         }},
        {"evaluation lines in words, and the user's own words that only start like them",
         header + "1 ７六歩(77)\n**評価値 -120 読み筋 ７六歩 △同　歩\n**解析 評価値 35\n**評価値 高い\n**評価値 5 まあまあ\n", true,
         [](kifu_tree& t, kifu_node*) {
             const kifu_node* n = t.root().next();
             EXPECT_EQ(n->evals[0], (kifu_eval{-120, {"７六歩", "△同　歩"}}));
             EXPECT_EQ(n->evals[1], (kifu_eval{35, {}}));
             EXPECT_EQ(n->comment, "*評価値 高い\r\n*評価値 5 まあまあ");
         }},
        {"times", header + "1 ７六歩(77)   ( 1:15/00:01:15)\n", true,
         [](kifu_tree& t, kifu_node*) { EXPECT_EQ(t.root().next()->time, 75); }},
        {"a time without its )", header + "1 ７六歩(77)   ( 1:15/00:01:15\n", false, nullptr},
        {"a time without /", header + "1 ７六歩(77)   ( 1:15)\n", false, nullptr},
        {"a label and a goto link",
         header + "1 ７六歩(77)\n#% label A\n2 ３四歩(33)\n#--separator--\n変化：1手\n1 ２六歩(27)\n2 ８四歩(83)\n3 ７六歩(77)\n#% goto A\n",
         true,
         [](kifu_tree& t, kifu_node*) {
             kifu_node* a = t.find_label("A");
             ASSERT_EQ(a, t.root().children()[0]);
             const kifu_node* end = t.root().children()[1]->next()->next();
             ASSERT_EQ(end->children().size(), 1u);
             EXPECT_EQ(end->children()[0], a->next());
             EXPECT_EQ(a->next()->parents().size(), 2u);
             EXPECT_NE(t.find_label("haya_goto_0"), nullptr);
         }},
        {"a goto to an unknown label", header + "1 ７六歩(77)\n#% goto nowhere\n", false, nullptr},
        {"the show-at-load marker", header + "1 ７六歩(77)\n&読み込み時表示\n2 ３四歩(33)\n", true,
         [](kifu_tree& t, kifu_node* shown) { EXPECT_EQ(shown, t.root().next()); }},
        {"a line of no KIF form", header + "1 ７六歩(77)\nhello\n", false, nullptr},
        {"an illegal move", header + "1 ７五歩(77)\n", false, nullptr},
        {"a move of the wrong side's piece", header + "1 ３四歩(33)\n", false, nullptr},
    };
    return cases;
}

TEST(KifReader, Cases) {
    for (const kif_case& c : kif_cases()) {
        SCOPED_TRACE(c.name);
        kaki_kifu_filter f;
        kifu_tree tree;
        kifu_node* shown = nullptr;
        const bool ok = f.read(c.text, tree, shown);
        ASSERT_EQ(ok, c.reads) << f.error();
        if (ok && c.check) c.check(tree, shown);
        if (!ok) {
            EXPECT_NE(f.error().find("line "), std::string::npos) << f.error();
        }
    }
}

// The kings step back and forth (５九玉⇄５八玉, ５一玉⇄５二玉): the step of ply k, or the other step from the
// same square, is legal only where the king stands at that ply, so a variation read from any other position
// than its branch point's fails.
std::string king_step(int ply, bool other) {
    const int own = (ply + 1) / 2;
    if (ply % 2 == 1) return other ? (own % 2 ? "４八玉(59)" : "４八玉(58)") : (own % 2 ? "５八玉(59)" : "５九玉(58)");
    return other ? (own % 2 ? "４二玉(51)" : "４二玉(52)") : (own % 2 ? "５二玉(51)" : "５一玉(52)");
}

// Variations after a main line of 100 plies, at plies on both sides of where the reader keeps positions, each
// followed by one nested in it: every one is entered from the node and position of its branch point.
TEST(KifReader, VariationsBranchFromTheirPlyAfterALongLine) {
    const int plies = 100;
    std::string text = header;
    for (int k = 1; k <= plies; ++k) text += std::to_string(k) + " " + king_step(k, false) + "\n";
    const int branches[] = {100, 97, 65, 64, 63, 33, 32, 31, 2, 1};
    for (const int b : branches) {
        text += "\n変化：" + std::to_string(b) + "手\n" + std::to_string(b) + " " + king_step(b, true) + "\n";
        // Nested: the next ply of the main line's step from the variation's line (the other king's move).
        text += "\n変化：" + std::to_string(b + 1) + "手\n" + std::to_string(b + 1) + " " + king_step(b + 1, true) + "\n";
    }
    kaki_kifu_filter f;
    kifu_tree tree;
    ASSERT_TRUE(read_text(f, text, tree)) << f.error();
    ASSERT_EQ(main_line(tree).size(), static_cast<std::size_t>(plies));
    for (const int b : branches) {
        SCOPED_TRACE(b);
        const kifu_node* at = tree.step(&tree.root(), b - 1);
        ASSERT_NE(at, nullptr);
        ASSERT_GE(at->children().size(), 2u);
        const kifu_node* variation = at->children()[1];
        EXPECT_EQ(tree.depth_of(variation), b);
        ASSERT_EQ(variation->children().size(), 1u) << "the nested variation branches from the variation's move";
        EXPECT_EQ(tree.depth_of(variation->children().front()), b + 1);
    }
}

// Numbers from a file never overflow: move numbers past the reader's range are refused with a clear message,
// times and evaluations saturate, and the writer's time totals do not wrap.
TEST(KifReader, NumbersFromTheFileAreBounded) {
    for (const std::string& body : {std::string("1 ７六歩(77)\n2147483648 ３四歩(33)\n"),
                                    std::string("99999999999999999999 ７六歩(77)\n"),
                                    std::string("1 ７六歩(77)\n1000000 ３四歩(33)\n")}) {
        SCOPED_TRACE(body);
        kaki_kifu_filter f;
        kifu_tree tree;
        kifu_node* shown = nullptr;
        EXPECT_FALSE(f.read(header + body, tree, shown));
        EXPECT_NE(f.error().find("a move number out of range"), std::string::npos) << f.error();
        kifu_array array;
        EXPECT_FALSE(read_kif_array(header + body, array));
    }
    const std::string huge = header + "1 ７六歩(77) ( 99999999999:99/00:00:00)\n*<fight>-99999999999</fight>\n" +
                             "2 ３四歩(33) ( 0:01/00:00:00)\n3 ２六歩(27) ( 30000000:59/00:00:00)\n";
    kaki_kifu_filter f;
    kifu_tree tree;
    ASSERT_TRUE(read_text(f, huge, tree)) << f.error();
    const kifu_node* first = tree.root().next();
    EXPECT_EQ(first->time, INT_MAX);
    EXPECT_EQ(first->evals[0].value, INT_MIN);
    EXPECT_EQ(first->next()->next()->time, 1800000059);
    std::string text;
    ASSERT_TRUE(f.write(text, tree, nullptr));
    EXPECT_NE(text.find("/1096523:15:06)"), std::string::npos) << "the total of two long moves:\n" << text;
}

TEST(KifReader, MoveTexts) {
    struct move_case {
        const char* text;
        int previous_to;
        bool reads;
        std::uint32_t move;
    } cases[] = {
        {"７六歩(77)", 0, true, static_cast<std::uint32_t>(sq(7, 7) | sq(7, 6) << 8 | 14 << 16)},
        {"同　歩(23)", sq(2, 4), true, static_cast<std::uint32_t>(sq(2, 3) | sq(2, 4) << 8 | 14 << 16)},
        {"同歩(23)", sq(2, 4), true, static_cast<std::uint32_t>(sq(2, 3) | sq(2, 4) << 8 | 14 << 16)},
        {"２二角成(88)", 0, true, static_cast<std::uint32_t>(sq(8, 8) | sq(2, 2) << 8 | 5 << 16 | 1 << 20)},
        {"２二角不成(88)", 0, true, static_cast<std::uint32_t>(sq(8, 8) | sq(2, 2) << 8 | 4 << 16)},
        {"５五角打", 0, true, static_cast<std::uint32_t>(sq(5, 5) << 8 | 4 << 16)},
        {"５五角(00)", 0, true, static_cast<std::uint32_t>(sq(5, 5) << 8 | 4 << 16)},
        {"３三成銀(44)", 0, true, static_cast<std::uint32_t>(sq(4, 4) | sq(3, 3) << 8 | 9 << 16)},
        {"３三全(44)", 0, true, static_cast<std::uint32_t>(sq(4, 4) | sq(3, 3) << 8 | 9 << 16)},
        {"７六歩", 0, false, 0},
        {"同　歩(23)", 0, false, 0},
        {"７六象(77)", 0, false, 0},
        {"７六歩(7)", 0, false, 0},
        {"７六歩(x7)", 0, false, 0},
        {"７", 0, false, 0},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t move = 0;
        int to = 0;
        ASSERT_EQ(parse_kif_move(c.text, move, c.previous_to, to), c.reads);
        if (c.reads) {
            EXPECT_EQ(move, c.move);
            EXPECT_EQ(to, static_cast<int>(c.move >> 8 & 0xff));
        }
    }
    EXPECT_TRUE(is_kif_end_line("まで64手で投了"));
    EXPECT_TRUE(is_kif_end_line("反則負け"));
    EXPECT_FALSE(is_kif_end_line("７六歩(77)"));
}

TEST(KifReader, BatchRecordKeepsFileOrderOfAlternatives) {
    const std::string text = header +
                             "1 ７六歩(77)\n2 ３四歩(33)\n3 ２六歩(27)\n4 ８四歩(83)   ( 0:07/00:00:07)\n"
                             "変化：3手\n3 ６六歩(67)\n4 ８四歩(83)\n"
                             "変化：3手\n3 ５六歩(57)\n*alt two\n";
    kifu_array array;
    ASSERT_TRUE(read_kif_array(text, array));
    ASSERT_EQ(array.size(), 5);
    EXPECT_EQ(array.move_at(3), static_cast<std::uint32_t>(sq(2, 7) | sq(2, 6) << 8 | 14 << 16));
    EXPECT_EQ(array.time_at(4), 7);
    EXPECT_EQ(array.entries()[0].evals[1].value, 0);
    const kifu_entry& third = array.entries()[3];
    ASSERT_TRUE(third.alternatives);
    EXPECT_EQ((*third.alternatives)[0].move, static_cast<std::uint32_t>(sq(6, 7) | sq(6, 6) << 8 | 14 << 16));
    ASSERT_EQ(third.alternatives->size(), 2u);
    ASSERT_TRUE((*third.alternatives)[0].alternatives);
    const std::vector<kifu_entry>& second_alt = *(*third.alternatives)[0].alternatives;
    EXPECT_EQ(second_alt[0].move, static_cast<std::uint32_t>(sq(5, 7) | sq(5, 6) << 8 | 14 << 16));
    EXPECT_EQ(second_alt[0].comment, "alt two");
    EXPECT_FALSE(second_alt[0].alternatives);

    EXPECT_FALSE(read_kif_array(header + "1 ７六歩(77)\n1 x\n", array));
}

}  // namespace
