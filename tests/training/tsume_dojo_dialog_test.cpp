// The mate-problem dojo's dialog offscreen over the two fixture problems.
#include "../gui_support/qt_test_app.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "training/progress_file.h"
#include "training/kaisetsu_dialogs.h"
#include "training/tsume_dojo_dialog.h"

#include <algorithm>

#include "../app/test_files.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

namespace {

std::vector<message_box_request> g_boxes;
int record_box(const message_box_request& r) {
    g_boxes.push_back(r);
    return r.flags & MB_YESNO ? IDYES : IDOK;
}

struct dojo_dialog_fixture : ::testing::Test {
    scratch_folder user;
    void SetUp() override {
        qt_test_app();
        SetUserFolderForTest(user.folder());
        set_message_box_handler(&record_box);
        g_boxes.clear();
    }
    void TearDown() override {
        set_message_box_handler(nullptr);
        SetUserFolderForTest("");
    }
    std::unique_ptr<CTsumeDojoDialog> open(int row) {
        WriteIniInt("tsumedojo", "problem", row, user.folder() + "user.ini");
        auto d = std::make_unique<CTsumeDojoDialog>(user.folder(), std::string(HAYATEBAN_TEST_DATA) + "training/", 1.0);
        d->show();
        return d;
    }
    static QString text(CTsumeDojoDialog& d, int id) {
        if (auto* label = dynamic_cast<QLabel*>(d.Item(id)))
            return label->text();
        return static_cast<QPlainTextEdit*>(d.Item(id))->toPlainText();
    }
    static void click(CTsumeDojoDialog& d, int id) { static_cast<QPushButton*>(d.Item(id))->click(); }
};

TEST_F(dojo_dialog_fixture, AFreshUserSeesTheListTextsAndTheStoredRow) {
    auto d = open(1);
    auto* list = static_cast<QTreeWidget*>(d->Item(1223));
    ASSERT_EQ(list->topLevelItemCount(), 1000);
    EXPECT_EQ(d->SelectedRow(), 1);
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "  第2問");
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "5");
    EXPECT_EQ(list->topLevelItem(1)->text(3).toStdString(), "") << "no date before the first attempt";
    EXPECT_EQ(text(*d, 1040).toStdString(), "あなたの終盤力は 10級 （0点） です。");
    EXPECT_EQ(text(*d, 1265).toStdString(), "完全制覇まであと 1000 問。");
    EXPECT_FALSE(d->Item(1207)->isEnabled()) << "no answer before a solve";
    EXPECT_FALSE(d->Item(1264)->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(user.path / "tsumedojo.dat"));
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(d->grab().save(QString::fromStdString((out / "tsume_dojo_dialog.png").string())));
}

TEST_F(dojo_dialog_fixture, AHintRevealsTwoMovesThenRefuses) {
    auto d = open(1);  // a 5-move problem
    click(*d, 1206);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(text(*d, 1226).startsWith(QString::fromUtf8("[ヒント] ")));
    EXPECT_EQ(static_cast<QTreeWidget*>(d->Item(1223))->topLevelItem(1)->text(2).toStdString(), "1");
    click(*d, 1206);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, kHintRefusedText);
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    EXPECT_TRUE(d->grab().save(QString::fromStdString((out / "tsume_dojo_hint.png").string())));

    // 挑戦 cuts the problem after the two revealed moves.
    click(*d, IDOK);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->Problem().ply_of(const_cast<kifu_tree&>(d->Problem()).root().line_end()), 2);
}

TEST_F(dojo_dialog_fixture, TheAnswerNeedsASolveAndGoesWithTheSelection) {
    auto d = open(0);
    EXPECT_FALSE(d->Item(1207)->isEnabled());
    d->OnShowAnswer();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, kAnswerRefusedText);
    d->UpdateResult(0, true);
    d->SelectRow(1);
    d->SelectRow(0);
    ASSERT_TRUE(d->Item(1207)->isEnabled());
    click(*d, 1207);
    EXPECT_TRUE(text(*d, 1226).startsWith(QString::fromUtf8("[解答例] ")));
    d->SelectRow(1);
    EXPECT_EQ(text(*d, 1226), "");
}

TEST_F(dojo_dialog_fixture, UnreadableProblemsAndNoRowAreRefused) {
    auto d = open(5);  // no such file in the fixture
    click(*d, IDOK);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find("0006.csa"), std::string::npos);
    EXPECT_TRUE(d->isVisible());
    static_cast<QTreeWidget*>(d->Item(1223))->clearSelection();
    g_boxes.clear();
    click(*d, 1206);  // a hint without a row does nothing
    click(*d, IDOK);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "問題を選択してください。");
}

TEST_F(dojo_dialog_fixture, AStoredRowPastTheListSelectsTheLast) {
    auto d = open(5000);
    EXPECT_EQ(d->SelectedRow(), 999);
}

} // namespace

namespace {

TEST(quiz_dialogs, ShuffledAnswersKeepTheRightOneKnown) {
    qt_test_app();
    int seen[3] = {0, 0, 0};
    for (unsigned seed = 0; seed < 60; ++seed) {
        std::array<int, 3> order = ShuffleOrder(seed);
        std::array<int, 3> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::array<int, 3>{0, 1, 2})) << seed;
        ++seen[std::find(order.begin(), order.end(), 0) - order.begin()];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0) << "the right answer lands in every place";
    CQuizQuestionDialog dialog;
    dialog.SetQuestion({"Q", {"right", "b", "c"}, "e"}, {2, 0, 1});
    dialog.show();
    EXPECT_EQ(static_cast<QPushButton*>(dialog.Item(1207))->text().toStdString(), "right");
    static_cast<QPushButton*>(dialog.Item(1207))->click();
    EXPECT_TRUE(dialog.Right());
}

} // namespace
