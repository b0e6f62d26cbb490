// Board editing through the view's commands (offscreen): the layouts, the end of editing with its checks and the
// side to move, the exchange of the sides, the save question of a layout, and the edited position saved as CSA
// and KIF and read back.
#include "display/board_edit.h"
#include "offscreen_view_fixture.h"
#include "platform/gui/message_box.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "res/command_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<message_box_request> g_boxes;
int g_box_answer = IDOK;
int record_box(const message_box_request& request) {
    g_boxes.push_back(request);
    return g_box_answer;
}

constexpr int cmd_edit_end = 40015, cmd_swap = 40082, cmd_mate = 40080, cmd_all_in_box = 40227, cmd_even = 40064,
              cmd_edit_start = 40063;

struct edit_fixture : offscreen_view_fixture {
    std::vector<bool> questions;  // the handicap-labels flag of each side question
    int side_answer = 0;

    void SetUp() override {
        build_frame();
        g_boxes.clear();
        g_box_answer = IDOK;
        set_message_box_handler(&record_box);
        CHayaView::SetSideQuestionForTest([this](bool labels) {
            questions.push_back(labels);
            return side_answer;
        });
    }
    void TearDown() override {
        CHayaView::SetSideQuestionForTest(nullptr);
        set_message_box_handler(nullptr);
        offscreen_view_fixture::TearDown();
    }
    // Puts a piece of the painter's table at a place (engine square, 1 hand, 0 box) for an owner.
    void place(int entry, int square, int owner) {
        piece_list pieces;
        view->Painter().GetPieces(pieces);
        pieces[entry].square = square;
        pieces[entry].owner = owner;
        view->Painter().SetPosition(view->Painter().Side(), pieces);
    }
    const kifu_tree& record() { return view->Controller()->record(); }
};

TEST_F(edit_fixture, AllInTheBoxStartsEditingAndCannotEndWithoutAKing) {
    view->OnCommand(cmd_all_in_box);
    EXPECT_EQ(view->Mode(), ViewMode::board_edit);
    EXPECT_TRUE(frame->IsCommandEnabled(cmd_edit_end));
    EXPECT_TRUE(frame->IsCommandEnabled(cmd_swap));
    EXPECT_FALSE(frame->IsCommandEnabled(57601));  // the common set is grey
    EXPECT_FALSE(frame->IsCommandChecked(cmd::view_kifu_window));
    EXPECT_EQ(frame->windowTitle().toStdString(), "疾風16");
    piece_list pieces;
    view->Painter().GetPieces(pieces);
    for (const piece_entry& p : pieces) EXPECT_EQ(p.square, 0);

    view->OnCommand(cmd_edit_end);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "盤面が不正です");
    EXPECT_EQ(g_boxes[0].caption, "盤面編集エラー");
    EXPECT_EQ(view->Mode(), ViewMode::board_edit);
    EXPECT_TRUE(questions.empty());
}

TEST_F(edit_fixture, WhoMovesAfterTheEditByTheKingsOnTheBoard) {
    // The mate layout: only the second player's king stands; the first player moves, no question.
    view->OnCommand(cmd_mate);
    view->OnCommand(cmd_edit_end);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(record().start().side(), 0);
    EXPECT_EQ(view->Controller()->board().side(), FIRST);
    EXPECT_EQ(view->Controller()->current_node(), &record().root());
    EXPECT_FALSE(frame->IsCommandEnabled(cmd_edit_end));
    EXPECT_TRUE(frame->IsCommandEnabled(57601));
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_kifu_window));

    // Only the first player's king: the second player moves.
    view->OnCommand(cmd_all_in_box);
    place(0, make_square(5, 9), 0);
    view->OnCommand(cmd_edit_end);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(record().start().side(), -1);

    // Both kings and pieces in the box: the question names 下手/上手; its answer moves.
    view->OnCommand(cmd_all_in_box);
    place(0, make_square(5, 9), 0);
    place(1, make_square(5, 1), -1);
    side_answer = -1;
    view->OnCommand(cmd_edit_end);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0]);
    EXPECT_EQ(record().start().side(), -1);
    EXPECT_EQ(view->Painter().Side(), -1);
    EXPECT_EQ(record().handicap, handicap_other);

    // From the standard start (no piece in the box) the question names 先手/後手; cancelling keeps editing.
    view->OnCommand(cmd_even);
    side_answer = BOARD_EDIT_ASK;
    view->OnCommand(cmd_edit_end);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_FALSE(questions[1]);
    EXPECT_EQ(view->Mode(), ViewMode::board_edit);
    side_answer = 0;
    view->OnCommand(cmd_edit_end);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(record().handicap, 0);
}

TEST_F(edit_fixture, TwoSwapsRestoreThePlacementAndKingsAreNormalised) {
    view->OnCommand(40066);  // bishop handicap
    piece_list before, after;
    view->Painter().GetPieces(before);
    view->OnCommand(cmd_swap);
    view->Painter().GetPieces(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(view->Painter().Side(), 0);
    view->OnCommand(cmd_swap);
    view->Painter().GetPieces(after);
    EXPECT_EQ(after, before);

    // One swap leaves the first entry holding the second player's king: the new record's setup begins with
    // the first player's king, on the square the swap gave it.
    view->OnCommand(cmd_swap);
    view->Painter().GetPieces(after);
    ASSERT_EQ(after[0].owner, -1);
    const int first_king_square = after[1].square;
    side_answer = 0;
    view->OnCommand(cmd_edit_end);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    const piece_list& setup = record().start().pieces();
    EXPECT_EQ(setup[0].owner, 0);
    EXPECT_EQ(setup[0].square, first_king_square);
    EXPECT_EQ(setup[1].owner, -1);
}

TEST_F(edit_fixture, ALayoutAsksToSaveOnlyWithTheFlagAndMoves) {
    kifu_tree& tree = view->Controller()->record();
    kifu_node* shown = nullptr;
    csa_filter filter;
    ASSERT_TRUE(filter.read("PI\n+\n+7776FU\n-3334FU\n", tree, shown)) << filter.error();
    view->Painter().SetKifu(tree, &tree.root());
    ASSERT_EQ(view->Painter().LastPly(), 2);

    // The flag down: no question, editing starts from the layout.
    app->ask_to_save = false;
    view->OnCommand(cmd_even);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(view->Mode(), ViewMode::board_edit);
    EXPECT_TRUE(record().root().children().empty());
    view->OnCommand(cmd_edit_end);

    ASSERT_TRUE(filter.read("PI\n+\n+7776FU\n-3334FU\n", tree, shown));
    view->Painter().SetKifu(tree, &tree.root());
    app->ask_to_save = true;
    g_box_answer = IDCANCEL;
    view->OnCommand(cmd_even);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "現在の棋譜は失われてしまいます\n棋譜を保存しますか？");
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(record().root().children().empty());

    // Answered No: editing starts; a second layout while editing has no moves to lose and asks nothing.
    g_box_answer = IDNO;
    view->OnCommand(cmd_even);
    EXPECT_EQ(view->Mode(), ViewMode::board_edit);
    view->OnCommand(40067);
    EXPECT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(view->Mode(), ViewMode::board_edit);
    EXPECT_EQ(record().handicap, 3);
}

TEST_F(edit_fixture, EditingStartsOnlyWhenIdleAndTheBoxLayoutNeverInAGame) {
    view->SetMode(ViewMode::game_running);
    view->OnCommand(cmd_all_in_box);
    view->OnCommand(cmd_edit_start);
    view->OnCommand(cmd_mate);
    EXPECT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_EQ(record().handicap, 0);
    piece_list pieces;
    view->Painter().GetPieces(pieces);
    EXPECT_NE(pieces[0].square, 0);
    view->SetMode(ViewMode::idle);

    // 編集開始 keeps the shown position.
    view->OnCommand(cmd_edit_start);
    EXPECT_EQ(view->Mode(), ViewMode::board_edit);
    piece_list shown;
    view->Painter().GetPieces(shown);
    EXPECT_EQ(shown, pieces);
}

TEST_F(edit_fixture, TheEditedPositionSavesAsCsaAndKifAndReadsBackEqual) {
    view->OnCommand(cmd_mate);
    // A mate problem: the first player's gold and silver on the board, the king still in the box.
    place(6, make_square(1, 7), 0);
    place(10, make_square(2, 7), 0);
    view->OnCommand(cmd_edit_end);
    ASSERT_EQ(view->Mode(), ViewMode::idle);
    const position_signature edited(record().start().pieces(), record().start().side());

    csa_filter csa;
    kaki_kifu_filter kif;
    for (kifu_filter* filter : {static_cast<kifu_filter*>(&csa), static_cast<kifu_filter*>(&kif)}) {
        std::string text;
        ASSERT_TRUE(filter->write(text, record(), &record().root()));
        kifu_tree back;
        kifu_node* shown = nullptr;
        ASSERT_TRUE(filter->read(text, back, shown)) << text;
        const position_signature read(back.start().pieces(), back.start().side());
        EXPECT_EQ(read.bytes(), edited.bytes()) << text;
        EXPECT_EQ(back.handicap, record().handicap);
    }
}

} // namespace
