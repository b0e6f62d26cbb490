// The opening lessons and the opening dojo in the real board view: the contents dialog's preview, a lesson in
// lesson mode with its window, a continuation chosen from the list, the dojo game as the second player with its
// result in "dojo.dat", and the jump from a dojo position to the lesson that teaches it.
#include "../app/view_game_support.h"
#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "training/dojo_dialogs.h"
#include "training/kouza_frame.h"
#include "training/lesson_dialogs.h"
#include "training/progress_file.h"

#include "fixed_clock.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <filesystem>

namespace {

using namespace view_game_support;

void save_shot(QWidget& w, const char* name) {
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    std::filesystem::create_directories(out);
    w.grab().save(QString::fromStdString((out / name).string()));
}

struct lesson_view_fixture : game_window_fixture {
    void SetUp() override {
        for (const char* folder : {"kouza", "dojo"})
            std::filesystem::copy(std::string(HAYATEBAN_PROGRAM_FOLDER) + folder, env.program.path / folder);
        SetProgressClockForTest(march_14);
        make({1280, 1024}, false);
    }
    void TearDown() override {
        SetProgressClockForTest(nullptr);
        game_window_fixture::TearDown();
    }
    lesson_folders folders() const {
        return {env.program.folder() + "kouza/", LessonCachePath(env.user.folder()), env.ini()};
    }
    const kifu_node* current() const { return view->Controller()->current_node(); }
};

TEST_F(lesson_view_fixture, TheContentsPreviewASectionAndStartOnlyFromOne) {
    CKouzaMokujiDialog dialog(folders(), 0, 1.0);
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 3);
    EXPECT_TRUE(dialog.Tree()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(std::filesystem::exists(LessonCachePath(env.user.folder()))) << "the cache is written in the user folder";

    ASSERT_TRUE(dialog.SelectPath({"居飛車", "第1章 矢倉", "第1講 矢倉の駒組み"}));
    EXPECT_FALSE(dialog.PreviewHasDiagram());
    EXPECT_EQ(dialog.PreviewText().rfind("[第1章 矢倉]\n矢倉は金銀三枚で玉を固める", 0), 0u) << dialog.PreviewText();
    dialog.PressOk();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "OK on a lesson does nothing";
    ASSERT_TRUE(dialog.SelectPath({"居飛車", "第1章 矢倉"}));
    EXPECT_EQ(dialog.PreviewText().rfind("[第1章 矢倉]\n", 0), 0u);
    dialog.PressOk();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "nor on a chapter";

    ASSERT_TRUE(dialog.SelectPath({"居飛車", "第1章 矢倉", "第1講 矢倉の駒組み", "第３節"}));
    EXPECT_TRUE(dialog.PreviewHasDiagram());
    // The explanation with its heading.
    EXPECT_EQ(dialog.PreviewText(), "第3節　金を上がって囲う\n左の金を７八へ。ここから矢倉の形が見えてきます。");
    dialog.show();
    save_shot(dialog, "lesson_contents.png");
    dialog.PressOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenFile(), "i1-1.kif");
    EXPECT_EQ(dialog.ChosenLabel(), "第3節：△３二金に▲７八金");
    EXPECT_EQ(ReadIniString("kouza", "i1", "", env.ini()), "i1-1.kif");

    // The next contents of the course open on that section.
    CKouzaMokujiDialog again(folders(), 0, 1.0);
    ASSERT_NE(again.Tree()->currentItem(), nullptr);
    EXPECT_EQ(again.Tree()->currentItem()->text(0).toStdString(), "第３節");
}

TEST_F(lesson_view_fixture, ALessonIsPlayedFromItsWindowAndClosingItEndsLessonMode) {
    when_shown<CKouzaMokujiDialog>([](CKouzaMokujiDialog& d) {
        d.SelectPath({"居飛車", "第4章 横歩取り", "第1講 横歩取りの基本", "第２節"});
        d.PressOk();
    });
    ASSERT_TRUE(view->OnCommand(40127));
    ASSERT_EQ(view->Mode(), ViewMode::lesson);
    CKouzaFrame& lesson = *view->KouzaFrame();
    EXPECT_TRUE(lesson.isVisibleTo(frame.get()));
    EXPECT_EQ(lesson.windowTitle().toStdString(), "第2節：△同　飛に▲３四飛");
    EXPECT_EQ(frame->windowTitle().toStdString(), "定跡講座: 居飛車編/第4章 横歩取り/第1講 横歩取りの基本 - 疾風16");
    EXPECT_EQ(view->Painter().Ply(), 15);
    // The heading's explanation; the line goes on with an unmarked move.
    EXPECT_EQ(lesson.CommentText(), "第2節　横歩を取る\n▲３四飛で３筋の歩を取ります。これが横歩取りです。"
                                    "一歩得をする代わりに、飛車が敵陣近くに出ます。");
    EXPECT_EQ(lesson.RowTexts(), (std::vector<std::string>{" [１手戻る]\t", "△３三角\t"}));

    // Back one move: the position before the capture offers both continuations with their marks.
    lesson.ChooseRow(0);
    ASSERT_TRUE(pump_until([&] { return view->Painter().Ply() == 14; }, 5000));
    EXPECT_EQ(lesson.RowTexts(),
              (std::vector<std::string>{" [１手戻る]\t", "▲３四飛\t", "▲２六飛\t◇"}));
    EXPECT_EQ(lesson.windowTitle().toStdString(), "第1節：△３二金に▲２四歩") << "the title follows the move back";

    // The variation becomes the record's line.
    lesson.ChooseRow(2);
    ASSERT_TRUE(pump_until([&] { return view->Painter().Ply() == 15; }, 5000));
    EXPECT_EQ(current()->notation, "▲２六飛");
    EXPECT_EQ(view->Controller()->record().root().line_end(), current());
    EXPECT_EQ(lesson.CommentText(), "横歩を取らずに▲２六飛と引けば、穏やかな戦いになります。");
    save_shot(lesson, "lesson_window.png");

    // The application does not close during a lesson.
    EXPECT_FALSE(view->CanClose());
    lesson.close();
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(frame->windowTitle().toStdString(), "新規棋譜 - 疾風16") << "the closed lesson leaves the title";
    EXPECT_FALSE(lesson.isVisibleTo(frame.get()));
    EXPECT_EQ(view->Painter().Ply(), 15) << "the lesson stays on the board";
    // UM_LESSON_END outside lesson mode changes nothing.
    view->OnLessonEnd();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
}

TEST_F(lesson_view_fixture, TheSearchFindsTheLessonsOfTheShownPosition) {
    // The position after ▲７六歩 △３四歩 ▲２六歩 △５四歩 is taught only in the centre-rook lesson.
    ASSERT_TRUE(view->Painter().LoadKifuText("手合割：平手\n手数----指手---------消費時間--\n   1 ７六歩(77)\n"
                                             "   2 ３四歩(33)\n   3 ２六歩(27)\n   4 ５四歩(53)\n"));
    when_shown<CKouzaSearchDialog>([](CKouzaSearchDialog& d) { static_cast<QPushButton*>(d.findChild<QPushButton*>("1"))->click(); });
    ASSERT_TRUE(view->OnCommand(40130));
    ASSERT_EQ(view->Mode(), ViewMode::lesson);
    EXPECT_EQ(frame->windowTitle().toStdString(), "定跡講座: 振り飛車編/第3章 中飛車/第2講 ゴキゲン中飛車 - 疾風16");
    EXPECT_EQ(view->Painter().Ply(), 4);
    view->KouzaFrame()->close();
    settle();

    // A position two lessons hold: the chooser offers both by name, and the second one opens.
    ASSERT_TRUE(view->Painter().LoadKifuText("手合割：平手\n手数----指手---------消費時間--\n   1 ７六歩(77)\n"
                                             "   2 ３四歩(33)\n   3 ２六歩(27)\n   4 ８四歩(83)\n   5 ２五歩(26)\n"
                                             "   6 ８五歩(84)\n   7 ７八金(69)\n   8 ３二金(41)\n"));
    std::vector<std::string> offered;
    when_shown<CKouzaSearchDialog>([&offered](CKouzaSearchDialog& d) {
        when_shown<CKouzaSelectDialog>([&offered](CKouzaSelectDialog& chooser) {
            for (int i = 0; i < chooser.List()->count(); ++i)
                offered.push_back(chooser.List()->item(i)->text().toStdString());
            chooser.List()->setCurrentRow(1);
            static_cast<QPushButton*>(chooser.findChild<QPushButton*>("1"))->click();
        });
        static_cast<QPushButton*>(d.findChild<QPushButton*>("1"))->click();
    });
    ASSERT_TRUE(view->OnCommand(40130));
    EXPECT_EQ(offered, (std::vector<std::string>{"居飛車編/第4章 横歩取り/第1講 横歩取りの基本",
                                                 "居飛車編/第4章 横歩取り/第2講 横歩取り 中住まい"}));
    ASSERT_EQ(view->Mode(), ViewMode::lesson);
    EXPECT_EQ(frame->windowTitle().toStdString(), "定跡講座: 居飛車編/第4章 横歩取り/第2講 横歩取り 中住まい - 疾風16");
    EXPECT_EQ(view->Painter().Ply(), 8);
    view->KouzaFrame()->close();
    settle();

    // A position no lesson holds: the box, and no lesson.
    ASSERT_TRUE(view->Painter().LoadKifuText("手合割：平手\n手数----指手---------消費時間--\n   1 １六歩(17)\n"));
    g_boxes.clear();
    when_shown<CKouzaSearchDialog>([](CKouzaSearchDialog& d) { static_cast<QPushButton*>(d.findChild<QPushButton*>("1"))->click(); });
    ASSERT_TRUE(view->OnCommand(40130));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_TRUE(box_said("疾風", "対応する講座は見つかりませんでした"));
}

TEST_F(lesson_view_fixture, TheDojoJumpOpensTheLessonWhoseNodeIsBracketed) {
    // The third position of the first 横歩取り variation (ya040103), the end of its lesson's line.
    ASSERT_TRUE(WriteIniInt("dojo", "senpo", 3, env.ini()));
    ASSERT_TRUE(WriteIniInt("dojo", "kyokumen", 2, env.ini()));
    when_shown<CDojoDialog>([](CDojoDialog& d) { d.PressJump(); });
    ASSERT_TRUE(view->OnCommand(40131));
    ASSERT_EQ(view->Mode(), ViewMode::lesson);
    // Two lessons hold the position; the first hit (i4-2) has no bracket there, the second does.
    EXPECT_EQ(frame->windowTitle().toStdString(), "定跡講座: 居飛車編/第4章 横歩取り/第1講 横歩取りの基本 - 疾風16");
    EXPECT_EQ(view->Painter().Ply(), 22);
    EXPECT_NE(view->KouzaFrame()->CommentText().find("定跡道場［横歩取り・横歩取りの基本］の第3問です。"), std::string::npos);
    view->KouzaFrame()->close();
    settle();
}

TEST_F(lesson_view_fixture, ADojoGameAsTheSecondPlayerIsRecordedAndTheDialogReturns) {
    ASSERT_TRUE(WriteIniInt("dojo", "teban", 1, env.ini()));
    ASSERT_TRUE(WriteIniInt("dojo", "level", 0, env.ini()));
    // The replay window: its box ticked before the skip keeps the choice.
    auto* skip = new QTimer;
    QObject::connect(skip, &QTimer::timeout, [skip] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* replay = dynamic_cast<CDojoSaigenDialog*>(w); replay && replay->isVisible()) {
                skip->stop();
                skip->deleteLater();
                replay->NeverAgain()->setChecked(true);
                replay->PressSkip();
                return;
            }
    });
    skip->start(5);
    int dialogs = 0;
    when_shown<CDojoDialog>([&dialogs](CDojoDialog& d) {
        ++dialogs;
        EXPECT_EQ(static_cast<QComboBox*>(d.Item(1199))->currentIndex(), 1);
        EXPECT_EQ(d.GameKey(), "ya010101");
        save_shot(d, "dojo_dialog.png");
        static_cast<QPushButton*>(d.Item(IDOK))->click();
    });
    ASSERT_TRUE(view->OnCommand(40131));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(view->Flipped()) << "the second player at the bottom";
    EXPECT_EQ(view->Settings().saigen.replayskip, 1);
    EXPECT_EQ(ReadIniInt("dojo", "replayskip", 0, env.ini()), 1);
    ASSERT_TRUE(pump_until([&] { return line_moves() == 13 && view->Controller()->busy(); }, 30000))
        << "the engine plays first from the dojo position";
    EXPECT_TRUE(box_said("対局開始", "「疾風　" + DojoLevelName(0) + "（先手） vs あなた（後手）」\n\nの対局を始めます"));
    EXPECT_EQ(view->Controller()->record().handicap, 0) << "the dojo's positions come from even games";

    when_shown<CDojoDialog>([&dialogs](CDojoDialog& d) {
        ++dialogs;
        static_cast<QPushButton*>(d.Item(IDCANCEL))->click();
    });
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && dialogs == 2; }, 20000));
    std::string bytes;
    ASSERT_TRUE(read_whole_file(env.user.folder() + "dojo.dat", bytes));
    EXPECT_EQ(bytes, "ya010101 03/14 1 0 2\r\n");
}

TEST_F(lesson_view_fixture, ADojoGameStartsAfterItsMovesAreReplayedUnderTheReplayWindow) {
    view->Settings().saigen.speed = 0;  // a move every 100 ms
    int plies_seen_with_window = -1;
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<CDojoSaigenDialog*>(w) && w->isVisible())
                plies_seen_with_window = std::max(plies_seen_with_window, view->Painter().Ply());
    });
    watch->start(20);
    when_shown<CDojoDialog>([](CDojoDialog& d) { static_cast<QPushButton*>(d.Item(IDOK))->click(); });
    ASSERT_TRUE(view->OnCommand(40131));
    watch->stop();
    delete watch;
    EXPECT_GE(plies_seen_with_window, 1) << "the moves were replayed while the window showed";
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_EQ(view->Painter().Ply(), 12);
    EXPECT_EQ(ReadIniInt("dojo", "replayskip", 0, env.ini()), 0) << "nothing ticked, nothing kept";
    ASSERT_TRUE(pump_until([&] { return view->Controller()->busy(); }, 20000));
    int again = 0;
    press_in<CDojoDialog>(IDCANCEL, &again);
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && again == 1; }, 20000));
}

TEST_F(lesson_view_fixture, TheDojoDialogShowsPositionsPointsAndRank) {
    ASSERT_TRUE(write_file_atomic(env.user.folder() + "dojo.dat", "fu010102 03/01 0 12 0\r\nfu010102 03/02 1 12 0\r\n"));
    ASSERT_TRUE(WriteIniInt("dojo", "senkei", 1, env.ini()));
    ASSERT_TRUE(WriteIniInt("dojo", "kyokumen", 1, env.ini()));
    CDojoDialog dialog(env.program.folder(), env.user.folder(), env.ini(), 1.0);
    EXPECT_EQ(dialog.GameKey(), "fu010102");
    auto* positions = static_cast<QComboBox*>(dialog.Item(1198));
    EXPECT_EQ(positions->count(), 3);
    EXPECT_EQ(positions->itemText(2).toStdString(), "三");
    EXPECT_TRUE(positions->isEnabled());
    EXPECT_EQ(static_cast<QLabel*>(dialog.Item(1207))->text().toStdString(), "通算ポイント 8192点");
    // Z = 120 positions: 8192 points reach rank 7 (2^6 x 120 = 7680 is not above), 15360 is rank 7's limit.
    EXPECT_EQ(static_cast<QLabel*>(dialog.Item(1210))->text().toStdString(), "あなたの定跡レベルは　「有段者」　です。");
    EXPECT_EQ(static_cast<QTreeWidget*>(dialog.Item(1200))->topLevelItemCount(), 2);
    EXPECT_EQ(static_cast<QPlainTextEdit*>(dialog.Item(1192))->toPlainText().toStdString(),
              "[(1) 四間飛車と美濃囲い]\n先手の玉が２八に入った形です。\n");
    // A position without an explanation file shows the comment at the end of its line.
    ASSERT_TRUE(std::filesystem::remove(env.program.folder() + "dojo/fu010103.txt"));
    ASSERT_TRUE(write_file_atomic(env.program.folder() + "dojo/fu010103.kif",
                                  utf8_to_cp932("手合割：平手\r\n手数----指手---------消費時間--\r\n"
                                                "   1 ７六歩(77)\r\n*角道を開けた形です。\r\n")));
    positions->setCurrentIndex(2);
    EXPECT_EQ(dialog.GameKey(), "fu010103");
    EXPECT_EQ(static_cast<QPlainTextEdit*>(dialog.Item(1192))->toPlainText().toStdString(),
              "[(1) 四間飛車と美濃囲い]\n角道を開けた形です。");
    static_cast<QComboBox*>(dialog.Item(1195))->setCurrentIndex(0);
    EXPECT_EQ(dialog.GameKey(), "ya010101");
    EXPECT_EQ(static_cast<QComboBox*>(dialog.Item(1198))->count(), 3);

    // One row per position of every course; fu010102 follows the 42 positions of the 居飛車 course.
    CDojoIchiranDialog table(env.program.folder(), "fu010102", dojo_records(env.user.folder()));
    ASSERT_EQ(table.List()->topLevelItemCount(), 120);
    EXPECT_EQ(table.List()->topLevelItem(43)->text(2).toStdString(), "四間飛車と美濃囲い");
    EXPECT_EQ(table.List()->topLevelItem(43)->text(4).toStdString(), DojoLevelName(12));
    EXPECT_EQ(table.List()->topLevelItem(43)->text(5).toStdString(), DojoLevelName(12));
    EXPECT_EQ(table.List()->topLevelItem(1)->text(4).toStdString(), "");

    // Reset, answered Yes: no results, no points, the first rank.
    dialog.PressReset();
    EXPECT_TRUE(box_said("選択", "全ての記録を初期化します\nよろしいですか？"));
    EXPECT_TRUE(dojo_records(env.user.folder()).records().empty());
    EXPECT_EQ(static_cast<QLabel*>(dialog.Item(1207))->text().toStdString(), "通算ポイント 0点");
    EXPECT_EQ(static_cast<QLabel*>(dialog.Item(1210))->text().toStdString(), "あなたの定跡レベルは　「よちよち」　です。");
}

} // namespace
