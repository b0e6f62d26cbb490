// The mate-problem dojo from the menu in the real board view: the dialog, the game from the problem, the user's
// mating move, the result with its points in the progress file, and the dialog shown again for the next problem.
#include "../app/view_game_support.h"
#include "display/record_files.h"
#include "platform/file_io.h"
#include "training/progress_file.h"
#include "training/hundred_levels_dialog.h"
#include "training/rokudan_dialog.h"
#include "training/tsume_battle_dialog.h"
#include "training/tsume_book_dialogs.h"
#include "training/tsume_machine_dialog.h"
#include "training/kaisetsu_dialogs.h"

#include <QPlainTextEdit>

#include <QLabel>
#include "training/book_archive.h"
#include "training/tsume_dojo_dialog.h"
#include "training/tsume_battle_records.h"
#include "support/random_games.h"

#include "fixed_clock.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <ctime>
#include <filesystem>

namespace {

using namespace view_game_support;


// Presses a button of the next dialog of type Dialog shown, after `on_shown` (may be empty) saw it; counts the
// dialogs in *seen.
template <class Dialog>
void press_in_dialog(int button, int* seen, std::function<void(Dialog&)> on_shown = {}) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, seen, on_shown] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        ++*seen;
        if (on_shown)
            on_shown(*dialog);
        static_cast<QPushButton*>(dialog->Item(button))->click();
    });
    poll->start(10);
}

int g_dialogs = 0;
void press_in_dojo_dialog(int button) {
    press_in_dialog<CTsumeDojoDialog>(button, &g_dialogs, [button](CTsumeDojoDialog& dialog) {
        if (button != IDOK)
            return;
        const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
        std::filesystem::create_directories(out);
        dialog.grab().save(QString::fromStdString((out / "tsume_dojo_from_menu.png").string()));
    });
}

struct dojo_view_fixture : game_window_fixture {
    void SetUp() override {
        const std::filesystem::path problems = env.program.path / "tsumedojo";
        std::filesystem::create_directories(problems);
        for (const char* name : {"0001.csa", "0002.csa"})
            std::filesystem::copy_file(std::string(HAYATEBAN_TEST_DATA) + "training/tsumedojo/" + name, problems / name);
        SetProgressClockForTest(march_14);
        make({1280, 1024}, false);
        g_dialogs = 0;
    }
    void TearDown() override {
        SetProgressClockForTest(nullptr);
        game_window_fixture::TearDown();
    }
};

TEST_F(dojo_view_fixture, AOneMoveProblemSolvedFromTheMenu) {
    ASSERT_TRUE(frame->IsCommandEnabled(40140));
    press_in_dojo_dialog(IDOK);
    ASSERT_TRUE(view->OnCommand(40140));
    ASSERT_EQ(g_dialogs, 1);
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(box_said("対局開始", "「あなた（先手） vs 対戦相手（後手）」\n\nの対局を始めます"));
    EXPECT_EQ(frame->MessageText(), "あなたの手番です");
    EXPECT_FALSE(frame->IsCommandEnabled(40098)) << "the graphs stay away during a problem";

    g_boxes.clear();
    press_in_dojo_dialog(IDCANCEL);  // the dialog that comes back for the next problem
    ASSERT_EQ(view_game_support::user_plays(*view, {"1c2b+"}), "1c2b+");
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && g_dialogs == 2; }, 20000));
    EXPECT_TRUE(box_said("対局終了", "正解です！（+10点）"));
    EXPECT_FALSE(app->ask_to_save) << "a problem is no game of the user's: the next one asks no save question";
    std::string bytes;
    ASSERT_TRUE(read_whole_file(env.user.folder() + "tsumedojo.dat", bytes));
    EXPECT_EQ(bytes.substr(0, 15), "1 0 03/14 10\r\n5") << "the line of problem 1, then problem 2's";
    EXPECT_TRUE(frame->IsCommandEnabled(40098));
    frame->show();
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / "tsume_dojo_solved.png").string())));
}

TEST_F(dojo_view_fixture, AMoveWithoutCheckFailsTheProblem) {
    press_in_dojo_dialog(IDOK);
    ASSERT_TRUE(view->OnCommand(40140));
    g_boxes.clear();
    press_in_dojo_dialog(IDCANCEL);
    ASSERT_EQ(view_game_support::user_plays(*view, {"5i4i", "5i6i", "5i4h"}), "5i4i");
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && g_dialogs == 2; }, 20000));
    // What the move allows; the dojo keeps its answer back until the problem is solved.
    const std::string verdict = box_text("対局終了");
    EXPECT_EQ(verdict.rfind("不正解です。\n▲４九玉は王手では", 0), 0u) << verdict;
    EXPECT_EQ(verdict.find("正解手順"), std::string::npos) << verdict;
    std::string bytes;
    ASSERT_TRUE(read_whole_file(env.user.folder() + "tsumedojo.dat", bytes));
    EXPECT_EQ(bytes.substr(0, 12), "1 0 03/14 0\r");
}

} // namespace

namespace {

int g_level_dialogs = 0;
void press_in_levels_dialog(int button, int row) {
    press_in_dialog<C100LevelsDialog>(button, &g_level_dialogs, [row](C100LevelsDialog& dialog) {
        dialog.SelectRow(row);
        const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
        dialog.grab().save(QString::fromStdString((out / "hundred_levels_dialog.png").string()));
    });
}

TEST_F(dojo_view_fixture, AHundredLevelsGameLostByResignationCountsALoss) {
    g_level_dialogs = 0;
    press_in_levels_dialog(IDOK, 0);
    ASSERT_TRUE(view->OnCommand(40203));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    const std::array<std::string, 2>& names = view->Game().names;
    const int human = names[0] == "あなた" ? 0 : 1;
    EXPECT_EQ(names[1 - human], "疾風<レベル1>");
    EXPECT_EQ(view->Flipped(), human == 1) << "the human's side at the bottom";
    // The engine moves first when the human plays second.
    ASSERT_TRUE(pump_until([&] { return view->Controller()->side_index_of_turn() == human && view->Mode() == ViewMode::game_running; }, 60000));
    g_boxes.clear();
    press_in_levels_dialog(IDCANCEL, 0);
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && g_level_dialogs == 2; }, 20000));
    hundred_levels_records records(env.user.folder());
    EXPECT_EQ(HundredLevelsScore(records.entries()[0]), "0勝 1敗 0分");
    EXPECT_EQ(ReadIniInt("100levels", "problem", -1, env.ini()), 0);
}

} // namespace

namespace {

TEST_F(dojo_view_fixture, ABookArchiveOpenedAsARecordIsInstalledAfterAQuestion) {
    const std::string archive = env.user.folder() + "mybook.tsb";
    std::filesystem::copy_file(std::string(HAYATEBAN_TEST_DATA) + "training/mybook.tsb", archive);
    view->OpenKifuFile(archive);
    EXPECT_TRUE(box_said("書籍追加", "書籍データ " + archive + " を追加しますか？"));
    EXPECT_TRUE(box_said("メッセージ", archive + " を読み込みました。"));
    EXPECT_TRUE(std::filesystem::is_regular_file(env.user.path / "books/mybook/bookinfo.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(env.user.path / "books/mybook/kif"));
}

} // namespace

namespace {

TEST_F(dojo_view_fixture, ARokudanGameFromTheMenuIsDatedAndOffersTheDialogAgain) {
    const std::filesystem::path problems = env.program.path / "rokudan";
    std::filesystem::create_directories(problems);
    std::filesystem::copy_file(std::string(HAYATEBAN_TEST_DATA) + "training/rokudan/0001.csa", problems / "0001.csa");
    int seen = 0;
    press_in_dialog<CRokudanDialog>(IDOK, &seen, [](CRokudanDialog& dialog) {
        const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
        std::filesystem::create_directories(out);
        dialog.grab().save(QString::fromStdString((out / "rokudan_dialog.png").string()));
    });
    ASSERT_TRUE(view->OnCommand(40175));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_EQ(view->Game().names[1], "疾風<全戦型> 七段");
    EXPECT_TRUE(box_said("対局開始", "「あなた（先手） vs 疾風<全戦型> 七段（後手）」\n\nの対局を始めます"));
    g_boxes.clear();
    press_in_dialog<CRokudanDialog>(IDCANCEL, &seen);
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && seen == 2; }, 20000));
    rokudan_records records(env.user.folder());
    EXPECT_EQ(records.entries()[0].date, "03/14");
    EXPECT_EQ(records.entries()[0].score, 0);
}

} // namespace

namespace {

TEST_F(dojo_view_fixture, ABattleProblemSolvedFromTheMenuRevealsItsCell) {
    std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + "tsumebattle",
                                              env.program.path / "tsumebattle");
    const kifu_tree problem = LoadTsumeBattleProblem(env.program.folder(), 0, 0);
    ASSERT_EQ(LineLength(problem), 1) << "level 1 holds mates in one";
    const std::string answer = move_to_usi(problem.root().next()->engine_move());
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    std::filesystem::create_directories(out);

    int seen = 0;
    press_in_dialog<CTsumeBattleDialog>(IDOK, &seen, [](CTsumeBattleDialog& dialog) { dialog.ClickPanel(10, 10); });
    ASSERT_TRUE(view->OnCommand(40154));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(box_said("対局開始", "詰棋バトルの対局を始めます"));
    EXPECT_EQ(view->Game().names[1], "対戦相手 (1手詰)");
    g_boxes.clear();
    press_in_dialog<CTsumeBattleDialog>(IDCANCEL, &seen, [&](CTsumeBattleDialog& dialog) {
        dialog.grab().save(QString::fromStdString((out / "tsume_battle_solved.png").string()));
    });
    ASSERT_EQ(view_game_support::user_plays(*view, {answer}), answer);
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && seen == 2; }, 20000));
    EXPECT_TRUE(box_said("対局終了", "正解です！"));
    EXPECT_EQ(ReadIniString("tsumebattle", "solved", "", env.ini()), "100000000");
    EXPECT_EQ(ReadIniString("tsumebattle", "touched", "", env.ini()).substr(0, 2), "10");
}

TEST_F(dojo_view_fixture, AWrongBattleMoveShowsWhatItAllowsThenTheExplanation) {
    std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + "tsumebattle",
                                              env.program.path / "tsumebattle");
    const kifu_tree problem = LoadTsumeBattleProblem(env.program.folder(), 0, 0);
    ASSERT_FALSE(problem.root().comment.empty()) << "the explanation ships with the problem";
    // The moves that give no check.
    shogiban board;
    ASSERT_TRUE(problem.set_up_board(board));
    std::vector<std::string> quiet;
    for (move_word m : legal_moves(board)) {
        board.do_move(m);
        if (!board.in_check())
            quiet.push_back(move_to_usi(m));
        board.undo_move();
    }
    int seen = 0;
    press_in_dialog<CTsumeBattleDialog>(IDOK, &seen, [](CTsumeBattleDialog& dialog) { dialog.ClickPanel(10, 10); });
    ASSERT_TRUE(view->OnCommand(40154));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    g_boxes.clear();
    press_in_dialog<CTsumeBattleDialog>(IDCANCEL, &seen);
    ASSERT_FALSE(view_game_support::user_plays(*view, quiet).empty());
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && seen == 2; }, 20000));
    // The battle's verdict, what the move allows, then the problem's explanation.
    const std::string verdict = box_text("対局終了");
    EXPECT_EQ(verdict.rfind("詰みませんでした\n▲", 0), 0u) << verdict;
    EXPECT_NE(verdict.find("は王手では"), std::string::npos) << verdict;
    const std::string explanation = "\n" + problem.root().comment;
    EXPECT_TRUE(verdict.size() > explanation.size() &&
                verdict.compare(verdict.size() - explanation.size(), explanation.size(), explanation) == 0)
        << verdict;
}

} // namespace

namespace {

TEST_F(dojo_view_fixture, AnInstalledBookIsChosenAndItsProblemSolved) {
    // A one-problem book packed, opened as a record and installed.
    const std::filesystem::path book = env.user.path / "work" / "mine";
    std::filesystem::create_directories(book / "kif");
    std::filesystem::copy_file(std::string(HAYATEBAN_PROGRAM_FOLDER) + "tsumebattle/1-1.kif", book / "kif" / "1-1.kif");
    ASSERT_TRUE(WriteProgressLines((book / "bookinfo.txt").string(), {"私の本"}));
    std::string error;
    const std::string archive = (env.user.path / "work" / "mine.tsb").string();
    ASSERT_TRUE(MakeBookArchive(book.string(), archive, error)) << error;
    view->OpenKifuFile(archive);
    ASSERT_TRUE(std::filesystem::exists(env.user.path / "books" / "mine" / "kif" / "1-1.kif"));

    const book_folders where{env.program.folder(), env.user.folder()};
    const kifu_tree problem = LoadBookProblem(where, "mine", 0, 0);
    const std::string answer = move_to_usi(problem.root().next()->engine_move());
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    std::filesystem::create_directories(out);
    int chosen = 0, shown = 0;
    press_in_dialog<CBookSelectDialog>(IDOK, &chosen, [&](CBookSelectDialog& dialog) {
        EXPECT_EQ(dialog.Books().size(), 1u);
        dialog.grab().save(QString::fromStdString((out / "book_select.png").string()));
        press_in_dialog<CTsumeBookDialog>(IDOK, &shown, [](CTsumeBookDialog& d) { d.ClickPanel(5, 5); });
    });
    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40217));
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(box_said("開始", "詰将棋を始めます"));
    EXPECT_EQ(frame->PaneText(59143), "　先手番") << "a mate problem has no 上手 and 下手";
    g_boxes.clear();
    press_in_dialog<CTsumeBookDialog>(IDCANCEL, &shown, [&](CTsumeBookDialog& d) {
        d.grab().save(QString::fromStdString((out / "book_solved.png").string()));
    });
    ASSERT_EQ(view_game_support::user_plays(*view, {answer}), answer);
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && shown == 2; }, 20000));
    EXPECT_TRUE(box_said("対局終了", "正解です！"));
    EXPECT_EQ(ReadIniString("tsumebook", "touched", "", where.SaveIniPath("mine")).substr(0, 1), "1");
    EXPECT_EQ(ReadIniString("tsumebattle", "touched", "", env.ini()), "") << "the battle is untouched";
}

} // namespace

namespace {

TEST(sample_book, TheBuiltBookHas53ProblemsInThreeChapters) {
    qt_test_app();
    scratch_folder user;
    const book_folders where{HAYATEBAN_PROGRAM_FOLDER, user.folder()};
    std::vector<BookEntry> books = BuildBookIndex(where);
    std::erase_if(books, [](const BookEntry& b) { return b.folder != "renshu"; });
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].title, "疾風 詰将棋練習帳");
    EXPECT_EQ(books[0].problems, 53);
    CTsumeBookDialog dialog(where, books[0].folder, books[0].title);
    EXPECT_EQ(dialog.Progress().chapters, 3);
    dialog.show();
    dialog.ClickPanel(80, 70);
    const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString((out / "sample_book.png").string())));
    EXPECT_EQ(LineLength(LoadBookProblem(where, books[0].folder, 2, 2)), 7) << "the third chapter's mates in 7";
}

} // namespace

namespace {

TEST_F(dojo_view_fixture, ARatingProblemResignedLowersTheRating) {
    std::filesystem::remove_all(env.program.path / "tsumedojo");
    std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + "tsumedojo",
                                              env.program.path / "tsumedojo");
    int seen = 0;
    press_in_dialog<CTsumeMachineDialog>(IDOK, &seen, [](CTsumeMachineDialog& dialog) {
        EXPECT_EQ(static_cast<QLabel*>(dialog.Item(1281))->text().toStdString(), "1000点（６級）");
        EXPECT_EQ(static_cast<QLabel*>(dialog.Item(1283))->text().toStdString(), "0 / 0 = 0.000");
        const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
        std::filesystem::create_directories(out);
        dialog.grab().save(QString::fromStdString((out / "tsume_machine_dialog.png").string()));
    });
    ASSERT_TRUE(view->OnCommand(40196));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    const std::string opponent = view->Game().names[1];
    EXPECT_EQ(opponent.rfind("詰将棋（", 0), 0u) << opponent;
    g_boxes.clear();
    press_in_dialog<CTsumeMachineDialog>(IDCANCEL, &seen);
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && seen == 2; }, 20000));
    // Resigned at once: nothing to refute, the problem's mate.
    const std::string verdict = box_text("対局終了");
    EXPECT_EQ(verdict.rfind("不正解です。\n正解手順は ▲", 0), 0u) << verdict;
    EXPECT_NE(verdict.find("手詰です。"), std::string::npos) << verdict;
    const tsume_machine_records records(env.user.folder());
    EXPECT_EQ(records.stats.attempts, 1);
    EXPECT_LT(records.stats.rating, 1000);
    EXPECT_TRUE(std::any_of(g_boxes.begin(), g_boxes.end(), [](const message_box_request& b) {
        return b.text.rfind("詰将棋レーティングが", 0) == 0 && b.text.find("点に下がりました") != std::string::npos;
    }));
}

} // namespace

namespace {

TEST_F(dojo_view_fixture, ASolvedBattleProblemShowsItsSolutionAndCommentary) {
    std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + "tsumebattle",
                                              env.program.path / "tsumebattle");
    WriteIniStrings("tsumebattle", {{"solved", "100000000"}, {"touched", "1"}}, env.ini());
    int battles = 0, choices = 0, commentaries = 0;
    std::string commentary;
    press_in_dialog<CTsumeBattleDialog>(IDOK, &battles, [&](CTsumeBattleDialog& dialog) {
        dialog.ClickPanel(10, 10);
        press_in_dialog<CSelectABDialog>(1243, &choices);  // 正解確認
        press_in_dialog<CKaisetsuDispDialog>(IDCANCEL, &commentaries, [&](CKaisetsuDispDialog& d) {
            commentary = static_cast<QPlainTextEdit*>(d.Item(1248))->toPlainText().toStdString();
            const std::filesystem::path out = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";
            std::filesystem::create_directories(out);
            d.grab().save(QString::fromStdString((out / "mate_battle_explanation.png").string()));
            press_in_dialog<CTsumeBattleDialog>(IDCANCEL, &battles);  // the battle dialog comes back
        });
    });
    ASSERT_TRUE(view->OnCommand(40154));
    ASSERT_TRUE(pump_until([&] { return battles == 2; }, 20000));
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(commentaries, 1);
    EXPECT_EQ(commentary.rfind("正解手順は ", 0), 0u) << commentary;
    EXPECT_NE(commentary.find("1手詰です。"), std::string::npos) << commentary;
    EXPECT_NE(commentary.find("最後は▲"), std::string::npos) << "the mate's picture is explained: " << commentary;
    EXPECT_EQ(view->Mode(), ViewMode::idle) << "the solution is shown, not played";
    EXPECT_EQ(line_moves(), 1) << "the record holds the solution";
}

int answer_no_to_saving(const message_box_request& request) {
    g_boxes.push_back(request);
    return (request.flags & 0xF) == MB_YESNOCANCEL ? IDNO : default_answer(request.flags);
}

TEST_F(dojo_view_fixture, TheBattleAsksAboutTheMovesAfterThePositionWhenTheLastGameWentOnFromThere) {
    std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + "tsumebattle",
                                              env.program.path / "tsumebattle");
    WriteIniStrings("tsumebattle", {{"solved", "100000000"}, {"touched", "1"}}, env.ini());
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40035));  // 途中対局
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    ASSERT_FALSE(view_game_support::user_plays(*view, {"7g7f", "2g2f"}).empty());
    ASSERT_TRUE(pump_until([&] { return line_moves() >= 2 && view->Controller()->busy(); }, 20000));
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }, 20000));

    set_message_box_handler(&answer_no_to_saving);
    g_boxes.clear();
    int battles = 0, choices = 0;
    press_in_dialog<CTsumeBattleDialog>(IDOK, &battles, [&](CTsumeBattleDialog& dialog) {
        dialog.ClickPanel(10, 10);
        press_in_dialog<CSelectABDialog>(1243, &choices);
        press_in_dialog<CKaisetsuDispDialog>(IDCANCEL, &choices, [&](CKaisetsuDispDialog&) {
            press_in_dialog<CTsumeBattleDialog>(IDCANCEL, &battles);
        });
    });
    ASSERT_TRUE(view->OnCommand(40154));
    ASSERT_TRUE(pump_until([&] { return battles == 2; }, 20000));
    EXPECT_TRUE(std::any_of(g_boxes.begin(), g_boxes.end(),
                            [](const message_box_request& b) { return b.text == kifu_text_ask_save_rest; }));
    EXPECT_FALSE(std::any_of(g_boxes.begin(), g_boxes.end(),
                             [](const message_box_request& b) { return b.text == kifu_text_ask_save; }));
}

} // namespace
