// The book window's rules on a real book file: weights that keep the adopted moves of a position at 512, the
// kinds, marks, deletion, storing and undo, the row texts and the change flags.
#include "joseki_test_util.h"

namespace {

class joseki_editor_test : public book_folder_test {
protected:
    void SetUp() override {
        book_folder_test::SetUp();
        ASSERT_TRUE(book_.create(file("b.hjs"), 101));
        ASSERT_TRUE(book_.commit());
        editor_.ShowPosition(board_);
    }
    // The start position's moves with the given weights and kinds, written directly, then shown.
    void seed(const std::vector<std::pair<const char*, int>>& moves, const std::vector<int>& kinds = {}) {
        for (size_t i = 0; i < moves.size(); ++i) {
            const uint32_t kind = i < kinds.size() ? static_cast<uint32_t>(kinds[i]) : 0;
            ASSERT_TRUE(book_.add_move(board_.key(), {joseki_with_weight(move(moves[i].first), moves[i].second), kind << 30}));
        }
        editor_.ShowPosition(board_);
    }
    move_word move(const char* csa) {
        move_word m = csa_move(board_, csa);
        EXPECT_NE(m, 0u) << csa;
        return m;
    }
    std::vector<int> weights() { return weights_of(editor_.Entries()); }
    // Every operation leaves the adopted moves of a position (when there are any) at 512 in all.
    void expect_sum_512() {
        const auto entries = editor_.Entries();
        bool any = false;
        for (const auto& e : entries) any = any || e.mark < joseki_marked;
        if (any) {
            EXPECT_EQ(adopted_sum(entries), 512);
        }
    }

    shogiban board_;
    joseki_file book_;
    joseki_editor editor_{book_};
};

TEST(joseki_texts, frequency_kind_and_marks) {
    struct { uint32_t weight; uint32_t mark; const char* frequency; } cases[] = {
        {512, 0, "100 %"}, {256, 0, " 50 %"}, {6, 0, "  1 %"}, {5, 0, "  1 %"},  // below 6 would be 0: shown as 1
        {0, 0, "  1 %"},   {100, 1u << 30, "－"}, {0, 2u << 30, "－"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JosekiFrequencyText({joseki_with_weight(0x1234, c.weight), c.mark}), c.frequency) << c.weight;
    EXPECT_STREQ(JosekiKindText(0), "○");
    EXPECT_STREQ(JosekiKindText(1), "×");
    EXPECT_STREQ(JosekiKindText(2), "－");
    EXPECT_STREQ(JosekiMarkText(1, 0), "◆");
    EXPECT_STREQ(JosekiMarkText(1, 1), "－");
    EXPECT_STREQ(JosekiMarkText(2, 1), "◆");
}

TEST_F(joseki_editor_test, stored_moves_share_the_weight_and_are_listed_in_order) {
    EXPECT_EQ(editor_.AddBookMove(move("+7776FU"), board_), 1);
    EXPECT_EQ(weights(), (std::vector<int>{512}));
    EXPECT_EQ(editor_.AddBookMove(move("+2726FU"), board_), 2);
    EXPECT_EQ(weights(), (std::vector<int>{256, 256}));
    EXPECT_EQ(editor_.AddBookMove(move("+5756FU"), board_), 3);
    EXPECT_EQ(weights(), (std::vector<int>{171, 171, 170}));
    EXPECT_TRUE(editor_.BookChanged());
    EXPECT_EQ(editor_.LastChosen(), move("+5756FU"));
    EXPECT_EQ(editor_.MoveText(0), " [１手戻る]");
    EXPECT_EQ(editor_.MoveText(1).substr(0, 2), "1:");
    EXPECT_NE(editor_.MoveText(1).find("７六歩"), std::string::npos) << editor_.MoveText(1);
    EXPECT_NE(editor_.MoveText(3).find("５六歩"), std::string::npos) << editor_.MoveText(3);
    EXPECT_EQ(editor_.RowCount(), 4);

    // A move the book holds is not stored again, but becomes the move to play.
    EXPECT_EQ(editor_.AddBookMove(move("+7776FU"), board_), 0);
    EXPECT_EQ(editor_.Entries().size(), 3u);
    EXPECT_EQ(editor_.LastChosen(), move("+7776FU"));
    // Shown again, the rows come back from the book in the same order.
    editor_.ShowPosition(board_);
    EXPECT_EQ(editor_.RowCount(), 4);
    EXPECT_NE(editor_.MoveText(2).find("２六歩"), std::string::npos);
}

TEST_F(joseki_editor_test, a_move_the_book_cannot_store_leaves_the_others_alone) {
    seed({{"+7776FU", 512}});
    ASSERT_TRUE(book_.commit());
    ASSERT_TRUE(book_.reopen(0));
    EXPECT_EQ(editor_.AddBookMove(move("+2726FU"), board_), -1);
    EXPECT_EQ(editor_.LastChosen(), move("+2726FU"));  // still played
    ASSERT_TRUE(book_.reopen(1));
    EXPECT_EQ(weights(), (std::vector<int>{512}));
    EXPECT_FALSE(editor_.BookChanged());
}

TEST_F(joseki_editor_test, the_frequency_click_adds_15_and_wraps_past_512) {
    struct {
        const char* name;
        std::vector<std::pair<const char*, int>> seed;
        int row;
        std::vector<int> after;
        bool changed;
    } cases[] = {
        {"a sole move writes nothing", {{"+7776FU", 512}}, 1, {512}, true},
        {"500 becomes 3, the rest spread", {{"+7776FU", 500}, {"+2726FU", 8}, {"+5756FU", 4}}, 1, {3, 340, 169}, true},
        {"plain raise", {{"+7776FU", 256}, {"+2726FU", 256}}, 2, {241, 271}, true},
        // 512 is not past 512; the other keeps its minimum of 1, taken from the raised move.
        {"up to exactly 512", {{"+7776FU", 15}, {"+2726FU", 497}}, 2, {1, 511}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : editor_.Entries()) book_.remove_move(board_.key(), e.move);
        seed(c.seed);
        EXPECT_TRUE(editor_.RaiseWeight(c.row));
        EXPECT_EQ(weights(), c.after);
        EXPECT_EQ(editor_.PositionChanged(), c.changed);
        expect_sum_512();
    }
}

TEST_F(joseki_editor_test, a_bad_move_passes_its_weight_on_and_takes_a_share_when_good_again) {
    seed({{"+7776FU", 256}, {"+2726FU", 128}, {"+5756FU", 128}});
    ASSERT_TRUE(editor_.SetMoveKind(1, 1));
    EXPECT_EQ(weights(), (std::vector<int>{0, 256, 256}));
    joseki_move_pair e;
    ASSERT_TRUE(editor_.GetRowEntry(1, e));
    EXPECT_EQ(joseki_kind(e.mark), 1);
    EXPECT_EQ(JosekiFrequencyText(e), "－");
    expect_sum_512();
    // Between the two unadopted kinds no weight moves.
    ASSERT_TRUE(editor_.SetMoveKind(1, 2));
    EXPECT_EQ(weights(), (std::vector<int>{0, 256, 256}));
    ASSERT_TRUE(editor_.SetMoveKind(1, 0));
    EXPECT_EQ(weights(), (std::vector<int>{170, 171, 171}));
    expect_sum_512();
    // The sole adopted move made bad: nothing is left to take its weight.
    for (int row : {2, 3}) ASSERT_TRUE(editor_.SetMoveKind(row, 2));
    EXPECT_EQ(weights(), (std::vector<int>{512, 0, 0}));
    ASSERT_TRUE(editor_.SetMoveKind(1, 1));
    EXPECT_EQ(adopted_sum(editor_.Entries()), 0);
    EXPECT_FALSE(editor_.SetMoveKind(4, 0));  // no such row
}

TEST_F(joseki_editor_test, delete_spreads_the_weight_and_renumbers_the_later_rows) {
    seed({{"+7776FU", 128}, {"+2726FU", 128}, {"+5756FU", 128}, {"+1716FU", 128}});
    const std::string third = editor_.MoveText(3).substr(2), fourth = editor_.MoveText(4).substr(2);
    ASSERT_TRUE(editor_.DeleteMove(2));
    EXPECT_EQ(weights(), (std::vector<int>{171, 171, 170}));
    EXPECT_EQ(editor_.RowCount(), 4);
    EXPECT_EQ(editor_.MoveText(2), "2:" + third);
    EXPECT_EQ(editor_.MoveText(3), "3:" + fourth);
    EXPECT_FALSE(editor_.DeleteMove(4));
    // The last move goes with its position.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(editor_.DeleteMove(1));
    EXPECT_TRUE(editor_.Entries().empty());
    EXPECT_EQ(book_.position_count(), 0u);
}

TEST_F(joseki_editor_test, style_marks_toggle_and_keep_the_other_bits) {
    seed({{"+7776FU", 512}}, {0});
    joseki_move_pair e;
    ASSERT_TRUE(editor_.ToggleStyleMark(1, 1));
    ASSERT_TRUE(editor_.GetRowEntry(1, e));
    EXPECT_EQ(e.mark, 2u);
    ASSERT_TRUE(editor_.ToggleStyleMark(1, 0));
    ASSERT_TRUE(editor_.ToggleStyleMark(1, 1));
    ASSERT_TRUE(editor_.GetRowEntry(1, e));
    EXPECT_EQ(e.mark, 1u);
    EXPECT_EQ(joseki_weight(e.move), 512u);
    EXPECT_FALSE(editor_.ToggleStyleMark(2, 0));
}

TEST_F(joseki_editor_test, undo_restores_the_entries_of_the_shown_position_exactly) {
    seed({{"+7776FU", 300}, {"+2726FU", 200}, {"+5756FU", 12}}, {0, 0, 0});
    ASSERT_TRUE(editor_.ToggleStyleMark(2, 0));
    const auto shown = editor_.Entries();
    editor_.ShowPosition(board_);  // the snapshot is taken here
    ASSERT_TRUE(editor_.SetMoveKind(1, 1));
    ASSERT_TRUE(editor_.DeleteMove(3));
    ASSERT_TRUE(editor_.ToggleStyleMark(1, 1));
    ASSERT_EQ(editor_.AddBookMove(move("+1716FU"), board_), 3);
    ASSERT_TRUE(editor_.RaiseWeight(2));
    editor_.Undo();
    EXPECT_EQ(editor_.Entries(), shown);
    EXPECT_FALSE(editor_.PositionChanged());
    // A position shown empty is emptied again.
    board_.do_move(move("+7776FU"));
    editor_.ShowPosition(board_);
    ASSERT_EQ(editor_.AddBookMove(csa_move(board_, "-3334FU"), board_), 1);
    editor_.Undo();
    EXPECT_TRUE(editor_.Entries().empty());
}

TEST_F(joseki_editor_test, change_flags_and_the_commit_question) {
    seed({{"+7776FU", 512}});
    ASSERT_TRUE(book_.commit());
    const bytes committed = read_bytes(file("b.hjs"));
    ASSERT_TRUE(editor_.ToggleStyleMark(1, 0));
    EXPECT_TRUE(editor_.PositionChanged());
    EXPECT_FALSE(editor_.BookChanged());
    // A click on a move folds the position's edits into the book's.
    EXPECT_TRUE(editor_.ChooseRow(1));
    EXPECT_TRUE(editor_.BookChanged());
    EXPECT_EQ(editor_.LastChosen(), move("+7776FU"));
    EXPECT_FALSE(editor_.ChooseRow(2));

    int asked = 0;
    EXPECT_FALSE(editor_.AskCommit([&] { ++asked; return commit_answer::cancel; }));
    EXPECT_TRUE(editor_.BookChanged());
    EXPECT_TRUE(editor_.AskCommit([&] { ++asked; return commit_answer::no; }));
    EXPECT_FALSE(editor_.BookChanged());
    EXPECT_EQ(read_bytes(file("b.hjs")), committed);
    // Nothing changed: no question.
    EXPECT_TRUE(editor_.AskCommit([&] { ++asked; return commit_answer::yes; }));
    EXPECT_EQ(asked, 2);

    ASSERT_EQ(editor_.AddBookMove(move("+2726FU"), board_), 2);
    EXPECT_TRUE(editor_.AskCommit([] { return commit_answer::yes; }));
    ASSERT_TRUE(book_.rollback());
    EXPECT_EQ(weights(), (std::vector<int>{256, 256}));

    editor_.ShowPosition(board_);
    ASSERT_TRUE(editor_.RaiseWeight(1));
    editor_.MergeChangeFlags();
    EXPECT_TRUE(editor_.BookChanged());
    EXPECT_FALSE(editor_.PositionChanged());
}

} // namespace
