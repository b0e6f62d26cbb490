// Game viewing from the menus on a display, over the data the build lays out: the women's open tournament from
// the season dialog through the introductions to a bracket game and back; the league list with its filter, a
// game whose record names "＠", its resignation challenge and the result listed; a famous game with pictures.
#include "../app/view_game_support.h"
#include "app/viewing_controller.h"
#include "platform/file_io.h"
#include "viewing/bracket_dialog.h"
#include "viewing/kansyo_choosers.h"
#include "viewing/kifu_kansyo_dialog.h"
#include "viewing/league_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace view_game_support;

void screenshot(const std::string& name) {
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "viewing/";
    std::filesystem::create_directories(out);
    QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((out / name).string()));
}

QPushButton* button(QWidget& dialog, int id) {
    return dialog.findChild<QPushButton*>(QString::number(id));
}

std::string comment_of(QWidget* viewer, int id) {
    return viewer->findChild<QPlainTextEdit*>(QString::number(id))->toPlainText().toStdString();
}

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

struct viewing_walk : game_window_fixture {
    void SetUp() override {
        for (const char* folder : {"kumoya", "meijin"})
            std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + folder,
                                                      env.program.path / folder);
        make({1280, 1024}, true);
        app->ask_to_save = false;
    }
};

TEST_F(viewing_walk, TournamentFromTheSeasonToABracketGameAndBack) {
    std::string intro, chosen_title;
    int reopened_selection = -2;
    // Season dialog: 第1期, part 本戦, the introductions.
    when_shown<CKifuKansyoTitleDialog>([&](CKifuKansyoTitleDialog& d) {
        static_cast<QListWidget*>(d.Item(1269))->setCurrentRow(1);
        when_shown<CKifuKansyoKishiDialog>([&](CKifuKansyoKishiDialog& k) {
            auto* list = static_cast<QListWidget*>(k.Item(1219));
            list->setCurrentItem(list->findItems(QString::fromUtf8("霧生 まどか"), Qt::MatchExactly)[0]);
            intro = static_cast<QPlainTextEdit*>(k.Item(1218))->toPlainText().toStdString();
            const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "viewing/";
            std::filesystem::create_directories(out);
            k.grab().save(QString::fromStdString((out / "introductions.png").string()));
            when_shown<CKifuKansyoSelectDialog>([&](CKifuKansyoSelectDialog& b) {
                settle();
                EXPECT_EQ(b.SelectedGroup(), 1) << "the player's group: 左ブロック";
                // The block's final, replayed after a repetition: the replay.
                ASSERT_EQ(b.Games().size(), 3u);
                QTest::mouseClick(b.Frame(), Qt::LeftButton, {}, QPoint(b.Games()[2].x, b.Games()[2].y));
                b.grab().save(QString::fromStdString(std::string(HAYATEBAN_TEST_OUTPUT) + "viewing/bracket_walk.png"));
                when_shown<CKifuKansyoSelectFightDialog>([](CKifuKansyoSelectFightDialog& f) {
                    static_cast<QListWidget*>(f.Item(1266))->setCurrentRow(1);
                    button(f, IDOK)->click();
                });
                button(b, IDOK)->click();
                chosen_title = b.title;
            });
            button(k, IDOK)->click();
        });
        button(d, 1215)->click();
    });
    frame->MenuAction(40169)->trigger();
    settle();
    EXPECT_EQ(intro, "本戦シードの実力者。\n中盤のねじり合いに強く、終盤は粘り強い。\n") << "the season file's introduction";
    EXPECT_EQ(chosen_title, "本戦左ブロック");
    ASSERT_EQ(view->Mode(), ViewMode::game_viewing);
    EXPECT_EQ(view->Viewing().ViewingSeason(), 1);
    EXPECT_EQ(view->Viewing().ViewingPart(), 1);
    CKifuKansyoDialog* viewer = view->KansyoDialog();
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->HasPicture(0));
    EXPECT_TRUE(viewer->HasPicture(1));
    EXPECT_EQ(view->Controller()->record().second_name, "霧生 まどか");
    EXPECT_EQ(frame->windowTitle().toStdString(), "クモヤ女子オープン棋譜鑑賞: 本戦左ブロック - 疾風16");
    EXPECT_TRUE(starts_with(comment_of(viewer, 1230), "左ブロック決勝")) << comment_of(viewer, 1230);
    screenshot("tournament_viewing.png");
    // The commentary follows the moves: the fight's start is told at its move.
    int steps = 0;
    while (comment_of(viewer, 1230).find("戦いが始") == std::string::npos && steps++ < 300) {
        frame->MenuAction(40091)->trigger();
        QApplication::processEvents();
    }
    settle();
    EXPECT_NE(comment_of(viewer, 1230).find("戦いが始"), std::string::npos) << "the fight's start";
    EXPECT_EQ(comment_of(viewer, 1230).find("gpsusi"), std::string::npos) << "the second engine is 別のソフト";
    screenshot("tournament_fight.png");
    EXPECT_FALSE(frame->IsCommandEnabled(57601)) << "the mode's commands are grey";
    EXPECT_FALSE(view->CanClose());

    // Closing the viewer brings the bracket back with the game selected; 鑑賞終了 ends viewing.
    when_shown<CKifuKansyoSelectDialog>([&](CKifuKansyoSelectDialog& b) {
        reopened_selection = b.GetSelection();
        button(b, IDCANCEL)->click();
    });
    viewer->close();
    settle();
    EXPECT_EQ(reopened_selection, (1 << 16) + 2);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(frame->IsCommandEnabled(57601));
    EXPECT_EQ(ReadIniInt("kumoyajo", "round", -1, env.ini()), 1) << "the part confirmed is kept";
}

TEST_F(viewing_walk, LeagueFilterWatchChallengeAndResult) {
    int row = -1;
    when_shown<CJuniKansyoSelectDialog>([&](CJuniKansyoSelectDialog& d) {
        auto* first = static_cast<QComboBox*>(d.Item(1231));
        first->setCurrentIndex(first->findText(QString::fromUtf8("久我山 朔")));
        QTreeWidget* list = d.List();
        EXPECT_EQ(list->topLevelItemCount(), 3);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QString::fromUtf8("2019/02/05"))
                list->topLevelItem(i)->setSelected(true);
        d.grab().save(QString::fromStdString(std::string(HAYATEBAN_TEST_OUTPUT) + "viewing/league_walk.png"));
        button(d, 1277)->click();
        row = d.ChosenRow();
    });
    frame->MenuAction(40186)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_viewing);
    ThinkController& ctl = *view->Controller();
    EXPECT_EQ(ctl.record().first_name, "久我山 朔") << "the record's ＠ takes the list's name";
    CKifuKansyoJuniDialog* viewer = view->KansyoJuniDialog();
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->findChild<QLabel*>("1270")->text().toStdString(), "C級1組");
    EXPECT_EQ(viewer->findChild<QLabel*>("1234")->text().toStdString(), "2019/02/05");
    EXPECT_TRUE(starts_with(comment_of(viewer, 1271), "Ｃ級１組の一局。この棋譜では先手の名前が記号で残っている。"));
    EXPECT_TRUE(button(*viewer, 1206)->isEnabled());
    screenshot("league_viewing.png");

    // The challenge from the viewer: the user takes the winner's side (先手) and resigns before the engine's
    // first answer; the list comes back with the game tried and lost.
    std::string result_column;
    when_shown<CJuniKansyoSelectDialog>([&](CJuniKansyoSelectDialog& d) {
        for (int i = 0; i < d.List()->topLevelItemCount(); ++i)
            if (d.Visible()[i] == row)
                result_column = d.List()->topLevelItem(i)->text(8).toStdString();
        d.grab().save(QString::fromStdString(std::string(HAYATEBAN_TEST_OUTPUT) + "viewing/league_after.png"));
        button(d, IDCANCEL)->click();
    });
    button(*viewer, 1206)->click();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(ctl.player_kind(0), GameSetup::kHuman) << "the side that made the last move";
    EXPECT_EQ(ctl.player_kind(1), GameSetup::kComputer);
    EXPECT_EQ(frame->windowTitle().toStdString(), "投了局面からチャレンジ - 疾風16");
    ctl.AbortThink();
    view->OnGameOver(FIRST, reason_resign);
    ASSERT_TRUE(pump_until([&] { return !result_column.empty(); }, 20000)) << "the list comes back after the game";
    EXPECT_EQ(result_column, "×");
    std::string bytes;
    ASSERT_TRUE(read_whole_file(env.user.folder() + "toryofight.dat", bytes));
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    ASSERT_GT(static_cast<int>(lines.size()), row);
    EXPECT_EQ(lines[row], "0");
    EXPECT_EQ(view->Mode(), ViewMode::idle);
}

TEST_F(viewing_walk, TheLeagueViewerShowsNoOtherViewingsPlayers) {
    // A famous game with its players' pictures, then a league game straight from the menu.
    when_shown<CMeijinKansyoSelectDialog>([](CMeijinKansyoSelectDialog& d) {
        d.List()->topLevelItem(0)->setSelected(true);
        button(d, IDOK)->click();
    });
    frame->MenuAction(40188)->trigger();
    settle();
    ASSERT_TRUE(view->KansyoDialog()->isVisible());
    when_shown<CJuniKansyoSelectDialog>([](CJuniKansyoSelectDialog& d) {
        d.List()->topLevelItem(0)->setSelected(true);
        button(d, 1277)->click();
    });
    frame->MenuAction(40186)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_viewing);
    EXPECT_TRUE(view->KansyoJuniDialog()->isVisible());
    EXPECT_FALSE(view->KansyoDialog()->isVisible()) << "the famous game's players stay with their game";
    screenshot("league_after_famous.png");
}

TEST_F(viewing_walk, FamousGameWithPictures) {
    frame->MenuAction(40006)->trigger();  // 盤面反転
    ASSERT_TRUE(view->Flipped());
    when_shown<CMeijinKansyoSelectDialog>([](CMeijinKansyoSelectDialog& d) {
        d.List()->topLevelItem(0)->setSelected(true);
        button(d, IDOK)->click();
    });
    frame->MenuAction(40188)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_viewing);
    EXPECT_FALSE(view->Flipped()) << "viewing turns the board back";
    CKifuKansyoDialog* viewer = view->KansyoDialog();
    EXPECT_TRUE(viewer->HasPicture(0));
    EXPECT_TRUE(viewer->HasPicture(1));
    EXPECT_EQ(frame->windowTitle().toStdString(),
              "名人戦名局鑑賞: 第7期 第3局 大河内 玄斎 対 真柴 龍之介 (1961/4/12) - 疾風16");
    screenshot("famous_viewing.png");
    bool reopened = false;
    when_shown<CMeijinKansyoSelectDialog>([&](CMeijinKansyoSelectDialog& d) {
        reopened = true;
        button(d, IDCANCEL)->click();
    });
    viewer->close();
    settle();
    EXPECT_TRUE(reopened);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(frame->windowTitle().toStdString(), "新規棋譜 - 疾風16") << "the closed viewer leaves the title";
}

}  // namespace
