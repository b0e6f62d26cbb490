// The record window on a branched, commented record: rows, the "+" and "*" marks, UM_GOTO_PLY on a row
// click, the branch window and its click flag, deletion from a row, comments and paste, placement per size.
#include "display/kifu_frame.h"

#include "display/branch_frame.h"
#include "display/kifu_frame_layout.h"
#include "game/headless_view.h"
#include "gui_support/qt_test_app.h"
#include "platform/gui/message_box.h"
#include "records/kifu_tree.h"
#include "record_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Plies 1..6 with alternatives to the first move and to the third.
struct record_fixture : ::testing::Test {
    kifu_tree tree;
    kifu_node* current = nullptr;
    HeadlessView view;
    int changed = 0, graphs = 0;
    std::unique_ptr<CKifuFrame> frame;

    void SetUp() override {
        qt_test_app();
        kifu_node* n = tree.root().add_child(move_data("▲７六歩(77)", 3), true);
        tree.root().add_child(move_data("▲２六歩(27)", 1), false);
        n = n->add_child(move_data("△３四歩(33)", 5, "角道"), true);
        kifu_node* third = n->add_child(move_data("▲２六歩(27)", 10), true);
        n->add_child(move_data("▲６六歩(67)", 2), false);
        n = third->add_child(move_data("△８四歩(83)", 2), true);
        n = n->add_child(move_data("▲２五歩(26)", 4), true);
        n = n->add_child(move_data("△８五歩(84)", 6), true);
        current = &tree.root();
        frame = std::make_unique<CKifuFrame>(nullptr, view.handle());
        CKifuFrame::Hooks hooks;
        hooks.record = [this] { return &tree; };
        hooks.current_node = [this] { return current; };
        hooks.view_mode = [] { return ViewMode::idle; };
        hooks.delete_from_ply = [this](int ply) {
            kifu_node* node = kifu_node_at_ply(tree, ply);
            if (!node) return false;
            tree.delete_node(node);
            return true;
        };
        hooks.select_variation = [this](int ply, int child) {
            kifu_node* before = kifu_node_at_ply(tree, ply - 1);
            return before && before->set_next(before->child_at(child));
        };
        hooks.update_graphs = [this] { ++graphs; };
        hooks.record_changed = [this] { ++changed; };
        frame->SetHooks(hooks);
        frame->Rebuild();
        frame->show();
        drain();
    }
    void TearDown() override { set_message_box_handler(nullptr); }

    // The UM_GOTO_PLY plies posted so far.
    std::vector<int> posted() {
        std::vector<int> plies;
        view_message m;
        while (view.WaitMessage(m, 0ms))
            if (m.msg == UM_GOTO_PLY) plies.push_back(static_cast<int>(m.wparam));
        return plies;
    }
    void drain() { posted(); }
    QString cell(int row, int column) { return frame->MoveList()->topLevelItem(row)->text(column); }
    void click_row(int row) {
        QTreeWidget* list = frame->MoveList();
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 10, r.center().y()));
    }
};

TEST_F(record_fixture, RowsMarksAndARowClickPostsItsPly) {
    ASSERT_EQ(frame->MoveList()->topLevelItemCount(), 7);
    EXPECT_EQ(cell(1, 1).toStdString(), "▲７六歩(77)") << "no plus on row 1 although the first move branches";
    EXPECT_EQ(cell(2, 0).toStdString(), " 2:*");
    EXPECT_EQ(cell(3, 1).toStdString(), "▲２六歩(27)+");
    EXPECT_EQ(cell(3, 2).toStdString(), "0:10");
    EXPECT_TRUE(frame->BranchFrame()->isVisible()) << "row 0: the first move has alternatives";
    click_row(2);
    EXPECT_EQ(posted(), std::vector<int>{2});
    EXPECT_EQ(frame->CommentBox()->toPlainText().toStdString(), "角道");
    EXPECT_TRUE(frame->BranchFrame()->isVisible());
    click_row(2);
    EXPECT_TRUE(posted().empty()) << "the current row again posts nothing";
    click_row(4);
    EXPECT_FALSE(frame->BranchFrame()->isVisible());
    frame->SelectPly(99);
    EXPECT_EQ(frame->CurrentRow(), 6) << "a row past the end is the last row";
}

// A record runs to five-digit plies and a move may take an hour less a second: both texts fit their columns with
// the margins the list's style draws around a cell's text.
TEST_F(record_fixture, FiveDigitPliesAndAnHourLessASecondFitTheirColumns) {
    const int last = 10000;
    kifu_node* n = kifu_node_at_ply(tree, 6);
    for (int ply = 7; ply <= last; ++ply) n = n->add_child(move_data("▲２五歩(26)", ply == last ? 3599 : 1), true);
    n->comment = "長考";
    frame->Rebuild();
    QTreeWidget* list = frame->MoveList();
    ASSERT_EQ(list->topLevelItemCount(), last + 1);
    EXPECT_EQ(cell(last, 0).toStdString(), "10000:*");
    EXPECT_EQ(cell(last, 2).toStdString(), "59:59");
    const QFontMetrics metrics(list->font());
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (const int column : {0, 2})
        EXPECT_LE(metrics.horizontalAdvance(cell(last, column)) + margins, list->columnWidth(column))
            << cell(last, column).toStdString();
}

TEST_F(record_fixture, TheResultRowComesLastAndShowsTheLastPly) {
    kifu_node_at_ply(tree, 6)->add_child(kifu_node_data::set_result(node_result, result_resign), true)->comment = "完";
    frame->Rebuild();
    drain();
    QTreeWidget* list = frame->MoveList();
    ASSERT_EQ(list->topLevelItemCount(), 8);
    EXPECT_EQ(frame->RowCount(), 7) << "rows of plies";
    EXPECT_EQ(cell(7, 0).toStdString(), " 7:*");
    EXPECT_EQ(cell(7, 1).toStdString(), "投了");
    click_row(7);
    EXPECT_EQ(posted(), std::vector<int>{6}) << "the result row shows the last position";
    EXPECT_EQ(frame->CurrentRow(), 6);
    EXPECT_EQ(frame->CommentBox()->toPlainText().toStdString(), "完");
    // Up to the last move: the same position, nothing posted; down again to the result, still nothing.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 6);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 7);
    EXPECT_TRUE(posted().empty());
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(posted(), std::vector<int>{5});
    // A game's "last row" is the result; truncating to a ply drops it.
    frame->SelectPly(-99);
    EXPECT_EQ(list->currentIndex().row(), 7);
    EXPECT_EQ(frame->CurrentRow(), 6);
    frame->TruncateAfter(6);
    EXPECT_EQ(list->topLevelItemCount(), 7);
    // The right-click menu deletes moves, never the result row.
    frame->Rebuild();
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(7)).center());
    EXPECT_EQ(frame->RightClickedRow(), -1);
}

TEST_F(record_fixture, ABranchClickMovesOnAndArrowKeysDoNot) {
    frame->SelectPly(2);
    drain();
    QListWidget* list = frame->BranchFrame()->List();
    ASSERT_EQ(list->count(), 2);
    // The arrow key chooses the other line: the rows below change, the selected row stays.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(frame->CurrentRow(), 2);
    ASSERT_EQ(frame->RowCount(), 4);
    EXPECT_EQ(cell(3, 1).toStdString(), "▲６六歩(67)+");
    EXPECT_EQ(graphs, 1);
    // A click on the chosen line's entry rebuilds nothing but moves on to its first move.
    const QRect r = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(frame->CurrentRow(), 3);
    EXPECT_EQ(graphs, 1);
    EXPECT_EQ(posted(), std::vector<int>{3});
}

TEST_F(record_fixture, DeletingFromRowFiveLeavesFourRowsAndShowsPlyFour) {
    frame->SelectPly(5);
    drain();
    set_message_box_handler([](const message_box_request& r) {
        EXPECT_EQ(r.caption, "棋譜削除確認");
        EXPECT_NE(r.text.find("5手目: ▲２五歩(26)以下を削除してよろしいですか？"), std::string::npos) << r.text;
        return IDYES;
    });
    QTreeWidget* list = frame->MoveList();
    const QRect r = list->visualItemRect(list->topLevelItem(5));
    emit list->customContextMenuRequested(r.center());
    EXPECT_EQ(frame->RightClickedRow(), 5);
    frame->RowMenu()->hide();
    frame->OnDeleteMoves();
    EXPECT_EQ(frame->RowCount(), 5);
    EXPECT_EQ(frame->CurrentRow(), 4);
    EXPECT_EQ(posted(), std::vector<int>{4});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(kifu_node_at_ply(tree, 5), nullptr);
}

TEST_F(record_fixture, RowZeroAndBelowTheLastRowShowNoMenu) {
    QTreeWidget* list = frame->MoveList();
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
    emit list->customContextMenuRequested(QPoint(5, list->viewport()->height() - 2));
    EXPECT_FALSE(frame->RowMenu()->isVisible());
    EXPECT_EQ(frame->RightClickedRow(), -1);
}

TEST_F(record_fixture, CommentsGoToTheNodeAndPasteAppendsAtTheEnd) {
    frame->SelectPly(1);
    drain();
    frame->CommentBox()->setPlainText("序盤");
    EXPECT_EQ(kifu_node_at_ply(tree, 1)->comment, "序盤");
    EXPECT_GE(changed, 1);
    QTextCursor c = frame->CommentBox()->textCursor();
    c.setPosition(0);
    frame->CommentBox()->setTextCursor(c);
    QApplication::clipboard()->setText("です\r\n。");
    QTest::keyClick(frame->CommentBox(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(kifu_node_at_ply(tree, 1)->comment, "序盤です\n。");
}

TEST_F(record_fixture, PlacementPerSizeAndTheBranchWindowsSize) {
    for (int size = 0; size < 4; ++size) {
        frame->SetLayout(size);
        EXPECT_EQ(frame->Placement().rect, KifuFrameRect(size)) << size;
    }
    const QRect branch = frame->BranchFrame()->geometry();
    EXPECT_EQ(branch.width(), 130);
    EXPECT_EQ(branch.height(), 100);
}

}  // namespace
