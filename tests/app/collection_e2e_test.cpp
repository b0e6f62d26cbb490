// Game collections in the real main window (xvfb), in this process, as a new user meets them: 棋譜集解析 pointed
// at a folder of games, the summary read, moves clicked in the result window onto the board, the collection
// saved as a book, the mode ended, and the saved book opened with 定跡を開く. Screenshots of the screen.
#include "analysis/joseki_dialog.h"
#include "analysis/kifusyu_disp_dialog.h"
#include "app/joseki_merge_dialog.h"
#include "app/kifusyu_dialogs.h"
#include "board_window_fixture.h"
#include "platform/gui/message_box.h"
#include "book/joseki_file.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

int answer_yes(const message_box_request&) { return IDYES; }

struct collection_board_fixture : board_fixture {
    void SetUp() override {
        board_fixture::SetUp();
        if (IsSkipped()) return;
        joseki_file book;
        ASSERT_TRUE(book.create(env.program.folder() + "original.hjs", 101));
        ASSERT_TRUE(book.close());
        set_message_box_handler(&answer_yes);
    }
    void TearDown() override {
        CKifusyuDispDialog::SetSaveDialogForTest(nullptr);
        SetBookFileDialogForTest(nullptr);
        set_message_box_handler(nullptr);
        board_fixture::TearDown();
    }
};

void click_row(QTreeWidget* list, int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
}

TEST_F(collection_board_fixture, AnalyseBrowseSaveAndOpenTheBook) {
    CHayaView* view = start();
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        modal->findChild<QLineEdit*>("1105")->setText(QString::fromStdString(std::string(HAYATEBAN_TEST_DATA) + "kifusyu/collection"));
        modal->findChild<QCheckBox*>("1142")->setChecked(true);
        modal->findChild<QPlainTextEdit*>("1107")->setPlainText(QString::fromUtf8("田中一郎"));
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    });
    ASSERT_TRUE(view->OnCommand(40110));
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::collection_analysis);
    CKifusyuDispDialog* window = view->KifusyuDispDialog();
    ASSERT_TRUE(window->isVisible());
    ASSERT_GT(window->SummaryList()->topLevelItemCount(), 2);
    ASSERT_EQ(window->MoveList()->topLevelItemCount(), 3);

    // Two moves clicked in: the board and the record window follow, the list shows the new position.
    click_row(window->MoveList(), 1);
    ASSERT_EQ(view->Painter().Ply(), 1);
    ASSERT_GT(window->MoveList()->topLevelItemCount(), 1);
    click_row(window->MoveList(), 1);
    EXPECT_EQ(view->Painter().Ply(), 2);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(output_path("collection-screen.png")));

    const std::string path = env.user.folder() + "tanaka.hjs";
    CKifusyuDispDialog::SetSaveDialogForTest([&](CKifusyuDispDialog::save_answer& answer) {
        answer = {path, false, false, true};
        return true;
    });
    window->OnSaveBook();
    ASSERT_TRUE(view->OnCommand(40112));
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(window->isVisible());

    // 定跡を開く: the saved book becomes the book in use and its editing starts on the shown position.
    SetBookFileDialogForTest([&](bool, std::string& out) {
        out = path;
        return true;
    });
    ASSERT_TRUE(view->OnCommand(40086));  // back to the start position
    settle();
    ASSERT_TRUE(view->OnCommand(40106));
    settle();
    EXPECT_EQ(view->BookFileName(), path);
    ASSERT_EQ(view->Mode(), ViewMode::book_edit);
    EXPECT_GE(view->JosekiDialog()->List()->topLevelItemCount(), 2);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(output_path("collection-book-opened.png")));
}

} // namespace
