// The game dialogs driven offscreen as a user drives them: lists chosen, text typed, buttons pressed.
#include "play/create_com_dialog.h"
#include "play/decide_teban_dialog.h"
#include "play/play_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "game/user_ini.h"
#include "gui_support/qt_test_app.h"
#include "platform/gui/message_box.h"
#include "tests/platform/temp_folder.h"
#include "tests/play/dialog_test_support.h"

namespace {

std::vector<message_box_request> g_boxes;

int record_box(const message_box_request& request) {
    g_boxes.push_back(request);
    return default_answer(request.flags);
}

class PlayDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test_app();
        g_boxes.clear();
        set_message_box_handler(record_box);
    }
    void TearDown() override { set_message_box_handler(nullptr); }

    TempFolder folder;
    const std::string ini = folder / "user.ini";
    PlaySettings settings;
};

TEST_F(PlayDialogTest, TheDefaultGameAgainstTheComputer) {
    CPlayDialog dialog(&settings, ini);
    dialog.LoadSettings();
    dialog.show();
    save_shot(dialog, "play_dialog_default.png");
    EXPECT_EQ(s(text_of(dialog.Item(1002))), "人");
    EXPECT_EQ(s(text_of(dialog.Item(1004))), "コンピュータ");
    EXPECT_EQ(s(text_of(dialog.Item(1006))), "５級");
    EXPECT_EQ(s(text_of(dialog.Item(1011))), "あなた");
    EXPECT_EQ(s(text_of(dialog.Item(1016))), "疾風<全戦型> ５級");
    EXPECT_EQ(s(text_of(dialog.Item(1005))), "先手");
    EXPECT_EQ(s(text_of(dialog.Item(1017))), "平手");
    // The human's engine controls are grey; the computer's are live.
    for (int id : {1003, 1007, 1008, 1119}) EXPECT_FALSE(dialog.Item(id)->isEnabled()) << id;
    for (int id : {1006, 1025, 1022, 1120}) EXPECT_TRUE(dialog.Item(id)->isEnabled()) << id;
    // Untimed: the time controls are grey.
    for (int id : {1058, 1062, 1063, 1061, 1065, 1066}) EXPECT_FALSE(dialog.Item(id)->isEnabled()) << id;
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.Item(1023))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Item(1003))->count(), 35);
    EXPECT_EQ(s(qobject_cast<QComboBox*>(dialog.Item(1003))->itemText(34)), "Pro+6");
    // A button that opens a dialog ends in the three dots the menus use, never four.
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        const QString text = button->text();
        EXPECT_FALSE(text.endsWith("....")) << s(text);
    }
    EXPECT_EQ(s(qobject_cast<QPushButton*>(dialog.Item(1119))->text()), "棋風(&S)...");
}

TEST_F(PlayDialogTest, StrengthAndStyleNameTheComputer) {
    CPlayDialog dialog(&settings, ini);
    dialog.show();
    choose(dialog.Item(1006), 34);
    EXPECT_EQ(s(text_of(dialog.Item(1016))), "疾風<全戦型> Pro+6");
    choose(dialog.Item(1022), 2);
    EXPECT_EQ(s(text_of(dialog.Item(1016))), "疾風<振飛車> Pro+6");
    choose(dialog.Item(1025), 1);
    EXPECT_EQ(s(text_of(dialog.Item(1016))), "疾風<清瀬沙耶> Pro+6");
    EXPECT_EQ(dialog.ComputerPlayerName(2), "疾風<清瀬沙耶> Pro+6");
    EXPECT_FALSE(dialog.Item(1120)->isEnabled()) << "a play style has no style button";
    EXPECT_FALSE(dialog.Item(1022)->isEnabled()) << "nor an opening style";
    choose(dialog.Item(1025), 0);
    EXPECT_TRUE(dialog.Item(1120)->isEnabled());
    EXPECT_TRUE(dialog.Item(1022)->isEnabled());
    qobject_cast<QPushButton*>(dialog.Item(1))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.level[1], 34);
    EXPECT_EQ(settings.senkei[1], 2);
    EXPECT_EQ(settings.name[1], "疾風<振飛車> Pro+6");
}

TEST_F(PlayDialogTest, ATimedSideNeverHasBothMainTimeAndByoyomiZero) {
    CPlayDialog dialog(&settings, ini);
    dialog.show();
    QTest::mouseClick(dialog.Item(1056), Qt::LeftButton, {}, QPoint(5, dialog.Item(1056)->height() / 2));
    ASSERT_TRUE(dialog.Item(1058)->isEnabled());
    // Byo-yomi "0" clears the consideration count; a main time of 0 then becomes 1.
    type_into(dialog.Item(1058), "0");
    choose(dialog.Item(1063), 0);
    EXPECT_EQ(s(text_of(dialog.Item(1062))), "0");
    EXPECT_EQ(s(text_of(dialog.Item(1058))), "1");
    // Typing 0 minutes with byo-yomi "0" turns the byo-yomi into 10.
    type_into(dialog.Item(1058), "0");
    EXPECT_EQ(s(text_of(dialog.Item(1063))), "10");
    // A consideration count with byo-yomi "0" also turns it into 10.
    choose(dialog.Item(1063), 0);
    choose(dialog.Item(1062), 3);
    EXPECT_EQ(s(text_of(dialog.Item(1063))), "10");
    // Out-of-range main times.
    type_into(dialog.Item(1058), "1234");
    EXPECT_EQ(s(text_of(dialog.Item(1058))), "999");
    type_into(dialog.Item(1058), "-5");
    EXPECT_EQ(s(text_of(dialog.Item(1058))), "1");
    save_shot(dialog, "play_dialog_timed.png");
}

TEST_F(PlayDialogTest, AMainTimeThatIsNoNumberKeepsTheDialogOpen) {
    CPlayDialog dialog(&settings, ini);
    dialog.show();
    QTest::mouseClick(dialog.Item(1060), Qt::LeftButton, {}, QPoint(5, dialog.Item(1060)->height() / 2));
    type_into(dialog.Item(1061), "abc");
    choose(dialog.Item(1017), 3);
    qobject_cast<QPushButton*>(dialog.Item(1))->click();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "整数を入力してください。");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(settings.teai, 0) << "nothing is taken from a refused start";
    type_into(dialog.Item(1061), "15");
    qobject_cast<QPushButton*>(dialog.Item(1))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings.mochi[1], 15);
    EXPECT_EQ(settings.teai, 3);
}

TEST_F(PlayDialogTest, HandicapLabelsAndTheStartPosition) {
    CPlayDialog dialog(&settings, ini);
    dialog.show();
    choose(dialog.Item(1017), 2);
    EXPECT_EQ(s(text_of(dialog.Item(1005))), "下手");
    EXPECT_EQ(s(text_of(dialog.Item(1012))), "上手");
    EXPECT_FALSE(dialog.Item(1022)->isEnabled()) << "the computer's opening style is grey with a handicap";
    save_shot(dialog, "play_dialog_handicap.png");
    qobject_cast<QRadioButton*>(dialog.Item(1024))->click();
    EXPECT_EQ(s(text_of(dialog.Item(1005))), "先手");
    EXPECT_EQ(s(text_of(dialog.Item(1012))), "後手");
    EXPECT_TRUE(dialog.Item(1022)->isEnabled());
    EXPECT_FALSE(dialog.Item(1017)->isEnabled()) << "the shown position has its own handicap";
    qobject_cast<QRadioButton*>(dialog.Item(1023))->click();
    EXPECT_TRUE(dialog.Item(1017)->isEnabled());
    EXPECT_EQ(s(text_of(dialog.Item(1005))), "下手");
}

TEST_F(PlayDialogTest, CancelStillWritesTheSectionWithTheNameSlots) {
    {
        CPlayDialog dialog(&settings, ini);
        dialog.LoadSettings();
        dialog.show();
        type_into(dialog.Item(1011), "太郎");
        emit qobject_cast<QLineEdit*>(dialog.Item(1011))->editingFinished();
        choose(dialog.Item(1017), 5);
        qobject_cast<QPushButton*>(dialog.Item(2))->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(ReadIniString("normal", "tmp_name1", "", ini), "太郎");
    EXPECT_EQ(ReadIniString("normal", "name0", "", ini), "あなた") << "the names themselves come with the start";
    EXPECT_EQ(ReadIniString("normal", "teai", "", ini), "0");
    EXPECT_EQ(ReadIniString("normal", "byouyomi1", "", ini), "3");
}

TEST_F(PlayDialogTest, HumanAgainstHumanSharesTheHumanSlot) {
    settings.tmp_name[1] = "花子";
    CPlayDialog dialog(&settings, ini);
    dialog.show();
    choose(dialog.Item(1004), 1);
    EXPECT_EQ(s(text_of(dialog.Item(1011))), "花子");
    EXPECT_EQ(s(text_of(dialog.Item(1016))), "花子");
    for (int id : {1006, 1025, 1022, 1120}) EXPECT_FALSE(dialog.Item(id)->isEnabled()) << id;
    qobject_cast<QPushButton*>(dialog.Item(1))->click();
    EXPECT_FALSE(MakeGameSetup(settings, {}).ponder);
}

TEST_F(PlayDialogTest, NamesHoldTwentyBytes) {
    CPlayDialog dialog(&settings, ini);
    dialog.show();
    type_into(dialog.Item(1011), QString::fromUtf8("あいうえおかきくけこさし"));
    EXPECT_EQ(s(text_of(dialog.Item(1011))), "あいうえおかきくけこ");
    type_into(dialog.Item(1011), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(s(text_of(dialog.Item(1011))), "abcdefghijklmnopqrst");
}

TEST_F(PlayDialogTest, TheStyleButtonSavesTheSidesStyleOnOkOnly) {
    CPlayDialog dialog(&settings, ini);
    dialog.show();
    // The style dialog is modal: it is answered once it shows.
    const auto answer_style_dialog = [](int button, int material) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, button, material] {
            auto* style = dynamic_cast<CCreateComDialog*>(QApplication::activeModalWidget());
            if (!style) return;
            poll->stop();
            poll->deleteLater();
            qobject_cast<QSlider*>(style->Item(1113))->setValue(material);
            qobject_cast<QPushButton*>(style->Item(button))->click();
        });
        poll->start(10);
    };
    answer_style_dialog(2, 80);
    qobject_cast<QPushButton*>(dialog.Item(1120))->click();
    EXPECT_EQ(ReadIniInt("kifuu2", "komadoku", -1, ini), -1) << "a cancelled style is not saved";
    answer_style_dialog(1, 80);
    qobject_cast<QPushButton*>(dialog.Item(1120))->click();
    EXPECT_EQ(ReadIniInt("kifuu2", "komadoku", -1, ini), 80) << "the second player's style is [kifuu2]";
    EXPECT_EQ(ReadIniInt("kifuu1", "komadoku", -1, ini), -1);
}

TEST_F(PlayDialogTest, TheStyleDialogEditsAndSavesTheSidesStyle) {
    CCreateComDialog dialog(-1, ini);
    dialog.show();
    EXPECT_EQ(s(text_of(dialog.Item(1141))), " 0");
    EXPECT_EQ(s(text_of(dialog.Item(1133))), "ユーザー定跡");
    EXPECT_FALSE(dialog.Item(1134)->isEnabled());
    EXPECT_FALSE(dialog.Item(1135)->isEnabled());
    EXPECT_FALSE(dialog.Item(1154)->isVisible()) << "the style model controls are hidden";
    qobject_cast<QSlider*>(dialog.Item(1113))->setValue(60);
    qobject_cast<QSlider*>(dialog.Item(1115))->setValue(30);
    EXPECT_EQ(s(text_of(dialog.Item(1141))), "+10");
    EXPECT_EQ(s(text_of(dialog.Item(1143))), "-20");
    choose(dialog.Item(1133), 2);
    EXPECT_TRUE(dialog.Item(1134)->isEnabled());
    EXPECT_TRUE(dialog.Item(1135)->isEnabled());
    save_shot(dialog, "style_dialog.png");
    qobject_cast<QPushButton*>(dialog.Item(1))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Style().StyleText(), "駒得+10 寄せ-20 ");
    ASSERT_TRUE(dialog.SaveSettings());
    EXPECT_EQ(ReadIniInt("kifuu2", "komadoku", 0, ini), 60);
    EXPECT_EQ(ReadIniInt("kifuu2", "joseki", 0, ini), 2);
    EXPECT_EQ(ReadIniInt("kifuu1", "komadoku", -1, ini), -1) << "the other side's section is untouched";

    CCreateComDialog again(-1, ini);
    again.show();
    EXPECT_EQ(qobject_cast<QSlider*>(again.Item(1113))->value(), 60);
    EXPECT_EQ(s(text_of(again.Item(1143))), "-20");
    qobject_cast<QPushButton*>(again.Item(1123))->click();
    EXPECT_EQ(qobject_cast<QSlider*>(again.Item(1113))->value(), 50);
    EXPECT_EQ(s(text_of(again.Item(1143))), " 0");
    EXPECT_EQ(s(text_of(again.Item(1133))), "ユーザー定跡");
    EXPECT_TRUE(again.Style().IsDefaultStyle());
}

TEST_F(PlayDialogTest, ADamagedBookIsReportedAndTheChoiceKept) {
    const std::string damaged = folder.write("broken.hjs", "not a book");
    CCreateComDialog dialog(0, ini);
    dialog.choose_file = [&](const std::string& filter, const std::string& extension) {
        EXPECT_EQ(filter, "定跡 (*.hjs)|*.hjs|疾風1定跡 (*.dat)|*.dat||");
        EXPECT_EQ(extension, "hjs");
        return damaged;
    };
    dialog.show();
    choose(dialog.Item(1133), 2);
    qobject_cast<QPushButton*>(dialog.Item(1135))->click();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "定跡ファイル破損");
    EXPECT_EQ(g_boxes[0].text, "定跡ファイルが読み込めませんでした。\n壊れている可能性があります");
    EXPECT_EQ(s(text_of(dialog.Item(1134))), damaged);
    EXPECT_EQ(dialog.Style().joseki_filename, damaged);
    EXPECT_EQ(dialog.Style().GetBookFileName("user.hjs"), damaged);
    EXPECT_EQ(FileDialogFilter("定跡 (*.hjs)|*.hjs|疾風1定跡 (*.dat)|*.dat||").toStdString(),
              "定跡 (*.hjs);;疾風1定跡 (*.dat)");
}

TEST_F(PlayDialogTest, TheSideToMoveDialog) {
    CDecideTebanDialog even;
    even.show();
    EXPECT_EQ(s(even.Button(1)->text()), "先手番");
    EXPECT_EQ(s(even.Button(1064)->text()), "後手番");
    save_shot(even, "decide_teban_dialog.png");
    even.Button(1064)->click();
    EXPECT_EQ(even.result(), QDialog::Accepted);
    EXPECT_EQ(even.Result(), -1);

    CDecideTebanDialog handicap(true);
    handicap.show();
    EXPECT_EQ(s(handicap.Button(1)->text()), "下手番");
    EXPECT_EQ(s(handicap.Button(1064)->text()), "上手番");
    handicap.Button(1)->click();
    EXPECT_EQ(handicap.Result(), 0);

    CDecideTebanDialog cancelled;
    cancelled.show();
    cancelled.Button(2)->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

}  // namespace
