/*
 * Checks the game record as a tree of nodes: links, selection, deletion, copies, labels, replay to
 * positions, results, notation and markup. Each node has an ordered list of children, one of them
 * selected, and following the selected children from the root gives the current line. link_child
 * can hang a node under further parents, so deleting and copying must cope with nodes that are
 * reached twice. Positions are found by replaying the moves from the tree's start down to a node,
 * and to_array flattens the selected line.
 */
#include <gtest/gtest.h>

#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "records_test_util.h"

namespace {

// Packs a move as the engine does, with the promotion flag in bit 20: 7七 to 7六 with kind 14 is
// 0x77 | 0x67 << 8 | 14 << 16 = 0x0e6777.
constexpr std::uint32_t mv(int from, int to, int kind, bool promote = false) {
    return static_cast<std::uint32_t>(from | to << 8 | kind << 16 | (promote ? 1 << 20 : 0));
}

// Makes a node that has a name but no move, for tests that look only at how nodes are linked.
kifu_node_data named(const std::string& name) {
    kifu_node_data d;
    d.kind = node_move;
    d.notation = name;
    return d;
}

// Appends a line of moves after a node, each made by the side to move; returns the last node.
kifu_node* play(kifu_node* node, int side, std::initializer_list<std::uint32_t> moves) {
    for (std::uint32_t m : moves) {
        // Passing true selects each new node, so the added moves become the current line below the
        // starting node.
        node = node->add_child(kifu_node_data::from_move(m, side), true);
        // ~0 is -1 and ~-1 is 0, so this switches between the two sides.
        side = ~side;
    }
    return node;
}

TEST(KifuNode, FirstChildIsSelectedEvenWithoutMakeNext) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), false);
    // A node with children must have one selected, or the line would stop short; so the first
    // child is taken despite the false.
    EXPECT_EQ(t.root().next(), a);
    kifu_node* b = t.root().add_child(named("b"), false);
    EXPECT_EQ(t.root().next(), a);
    kifu_node* c = t.root().add_child(named("c"), true);
    EXPECT_EQ(t.root().next(), c);
    EXPECT_EQ(b->prev(), &t.root());
    EXPECT_TRUE(b->has_parent(&t.root()));
    EXPECT_EQ(t.root().index_of_child(c), 2);
    EXPECT_EQ(t.root().child_at(3), nullptr);
    EXPECT_EQ(t.root().child_at(-1), nullptr);
}

TEST(KifuTree, DeletingTheSelectedChildSelectsTheFirstRemaining) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), false);
    kifu_node* b = t.root().add_child(named("b"), true);
    play(b, -1, {mv(sq(3, 3), sq(3, 4), 14), mv(sq(2, 7), sq(2, 6), 14)});
    // This removes b with the two moves below it. The selection pointed at b and has to move on to
    // a child that still exists.
    t.delete_node(b);
    EXPECT_EQ(t.root().next(), a);
    ASSERT_EQ(t.root().children().size(), 1u);
    t.delete_node(a);
    EXPECT_EQ(t.root().next(), nullptr);
    EXPECT_TRUE(t.root().children().empty());
    t.delete_node(&t.root());  // nothing happens
    EXPECT_EQ(t.root().kind, node_initial);
}

TEST(KifuTree, DeletingASubtreeUnlinksGotoTargetsFromTheirOtherParents) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    kifu_node* b = t.root().add_child(named("b"), false);
    kifu_node* shared = a->add_child(named("shared"), true);
    kifu_node* b2 = b->add_child(named("b2"), false);
    // The second argument selects the linked child, so b now leads to a node that lies in the
    // subtree of a.
    ASSERT_TRUE(b->link_child(shared, true, false));
    EXPECT_EQ(b->next(), shared);
    // shared goes away together with a. The link from b must go too, or b would keep both a child
    // and a selection that point at a freed node.
    t.delete_node(a);
    ASSERT_EQ(b->children().size(), 1u);
    EXPECT_EQ(b->children()[0], b2);
    EXPECT_EQ(b->next(), b2);
    EXPECT_EQ(t.root().next(), b);
}

TEST(KifuTree, GotoLinksThatMakeACircleAreRefused) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    kifu_node* b = a->add_child(named("b"), true);
    kifu_node* c = b->add_child(named("c"), true);
    // a is an ancestor of c. With this link, line_end and other walks along the selected children
    // would never come to an end.
    EXPECT_FALSE(c->link_child(a, true, false));
    EXPECT_FALSE(c->link_child(&t.root(), true, true));
    EXPECT_FALSE(c->link_child(c, true, false));
    EXPECT_FALSE(a->link_child(b, false, false));  // already a child
    kifu_tree other;
    // A node of another tree is refused as well, even though it would close no circle.
    EXPECT_FALSE(c->link_child(&other.root(), false, false));
    EXPECT_EQ(c->next(), nullptr);
    EXPECT_EQ(t.root().line_end(), c);
    kifu_node* side = a->add_child(named("side"), false);
    // c is not an ancestor of side, so two ways may lead to it. As side itself is not selected,
    // the current line still runs through b.
    EXPECT_TRUE(side->link_child(c, false, false));
    EXPECT_EQ(t.root().line_end(), c);
}

TEST(KifuTree, CopyKeepsOneCopyOfASharedNode) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    kifu_node* b = t.root().add_child(named("b"), false);
    kifu_node* shared = b->add_child(named("shared"), true);
    shared->add_child(named("after"), true);
    // a comes first among the root's children, so a copy reaches shared through this link before
    // it reaches it through its real parent b.
    ASSERT_TRUE(a->link_child(shared, true, false));
    t.set_label("mark", shared);

    const kifu_tree copy(t);
    const kifu_node* ca = copy.root().child_at(0);
    const kifu_node* cb = copy.root().child_at(1);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(ca->notation, "a");
    ASSERT_EQ(ca->children().size(), 1u);
    ASSERT_EQ(cb->children().size(), 1u);
    const kifu_node* cs = ca->children()[0];
    EXPECT_NE(cs, shared);
    EXPECT_EQ(cs, cb->children()[0]);
    // prev must be the copy of b, the parent that shared was added under, and not the parent
    // through which the copy happened to meet it first.
    EXPECT_EQ(cs->prev(), cb);
    EXPECT_EQ(cs->parents().size(), 2u);
    EXPECT_EQ(ca->next(), cs);
    EXPECT_EQ(copy.root().next(), ca);
    // Labels have to be moved over to the copied nodes; a label that still named shared would
    // point into the other tree.
    EXPECT_EQ(copy.find_label("mark"), cs);
    EXPECT_EQ(cs->child_at(0)->notation, "after");
}

TEST(KifuNode, AssigningFromItsOwnSubtreeCopiesFirst) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    kifu_node* b = a->add_child(named("b"), true);
    b->add_child(named("c"), true);
    // The source is a child of the target. Replacing the root's children frees a, so its contents
    // must be copied before anything is removed.
    t.root().assign(*a);
    EXPECT_EQ(t.root().notation, "a");
    ASSERT_NE(t.root().next(), nullptr);
    EXPECT_EQ(t.root().next()->notation, "b");
    EXPECT_EQ(t.root().line_end()->notation, "c");
    EXPECT_EQ(t.root().line_end()->prev(), t.root().next());
}

TEST(KifuTree, DeleteNodeIgnoresNodesOfOtherTrees) {
    kifu_tree t, other;
    kifu_node* foreign = other.root().add_child(named("x"), true);
    t.delete_node(foreign);
    EXPECT_EQ(other.root().next(), foreign);
}

TEST(KifuTree, StepPlyAndDepth) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    kifu_node* b = a->add_child(named("b"), true);
    kifu_node* off = a->add_child(named("off"), false);
    // step walks the selected line by a signed count and gives null beyond either end; a count of
    // 0 gives the node itself.
    EXPECT_EQ(t.step(&t.root(), -1), nullptr);
    EXPECT_EQ(t.step(&t.root(), 0), &t.root());
    EXPECT_EQ(t.step(&t.root(), 2), b);
    EXPECT_EQ(t.step(&t.root(), 3), nullptr);
    EXPECT_EQ(t.step(b, -2), &t.root());
    EXPECT_EQ(t.ply_of(b), 2);
    // ply_of counts only along the selected line and gives -1 for a node beside it, while depth_of
    // counts the steps up to the root on any branch.
    EXPECT_EQ(t.ply_of(off), -1);
    EXPECT_EQ(kifu_tree::ply_of_line(t, a), 1);
    EXPECT_EQ(t.depth_of(off), 2);
    kifu_node loose;
    EXPECT_EQ(t.depth_of(&loose), -1);
    EXPECT_TRUE(t.has_variations());
    // Selects each node on the way from the root to off, which in turn takes b off the line.
    t.select_line(off);
    EXPECT_EQ(t.ply_of(off), 2);
    EXPECT_EQ(t.ply_of(b), -1);
    EXPECT_EQ(t.root().line_end(), off);
}

TEST(KifuTree, PathsLeadToTheSameNodeInACopy) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    a->add_child(named("x"), true);
    kifu_node* y = a->add_child(named("y"), false);
    kifu_node* z = y->add_child(named("z"), true);
    // A path lists child indexes from the root: a is child 0, y is child 1 of a, and z is child 0
    // of y.
    EXPECT_EQ(t.root().path_to(z), (std::vector<int>{0, 1, 0}));
    kifu_tree copy(t);
    // The path is worked out in t and then followed in the copy, so it finds the matching node
    // only while both trees have their children in the same order.
    kifu_node* found = copy.node_at_path(t, z);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->notation, "z");
    // With y gone from the copy, a has no child 1 there, so the path to z breaks off and gives
    // null.
    copy.delete_node(copy.node_at_path(t, y));
    EXPECT_EQ(copy.node_at_path(t, z), nullptr);
}

TEST(KifuTree, LabelsNeverNameDeletedNodes) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    kifu_node* b = a->add_child(named("b"), true);
    kifu_node* c = b->add_child(named("c"), true);
    ASSERT_TRUE(t.set_label("x", c));
    ASSERT_TRUE(t.set_label("y", a));
    std::string name;
    EXPECT_TRUE(t.label_of(c, name));
    EXPECT_EQ(name, "x");
    // cut_after keeps a and removes all that follows it, so the label on c must go while the one
    // on a stays.
    t.cut_after(a);
    EXPECT_EQ(t.find_label("x"), nullptr);
    EXPECT_FALSE(t.label_of(c, name));
    EXPECT_EQ(t.find_label("y"), a);
    t.delete_node(a);
    EXPECT_EQ(t.find_label("y"), nullptr);
    kifu_node* d = t.root().add_child(named("d"), true);
    t.set_label("z", d);
    t.reset(handicap_setup(0), 0);
    EXPECT_TRUE(t.labels().empty());
    kifu_tree other;
    // A tree refuses to label a node that it does not hold, since it would not notice when that
    // node is deleted.
    EXPECT_FALSE(t.set_label("foreign", other.root().add_child(named("o"), true)));
}

TEST(KifuTree, GotoLabelTakesTheFirstFreeNumber) {
    kifu_tree t;
    kifu_node* a = t.root().add_child(named("a"), true);
    t.set_label("haya_goto_0", a);
    t.set_label("haya_goto_1", a);
    // 0 and 1 are in use, so the search ends at 2. The call also sets the label on the node, as
    // the next check shows.
    EXPECT_EQ(t.make_goto_label(&t.root()), "haya_goto_2");
    EXPECT_EQ(t.find_label("haya_goto_2"), &t.root());
    std::string name;
    ASSERT_TRUE(t.label_of(a, name));
    // Three goto labels exist by now and two of them name a; label_of gives the first of these.
    EXPECT_EQ(name, "haya_goto_0");
}

TEST(KifuTree, ResetSetsTheSetupAndHandicap) {
    kifu_tree t;
    t.first_name = "A";
    play(&t.root(), 0, {mv(sq(7, 7), sq(7, 6), 14)});
    // The handicap code is worked out from the given setup, and the moves are dropped. The header
    // fields, such as first_name, outlive the reset.
    t.reset(handicap_setup(5), -1);
    EXPECT_EQ(t.handicap, 5);
    EXPECT_EQ(t.start().side(), -1);
    EXPECT_TRUE(t.root().children().empty());
    EXPECT_EQ(t.root().kind, node_initial);
    EXPECT_EQ(t.first_name, "A");
    EXPECT_EQ(kifu_position(t).pieces(), handicap_setup(5));
}

TEST(KifuTree, PositionsAlongAPathAndSearchByPosition) {
    kifu_tree t;
    // 1. ７六歩 ３四歩 ２六歩 and, as a variation, 1. ２六歩 ３四歩 ７六歩: the same position twice.
    kifu_node* main_end = play(&t.root(), 0, {mv(sq(7, 7), sq(7, 6), 14), mv(sq(3, 3), sq(3, 4), 14), mv(sq(2, 7), sq(2, 6), 14)});
    // A result node makes no move, so the position at this node is the same as at the root.
    t.root().add_child(kifu_node_data::set_result_side(node_result, result_resign, -1), false);
    kifu_node* side = t.root().add_child(kifu_node_data::from_move(mv(sq(2, 7), sq(2, 6), 14), 0), false);
    kifu_node* var_end = play(side, -1, {mv(sq(3, 3), sq(3, 4), 14), mv(sq(7, 7), sq(7, 6), 14)});

    kifu_position at_end;
    t.set_position_at(main_end, at_end);
    EXPECT_EQ(at_end.side(), -1);
    EXPECT_EQ(at_end.piece(at_end.at(2, 6)).kind, 14);

    // Both ends have the same pieces and the same side to move. The search for one node gives the
    // first match in child order, which lies on the main line.
    EXPECT_EQ(t.find_node_at_position(at_end), main_end);
    std::vector<kifu_node*> found;
    t.find_nodes_at_position(at_end, found);
    EXPECT_EQ(found, (std::vector<kifu_node*>{main_end, var_end}));
    kifu_position start;
    EXPECT_EQ(t.extend_from_source(start), &t.root());
    found.clear();
    t.prepare_lesson(start, found);
    // The root and the result node (which makes no move) share the start position.
    EXPECT_EQ(found.size(), 2u);
    kifu_position nowhere;
    // The pieces are those of the start, but with the other side to move, which makes it a
    // position that no node has.
    nowhere.set_side(-1);
    EXPECT_EQ(t.find_node_at_position(nowhere), nullptr);
}

TEST(KifuTree, APassHandsTheTurnOver) {
    kifu_tree t;
    // A move word of 0 is a pass. play gives it to the second player, since the side switches
    // after each move.
    kifu_node* pass = play(&t.root(), 0, {mv(sq(7, 7), sq(7, 6), 14), 0});
    kifu_node* after = play(pass, 0, {mv(sq(2, 7), sq(2, 6), 14)});
    kifu_position p;
    t.set_position_at(pass, p);
    EXPECT_EQ(p.side(), 0);
    t.set_position_at(after, p);
    EXPECT_EQ(p.side(), -1);
    kifu_position expected;
    ASSERT_TRUE(expected.make_move({kifu_square::board(7, 7, 14, 0), kifu_square::board(7, 6, 14, 0)}));
    ASSERT_TRUE(expected.make_move({kifu_square::board(2, 7, 14, 0), kifu_square::board(2, 6, 14, 0)}));
    // The expected position is built without the pass, so its side has to be set by hand to match
    // a line of three turns.
    expected.set_side(-1);  // the second player passed in between
    EXPECT_TRUE(p.same_position(expected));
    EXPECT_EQ(t.find_node_at_position(expected), after);
}

TEST(KifuTree, ResultWinner) {
    struct case_ {
        int code;
        int side;
        int winner;
    };
    // The winner is 1 or 2 for a player, 3 for repetition, 4 for jishogi and 0 for none. The side
    // is the one the result speaks of: a resignation by side 0 gives 2, but a win by the
    // opponent's foul for side 0 gives 1.
    const case_ cases[] = {
        {result_suspended, 0, 0}, {result_resign, 0, 2},     {result_resign, -1, 1},    {result_jishogi, 0, 4},
        {result_repetition, -1, 3}, {result_mate, -1, 1},    {result_time_loss, 0, 2},  {result_foul_win, 0, 1},
        {result_foul_win, -1, 2}, {result_foul_loss, -1, 1}, {result_unknown, 0, 0},
    };
    for (const case_& c : cases) {
        kifu_node n;
        static_cast<kifu_node_data&>(n) = kifu_node_data::set_result_side(node_result, c.code, c.side);
        EXPECT_EQ(n.result_winner(), c.winner) << c.code << " " << c.side;
    }
    kifu_node move;
    static_cast<kifu_node_data&>(move) = kifu_node_data::from_move(mv(sq(7, 7), sq(7, 6), 14), 0);
    // A node that holds a move has no result, so nobody has won there.
    EXPECT_EQ(move.result_winner(), 0);
}

TEST(KifuNode, PassBookAndEmptyNodes) {
    struct case_ {
        const char* what;
        kifu_node_data data;
        const char* notation;
        std::uint32_t engine;
    };
    // A word whose low 21 bits are all zero is a pass, even with a search cost above them, and
    // turns back into a plain 0. The book move is a word with all bits set and must come back
    // whole, not cut to 21 bits.
    const case_ cases[] = {
        {"pass by the second player", kifu_node_data::from_move(0, -1), "△パス", 0},
        {"pass by the first player", kifu_node_data::from_move(0x7ffu << 21, 0), "▲パス", 0},
        {"book move", kifu_node_data::from_move(0xffffffffu, 0), "▲定跡手", 0xffffffffu},
        {"empty node", kifu_node_data(), "不明", 0},
        {"result", kifu_node_data::set_result(node_result, result_repetition), "千日手", 0},
        {"initial position", kifu_node_data::set_result(node_initial, 0), "初期局面", 0},
    };
    const kifu_position start;
    for (const case_& c : cases) {
        kifu_node n;
        static_cast<kifu_node_data&>(n) = c.data;
        n.make_notation(start, 0);
        EXPECT_EQ(n.notation, c.notation) << c.what;
        EXPECT_EQ(n.engine_move(), c.engine) << c.what;
    }
    // The three pairs must differ, or a pass could be read as a book move or as an empty node.
    EXPECT_NE(kifu_node_data::pass_pair, kifu_node_data::book_pair);
    EXPECT_NE(kifu_node_data::pass_pair, kifu_move{});
}

TEST(KifuNode, FindChildComparesTheLow21Bits) {
    kifu_tree t;
    const std::uint32_t m = mv(sq(7, 7), sq(7, 6), 14);
    kifu_node* a = t.root().add_child(kifu_node_data::from_move(mv(sq(2, 7), sq(2, 6), 14), 0), true);
    kifu_node* b = t.root().add_child(kifu_node_data::from_move(m, 0), true);
    // The bits from 21 up carry no part of the move, so they must not hide the match with b.
    EXPECT_EQ(t.root().find_child(m | 0x123u << 21), b);
    EXPECT_EQ(t.root().find_child(mv(sq(2, 7), sq(2, 6), 14)), a);
    // The squares are the same, but kind 15 and the promotion bit make it another move.
    EXPECT_EQ(t.root().find_child(mv(sq(2, 7), sq(2, 6), 15, true)), nullptr);
}

TEST(KifuNode, MarkupOfProblemComments) {
    struct case_ {
        const char* comment;
        int kind;
        const char* text;
    };
    // A leading 1 or ○ means good, 3 or × bad, and 2, 5 or ◇ open. A digit counts only with a
    // space after it, so "5word" stays as it is, while the signs need none. A leading # is dropped
    // even with no digit behind it, and * and @ are dropped at the start of each line.
    const case_ cases[] = {
        {"#3 word", markup_bad, "word"},
        {"○　word", markup_good, "word"},
        {"5 word", markup_open, "word"},
        {"5word", markup_none, "5word"},
        {"*first\r\n*second", markup_none, "first\r\nsecond"},
        {"＃１　　 word", markup_good, "word"},
        {"#word", markup_none, "word"},
        {"◇ a", markup_open, "a"},
        {"× a", markup_bad, "a"},
        {"×横歩", markup_bad, "横歩"},
        {"○歩得", markup_good, "歩得"},
        {"２　b", markup_open, "b"},
        {"x\n@y", markup_none, "x\ny"},
    };
    for (const case_& c : cases) {
        kifu_node n;
        n.comment = c.comment;
        n.parse_markup();
        EXPECT_EQ(n.markup_kind, c.kind) << c.comment;
        EXPECT_EQ(n.markup_text, c.text) << c.comment;
        // The text moves from comment to markup_text, so it is not kept twice.
        EXPECT_TRUE(n.comment.empty()) << c.comment;
    }
    kifu_node empty;
    empty.parse_markup();
    EXPECT_EQ(empty.markup_kind, markup_none);
    kifu_node parsed;
    parsed.markup_kind = markup_good;
    parsed.comment = "#3 x";
    // A node that already has a markup kind is left alone, so its comment is not taken apart.
    parsed.parse_markup();
    EXPECT_EQ(parsed.comment, "#3 x");
}

TEST(KifuTree, ProblemMarkupReachesEveryNode) {
    kifu_tree t;
    t.root().comment = "1 root";
    kifu_node* a = t.root().add_child(named("a"), true);
    a->comment = "○a";
    kifu_node* b = t.root().add_child(named("b"), false);
    b->comment = "× b";
    kifu_node* c = b->add_child(named("c"), true);
    // b and c are off the selected line, so the walk has to take in the variations too. c has no
    // comment and ends up with no markup.
    t.parse_problem_markup();
    EXPECT_EQ(t.root().markup_kind, markup_good);
    EXPECT_EQ(a->markup_kind, markup_good);
    EXPECT_EQ(b->markup_kind, markup_bad);
    EXPECT_EQ(c->markup_kind, markup_none);
}

TEST(KifuTree, ToArrayCopiesTheSelectedLine) {
    kifu_tree t;
    t.root().evals[1].value = 42;
    kifu_node* a = play(&t.root(), 0, {mv(sq(7, 7), sq(7, 6), 14)});
    a->notation = "▲７六歩";
    a->time = 5;
    a->comment = "c";
    a->evals[0] = {120, {"△３四歩"}};
    a->key = {1, 2, 3};
    a->check = 1;
    a->carried_word = 9;
    // This child is not selected, so it must not show up in the array.
    t.root().add_child(named("not selected"), false);
    kifu_node* r = a->add_child(kifu_node_data::set_result_side(node_result, result_resign, -1), true);
    r->make_notation(kifu_position(), 0);

    kifu_array arr;
    t.to_array(arr);
    // The root takes entry 0, followed by the move and the result, which makes three.
    ASSERT_EQ(arr.size(), 3);
    EXPECT_EQ(arr.entry_at(0).evals[1].value, 42);
    const kifu_entry& e = arr.entry_at(1);
    EXPECT_EQ(e.move, mv(sq(7, 7), sq(7, 6), 14));
    EXPECT_EQ(e.notation, "▲７六歩");
    EXPECT_EQ(e.time, 5);
    EXPECT_EQ(e.comment, "c");
    EXPECT_EQ(e.evals[0].value, 120);
    EXPECT_EQ(e.evals[0].pv, std::vector<std::string>{"△３四歩"});
    EXPECT_EQ(e.key, (std::array<std::uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(e.check, 1);
    EXPECT_EQ(e.carried_word, 9u);
    // The last entry is the result, which has no engine move, so the last move reads as 0.
    EXPECT_EQ(arr.last_move(), 0u);
    EXPECT_EQ(arr.last_entry()->notation, "投了");
    EXPECT_EQ(arr.handicap, 0);
}

// A record of 100,000 moves: copying, cutting and deleting walk it without recursion.
TEST(KifuTree, HugeRecordsCopyAndDeleteWithoutRecursion) {
    // The nodes form one chain of this depth. A call for each level could use up the stack, so
    // copying and freeing have to work in loops.
    constexpr int moves = 100000;
    kifu_tree t;
    kifu_node* n = &t.root();
    for (int i = 0; i < moves; ++i) n = n->add_child(named(""), true);
    // A branch right before the end makes the copy and the cut handle more than a plain chain.
    n->prev()->add_child(named("variation"), false);
    t.set_label("end", n);
    kifu_tree copy(t);
    EXPECT_EQ(copy.ply_of(copy.root().line_end()), moves);
    EXPECT_EQ(copy.depth_of(copy.find_label("end")), moves);
    // Keeps the first ten moves of the copy; the label on the last node must go with the rest. The
    // source tree is not touched by this.
    copy.cut_after(copy.step(&copy.root(), 10));
    EXPECT_EQ(copy.ply_of(copy.root().line_end()), 10);
    EXPECT_EQ(copy.find_label("end"), nullptr);
    t.delete_node(t.root().next());
    EXPECT_TRUE(t.root().children().empty());
    kifu_tree big;
    n = &big.root();
    for (int i = 0; i < moves; ++i) n = n->add_child(named(""), true);
    // The destructor frees the rest.
}

}  // namespace
