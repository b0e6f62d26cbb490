// The viewers' choosers offscreen: golden images of a bracket and of the final table, clicks on them, the
// season, introduction, league and famous-game dialogs over small fixtures.
#include <gtest/gtest.h>

#include "game/user_ini.h"
#include "gui_support/qt_test_app.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "platform/temp_folder.h"
#include "platform/text_encoding.h"
#include "viewing/bracket_dialog.h"
#include "viewing/kansyo_choosers.h"
#include "viewing/league_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

namespace {

// Filled by record_box and emptied by the fixture's constructor, so a count such as "one box"
// starts from zero in each test.
std::vector<message_box_request> g_boxes;
// Answers at once with the default button read from the flags, so a message box never waits for a
// user. Code that asks a question goes on as if that button had been pressed.
int record_box(const message_box_request& r) {
    g_boxes.push_back(r);
    return default_answer(r.flags);
}

// The Qt application exists before a test builds its first widget, which Qt requires. The
// destructor body resets the box handler and both folder overrides before the two TempFolder
// members are destroyed, so no override points at a folder that is gone.
struct dialogs : ::testing::Test {
    TempFolder program, user;
    dialogs() {
        qt_test_app();
        SetProgramFolderForTest(program.path());
        SetUserFolderForTest(user.path());
        g_boxes.clear();
        set_message_box_handler(&record_box);
    }
    ~dialogs() override {
        set_message_box_handler(nullptr);
        SetProgramFolderForTest("");
        SetUserFolderForTest("");
    }
    // Takes a name relative to the program folder and UTF-8 text, makes the parent folders and
    // stores the text as CP932 with CRLF line ends, the form in which the viewers' data files are
    // read.
    void write(const std::string& name, const std::string& utf8) {
        const std::string path = program / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A failed ASSERT returns from write() only; the calling test or constructor goes on, with
        // the failure recorded.
        ASSERT_TRUE(write_file_atomic(path, utf8_to_cp932(to_crlf(utf8))));
    }
    // Handling one event can post further ones (showing, layout, painting), so the queue is run
    // several times. The bracket dialog needs this before Games() is read, because its list is
    // filled while painting.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

// Saves the new image before comparing, so a mismatch or an absent golden file still leaves the
// picture in the output folder. Both sides are converted to RGB32 first: the pixel format a PNG
// loads with must not count as a difference.
void expect_golden(const QImage& image, const std::string& name) {
    const std::filesystem::path out = std::filesystem::path(HAYATEBAN_TEST_OUTPUT) / "viewing";
    std::filesystem::create_directories(out);
    image.save(QString::fromStdString((out / (name + ".png")).string()));
    const QImage golden(QString::fromStdString(std::string(HAYATEBAN_TEST_DATA) + "viewing/" + name + ".png"));
    ASSERT_FALSE(golden.isNull()) << "no golden image for " << name;
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), golden.convertToFormat(QImage::Format_RGB32))
        << name << " differs from its golden image";
}

// Writes a picture for a person to look at and compares nothing, so a different look of the dialog
// on another system does not fail the test.
void save_shot(QWidget& w, const std::string& name) {
    const std::filesystem::path out = std::filesystem::path(HAYATEBAN_TEST_OUTPUT) / "viewing";
    std::filesystem::create_directories(out);
    w.grab().save(QString::fromStdString((out / (name + ".png")).string()));
}

// A block of five: a bye at the first level, a game replayed after a repetition and an impasse at the top.
Kisen bracket_fixture() {
    // Group 0, traced with '<' as a win for the right side: akiyama beats haruno, fuyuki beats
    // natsume and kiritani waits; akiyama beats fuyuki; kiritani wins the top game with marks s
    // and j. That makes games 0 to 3. Group 1 is a single game won by haruno.
    Kisen kisen;
    kisen.LoadText("春野 ひかり,haruno\n秋山 みなみ,akiyama\n冬木 あや,fuyuki\n夏目 いろは,natsume\n"
                   "桐谷 ゆき,kiritani\n<introduction>\n<tournament>\n"
                   "*haruno,akiyama,fuyuki,natsume,kiritani\n**春野,秋山,冬木,夏目,桐谷\n"
                   "+<+ +>+ |\n+>+ |\n+sj<+\n%\n*haruno,akiyama\n**春野,秋山\n+>+\n%\n");
    return kisen;
}

TEST_F(dialogs, BracketGoldenImageAndClicks) {
    const Kisen kisen = bracket_fixture();
    QImage image(640, 420, QImage::Format_RGB32);
    // The layout is computed for the same width as the image, 640; another value would shift the
    // drawing against the golden image.
    const BracketDrawing drawing = LayOutBracket(kisen.groups[0], 640);
    ASSERT_TRUE(drawing.valid);
    PaintBracket(image, drawing, 1);
    expect_golden(image, "bracket");

    // The last argument chooses the part: 1 leads to the main tournament's titles checked below, 0
    // to the preliminary groups' titles in the next test.
    CKifuKansyoSelectDialog dialog(kisen, "natsume", 1, 1);
    dialog.show();
    settle();
    ASSERT_EQ(dialog.Games().size(), 4u) << "the painting found the games";
    save_shot(dialog, "bracket_dialog");
    // The offsets are relative to a circle's centre. The hit area is a square, not a disc: (22,
    // -22) is about 31 pixels away and still hits, while 23 along one axis misses. A miss drops
    // the selection to -1, and the next hit sets it again.
    const struct {
        int dx, dy, selected;
        const char* why;
    } clicks[] = {
        {0, 0, 0, "on the first circle"}, {22, -22, 0, "22 pixels away"}, {23, 0, -1, "23 pixels away"},
        {-5, 18, 0, "inside again"},      {0, 60, -1, "below the bar"},
    };
    for (const auto& c : clicks) {
        const BracketGame& g = dialog.Games()[0];
        QTest::mouseClick(dialog.Frame(), Qt::LeftButton, {}, QPoint(g.x + c.dx, g.y + c.dy));
        EXPECT_EQ(dialog.SelectedGame(), c.selected) << c.why;
    }
    QTest::mouseClick(dialog.Frame(), Qt::LeftButton, {}, QPoint(dialog.Games()[2].x, dialog.Games()[2].y));
    // The selection packs the group above the low 16 bits and the game into them, so game 2 of
    // group 0 is plain 2.
    EXPECT_EQ(dialog.GetSelection(), 2);

    // Another group: games and selection cleared; the confirm button then asks for a game.
    static_cast<QComboBox*>(dialog.Item(1231))->setCurrentIndex(1);
    EXPECT_EQ(dialog.SelectedGame(), -1);
    // Checked before settle(): the new group's games appear with the next painting, and after that
    // this list would hold one game.
    EXPECT_TRUE(dialog.Games().empty());
    static_cast<QPushButton*>(dialog.Item(IDOK))->click();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "観戦する対局を指定してください");
    EXPECT_EQ(g_boxes[0].caption, "対局指定なし");
    // Refusing to confirm without a game must leave the dialog open, since the steps below choose
    // one and confirm again.
    EXPECT_TRUE(dialog.isVisible());
    settle();
    ASSERT_EQ(dialog.Games().size(), 1u);
    QTest::mouseClick(dialog.Frame(), Qt::LeftButton, {}, QPoint(dialog.Games()[0].x, dialog.Games()[0].y));
    static_cast<QPushButton*>(dialog.Item(IDOK))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The name is the group index plus one, then the level: group 1, level 1 gives "2-1". A game
    // that is alone on its level gets no letter, and one without marks no suffix.
    EXPECT_EQ(dialog.file, "2-1.kif");
    EXPECT_EQ(dialog.title, "本戦左ブロック １回戦");
    EXPECT_EQ(dialog.winner, "haruno");
    EXPECT_EQ(dialog.loser, "akiyama");
}

TEST_F(dialogs, AReplayedGameAsksWhichGame) {
    const Kisen kisen = bracket_fixture();
    CKifuKansyoSelectDialog dialog(kisen, "", 1, 0);
    // The packed value is (0 << 16) | 3. It is set before the dialog is shown, so it must survive
    // the first painting that finds the games.
    dialog.SetSelection(3);  // group 0, the top game with marks s and j
    dialog.show();
    settle();
    EXPECT_EQ(dialog.GetSelection(), 3) << "the preselection stands";
    std::vector<std::string> entries;
    // The click on the confirm button below does not return while the second dialog runs its own
    // event loop. The timer fires inside that loop and does nothing until the active modal window
    // is the expected dialog; then it reads the entries, picks row 1 and confirms.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &entries] {
        auto* fight = dynamic_cast<CKifuKansyoSelectFightDialog*>(QApplication::activeModalWidget());
        if (!fight)
            return;
        poll->stop();
        // The timer is the sender of the signal being handled, so its deletion is put off until
        // control is back in an event loop.
        poll->deleteLater();
        auto* list = static_cast<QListWidget*>(fight->Item(1266));
        for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
        list->setCurrentRow(1);
        static_cast<QPushButton*>(fight->Item(IDOK))->click();
    });
    poll->start(10);
    static_cast<QPushButton*>(dialog.Item(IDOK))->click();
    // Two marks give three entries: one for each game that ended without a decision and a last one
    // for the deciding game.
    EXPECT_EQ(entries, (std::vector<std::string>{"第一局 (千日手)", "指し直し局 (持将棋)", "指し直し局"}));
    // Group 0 gives "1", the top level "3", and row 1 with its mark adds "1j". The winner comes
    // from the bracket, so it is kiritani although the chosen game itself ended in an impasse.
    EXPECT_EQ(dialog.file, "1-31j.kif");
    EXPECT_EQ(dialog.title, "予選１組 ３回戦");
    EXPECT_EQ(dialog.winner, "kiritani");
}

TEST_F(dialogs, GroupsPastThePartsLimitShowEmpty) {
    Kisen kisen;
    std::string text = "a\n<introduction>\n<tournament>\n";
    // Four identical blocks, one more than the three groups the main tournament may have.
    for (int g = 0; g < 4; ++g) text += "*a,b\n**A,B\n+<+\n%\n";
    kisen.LoadText(text);
    CKifuKansyoSelectDialog dialog(kisen, "", 1, 1);
    // Group 3, game 0 in packed form: a stored selection may name a group past the limit and must
    // lead to an empty drawing.
    dialog.SetSelection(3 << 16);
    dialog.show();
    settle();
    EXPECT_TRUE(dialog.Games().empty()) << "a fourth block of the main tournament";
    // In a frame 640 wide, a two-player block would have its circle here: x = (30 + 610) / 2 and y
    // = 55. The click must still find nothing.
    QTest::mouseClick(dialog.Frame(), Qt::LeftButton, {}, QPoint(320, 55));
    EXPECT_EQ(dialog.SelectedGame(), -1);
}

TEST_F(dialogs, FinalTableGoldenImageAndClicks) {
    Kisen_Ban ban;
    // Each digit names the winner of one game, 0 for the first name and 1 for the second. "010"
    // gives 0, 1, 0 and leaves games 4 and 5 unplayed.
    ban.LoadText("紫苑寺 あやね,shionji\n霧生 まどか,kiryu\n<introduction>\n<ban>\nnames=shionji,kiryu\nresult=010\n");
    QImage image(460, 130, QImage::Format_RGB32);
    PaintFinalTable(image, ban, 1);
    expect_golden(image, "final_table");

    CKifuKansyoSelectBanDialog dialog(ban);
    dialog.show();
    settle();
    save_shot(dialog, "final_dialog");
    QWidget* table = dialog.Table();
    // The clicks are measured from the table's centre, where the game columns begin. Each column
    // is 30 pixels wide and the band reaches 45 pixels up and down, so w2 + 35 lies in game 2 and
    // h2 + 45 is the last row that counts.
    const int w2 = table->width() / 2, h2 = table->height() / 2;
    const struct {
        int x, y, selected;
        const char* why;
    } clicks[] = {
        {w2 - 100, h2, -1, "the name column"}, {w2 + 5, h2, 0, "game 1"}, {w2 + 95, h2, -1, "game 4 was not played"},
        {w2 + 35, h2 - 46, -1, "above the table"}, {w2 + 35, h2 + 45, 1, "game 2 on the bottom line"},
    };
    // Carries the expected selection from click to click: unlike in the bracket, a click that hits
    // no played game leaves the earlier choice standing.
    int selected = -1;
    for (const auto& c : clicks) {
        QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(c.x, c.y));
        if (c.selected != -1) selected = c.selected;
        EXPECT_EQ(dialog.Selection(), selected) << c.why;
    }
    static_cast<QPushButton*>(dialog.Item(IDOK))->click();
    EXPECT_EQ(dialog.file, "2.kif");
    EXPECT_EQ(dialog.title, "決勝五番勝負 第２局");
    EXPECT_EQ(dialog.winner, "kiryu");
    EXPECT_EQ(dialog.loser, "shionji");
}

// Folder letters stand for part codes: Y is 0, H is 1, B is 2. Season 3 (2009) therefore offers
// codes 0 and 2, and season 4 (2010) just code 1.
TEST_F(dialogs, SeasonDialogListsThePartsThatExist) {
    write("kumoya/2009Y/joshi_open.txt", "a\n");
    write("kumoya/2009B/joshi_open.txt", "a\n");
    write("kumoya/2010H/joshi_open.txt", "a\n");
    // The stored year counts from zero, so 2 means season 3. The stored round is a row in the
    // parts list, not a part code: row 1 of season 3 is code 2.
    ASSERT_TRUE(WriteIniInt("kumoyajo", "year", 2));
    ASSERT_TRUE(WriteIniInt("kumoyajo", "round", 1));
    CKifuKansyoTitleDialog dialog(program.path() + "/");
    dialog.LoadState();
    dialog.show();
    settle();
    auto* seasons = static_cast<QListWidget*>(dialog.Item(1231));
    auto* parts = static_cast<QListWidget*>(dialog.Item(1269));
    ASSERT_EQ(seasons->count(), 2) << "only the seasons that have games";
    EXPECT_EQ(seasons->item(0)->text().toStdString(), "第3期 (2009年)");
    EXPECT_EQ(seasons->item(1)->text().toStdString(), "第4期 (2010年)");
    EXPECT_EQ(seasons->currentRow(), 0) << "the season confirmed last time";
    ASSERT_EQ(parts->count(), 2);
    EXPECT_EQ(parts->item(1)->text().toStdString(), "五番勝負");
    EXPECT_EQ(dialog.PartCode(), 2) << "the part confirmed last time";
    seasons->setCurrentRow(1);
    EXPECT_EQ(parts->count(), 1);
    // Row and code differ here: the selection falls back to row 0, whose part is code 1 because
    // season 4 has no other.
    EXPECT_EQ(dialog.PartCode(), 1) << "the second entry is gone: back to the first";
    EXPECT_EQ(dialog.SeasonNumber(), 4);
    seasons->setCurrentRow(0);
    static_cast<QPushButton*>(dialog.Item(1215))->click();
    EXPECT_EQ(dialog.NextStep(), 1);
    EXPECT_EQ(dialog.SeasonNumber(), 3);
    EXPECT_EQ(ReadIniInt("kumoyajo", "year", -1), 2);
    // The change of season moved the parts list to row 0, and it stayed there on the way back;
    // confirming replaces the stored 1.
    EXPECT_EQ(ReadIniInt("kumoyajo", "round", -1), 0);
}

TEST_F(dialogs, IntroductionsStepThroughThePlayers) {
    Kisen kisen;
    kisen.LoadText("甲,a\n乙,b\n<introduction>\n*b\n二行の\n紹介\n**\n<tournament>\n");
    CKifuKansyoKishiDialog dialog(kisen, program.path() + "/");
    dialog.show();
    settle();
    auto* next = static_cast<QPushButton*>(dialog.Item(40138));
    auto* previous = static_cast<QPushButton*>(dialog.Item(40137));
    previous->click();
    EXPECT_EQ(dialog.GetSelectedKey(), "a") << "nothing before the first";
    next->click();
    next->click();
    EXPECT_EQ(dialog.GetSelectedKey(), "b") << "nothing after the last";
    // The text edit hands its lines back with a bare "\n", whatever line ends the stored
    // introduction uses.
    EXPECT_EQ(static_cast<QPlainTextEdit*>(dialog.Item(1218))->toPlainText().toStdString(), "二行の\n紹介\n");
    // A tournament without players, as when its file is absent, must still open and give an empty
    // key.
    Kisen none;
    CKifuKansyoKishiDialog empty(none, program.path() + "/");
    empty.show();
    settle();
    EXPECT_EQ(empty.GetSelectedKey(), "");
}

// The base constructor has already set the folders, so write() can be used here. No player or
// opening list is written; the filters are filled from the games, in the order 甲, 乙, 丙 after the
// entry for all.
struct league_dialog : dialogs {
    league_dialog() {
        write("meijin/fightlist.csv", "2019,m1,2019/4/9,M,甲,乙,先手,90,矢倉,*\n"
                                      "2019,a1,2019/3/1,A,乙,丙,千日手,40,矢倉,\n"
                                      "2019,a2,2019/5/1,A,丙,甲,後手,70,中飛車,\n");
    }
};

TEST_F(league_dialog, ListFiltersAndChoices) {
    // One line of results for three games counts as damage. The box comes from the constructor,
    // before the dialog is shown.
    ASSERT_TRUE(write_file_atomic(user / "toryofight.dat", "1\r\n"));
    CJuniKansyoSelectDialog dialog(program.path() + "/", user.path() + "/");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "投了図から挑戦結果ファイルが破損している可能性があります");
    dialog.show();
    settle();
    save_shot(dialog, "league_dialog");
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "2019/03/01") << "sorted by the rewritten date";
    EXPECT_EQ(list->topLevelItem(0)->text(8).toStdString(), "－");
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "名人戦");
    EXPECT_EQ(list->topLevelItem(1)->text(7).toStdString(), "あり");
    // Results belong to rows of the game file, not to places in the sorted list: the file's first
    // game is row 0 but stands second by date, and it gets the 1.
    EXPECT_EQ(list->topLevelItem(1)->text(8).toStdString(), "○");
    // The drawn game is left out. Of the two decisive ones, one is solved and the other has no
    // result yet but still counts in the total.
    EXPECT_EQ(static_cast<QLabel*>(dialog.Item(1251))->text().toStdString(), "50 % (1 / 2)");

    g_boxes.clear();
    auto* challenge = static_cast<QPushButton*>(dialog.Item(3));
    challenge->click();
    EXPECT_EQ(g_boxes.back().text, "鑑賞したい棋譜を指定してください");
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    challenge->click();
    EXPECT_EQ(g_boxes.back().text, "棋譜は1個のみ指定してください");
    list->topLevelItem(2)->setSelected(false);
    challenge->click();
    EXPECT_EQ(g_boxes.back().text, "千日手・持将棋などの棋譜はチャレンジ対象になりません");
    EXPECT_TRUE(dialog.isVisible());

    static_cast<QComboBox*>(dialog.Item(1231))->setCurrentIndex(3);  // 丙
    // Visible() holds row numbers of the game file, ordered by date: row 1 is from March and row 2
    // from May.
    EXPECT_EQ(dialog.Visible(), (std::vector<int>{1, 2}));
    EXPECT_EQ(ReadIniInt("kansyo", "kishi1", -1), 3);
    static_cast<QComboBox*>(dialog.Item(1232))->setCurrentIndex(3);
    EXPECT_TRUE(dialog.Visible().empty()) << "one player in both filters";
    static_cast<QComboBox*>(dialog.Item(1232))->setCurrentIndex(0);
    static_cast<QComboBox*>(dialog.Item(1269))->setCurrentIndex(2);  // 中飛車
    EXPECT_EQ(dialog.Visible(), (std::vector<int>{2}));
    list->topLevelItem(0)->setSelected(true);
    static_cast<QPushButton*>(dialog.Item(1277))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The list shows one item, at position 0, yet the choice is reported as file row 2, which the
    // game's file name depends on.
    EXPECT_EQ(dialog.ChosenRow(), 2);
    EXPECT_EQ(dialog.ChoiceMode(), LeagueChoice::watch);
    EXPECT_EQ(dialog.GameFileName(), "2019/a2.dat");
}

TEST_F(league_dialog, ClearingTheResults) {
    ASSERT_TRUE(write_file_atomic(user / "toryofight.dat", "1\r\n-1\r\n0\r\n"));
    CJuniKansyoSelectDialog dialog(program.path() + "/", user.path() + "/");
    EXPECT_TRUE(g_boxes.empty()) << "as many lines as games";
    dialog.show();
    settle();
    EXPECT_EQ(dialog.List()->topLevelItem(2)->text(8).toStdString(), "×");
    static_cast<QPushButton*>(dialog.Item(1206))->click();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "選択");
    // Clearing goes through because the recorded box is answered with its default button. Memory,
    // the list and the file are then each checked.
    EXPECT_EQ(dialog.Results(), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(dialog.List()->topLevelItem(2)->text(8).toStdString(), "");
    // Starts as "x", so the empty value expected below can come only from reading the emptied
    // file.
    std::string bytes = "x";
    ASSERT_TRUE(read_whole_file(user / "toryofight.dat", bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(dialog.SaveToryoFight(2, false));
    // A new dialog reads the record from disk, which shows that the failed attempt on row 2 was
    // saved as 0 and not just kept in memory.
    EXPECT_EQ(CJuniKansyoSelectDialog(program.path() + "/", user.path() + "/").Results()[2], 0);
}

TEST_F(dialogs, FamousGamesList) {
    write("meijin/mei_list.csv", "7,3,1961/4/12,甲,乙,先手,87,四間飛車\n");
    // Gives a key to 甲 alone, so the second player's picture key must come out empty.
    write("meijin/mei_kishi.csv", "甲,kou\n");
    CMeijinKansyoSelectDialog dialog(program.path() + "/");
    dialog.show();
    settle();
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(0).toStdString(), "第7期 第3局");
    static_cast<QPushButton*>(dialog.Item(IDOK))->click();
    EXPECT_EQ(g_boxes.back().text, "鑑賞したい棋譜を指定してください");
    dialog.List()->topLevelItem(0)->setSelected(true);
    static_cast<QPushButton*>(dialog.Item(IDOK))->click();
    EXPECT_EQ(dialog.GameFileName(), "07_3.dat");
    EXPECT_EQ(dialog.PictureKey(0), "kou-s");
    EXPECT_EQ(dialog.PictureKey(1), "");
}

}  // namespace
