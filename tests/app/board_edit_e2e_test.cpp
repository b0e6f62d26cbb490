// Board editing by mouse in the real main window (xvfb), in this process: every piece into the box, kings and
// pieces put on the board from it, a right click turning a piece, the end of editing with the side chosen in
// its question, a screenshot, and the position saved by 局面を保存 and read back.
#include "board_window_fixture.h"
#include "display/ban_layout.h"
#include "records/csa_filter.h"
#include "records/kifu_tree.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QPoint center(const BanRect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}


TEST_F(board_fixture, APositionSetUpByMouseSavesAndReadsBack) {
    CHayaView* view = start();
    ASSERT_TRUE(view->OnCommand(40227));  // 全て駒箱
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::board_edit);
    const BanLayout& l = view->Painter().Layout();

    // Box cells: 0 king, 1 rook, 3 gold, 7 pawn.
    drag(view, center(l.box_cells[0]), square_center(view, 5, 9));
    drag(view, center(l.box_cells[0]), square_center(view, 5, 1));
    drag(view, center(l.box_cells[1]), square_center(view, 2, 8));
    drag(view, center(l.box_cells[3]), square_center(view, 4, 9));
    drag(view, center(l.box_cells[7]), square_center(view, 7, 6));
    // Right clicks: the king on 5一 goes to the second player; the pawn on 7六 promotes.
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, square_center(view, 5, 1));
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, square_center(view, 7, 6));
    settle();
    piece_entry p;
    ASSERT_TRUE(view->Painter().Position().PieceAt(5, 1, p));
    EXPECT_EQ(p.kind, KING);
    EXPECT_EQ(p.owner, -1);
    ASSERT_TRUE(view->Painter().Position().PieceAt(7, 6, p));
    EXPECT_EQ(p.kind, PAWN + 1);
    ASSERT_TRUE(view->Painter().Position().PieceAt(2, 8, p));
    EXPECT_EQ(p.kind, ROOK);
    frame->grab().save(QString::fromStdString(output_path("board-edit-set-up.png")));

    // 編集終了: both kings and pieces in the box, so the question names 下手番/上手番; 上手番 is chosen.
    std::vector<std::string> choices;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
        for (QPushButton* b : buttons) choices.push_back(b->text().toStdString());
        for (QPushButton* b : buttons)
            if (b->text() == QString::fromUtf8("上手番")) b->click();
    });
    answer.start();
    ASSERT_TRUE(view->OnCommand(40015));
    answer.stop();
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_NE(std::find(choices.begin(), choices.end(), "下手番"), choices.end());
    EXPECT_EQ(view->Painter().Side(), -1);
    EXPECT_TRUE(frame->IsCommandChecked(40013));
    EXPECT_EQ(frame->PaneText(59143), "　上手番");
    frame->grab().save(QString::fromStdString(output_path("board-edit-ended.png")));

    // 局面を保存 into a file named in the dialog.
    const std::string saved = env.user.folder() + "edited.csa";
    bool answered = false;
    QTimer save;
    save.setInterval(50);
    QObject::connect(&save, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->accept();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || answered) return;
        answered = true;
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(saved));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    save.start();
    ASSERT_TRUE(view->OnCommand(40121));
    save.stop();
    kifu_tree back;
    kifu_node* shown = nullptr;
    ASSERT_TRUE(csa_filter().read_file(saved, back, shown));
    const kifu_tree& record = view->Controller()->record();
    EXPECT_EQ(position_signature(back.start().pieces(), back.start().side()).bytes(),
              position_signature(record.start().pieces(), record.start().side()).bytes());
    EXPECT_EQ(back.start().side(), -1);
}

}  // namespace
