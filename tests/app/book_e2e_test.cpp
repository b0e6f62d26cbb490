// Opening-book editing by mouse in the real main window (xvfb), in this process: 定跡 → 編集開始 → 平手, moves
// dragged on the board stored in the work book and played, the book window beside the board, a screenshot of
// the screen, and the end of editing.
#include "analysis/joseki_dialog.h"
#include "board_window_fixture.h"
#include "display/ban_layout.h"
#include "platform/gui/message_box.h"
#include "book/joseki_file.h"

#include <QScreen>
#include <QTest>

namespace {

int answer_yes(const message_box_request&) { return IDYES; }


struct book_board_fixture : board_fixture {
    void SetUp() override {
        board_fixture::SetUp();
        if (IsSkipped()) return;
        // A real (small) standard book in place of the fixture's sized file.
        joseki_file book;
        ASSERT_TRUE(book.create(env.program.folder() + "original.hjs", 101));
        ASSERT_TRUE(book.close());
        set_message_box_handler(&answer_yes);
    }
    void TearDown() override {
        set_message_box_handler(nullptr);
        board_fixture::TearDown();
    }
};

TEST_F(book_board_fixture, MovesDraggedOnTheBoardAreStoredAndListed) {
    CHayaView* view = start();
    ASSERT_TRUE(view->OnCommand(40018));
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::book_edit);
    CJosekiDialog* dialog = view->JosekiDialog();
    ASSERT_TRUE(dialog->isVisible());

    drag(view, square_center(view, 7, 7), square_center(view, 7, 6));
    drag(view, square_center(view, 3, 3), square_center(view, 3, 4));
    drag(view, square_center(view, 2, 7), square_center(view, 2, 6));
    EXPECT_EQ(view->Painter().Ply(), 3);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "定跡 (3手)");
    // Back one ply through the list: the stored move is listed at 100 %.
    const QRect back = dialog->List()->visualRect(dialog->List()->model()->index(0, 0));
    QTest::mouseClick(dialog->List()->viewport(), Qt::LeftButton, {}, back.center());
    settle();
    EXPECT_EQ(view->Painter().Ply(), 2);
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->List()->topLevelItem(1)->text(2).toStdString(), "100 %");
    settle();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(output_path("book-edit-screen.png")));

    ASSERT_TRUE(view->OnCommand(40017));
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(dialog->isVisible());
    joseki_file work;
    ASSERT_TRUE(work.open(env.user.folder() + "user.hjs", 0));
    EXPECT_EQ(work.move_count(), 0u);  // not committed yet: the header on disk still counts none
}

} // namespace
