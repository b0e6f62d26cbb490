// The challenge, rated-game and skill-chart dialogs driven offscreen: their texts, pictures and buttons.
#include "play/challenge_dialog.h"
#include "play/rating_dialog.h"
#include "play/rating_store.h"
#include "play/user_perf_dialog.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

#include "game/levels.h"
#include "game/user_ini.h"
#include "gui_support/qt_test_app.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "platform/scramble.h"
#include "tests/platform/temp_folder.h"

namespace {

// Requests in the order they were raised. The fixtures empty the list before a test, since indexes
// such as g_boxes[0] count from the test's own first box.
std::vector<message_box_request> g_boxes;
// Answers at once with the button the flags mark as default, so a modal box cannot stop an
// unattended run. A confirmation whose default is Yes therefore goes ahead.
int record_box(const message_box_request& request) {
    g_boxes.push_back(request);
    return default_answer(request.flags);
}

// A failed ASSERT_TRUE leaves only this helper: the test is marked as failed, but its remaining
// checks still run.
void save_shot(QWidget& widget, const char* name) {
    const std::filesystem::path folder = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(widget.grab().toImage().save(QString::fromStdString((folder / name).string())));
}

// An id that is missing or not a label gives a marker text, so the comparison fails with a
// readable message instead of a crash.
std::string text(CInitDialog& dialog, int id) {
    auto* label = qobject_cast<QLabel*>(dialog.Item(id));
    return label ? label->text().toStdString() : "<no label>";
}

// The cast is unchecked, so the id must be that of a push button. Qt ignores click() on a disabled
// button.
void click(CInitDialog& dialog, int id) { static_cast<QPushButton*>(dialog.Item(id))->click(); }

// Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
// sent by hand. The index is set first because a slot may read it from the combo box.
void choose(CInitDialog& dialog, int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(dialog.Item(id));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

class ChallengeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Qt allows no widget before the application object exists.
        qt_test_app();
        g_boxes.clear();
        set_message_box_handler(record_box);
        // Only one professional gets a picture folder; the other one serves as the case without a
        // picture.
        std::filesystem::create_directories(folder / "bmp/suzuran/challenge");
    }
    // The handler and the wallpaper hook are global and would otherwise carry over into the next
    // test.
    void TearDown() override {
        set_message_box_handler(nullptr);
        CChallengeDialog::SetWallpaperPathForTest(nullptr);
    }
    std::string program() const { return folder.path() + "/"; }

    TempFolder folder;
    // Must stay below folder: members are initialised in declaration order, and this path is built
    // from it.
    const std::string ini = folder / "user.ini";
};

TEST_F(ChallengeDialogTest, ShowsTheMatchOfThePairWithItsPicture) {
    QImage picture(120, 150, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 220));
    // The file name has an underscore where the key of the chat line has a dash, 2_1x against
    // 2-1x. BMP is lossless, so exact colours can be compared after loading.
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "bmp/suzuran/challenge/2_1x.bmp")));
    ASSERT_TRUE(WriteIniString("challenge", "teai", "3", ini));
    // The key ends in the professional's number and the handicap, here 0 and 3. The line starts
    // with the challenges and the wins, which give the rate 1 / 2 = 0.500. Among the game digits 1
    // is drawn as ●, 0 as ○ and 2 as ＝, so 110222 becomes ●●○＝＝＝, with the score 2-1.
    ASSERT_TRUE(WriteIniString("challenge", "results03", "2 1 0 110222-", ini));
    CChallengeDialog dialog(ini, program());
    dialog.show();
    save_shot(dialog, "challenge_dialog.png");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "女流と七番勝負");
    EXPECT_EQ(text(dialog, 1165), "今回　　　　●●○＝＝＝");
    EXPECT_EQ(text(dialog, 1166), ChallengeChatLine("suzuran", "2-1x"));
    EXPECT_EQ(text(dialog, 1168), "挑戦回数　2回");
    EXPECT_EQ(text(dialog, 1167), "勝利回数　1回");
    EXPECT_EQ(text(dialog, 1169), "勝率　　　　0.500");
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Item(1160))->currentText().toStdString(), "二枚落ち");
    // Each voice list holds the other professional.
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Item(1161))->currentText().toStdString(), "北岡里緒");
    EXPECT_EQ(dialog.ReadAloudKey(), "ajisai");
    EXPECT_EQ(dialog.ByoyomiKey(), "ajisai");
    const QImage shot = dialog.grab().toImage();
    // The two pixels are opposite corners of the 120 by 150 picture, which shows that it is drawn
    // unscaled from the dialog's top left corner.
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(20, 120, 220));
    EXPECT_EQ(shot.pixelColor(119, 149), QColor(20, 120, 220));

    // Another pair without a picture: nothing is drawn in the corner, the texts follow the pair.
    choose(dialog, 1159, 1);
    // A pair without a stored line counts as a match not yet begun: no marks, and the chat line
    // for 0-0.
    EXPECT_EQ(text(dialog, 1165), "今回　　　　");
    EXPECT_EQ(text(dialog, 1166), ChallengeChatLine("ajisai", "0-0"));
    EXPECT_NE(dialog.grab().toImage().pixelColor(0, 0), QColor(20, 120, 220));
    EXPECT_EQ(dialog.ReadAloudKey(), "suzuran");
}

TEST_F(ChallengeDialogTest, ALockedHandicapKeepsTheDialogOpenAndCancelStillSaves) {
    {
        CChallengeDialog dialog(ini, program());
        dialog.show();
        choose(dialog, 1160, 1);  // 角落ち without a match won at 飛車落ち
        // Buttons 1 and 2 have the Windows numbers of OK and Cancel. OK is refused here, so the
        // dialog stays open with its result still 0.
        click(dialog, 1);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].text, "角落ちで挑戦するには、飛車落ちの七番勝負に勝利する必要があります。");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
        click(dialog, 2);
    }
    // Read after the dialog is gone. The refused handicap is stored as the last choice although
    // the dialog was cancelled.
    EXPECT_EQ(ReadIniInt("challenge", "teai", -1, ini), 1);
    // Saving also writes a line for a pair that has not been played. Only the two leading counts
    // are compared.
    EXPECT_EQ(ReadIniString("challenge", "results13", "", ini).substr(0, 4), "0 0 ");
}

TEST_F(ChallengeDialogTest, GiveUpAndResetReachTheFileWhenTheDialogEnds) {
    // No handicap is stored in this file, so the dialog opens on its default pair, which is this
    // one: the count shown below goes from 4 to 5.
    ASSERT_TRUE(WriteIniString("challenge", "results03", "4 2 1 01-", ini));
    ASSERT_TRUE(WriteIniString("challenge", "results12", "1 0 0 1-", ini));
    {
        CChallengeDialog dialog(ini, program());
        dialog.show();
        click(dialog, 1163);  // the box's default answer is Yes
        EXPECT_EQ(g_boxes.back().text, "今回の七番勝負を棄権します\nよろしいですか？");
        EXPECT_EQ(g_boxes.back().caption, "選択");
        EXPECT_EQ(text(dialog, 1168), "挑戦回数　5回");
        // The first click emptied the match, so the second finds nothing to give up. It must not
        // count another challenge, which is why the file ends at 5 and not 6.
        click(dialog, 1163);
        EXPECT_EQ(g_boxes.back().text, "七番勝負はまだ開始していません。");
        click(dialog, 2);
    }
    EXPECT_EQ(ReadIniString("challenge", "results03", "", ini), "5 2 1 -");
    // Giving up touches the shown pair alone, while the reset further down clears this line too.
    EXPECT_EQ(ReadIniString("challenge", "results12", "", ini), "1 0 0 1-");
    {
        CChallengeDialog dialog(ini, program());
        dialog.show();
        click(dialog, 1164);
        EXPECT_EQ(g_boxes.back().text, "全ての成績を初期化します\nよろしいですか？");
        // Closing through reject() must save just as the Cancel button does.
        dialog.reject();
    }
    EXPECT_EQ(ReadIniString("challenge", "results03", "", ini).substr(0, 4), "0 0 ");
    EXPECT_EQ(ReadIniString("challenge", "results12", "", ini).substr(0, 4), "0 0 ");
}

TEST_F(ChallengeDialogTest, FourWinsGiveTheWallpaperAsAPlainPicture) {
    QImage wallpaper(64, 48, QImage::Format_RGB32);
    wallpaper.fill(QColor(200, 30, 90));
    // The encoded bytes are kept because JPEG is lossy: a second encoding could differ, and the
    // test compares the saved file byte for byte.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(wallpaper.save(&buffer, "JPG"));
    }
    // The program's copy is stored scrambled, so a plain copy of this file would not pass the
    // comparison below.
    ASSERT_TRUE(WriteScrambledFile(folder / "bmp/suzuran/wp3.dat", std::string(jpeg.constData(), jpeg.size())));
    const std::string saved = folder / "mine.jpg";
    // Static, because the hook below captures nothing and can reach only variables of static
    // lifetime.
    static std::string s_saved;
    s_saved = saved;
    CChallengeDialog::SetWallpaperPathForTest([](std::string& path) {
        path = s_saved;
        return true;
    });
    // The user plays second and wins as the second player; a draw in between counts for nobody.
    for (int winner : {2, 2, 0, 2}) CChallengeDialog::RecordGameResult(ini, program(), 0, 3, winner, -1, nullptr);
    // Three wins and a draw leave the match open. The next win is the fourth, decides it and
    // brings both boxes.
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(saved));
    CChallengeDialog::RecordGameResult(ini, program(), 0, 3, 2, -1, nullptr);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, "清瀬沙耶棋士の壁紙を手に入れました！　保存先を指定してください。");
    EXPECT_EQ(g_boxes[1].text, "保存しました");
    std::string bytes;
    ASSERT_TRUE(read_whole_file(saved, bytes));
    EXPECT_EQ(bytes, std::string(jpeg.constData(), jpeg.size()));
    // The finished match counts as one challenge and one win, however many games it took.
    EXPECT_EQ(ReadIniString("challenge", "results03", "", ini).substr(0, 4), "1 1 ");

    // A missing wallpaper file: the failure is said and the record stays counted.
    for (int i = 0; i < 4; ++i) CChallengeDialog::RecordGameResult(ini, program(), 0, 2, 1, 0, nullptr);
    // Only wp3.dat was made, so the match at handicap 2 has no picture to save. Here the user is
    // the first player, and winner 1 is the user's win.
    EXPECT_EQ(g_boxes.back().text, "保存に失敗しました");
    EXPECT_EQ(ReadIniString("challenge", "results02", "", ini).substr(0, 4), "1 1 ");
}

// Gives the dialogs a Rating built in memory: three profiles at 1500, of which the first has four
// games. The tests change this one object and read it back after using the controls.
class RatingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test_app();
        g_boxes.clear();
        set_message_box_handler(record_box);
        // Sends what the dialogs save into the temporary folder instead of the real user folder.
        SetUserFolderForTest(folder.path() + "/");
        // Fixed before the profiles are set up, so that opponents drawn from here on are the same
        // in every run.
        rating.random = [] { return 0; };
        for (int p = 0; p < 3; ++p) rating.SetUpProfile(p, 1500);
        const int results[] = {1, -1, 1, 1};
        const int opponents[] = {1600, 1600, 1500, 1700};
        for (int i = 0; i < 4; ++i) {
            RatingGame g = rating.next[0];
            g.result = results[i];
            g.opponent_rating = opponents[i];
            g.opponent = "疾風<居飛車>　" + std::string(LevelName(opponents[i] / 100));
            g.opening = i == 1 ? 3 : 13;
            // A date is month times 100 plus day: the second game has 1211 and is listed as 12/11.
            g.date = 1210 + i;
            rating.history[0].push_back(g);
        }
    }
    void TearDown() override {
        set_message_box_handler(nullptr);
        SetUserFolderForTest("");
        CRatingDialog::SetInitAnswerForTest(nullptr);
        CRatingDialog::SetSkillDialogHookForTest(nullptr);
    }
    TempFolder folder;
    Rating rating;
};

TEST_F(RatingDialogTest, ShowsTheProfileAndFollowsTheTimeControl) {
    CRatingDialog dialog(rating);
    dialog.show();
    save_shot(dialog, "rating_dialog.png");
    EXPECT_EQ(text(dialog, 1034), "1500点（" + std::string(LevelName(15)) + "）");
    EXPECT_EQ(text(dialog, 1038), "対局結果　　3勝 1敗 0分 (勝率 0.750)");
    // The last two games were won, so the streak is still running. The single loss is too short to
    // count as a losing streak.
    EXPECT_EQ(text(dialog, 1088), "連勝記録  2連勝（継続中）");
    EXPECT_EQ(text(dialog, 1090), "連敗記録  なし");
    auto* games = qobject_cast<QTreeWidget*>(dialog.Item(1033));
    ASSERT_EQ(games->topLevelItemCount(), 4);
    EXPECT_EQ(games->topLevelItem(1)->text(0).toStdString(), "12/11");
    EXPECT_EQ(games->topLevelItem(1)->text(2).toStdString(), "矢倉");
    EXPECT_EQ(games->topLevelItem(1)->text(5).toStdString(), "●");
    EXPECT_EQ(games->headerItem()->text(3).toStdString(), "対戦相手");
    // 1600 twice makes one row; the highest rating first.
    auto* opponents = qobject_cast<QTreeWidget*>(dialog.Item(1113));
    ASSERT_EQ(opponents->topLevelItemCount(), 3);
    EXPECT_EQ(opponents->topLevelItem(0)->text(0).toStdString(), std::string(LevelName(17)));
    // Row 0 is the 1700 opponent, so row 1 joins the two games against 1600, one won and one lost.
    EXPECT_EQ(opponents->topLevelItem(1)->text(1).toStdString(), "  1勝   1敗  0分 (勝率 0.500)");

    choose(dialog, 1175, 2);
    EXPECT_EQ(rating.current, 2);
    // The list widget is refilled, not replaced, so the pointer fetched earlier stays good.
    EXPECT_EQ(games->topLevelItemCount(), 0);
    EXPECT_EQ(text(dialog, 1038), "対局結果　　0勝 0敗 0分 (勝率 0.000)");
    EXPECT_EQ(text(dialog, 1088), "連勝記録  なし");
}

TEST_F(RatingDialogTest, ClearRecordsSetsEveryProfileUpAgain) {
    // Replaces the question for a starting strength, which would otherwise wait for a user.
    CRatingDialog::SetInitAnswerForTest([] { return 800; });
    CRatingDialog dialog(rating);
    dialog.show();
    // Leaves profile 0 first, so that the return to it after clearing can be seen.
    choose(dialog, 1175, 1);
    click(dialog, 1036);
    EXPECT_EQ(rating.current, 0);
    EXPECT_TRUE(rating.history[0].empty());
    // Profile 2 was not on show when the records were cleared, yet it starts again at 800 too.
    EXPECT_EQ(rating.records[2].ratings[RATING_MATE], 800);
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Item(1175))->currentIndex(), 0);
    // Six bytes: three digits and one character of three bytes in UTF-8.
    EXPECT_EQ(text(dialog, 1034).substr(0, 6), "800点");
    EXPECT_TRUE(std::filesystem::exists(folder / "rating2.txt"));
}

TEST_F(RatingDialogTest, TheInitialDialogOffersTwelveStrengths) {
    CRatingInitDialog dialog;
    dialog.show();
    save_shot(dialog, "rating_init_dialog.png");
    auto* levels = qobject_cast<QComboBox*>(dialog.Item(1037));
    ASSERT_EQ(levels->count(), 12);
    EXPECT_EQ(levels->itemText(11).toStdString(), std::string(LevelName(24)));
    choose(dialog, 1037, 3);
    // The entries rise by 200 points: entry 3 is (3 + 1) * 200 = 800, and entry 11 is 2400, named
    // as level 24.
    EXPECT_EQ(dialog.Value(), 800);
}

// Counts exact matches only, so a pixel blended at the edge of a line is left out.
int count_colour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

TEST_F(RatingDialogTest, SkillChartsDrawThePolygonsAndTheHistory) {
    const QColor red(255, 0, 0), light(255, 180, 180);
    rating.records[0].ratings[RATING_BOOK] = 3000;  // the full radius
    // In a stored review ~~ stands for a line break, so ~~~~ ends a block and adds an empty line,
    // as the text box shows below.
    rating.records[0].review = "定跡力 3000点 (+16) ~~　● 20手まで定跡通りの展開です~~~~序盤力 1500点 (0) ~~~~";
    {
        static bool opened = false;
        // Shows the dialog without waiting for it to be closed. The flag is static because the
        // hook captures nothing.
        CRatingDialog::SetSkillDialogHookForTest([](QDialog& d) {
            d.show();
            opened = true;
        });
        CRatingDialog dialog(rating);
        dialog.show();
        // Ids belong to their dialog: 1037 is a button here but the strength list in the initial
        // dialog.
        click(dialog, 1037);
        EXPECT_TRUE(opened);
    }
    CUserPerfDialog few(rating);
    few.show();
    save_shot(few, "rating_skill_charts.png");
    EXPECT_EQ(few.windowTitle().toStdString(), "棋力分析");
    // Built from the picture's own size, so the tested pixel is the point the drawing code aims
    // at.
    const SkillRadarLayout radar(few.Radar().width(), few.Radar().height());
    EXPECT_EQ(few.Radar().pixelColor(radar.axis_end[0].x, radar.axis_end[0].y), red) << "定跡力 at the full radius";
    EXPECT_EQ(count_colour(few.Radar(), light), 0) << "no earlier polygon under 11 items";
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(few.Item(1252))->toPlainText().toStdString(),
              "定跡力 3000点 (+16) \n　● 20手まで定跡通りの展開です\n\n序盤力 1500点 (0) \n\n");

    // Twelve games and the present ratings make 13 items, enough for the polygon of ten games
    // before, which needs 11.
    for (int i = 0; i < 8; ++i) rating.history[0].push_back(rating.history[0][0]);
    CUserPerfDialog many(rating);
    many.show();
    EXPECT_EQ(many.Data().ItemCount(), 13);
    EXPECT_GT(count_colour(many.Radar(), light), 50) << "the polygon of ten games before";

    // Series 0 with five skills at 1300: the line at 250 of a scale topped by 1560.
    Rating flat;
    flat.records[0] = RatingRecord(1300);
    RatingGame g;
    g.ratings = RatingRecord(1300);
    flat.history[0] = {g, g};
    SkillChartData data;
    data.LoadGames(flat);
    QImage graph(400, 200, QImage::Format_RGB32);
    DrawRatingGraph(graph, data, 0);
    graph.save(QString::fromStdString(std::string(HAYATEBAN_TEST_OUTPUT) + "rating_graph_1300.png"));
    // A rating of 1300 is half of 2600, so the five skills add up to 5 * 50 = 250. With the base
    // line at 180 and integer division, 250 * 170 / 300 is 141 and y is 39.
    const int y = 180 - 250 * 170 / 300;
    EXPECT_EQ(graph.pixelColor(200, y), red);
    EXPECT_NE(graph.pixelColor(200, y - 6), red);

    Rating none;
    none.records[0] = RatingRecord(1300);
    SkillChartData empty;
    empty.LoadGames(none);
    QImage blank(320, 280, QImage::Format_RGB32);
    DrawSkillRadar(blank, empty);
    blank.save(QString::fromStdString(std::string(HAYATEBAN_TEST_OUTPUT) + "rating_radar_empty.png"));
    const SkillRadarLayout r(320, 280);
    int dark = 0;  // the text "対局がありません" above the centre
    // Looks at a band 80 pixels wide and 10 high at 0.6 of the radius above the centre. The column
    // cx is left out because the first axis runs up there and its pixels are not text.
    for (int x = r.cx - 40; x < r.cx + 40; ++x)
        for (int yy = static_cast<int>(r.cy - 0.6 * r.radius) - 5; yy < static_cast<int>(r.cy - 0.6 * r.radius) + 5;
             ++yy)
            if (blank.pixelColor(x, yy).lightness() < 100 && x != r.cx) ++dark;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(count_colour(blank, red), 0);
}

}  // namespace
