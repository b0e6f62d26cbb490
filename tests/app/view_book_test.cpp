// Opening-book editing through the view's commands and the book window (offscreen): the work book made from the
// standard book, moves stored from the board and played, the list's clicks and popup, step back, the end of
// editing by the close box, the question when the program closes, the moves found after a restart, and the
// merge under its progress box. Screenshots of the book window, its popup and the merge dialog.
#include "analysis/joseki_dialog.h"
#include "app/joseki_merge_dialog.h"
#include "offscreen_view_fixture.h"
#include "platform/gui/message_box.h"
#include "records/csa_filter.h"
#include "book/joseki_file.h"

#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

std::vector<message_box_request> g_boxes;
std::map<std::string, int> g_answers;  // by caption; IDOK otherwise
int answer_box(const message_box_request& request) {
    g_boxes.push_back(request);
    auto it = g_answers.find(request.caption);
    return it == g_answers.end() ? IDOK : it->second;
}

std::string output_path(const std::string& name) {
    std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
    return std::string(HAYATEBAN_TEST_OUTPUT) + name;
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The legal move with the CSA text on a copy of the board.
move_word csa(const shogiban& on, const std::string& text) {
    shogiban board(on);
    const move_word m = csa_text_move(board, text);
    EXPECT_NE(m, 0u) << text;
    return m;
}

struct book_view_fixture : offscreen_view_fixture {
    std::vector<std::pair<bool, int>> pauses;

    book_view_fixture() {
        // A small standard book holding one move of the start position.
        joseki_file book;
        const std::string path = env.program.folder() + "original.hjs";
        EXPECT_TRUE(book.create(path, 101));
        shogiban start;
        EXPECT_TRUE(book.add_move(start.key(), {joseki_with_weight(csa(start, "+7776FU"), 512), 0}));
        EXPECT_TRUE(book.close());
    }
    void SetUp() override {
        g_boxes.clear();
        g_answers = {{"定跡編集確認", IDYES}, {"保存確認", IDYES}};
        set_message_box_handler(&answer_box);
        CJosekiDialog::SetPauseForTest([this](bool selected, int ms) { pauses.push_back({selected, ms}); });
        build_frame();
        view->StartInitialGame();  // the board shows plies (no pictures needed offscreen)
    }
    void TearDown() override {
        CJosekiDialog::SetPauseForTest(nullptr);
        CJosekiDialog::SetPopupForTest(nullptr);
        SetBookFileDialogForTest(nullptr);
        set_message_box_handler(nullptr);
        offscreen_view_fixture::TearDown();
    }
    CJosekiDialog& dialog() { return *view->JosekiDialog(); }
    CJosekiListCtrl& list() { return *dialog().List(); }
    const shogiban& board() { return view->Controller()->board(); }
    // A move played on the board in book editing, and the view's handling of what the window posts.
    void play_on_board(const char* text) {
        dialog().AddBookMove(csa(board(), text), board());
        settle();
    }
    void click(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        const QRect cell = list().visualRect(list().model()->index(row, column));
        list().setColumnHidden(column, false);
        QTest::mouseClick(list().viewport(), button, {}, cell.center());
        settle();
    }
    std::string row_text(int row, int column) { return list().topLevelItem(row)->text(column).toStdString(); }
    std::string user_book() { return env.user.folder() + "user.hjs"; }
    std::string standard_book() { return env.program.folder() + "original.hjs"; }
    bool asked(const std::string& caption) {
        for (const auto& b : g_boxes)
            if (b.caption == caption) return true;
        return false;
    }
};

TEST_F(book_view_fixture, EditingStoresPlaysStepsBackAndEndsByTheCloseBox) {
    const std::string standard = file_bytes(standard_book());
    view->OnCommand(40018);  // 編集開始: 平手
    ASSERT_TRUE(asked("定跡編集確認"));
    ASSERT_EQ(view->Mode(), ViewMode::book_edit);
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(view->BookFileName(), user_book());
    EXPECT_TRUE(frame->IsCommandEnabled(40017));
    EXPECT_FALSE(frame->IsCommandEnabled(40106));
    ASSERT_EQ(list().topLevelItemCount(), 2);
    EXPECT_EQ(row_text(0, 0), " [１手戻る]");
    EXPECT_EQ(row_text(1, 2), "100 %");

    // A new move is stored with half the weight, blinks, and is played.
    play_on_board("+2726FU");
    EXPECT_EQ(pauses, (std::vector<std::pair<bool, int>>{{true, 800}, {false, 300}, {true, 800}, {false, 200}}));
    EXPECT_EQ(view->Painter().Ply(), 1);
    EXPECT_EQ(list().topLevelItemCount(), 1);  // the position after it holds nothing yet
    play_on_board("-3334FU");
    EXPECT_EQ(view->Painter().Ply(), 2);
    EXPECT_EQ(dialog().windowTitle().toStdString(), "定跡 (3手)");

    // Step back twice through row 0; a third step at ply 0 does nothing.
    click(0, 0);
    click(0, 0);
    EXPECT_EQ(view->Painter().Ply(), 0);
    ASSERT_EQ(list().topLevelItemCount(), 3);
    EXPECT_EQ(row_text(1, 2), " 50 %");
    EXPECT_EQ(row_text(2, 2), " 50 %");
    click(0, 0);
    EXPECT_EQ(view->Painter().Ply(), 0);
    EXPECT_EQ(view->Mode(), ViewMode::book_edit);

    // The popup: on row 0 the kinds and delete are grey; on a good move only 良手 is checked and grey.
    std::map<int, std::pair<bool, bool>> states;  // enabled, checked
    CJosekiDialog::SetPopupForTest([&](QMenu& menu) {
        for (int id : {40053, 40054, 40055, 40029}) {
            QAction* a = list().PopupAction(id);
            states[id] = {a->isEnabled(), a->isChecked()};
        }
        menu.popup(dialog().mapToGlobal(QPoint(40, 40)));
        settle();
        menu.grab().save(QString::fromStdString(output_path("book-window-popup.png")));
        menu.close();
    });
    click(0, 0, Qt::RightButton);
    for (int id : {40053, 40054, 40055, 40029}) EXPECT_FALSE(states[id].first) << id;
    click(1, 0, Qt::RightButton);
    EXPECT_EQ(states[40053], std::make_pair(false, true));
    EXPECT_EQ(states[40054], std::make_pair(true, false));
    EXPECT_EQ(states[40055], std::make_pair(true, false));
    EXPECT_TRUE(states[40029].first);
    // 悪手 from the popup: its weight goes to the other move.
    list().PopupAction(40054)->trigger();
    EXPECT_EQ(row_text(1, 1), "×");
    EXPECT_EQ(row_text(1, 2), "－");
    EXPECT_EQ(row_text(2, 2), "100 %");

    dialog().ShowDetails(true);
    settle();
    // The details widen the window to 344, or as near as the room beside the board allows.
    EXPECT_GT(dialog().width(), 300);
    EXPECT_LE(dialog().width(), 344);
    dialog().grab().save(QString::fromStdString(output_path("book-window-details.png")));

    // A click on a listed move plays it.
    click(2, 0);
    EXPECT_EQ(view->Painter().Ply(), 1);
    EXPECT_EQ(list().topLevelItemCount(), 2);  // -3334FU is stored after +2726FU

    // The close box ends editing; the edits wait for the question.
    dialog().close();
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_FALSE(view->Controller()->IsBookWritable());
    EXPECT_TRUE(dialog().Editor().BookChanged());
    EXPECT_FALSE(frame->IsCommandEnabled(40017));
    EXPECT_TRUE(frame->IsCommandEnabled(40106));
    EXPECT_EQ(file_bytes(standard_book()), standard);
}

TEST_F(book_view_fixture, ClosingWithNoRestoresTheWorkBookAndYesKeepsTheMovesForTheNextStart) {
    view->OnCommand(40018);
    ASSERT_EQ(view->Mode(), ViewMode::book_edit);
    const std::string copied = file_bytes(user_book());
    play_on_board("+2726FU");
    view->OnCommand(40017);
    // Closing in mode 0 asks; Cancel keeps the program open and the edits pending.
    g_answers["保存確認"] = IDCANCEL;
    EXPECT_FALSE(view->CanClose());
    EXPECT_TRUE(dialog().Editor().BookChanged());
    g_answers["保存確認"] = IDNO;
    EXPECT_TRUE(view->AskCommitBook());
    EXPECT_EQ(file_bytes(user_book()), copied);

    // Stored again and kept with Yes as the program closes.
    view->OnCommand(40018);
    play_on_board("+2726FU");
    play_on_board("-8384FU");
    view->OnCommand(40017);
    g_answers["保存確認"] = IDYES;
    frame->close();
    frame.reset();
    app.reset();

    g_boxes.clear();
    build_frame();
    view->StartInitialGame();
    view->OnCommand(40018);
    EXPECT_FALSE(asked("定跡編集確認"));  // the work book is there
    ASSERT_EQ(view->Mode(), ViewMode::book_edit);
    ASSERT_EQ(list().topLevelItemCount(), 3);
    EXPECT_NE(row_text(2, 0).find("２六歩"), std::string::npos) << row_text(2, 0);
    click(2, 0);
    ASSERT_EQ(list().topLevelItemCount(), 2);
    EXPECT_NE(row_text(1, 0).find("８四歩"), std::string::npos) << row_text(1, 0);
}

TEST_F(book_view_fixture, FileCommandsAskBeforeEditsGoAndTellTheBookInUse) {
    view->OnCommand(40018);
    play_on_board("+2726FU");
    view->OnCommand(40017);
    std::string chosen = env.user.folder() + "new.hjs";
    SetBookFileDialogForTest([&](bool, std::string& path) {
        path = chosen;
        return true;
    });
    g_answers["保存確認"] = IDCANCEL;
    view->OnCommand(40117);  // 新規作成: 空の定跡
    EXPECT_TRUE(asked("保存確認"));
    EXPECT_FALSE(std::filesystem::exists(chosen));
    g_boxes.clear();
    g_answers["保存確認"] = IDYES;
    view->OnCommand(40117);
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes.back().text, chosen + " を空に初期化しました");
    EXPECT_FALSE(dialog().Editor().BookChanged());

    g_boxes.clear();
    view->OnCommand(40119);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "定跡情報");
    EXPECT_EQ(g_boxes[0].text, "ファイル名: user.hjs\nパス名: " + env.user.folder() + "\n登録手数: 2");

    // The standard book named through "//" is still refused.
    g_boxes.clear();
    chosen = env.program.folder() + "/original.hjs";
    view->OnCommand(40116);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "original.hjsは上書きできません");
}

TEST_F(book_view_fixture, MergeDialogAndTheMergeUnderItsProgressBox) {
    book_folders folders{env.program.folder(), env.user.folder()};
    g_boxes.clear();
    CJosekiMergeDialog merge(folders);
    auto* slider = merge.findChild<QSlider*>("1148");
    auto* label = merge.findChild<QLineEdit*>("1151");
    ASSERT_TRUE(slider && label);
    EXPECT_EQ(label->text().toStdString(), "50 : 50");
    slider->setValue(0);
    EXPECT_EQ(label->text().toStdString(), "100 : 0");
    slider->setValue(100);
    EXPECT_EQ(label->text().toStdString(), "0 : 100");
    merge.findChild<QLineEdit*>("1144")->setText(QString::fromStdString(standard_book()));
    merge.findChild<QLineEdit*>("1145")->setText(QString::fromStdString(standard_book()));
    merge.show();
    settle();
    merge.grab().save(QString::fromStdString(output_path("book-merge-dialog.png")));
    merge.accept();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "定跡1と定跡2が同一です");
    EXPECT_TRUE(merge.isVisible());
    merge.reject();

    // The work book against the standard book, run by the job under the progress box.
    joseki_file other;
    ASSERT_TRUE(other.create(env.user.folder() + "b.hjs", 101));
    ASSERT_TRUE(other.add_move(board().key(), {joseki_with_weight(csa(board(), "+2726FU"), 512), 0}));
    ASSERT_TRUE(other.close());
    std::string fname = view->BookFileName();
    book_session session{dialog().Editor(), fname, folders};
    book_merge_run run(session);
    const std::string out = env.user.folder() + "m.hjs";
    ASSERT_TRUE(run.Begin(standard_book(), env.user.folder() + "b.hjs", out, 50, [] { return commit_answer::yes; }).done);
    CJosekiMergeProgressDialog progress(run);
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    EXPECT_EQ(progress.Result(), 0);
    EXPECT_TRUE(run.Finish().done);
    run.UseOutput(false);
    joseki_file merged;
    ASSERT_TRUE(merged.open(out, 0));
    std::vector<joseki_move_pair> moves;
    ASSERT_TRUE(merged.find_moves(board().key(), moves));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(joseki_weight(moves[0].move), 256u);
    EXPECT_EQ(joseki_weight(moves[1].move), 256u);
}

TEST_F(book_view_fixture, MergeCommandRunsTheDialogsAndTakesTheNewBookIntoUse) {
    joseki_file other;
    const std::string second = env.user.folder() + "b.hjs", out = env.user.folder() + "m.hjs";
    ASSERT_TRUE(other.create(second, 101));
    ASSERT_TRUE(other.add_move(board().key(), {joseki_with_weight(csa(board(), "+2726FU"), 512), 0}));
    ASSERT_TRUE(other.close());
    // The merge dialog is filled and accepted as a user would, once it is up.
    QTimer fill;
    fill.setInterval(20);
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CJosekiMergeDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->findChild<QLineEdit*>("1144")->setText(QString::fromStdString(standard_book()));
        dialog->findChild<QLineEdit*>("1145")->setText(QString::fromStdString(second));
        dialog->findChild<QLineEdit*>("1149")->setText(QString::fromStdString(out));
        dialog->findChild<QSlider*>("1148")->setValue(100);  // book 2 only where both hold the position
        dialog->accept();
    });
    fill.start();
    g_boxes.clear();
    g_answers["定跡ファイル結合完了"] = IDYES;
    g_answers["定跡ファイル読み込み完了"] = IDNO;
    view->OnCommand(40114);
    fill.stop();
    ASSERT_TRUE(asked("定跡ファイル結合完了"));
    ASSERT_TRUE(asked("定跡ファイル読み込み完了"));
    EXPECT_EQ(view->BookFileName(), out);
    EXPECT_EQ(view->Controller()->CurrentBookName(), out);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
    std::vector<joseki_move_pair> moves;
    ASSERT_TRUE(view->Controller()->GetBook().find_moves(board().key(), moves));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(joseki_weight(moves[0].move), 1u);  // 7776FU, book 1's only, keeps its minimum
    EXPECT_EQ(joseki_weight(moves[1].move), 511u);
}

} // namespace
