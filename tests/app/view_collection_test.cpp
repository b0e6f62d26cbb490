// Game collections through the view (offscreen): the analysis dialog and its checks, the scan under its
// progress box, the result window in view mode 11 with its views, clicks and saved book, the end of the mode,
// the name picker, the style learning that has nothing to learn from, and the database registration dialog.
// Screenshots of the result window in both modes and of the dialogs.
#include "analysis/kifusyu_disp_dialog.h"
#include "app/kifusyu_dialogs.h"
#include "offscreen_view_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/message_dialog.h"
#include "book/joseki_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string kCollection = std::string(HAYATEBAN_TEST_DATA) + "kifusyu/collection";

std::vector<message_box_request> g_boxes;
std::map<std::string, int> g_answers;  // by caption; the default button otherwise
int answer_box(const message_box_request& request) {
    g_boxes.push_back(request);
    auto it = g_answers.find(request.caption);
    return it == g_answers.end() ? default_answer(request.flags) : it->second;
}
std::vector<std::pair<std::string, std::string>> g_dialogs;  // CMessageDialog: caption, text

std::string output_path(const std::string& name) {
    fs::create_directories(HAYATEBAN_TEST_OUTPUT);
    return std::string(HAYATEBAN_TEST_OUTPUT) + name;
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <class Widget>
Widget* child(QWidget* parent, int id) {
    return parent->findChild<Widget*>(QString::number(id));
}

// What the analysis dialog is given when it opens.
struct analysis_input {
    std::string folder;
    std::string names;
    bool subfolders = true, partial = false, others = false;
    bool cancel = false;
};

// Fills the analysis dialog once it is up (and answers its refusals) and presses 解析開始 or キャンセル.
void answer_analysis_dialog(const analysis_input& input) {
    QTimer::singleShot(0, [input] {
        auto* dialog = dynamic_cast<CAnalyzeKifusyuDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->grab().save(QString::fromStdString(output_path("collection-analysis-dialog.png")));
        if (input.cancel) {
            dialog->reject();
            return;
        }
        child<QLineEdit>(dialog, 1105)->setText(QString::fromStdString(input.folder));
        child<QPlainTextEdit>(dialog, 1107)->setPlainText(QString::fromStdString(input.names));
        child<QCheckBox>(dialog, 1142)->setChecked(input.subfolders);
        child<QCheckBox>(dialog, 1131)->setChecked(input.partial);
        child<QCheckBox>(dialog, 1132)->setChecked(input.others);
        dialog->accept();
    });
}

struct collection_view_fixture : offscreen_view_fixture {
    void SetUp() override {
        g_boxes.clear();
        g_dialogs.clear();
        g_answers = {};
        set_message_box_handler(&answer_box);
        SetMessageDialogForTest([](const std::string& caption, const std::string& text) { g_dialogs.push_back({caption, text}); });
        build_frame();
        view->StartInitialGame();
    }
    void TearDown() override {
        CKifusyuDispDialog::SetSaveDialogForTest(nullptr);
        CAnalyzeKifusyuDialog::SetNamePickerForTest(nullptr);
        SetFolderPickerForTest(nullptr);
        SetMessageDialogForTest(nullptr);
        set_message_box_handler(nullptr);
        offscreen_view_fixture::TearDown();
    }
    CKifusyuDispDialog& window() { return *view->KifusyuDispDialog(); }
    void analyse(const analysis_input& input) {
        answer_analysis_dialog(input);
        view->OnCommand(40110);
        settle();
    }
    std::string move_cell(int row, int column) {
        return window().MoveList()->topLevelItem(row)->text(column).toStdString();
    }
    std::string summary_cell(int row, int column) {
        return window().SummaryList()->topLevelItem(row)->text(column).toStdString();
    }
    void click_move(int row, int column = 0) {
        CKDispListCtrl* list = window().MoveList();
        const QRect cell = list->visualRect(list->model()->index(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }
    bool boxed(const std::string& text) {
        for (const auto& b : g_boxes)
            if (b.text == text) return true;
        return false;
    }
};

} // namespace

TEST_F(collection_view_fixture, AnalysisShowsTheResultWindowFollowsClicksAndEnds) {
    EXPECT_TRUE(frame->IsCommandEnabled(40110));
    EXPECT_FALSE(frame->IsCommandEnabled(40112));
    analyse({kCollection, "山田太郎\n山本"});
    ASSERT_EQ(view->Mode(), ViewMode::collection_analysis);
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(frame->IsCommandEnabled(40110));
    EXPECT_TRUE(frame->IsCommandEnabled(40112));
    EXPECT_TRUE(g_dialogs.empty());
    EXPECT_EQ(window().windowTitle().toStdString(), "棋譜集解析結果");

    // The summary of the targets ends with " --- " and 総計; everyone's total counts games.
    QTreeWidget* summary = window().SummaryList();
    const int rows = summary->topLevelItemCount();
    ASSERT_GE(rows, 3);
    EXPECT_EQ(summary_cell(rows - 2, 0), " --- ");
    EXPECT_EQ(summary_cell(rows - 1, 0), "総計");
    EXPECT_EQ(summary_cell(rows - 1, 1), "  4勝   3敗 (勝率 0.571)");
    window().grab().save(QString::fromStdString(output_path("collection-window-targets.png")));
    window().ModeCombo()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(summary_cell(window().SummaryList()->topLevelItemCount() - 1, 1), "  6対局");
    ASSERT_EQ(window().ViewCombo()->count(), 3);
    EXPECT_EQ(window().ViewCombo()->itemText(0).toStdString(), "先手番戦績");
    EXPECT_EQ(window().View(), 5);
    window().grab().save(QString::fromStdString(output_path("collection-window-everyone.png")));
    window().ModeCombo()->setCurrentIndex(0);
    settle();
    ASSERT_EQ(window().ViewCombo()->count(), 5);
    EXPECT_EQ(window().ViewCombo()->itemText(4).toStdString(), "解析対象者が後手番での戦績");

    // The start position: row 0 steps back, then the collection's two first moves.
    ASSERT_EQ(window().MoveList()->topLevelItemCount(), 3);
    EXPECT_EQ(move_cell(0, 0), " [１手戻る]");
    std::vector<std::string> views0;
    for (int view_index = 0; view_index < 5; ++view_index) {
        window().ViewCombo()->setCurrentIndex(view_index);
        settle();
        EXPECT_EQ(window().View(), view_index);
        views0.push_back(move_cell(1, 2) + "|" + move_cell(2, 2));
    }
    EXPECT_NE(views0[3], views0[4]);  // as first player and as second player differ on this collection

    // View 1 follows the side to move: after ▲７六歩 its table is the targets' second-player results (view 4).
    window().ViewCombo()->setCurrentIndex(1);
    settle();
    int row = move_cell(1, 0).find("７六歩") != std::string::npos ? 1 : 2;
    click_move(row);
    ASSERT_EQ(view->Painter().Ply(), 1);
    EXPECT_EQ(view->Controller()->board().side(), -1);
    std::vector<std::string> after_one;
    for (int view_index : {1, 4}) {
        window().ViewCombo()->setCurrentIndex(view_index);
        settle();
        std::string texts;
        for (int i = 1; i < window().MoveList()->topLevelItemCount(); ++i) texts += move_cell(i, 1) + move_cell(i, 2) + "|";
        after_one.push_back(texts);
    }
    EXPECT_EQ(after_one[0], after_one[1]);
    EXPECT_GT(window().MoveList()->topLevelItemCount(), 1);
    EXPECT_EQ(move_cell(1, 0).rfind("1:△", 0), 0u) << move_cell(1, 0);

    // Row 0 in another column does nothing; row 0 in the move column steps back.
    click_move(0, 1);
    EXPECT_EQ(view->Painter().Ply(), 1);
    click_move(0, 0);
    EXPECT_EQ(view->Painter().Ply(), 0);
    EXPECT_EQ(window().MoveList()->topLevelItemCount(), 3);

    // The close box asks; No keeps the mode, Yes ends it.
    g_answers["棋譜集解析終了確認"] = IDNO;
    window().close();
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::collection_analysis);
    g_answers["棋譜集解析終了確認"] = IDYES;
    window().close();
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().Hash(), nullptr);
    EXPECT_TRUE(frame->IsCommandEnabled(40110));
    EXPECT_FALSE(frame->IsCommandEnabled(40112));
}

TEST_F(collection_view_fixture, SavedBookOpensWithTheBookCode) {
    analyse({kCollection, "山", true, true});
    ASSERT_EQ(view->Mode(), ViewMode::collection_analysis);
    const std::string path = env.user.folder() + "collection.hjs";
    CKifusyuDispDialog::SetSaveDialogForTest([&](CKifusyuDispDialog::save_answer& answer) {
        answer = {path, false, false, true};
        return true;
    });
    child<QPushButton>(&window(), 1121)->click();
    settle();
    EXPECT_TRUE(boxed("保存しました"));
    joseki_file book;
    ASSERT_TRUE(book.open(path, 0));
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report));
    std::vector<joseki_move_pair> moves;
    ASSERT_TRUE(book.find_moves(view->Controller()->board().key(), moves));
    uint32_t sum = 0;
    for (const auto& m : moves) sum += m.mark < joseki_marked ? joseki_weight(m.move) : 0;
    EXPECT_EQ(sum, 512u);

    // The real save dialog's checks: an empty name, and an existing file kept on No.
    CKifusyuSaveDialog dialog;
    dialog.grab().save(QString::fromStdString(output_path("collection-save-dialog.png")));
    dialog.accept();
    EXPECT_TRUE(boxed("ファイル名を指定してください"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    child<QLineEdit>(&dialog, 1129)->setText(QString::fromStdString(path));
    g_answers["上書き確認"] = IDNO;
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    g_answers["上書き確認"] = IDYES;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A failing save says so.
    CKifusyuDispDialog::SetSaveDialogForTest([&](CKifusyuDispDialog::save_answer& answer) {
        answer = {env.user.folder() + "missing/x.hjs"};
        return true;
    });
    child<QPushButton>(&window(), 1121)->click();
    settle();
    EXPECT_TRUE(boxed("保存に失敗しました"));

    // 40112 ends the mode without a question.
    g_boxes.clear();
    view->OnCommand(40112);
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(collection_view_fixture, TheDialogRefusesMissingInputAndCancelLeavesTheModeAlone) {
    analyse({kCollection, "", true, false, false, true});
    EXPECT_EQ(view->Mode(), ViewMode::idle);

    CAnalyzeKifusyuDialog dialog;
    dialog.accept();
    EXPECT_TRUE(boxed("棋譜集解析の対象となるフォルダを指定してください"));
    child<QLineEdit>(&dialog, 1105)->setText(QString::fromStdString(kCollection));
    dialog.accept();
    EXPECT_TRUE(boxed("棋譜集解析の対象となる名前を指定してください"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    child<QCheckBox>(&dialog, 1132)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The name search fills the picker, most frequent first; the chosen names replace the names text.
    std::vector<std::pair<std::string, int>> offered;
    CAnalyzeKifusyuDialog::SetNamePickerForTest([&](const auto& found, std::vector<std::string>& chosen) {
        offered = found;
        chosen = {"山田太郎", "山本"};
        return true;
    });
    child<QCheckBox>(&dialog, 1142)->setChecked(true);
    child<QPushButton>(&dialog, 1108)->click();
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0], (std::pair<std::string, int>{"田中一郎", 10}));
    EXPECT_EQ(dialog.NamesText(), "山田太郎\n山本");
    EXPECT_EQ(split_kifusyu_names(dialog.NamesText()), (std::vector<std::string>{"山田太郎", "山本"}));

    // The folder picker: a chosen folder replaces the text, a cancelled one changes nothing.
    SetFolderPickerForTest([](const std::string&) { return std::string("/tmp"); });
    child<QPushButton>(&dialog, 1106)->click();
    EXPECT_EQ(dialog.Folder(), "/tmp");
    SetFolderPickerForTest([](const std::string&) { return std::string(); });
    child<QPushButton>(&dialog, 1106)->click();
    EXPECT_EQ(dialog.Folder(), "/tmp");
}

TEST_F(collection_view_fixture, UnreadableFilesAreReportedBeforeTheResults) {
    const std::string dir = env.user.folder() + "records";
    fs::create_directories(dir);
    for (int i = 0; i < 11; ++i)
        std::ofstream(dir + "/bad" + std::to_string(10 + i) + ".csa") << "N+A\r\nN-B\r\nPI\r\n+\r\n+5554FU\r\n";
    std::ofstream(dir + "/good.csa") << "N+A\r\nN-B\r\nPI\r\n+\r\n+7776FU\r\n-3334FU\r\n";
    analyse({dir, "A"});
    ASSERT_EQ(view->Mode(), ViewMode::collection_analysis);
    ASSERT_EQ(g_dialogs.size(), 1u);
    EXPECT_EQ(g_dialogs[0].first, "読み込み失敗");
    EXPECT_EQ(g_dialogs[0].second.rfind("一部読み込めない棋譜がありました\r\n\r\n" + dir + "/bad10.csa\r\n", 0), 0u);
    EXPECT_NE(g_dialogs[0].second.find("bad19.csa\r\nなど\r\n"), std::string::npos);
    EXPECT_EQ(window().MoveList()->topLevelItemCount(), 2);
}

TEST_F(collection_view_fixture, StyleLearningWithNothingToLearnSavesNothing) {
    const std::string path = env.user.folder() + "style.mdl";
    EXPECT_EQ(RunKifusyuStyleLearning(view, path, {}), 0);
    EXPECT_FALSE(fs::exists(path));
    CKifusyuKifuuSaveDialog dialog(3);
    dialog.grab().save(QString::fromStdString(output_path("collection-style-dialog.png")));
}

TEST_F(collection_view_fixture, RegistrationBuildsTheDatabasePair) {
    g_boxes.clear();
    const std::string out = env.user.folder();
    struct name_case {
        std::string typed;
        std::string base;
    } cases[] = {
        {out + "games.hbd", out + "games"},
        {out + "plain", out + "plain"},
        {out + "a.hbd.hbd", out + "a.hbd.hbd"},
    };
    for (const name_case& c : cases) {
        CMakeKifuDBDialog dialog;
        child<QLineEdit>(&dialog, 1202)->setText(QString::fromStdString(kCollection));
        child<QLineEdit>(&dialog, 1204)->setText(QString::fromStdString(c.typed));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        EXPECT_TRUE(fs::exists(c.base + ".hbd")) << c.typed;
        EXPECT_TRUE(fs::exists(c.base + ".hbs")) << c.typed;
    }
    EXPECT_TRUE(g_dialogs.empty());
    EXPECT_TRUE(g_boxes.empty());

    // A three-character name is used whole (relative to the working folder).
    const fs::path here = fs::current_path();
    fs::current_path(out);
    {
        CMakeKifuDBDialog dialog;
        child<QLineEdit>(&dialog, 1202)->setText(QString::fromStdString(kCollection));
        child<QLineEdit>(&dialog, 1204)->setText("abc");
        dialog.accept();
    }
    fs::current_path(here);
    EXPECT_TRUE(fs::exists(out + "abc.hbd"));

    // The empty texts are refused; cancelling the folder picker empties the folder.
    CMakeKifuDBDialog dialog;
    dialog.grab().save(QString::fromStdString(output_path("collection-register-dialog.png")));
    dialog.accept();
    EXPECT_TRUE(boxed("登録する棋譜のあるフォルダを指定してください"));
    child<QLineEdit>(&dialog, 1202)->setText("x");
    dialog.accept();
    EXPECT_TRUE(boxed("棋譜データベースのファイル名を指定してください"));
    SetFolderPickerForTest([](const std::string&) { return std::string(); });
    child<QPushButton>(&dialog, 1203)->click();
    EXPECT_EQ(child<QLineEdit>(&dialog, 1202)->text().toStdString(), "");

    // 12 unreadable files: 10 listed and など.
    const std::string dir = out + "bad";
    fs::create_directories(dir);
    for (int i = 0; i < 12; ++i) std::ofstream(dir + "/b" + std::to_string(10 + i) + ".csa") << "N+A\r\nPI\r\n+\r\n+5554ZZ\r\n";
    child<QLineEdit>(&dialog, 1202)->setText(QString::fromStdString(dir));
    child<QLineEdit>(&dialog, 1204)->setText(QString::fromStdString(out + "bad.hbd"));
    dialog.accept();
    ASSERT_EQ(g_dialogs.size(), 1u);
    EXPECT_EQ(g_dialogs[0].first, "読み込み失敗");
    EXPECT_EQ(g_dialogs[0].second.rfind("一部読み込めない棋譜がありました\r\n" + dir + "/b10.csa\r\n", 0), 0u);
    EXPECT_NE(g_dialogs[0].second.find("b19.csa\r\nなど\r\n"), std::string::npos);
    EXPECT_FALSE(boxed("ファイルの書き込みに失敗しました"));

    // A database that cannot be written is reported.
    g_boxes.clear();
    CMakeKifuDBDialog failing;
    child<QLineEdit>(&failing, 1202)->setText(QString::fromStdString(kCollection));
    child<QLineEdit>(&failing, 1204)->setText(QString::fromStdString(out + "missing/db.hbd"));
    failing.accept();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "ファイルの書き込みに失敗しました");
    EXPECT_EQ(g_boxes[0].caption, "棋譜登録");

    // The command runs the dialog in any mode; cancel does nothing.
    QTimer::singleShot(0, [] {
        auto* modal = dynamic_cast<CMakeKifuDBDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        modal->reject();
    });
    view->OnCommand(40132);
}
