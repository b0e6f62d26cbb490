// The content the build lays out in the program folder, counted as a user meets it: the problem books (at least
// six of at least 100 problems, each installable from its own archive), the league list and the famous games
// (at least 60 and 20, each record with our commentary) and the tournament's season items of the ファイル menu,
// each either opening the season it names or grey.
#include "../app/view_game_support.h"
#include "app/viewing_controller.h"
#include "platform/scramble.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_filter.h"
#include "training/book_archive.h"
#include "training/problem_books.h"
#include "viewing/famous_list.h"
#include "viewing/kansyo_choosers.h"
#include "training/tsume_book_dialogs.h"
#include "viewing/kifu_kansyo_dialog.h"
#include "viewing/kisen.h"
#include "viewing/league_dialog.h"
#include "viewing/league_list.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using namespace view_game_support;
namespace fs = std::filesystem;

const std::string kProgram = HAYATEBAN_PROGRAM_FOLDER;

// The comments of a laid-out viewer record (".dat" records are scrambled); -1 when it does not read.
int record_comments(const std::string& path) {
    std::string bytes;
    if (!ReadScrambledFile(path, bytes))
        return -1;
    kifu_tree record;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    if (!filter.read(decode_record_bytes(bytes), record, shown))
        return -1;
    int comments = 0;
    for (const kifu_node* n = &record.root(); n; n = n->next())
        comments += !n->comment.empty();
    return comments;
}

TEST(content_counts, SixProblemBooksOfAHundredEachInstallableFromAnArchive) {
    scratch_folder user;
    const book_folders where{kProgram, user.folder()};
    std::vector<std::string> large;
    for (const BookEntry& book : BuildBookIndex(where))
        if (book.problems >= 100)
            large.push_back(book.folder);
    ASSERT_GE(large.size(), 6u);
    for (const std::string& folder : large) {
        const int count = CountBookProblems(where, folder);
        for (int k : {0, count - 1}) {
            const kifu_tree problem = LoadBookProblem(where, folder, k / 25, k % 25);
            int plies = 0;
            for (const kifu_node* n = problem.root().next(); n; n = n->next())
                ++plies;
            EXPECT_EQ(plies % 2, 1) << folder << " problem " << k + 1 << ": a mate ends on the attacker's move";
            EXPECT_NE(problem.root().comment.find("手詰です。"), std::string::npos) << folder << " " << k + 1;
        }
    }
    // A book packed into its archive installs into the user's books with every problem.
    std::string error, name;
    const std::string archive = user.folder() + "book.tsb";
    ASSERT_TRUE(MakeBookArchive(kProgram + "books/" + large[0], archive, error)) << error;
    ASSERT_TRUE(InstallBookArchive(archive, user.folder() + "books/", error, &name)) << error;
    EXPECT_EQ(name, large[0]);
    EXPECT_EQ(CountBookProblems(book_folders{user.folder() + "none/", user.folder()}, name),
              CountBookProblems(where, large[0]));
}

TEST(content_counts, SixtyLeagueGamesAndTwentyFamousGamesWithCommentary) {
    LeagueData league;
    league.Load(kProgram);
    EXPECT_GE(league.games.size(), 60u);
    // A decisive game has comments on its opening, a turning point and its end; a repetition draw has no
    // turning point.
    for (std::size_t i = 0; i < league.games.size(); ++i)
        EXPECT_GE(record_comments(kProgram + "meijin/" + league.GameFileName(static_cast<int>(i))),
                  IsDecisiveGame(league.games[i]) ? 3 : 2)
            << league.GameFileName(static_cast<int>(i));
    FamousData famous;
    famous.Load(kProgram);
    EXPECT_GE(famous.games.size(), 20u);
    for (const famous_row& row : famous.games)
        EXPECT_GE(record_comments(kProgram + "meijin/meikyoku/" + FamousGameFileName(row)), 3) << FamousGameFileName(row);
}

struct season_items : game_window_fixture {
    // The program folder's tournament data: the laid-out one, or a scratch one with one season of it copied.
    void link_viewing() {
        for (const char* folder : {"kumoya", "meijin"})
            fs::create_directory_symlink(kProgram + folder, env.program.path / folder);
    }
    // Each season item (all but 40169, the tournament's own item) is grey when its season and part has no games;
    // an item that is not opens the season dialog at its season and part. Returns the items that open.
    int check_items() {
        int opening = 0;
        for (int id : KansyoCommandIds()) {
            int season = 0, part = 0;
            if (id == 40169 || !KansyoCommandSeason(id, season, part))
                continue;
            const bool has_games = KansyoPartHasGames(env.program.folder(), season, part);
            EXPECT_EQ(frame->IsCommandEnabled(id), has_games) << id;
            // A part never played is left off the menu, and a season none of whose parts was played goes whole.
            QAction* item = frame->MenuAction(id);
            EXPECT_EQ(item->isVisible(), has_games) << id;
            const QList<QAction*> parts = static_cast<QMenu*>(item->parent())->actions();
            EXPECT_EQ(static_cast<QMenu*>(item->parent())->menuAction()->isVisible(),
                      std::any_of(parts.begin(), parts.end(), [](QAction* a) { return a->isVisible(); })) << id;
            if (!has_games)
                continue;
            int shown_season = 0, shown_part = -1;
            when_shown<CKifuKansyoTitleDialog>([&](CKifuKansyoTitleDialog& d) {
                shown_season = d.SeasonNumber();
                shown_part = d.PartCode();
                const fs::path out = fs::path(HAYATEBAN_TEST_OUTPUT) / "content";
                fs::create_directories(out);
                d.grab().save(QString::fromStdString((out / ("season_item_" + std::to_string(id) + ".png")).string()));
                static_cast<QPushButton*>(d.Item(IDCANCEL))->click();
            });
            frame->MenuAction(id)->trigger();
            settle();
            EXPECT_EQ(shown_season, season) << id;
            EXPECT_EQ(shown_part, part) << id;
            ++opening;
        }
        return opening;
    }
};

TEST_F(season_items, EveryItemOpensItsOwnSeasonOrIsGrey) {
    link_viewing();
    make({1280, 1024}, false);
    app->ask_to_save = false;
    check_items();
}

TEST_F(season_items, ASeasonWithGamesIsOfferedAndOpensThere) {
    // 第8期 本戦 holds a copy of 第1期 本戦; its 予選 has a tournament file but no games.
    const fs::path kumoya = env.program.path / "kumoya";
    fs::create_directories(kumoya);
    fs::copy(kProgram + "kumoya/kishi", kumoya / "kishi", fs::copy_options::recursive);
    fs::copy(kProgram + "kumoya/" + KansyoFolderName(1, 1), kumoya / KansyoFolderName(8, 1),
             fs::copy_options::recursive);
    fs::create_directories(kumoya / KansyoFolderName(8, 0));
    fs::copy_file(kProgram + "kumoya/" + KansyoFolderName(1, 0) + "joshi_open.txt",
                  kumoya / KansyoFolderName(8, 0) / "joshi_open.txt");
    make({1280, 1024}, false);
    app->ask_to_save = false;
    EXPECT_EQ(check_items(), 1);
    EXPECT_TRUE(frame->IsCommandEnabled(40159)) << "第8期 本戦";
    EXPECT_FALSE(frame->IsCommandEnabled(40170)) << "第8期 予選: a tournament file but no games";
}

// Pictures of the new content as a user meets it (test-output/content/): a book chosen from the books, its
// chapter panel and its first problem on the board; a league game at its first turning point with our comment.
struct content_on_screen : game_window_fixture {
    fs::path out = fs::path(HAYATEBAN_TEST_OUTPUT) / "content";
    void SetUp() override {
        for (const char* folder : {"books", "meijin"})
            fs::create_directory_symlink(kProgram + folder, env.program.path / folder);
        fs::create_directories(out);
        make({1280, 1024}, true);
        app->ask_to_save = false;
    }
    void save(QWidget& widget, const char* name) {
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((out / name).string()))) << name;
    }
};

TEST_F(content_on_screen, ABookOfMatesInFiveAndItsFirstProblem) {
    int shown = 0;
    when_shown<CBookSelectDialog>([&](CBookSelectDialog& d) {
        auto* list = static_cast<QListWidget*>(d.Item(1200));
        for (std::size_t i = 0; i < d.Books().size(); ++i)
            if (d.Books()[i].folder == "tsume05a")
                list->setCurrentRow(static_cast<int>(i));
        save(d, "book_select.png");
        when_shown<CTsumeBookDialog>([&](CTsumeBookDialog& b) {
            ++shown;
            b.ClickPanel(5, 5);
            save(b, "book_chapter.png");
            static_cast<QPushButton*>(b.Item(IDOK))->click();
        });
        static_cast<QPushButton*>(d.Item(IDOK))->click();
    });
    ASSERT_TRUE(view->OnCommand(40217));
    settle();
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(view->Mode(), ViewMode::game_running) << "the problem is played";
    EXPECT_TRUE(box_said("開始", "詰将棋を始めます"));
    save(*frame, "book_problem.png");
}

TEST_F(content_on_screen, ALeagueGameAtItsTurningPoint) {
    // Game 47 (2020/4/17), stepped to its judged turning point, whose comment names our analysis and its values.
    when_shown<CJuniKansyoSelectDialog>([&](CJuniKansyoSelectDialog& d) {
        QTreeWidget* list = d.List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QString::fromUtf8("2020/04/17"))
                list->topLevelItem(i)->setSelected(true);
        save(d, "league_list.png");
        static_cast<QPushButton*>(d.Item(1277))->click();
    });
    frame->MenuAction(40186)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_viewing);
    CKifuKansyoJuniDialog* viewer = view->KansyoJuniDialog();
    const auto comment = [&] { return viewer->findChild<QPlainTextEdit*>("1271")->toPlainText().toStdString(); };
    for (int steps = 0; comment().find("疾風の解析では") == std::string::npos && steps < 300; ++steps) {
        frame->MenuAction(40091)->trigger();
        QApplication::processEvents();
    }
    settle();
    EXPECT_NE(comment().find("疾風の解析では"), std::string::npos) << comment();
    EXPECT_EQ(comment().find("gpsusi"), std::string::npos) << "the second engine is 別のソフト: " << comment();
    save(*frame, "league_board.png");
    save(*viewer, "league_comment.png");
}

}  // namespace
