// The character game's, the teaching game's and the trophy dialogs offscreen, over the pictures the build draws.
#include "play/chara_play_dialog.h"
#include "play/picture_frame.h"
#include "play/shidou_dialog.h"
#include "play/trophy_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "game/user_ini.h"
#include "gui_support/qt_test_app.h"
#include "tests/platform/temp_folder.h"
#include "tests/play/dialog_test_support.h"

namespace {

const std::string kProgram = HAYATEBAN_PROGRAM_FOLDER;

// The colour the frame shows at a point, grabbed as the screen shows it.
QRgb shown_at(PictureFrame* frame, QPoint at) { return frame->grab().toImage().pixel(at); }

class CharaDialogTest : public ::testing::Test {
protected:
    void SetUp() override { qt_test_app(); }
    TempFolder folder;
    const std::string ini = folder / "user.ini";
};

TEST_F(CharaDialogTest, TheCharacterDialogShowsTheChosenCharacter) {
    CCharaPlayDialog dialog(ini, kProgram);
    dialog.LoadSettings();
    dialog.show();
    save_shot(dialog, "chara_play_dialog.png");
    EXPECT_EQ(s(text_of(dialog.Item(1238))), "葵");
    EXPECT_EQ(s(text_of(dialog.Item(1239))), "８級") << "strength row 6 is level 8";
    EXPECT_EQ(s(text_of(dialog.Item(1240))), "あなた");
    EXPECT_EQ(s(text_of(dialog.Item(1018))), "先手");
    for (int id : {1058, 1061}) EXPECT_FALSE(dialog.Item(id)->isEnabled()) << "untimed by default";

    // The frame shows the picture's top rows, centred across.
    PictureFrame* frame = dialog.Picture();
    const QImage picture(QString::fromStdString(kProgram + "bmp/aoi/4_1280.bmp"));
    ASSERT_FALSE(picture.isNull());
    const int sx = (picture.width() - frame->width()) / 2;
    const QPoint probe(frame->width() / 2, 10);
    EXPECT_EQ(shown_at(frame, probe), picture.pixel(probe.x() + sx, probe.y()));

    // Another character is stored at once and painted.
    const QRgb before = shown_at(frame, probe);
    choose(dialog.Item(1238), 7);
    EXPECT_EQ(dialog.Settings().chara, 7);
    EXPECT_NE(shown_at(frame, probe), before);
    EXPECT_EQ(dialog.GetCharacterStyle(), (std::array<int, 4>{-50, 35, -25, -30}));
}

TEST_F(CharaDialogTest, AHandicapRelabelsTheSideListKeepingItsChoice) {
    CCharaPlayDialog dialog(ini, kProgram);
    dialog.LoadSettings();
    dialog.show();
    choose(dialog.Item(1018), 1);
    choose(dialog.Item(1017), 2);
    auto* sides = qobject_cast<QComboBox*>(dialog.Item(1018));
    EXPECT_EQ(s(sides->itemText(0)), "下手");
    EXPECT_EQ(sides->currentIndex(), 1);
    EXPECT_EQ(s(sides->currentText()), "上手");
    qobject_cast<QRadioButton*>(dialog.Item(1024))->click();
    EXPECT_EQ(s(sides->currentText()), "後手") << "from the shown position the sides are 先手 and 後手";
    EXPECT_FALSE(dialog.Item(1017)->isEnabled());

    qobject_cast<QRadioButton*>(dialog.Item(1023))->click();
    choose(dialog.Item(1062), 3);  // the user's consideration count needs byo-yomi
    qobject_cast<QPushButton*>(dialog.Item(1))->click();
    CharaSettings back;
    back.LoadSettings(ini);
    EXPECT_EQ(back.psengo, 1);
    EXPECT_EQ(back.teai, 2);
    EXPECT_EQ(back.kouryo[0], 3);
    EXPECT_EQ(back.byouyomi[0], 3) << "a non-zero byo-yomi row is left as it was";
}

TEST_F(CharaDialogTest, TheTeacherSaysHerNameAndIsDrawnCentred) {
    std::vector<std::string> queued;
    CShidouDialog dialog(ini, kProgram, [&](const std::string& name) { queued.push_back(name); });
    dialog.LoadSettings();
    dialog.show();
    save_shot(dialog, "shidou_dialog.png");
    EXPECT_EQ(s(text_of(dialog.Item(1231))), "清瀬沙耶女流");
    EXPECT_EQ(s(text_of(dialog.Item(1095))), "初段");
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Item(1095))->count(), 21);

    PictureFrame* frame = dialog.Picture();
    const QImage picture(QString::fromStdString(kProgram + "bmp/suzuran/shidou.bmp"));
    ASSERT_FALSE(picture.isNull());
    const QPoint probe(frame->width() / 2, frame->height() / 2);
    const QPoint source(probe.x() + (picture.width() - frame->width()) / 2,
                        probe.y() + (picture.height() - frame->height()) / 2);
    EXPECT_EQ(shown_at(frame, probe), picture.pixel(source));

    choose(dialog.Item(1231), 1);
    choose(dialog.Item(1095), 3);
    EXPECT_EQ(queued, (std::vector<std::string>{"suzuran/suzuran.wav", "ajisai/ajisai.wav"}));
    EXPECT_EQ(dialog.Settings().level, 3) << "the strength is taken as soon as it is chosen";
    EXPECT_EQ(dialog.GetTeacherKey(), "ajisai");
    CShidouDialog::SeedGreetings(7);
    const std::string first = dialog.GetGreetingVoice();
    EXPECT_TRUE(first >= "ajisai/s061.wav" && first <= "ajisai/s064.wav") << first;
    CShidouDialog::SeedGreetings(7);
    EXPECT_EQ(dialog.GetGreetingVoice(), first) << "the same seed, the same greeting";
}

TEST_F(CharaDialogTest, TrophiesUpToTheLevelEarned) {
    CTrophyDialog one(1, "　100問解答しました。おめでとうございます！", kProgram);
    one.show();
    EXPECT_EQ(qobject_cast<QComboBox*>(one.Item(1231))->count(), 1);
    EXPECT_EQ(s(text_of(one.Item(1231))), "グレー");

    CTrophyDialog ten(14, "　1000問すべて解答しました。おめでとうございます！", kProgram);
    ten.show();
    save_shot(ten, "trophy_dialog.png");
    auto* list = qobject_cast<QComboBox*>(ten.Item(1231));
    EXPECT_EQ(ten.Level(), 10) << "the ladder ends at ten";
    EXPECT_EQ(list->count(), 10);
    EXPECT_EQ(s(list->currentText()), "レインボー");
    EXPECT_EQ(s(text_of(ten.Item(1263))), "　1000問すべて解答しました。おめでとうございます！");

    // The cup's middle at 96 dpi: the picture's own pixel; another trophy repaints it.
    const QPoint probe(150, 100);
    const QRgb rainbow = shown_at(ten.Picture(), probe);
    EXPECT_EQ(rainbow, QImage(QString::fromStdString(kProgram + "bmp/trophy/10.bmp")).pixel(probe));
    list->setCurrentIndex(3);
    EXPECT_EQ(shown_at(ten.Picture(), probe), QImage(QString::fromStdString(kProgram + "bmp/trophy/4.bmp")).pixel(probe));
    EXPECT_EQ(s(text_of(ten.Item(1263))), "　1000問すべて解答しました。おめでとうございます！") << "the text stays";
}

}  // namespace
