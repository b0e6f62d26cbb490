// The next-move modes from the menus in the real window on the display: the battle's right and wrong answers,
// the opening quiz's retry, the master dojo's two halves and the next-move machine, each judged at once.
#include "../app/view_game_support.h"
#include "app/next_move_controller.h"
#include "app/progress_dialog.h"
#include "game/user_ini.h"
#include "core/sfen.h"
#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "search/tsugi_gen.h"
#include "training/itte_battle.h"
#include "training/master_dojo_dialogs.h"
#include "training/next_move_dialogs.h"
#include "training/progress_file.h"
#include "display/replay.h"
#include "display/ban_layout.h"
#include "display/ban_position.h"

#include "fixed_clock.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {

using namespace view_game_support;

const std::filesystem::path kOut = std::string(HAYATEBAN_TEST_OUTPUT) + "training/";

void save(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(kOut);
    widget.grab().save(QString::fromStdString((kOut / name).string()));
}

std::string file_text(const std::string& path) {
    std::string bytes;
    read_whole_file(path, bytes);
    return cp932_to_utf8(bytes);
}

bool any_box_starts(const std::string& prefix) {
    return std::any_of(g_boxes.begin(), g_boxes.end(),
                       [&](const message_box_request& b) { return b.text.rfind(prefix, 0) == 0; });
}

// The legal moves of the game's current position (USI), without `except`.
std::vector<std::string> legal_moves_but(CHayaView& view, const std::string& except) {
    shogiban board;
    const kifu_tree& record = view.Controller()->record();
    record.set_up_board(board);
    for (const kifu_node* node = record.root().next(); node; node = node->next())
        if (node->kind == node_move)
            board.do_move(node->engine_move());
    move_list moves;
    generate_legal_moves(board, moves);
    std::vector<std::string> out;
    for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
        if (move_to_usi(p->move) != except)
            out.push_back(move_to_usi(p->move));
    return out;
}

struct next_move_fixture : game_window_fixture {
    void SetUp() override {
        for (const char* folder : {"ittebattle", "josekitsugi", "meijindojo"})
            if (std::filesystem::exists(std::string(HAYATEBAN_PROGRAM_FOLDER) + folder))
                std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + folder,
                                                          env.program.path / folder);
        SetProgressClockForTest(march_14);
        make({1280, 1024}, true);
    }
    void TearDown() override {
        SetProgressClockForTest(nullptr);
        NextMoveController::SetTsugiMachineSettingsForTest(nullptr);
        game_window_fixture::TearDown();
    }
    bool game_over() {
        return pump_until([&] { return view->Mode() == ViewMode::idle; }, 30000);
    }
    // Starts the master dojo's next-move half on its first problem without the replay; its answer (USI) and
    // explanation.
    void start_master_next_move(std::string& answer, std::string& explanation) {
        when_shown<CMeijinDojoItteDialog>([&](CMeijinDojoItteDialog& d) {
            static_cast<QCheckBox*>(d.Item(1278))->setChecked(false);
            answer = move_to_usi(d.Answer());
            explanation = d.Explanation();
            save(d, "meijin_itte_dialog.png");
            static_cast<QPushButton*>(d.Item(1))->click();
        });
        frame->MenuAction(40191)->trigger();
        settle();
    }
    // Starts a battle in course 0 from the menu; returns the answer of its problem (USI).
    std::string start_battle() {
        when_shown<QDialog>([](QDialog& d) {
            static_cast<QComboBox*>(d.findChild<QWidget*>("1254"))->setCurrentIndex(0);
            static_cast<QPushButton*>(d.findChild<QWidget*>("1"))->click();
            when_shown<CItteBattleDialog>([](CItteBattleDialog& battle) {
                save(battle, "itte_battle_dialog.png");
                static_cast<QPushButton*>(battle.Item(1))->click();
            });
        });
        frame->MenuAction(40155)->trigger();
        settle();
        ItteBattleState& state = view->NextMove().ItteBattleCourses();
        EXPECT_EQ(view->Mode(), ViewMode::game_running);
        return move_to_usi(state.Table().Load(state.Chosen().current.problem));
    }
};

TEST_F(next_move_fixture, ARightBattleAnswerShowsTheExplanationAndRaisesTheRating) {
    const std::string answer = start_battle();
    ASSERT_FALSE(answer.empty());
    EXPECT_TRUE(any_box_starts("「あなた（1200点）（先手） vs 疾風（後手）」"));
    save(*frame, "itte_battle_game.png");
    ASSERT_EQ(user_plays(*view, {answer}), answer);
    ASSERT_TRUE(game_over());
    const ItteBattleState& state = view->NextMove().ItteBattleCourses();
    ASSERT_EQ(state.courses[0].history.size(), 1u);
    EXPECT_EQ(state.courses[0].history[0].result, 1);
    EXPECT_TRUE(box_said("解説", view->NextMove().ItteBattleCourses().Table().GetExplanation(state.courses[0].history[0].problem)));
    EXPECT_TRUE(any_box_starts("レーティング点が12")) << "1200 plus the gain";
    EXPECT_EQ(line_moves(), 1) << "the engine does not reply";
    const std::string progress = file_text(env.user.folder() + "ItteBattle0.txt");
    EXPECT_NE(progress.find(" 1 314\r\n"), std::string::npos) << progress;
}

TEST_F(next_move_fixture, AWrongBattleAnswerIsJudgedAtOnce) {
    const std::string answer = start_battle();
    ASSERT_FALSE(user_plays(*view, legal_moves_but(*view, answer)).empty());
    ASSERT_TRUE(game_over());
    // The explanation, after a reply only where the board bears it out: no value of our engine's before it.
    EXPECT_TRUE(any_box_starts("不正解です。\n"));
    EXPECT_TRUE(std::any_of(g_boxes.begin(), g_boxes.end(), [](const message_box_request& b) {
        const std::size_t explained = b.text.find("正解の▲");
        return b.caption == "判定" && explained != std::string::npos &&
               b.text.substr(0, explained).find("指した後の形勢") == std::string::npos;
    }));
    EXPECT_TRUE(any_box_starts("レーティング点が11")) << "1200 minus the loss";
    EXPECT_EQ(line_moves(), 1);
}

TEST_F(next_move_fixture, AMissingCourseStartsAfreshAndAnAnswerCanBeShown) {
    // "cmode" names course 0, whose progress file is missing.
    ASSERT_TRUE(WriteIniInt("ittebattle", "cmode", 0, env.ini()));
    bool could_start = false;
    when_shown<CItteBattleDialog>([&](CItteBattleDialog& d) {
        could_start = d.Item(1)->isEnabled();
        static_cast<QPushButton*>(d.Item(2))->click();
    });
    frame->MenuAction(40155)->trigger();
    settle();
    EXPECT_TRUE(could_start) << "a current problem was chosen";
    EXPECT_TRUE(std::filesystem::exists(env.user.path / "ItteBattle0.txt"));
    const int problem = view->NextMove().ItteBattleCourses().Chosen().current.problem;
    ASSERT_GE(problem, 0);

    // The answer of a history row: the problem's record opened at its start.
    view->NextMove().ItteBattleCourses().Chosen().history.push_back({1200, 1, 314, problem});
    when_shown<CItteBattleDialog>([](CItteBattleDialog& d) {
        d.SelectRow(0);
        static_cast<QPushButton*>(d.Item(1206))->click();
    });
    frame->MenuAction(40155)->trigger();
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(view->LastOpenedFile(), view->NextMove().ItteBattleCourses().Table().FilePath(problem));
    EXPECT_EQ(line_moves(), 1) << "the answer move is in the opened record";
    save(*frame, "itte_battle_answer.png");
}

// A shipped quiz problem as the window should show it: the line up to the question (USI), the question asked
// (the comment of the move just played), the answer (USI) and its explanation.
struct quiz_problem {
    std::vector<std::string> line;
    std::string question, answer, explanation;
    std::vector<std::string> also_right;  // the opening's other standard moves the quiz accepts
};

quiz_problem shipped_problem(const std::string& name) {
    quiz_problem p;
    kifu_tree record;
    move_word answer = 0;
    std::vector<std::pair<move_word, std::string>> others;
    if (!ReadJosekiTsugiQuestion(std::string(HAYATEBAN_PROGRAM_FOLDER) + "josekitsugi/" + name + ".kif", record, answer,
                                 p.explanation, &others))
        return p;
    for (const auto& [move, text] : others)
        p.also_right.push_back(move_to_usi(move));
    for (const kifu_node* n = record.root().next(); n && n->kind == node_move; n = n->next())
        p.line.push_back(move_to_usi(n->engine_move() & 0x1fffff));
    p.question = record.root().line_end()->comment;
    p.answer = move_to_usi(answer);
    return p;
}

// The legal moves the quiz judges wrong: neither its answer nor another move it accepts.
std::vector<std::string> wrong_answers(CHayaView& view, const quiz_problem& p) {
    std::vector<std::string> out = legal_moves_but(view, p.answer);
    std::erase_if(out, [&](const std::string& m) { return std::ranges::count(p.also_right, m) != 0; });
    return out;
}

// The main line of the game's record (USI).
std::vector<std::string> record_line(CHayaView& view) {
    std::vector<std::string> out;
    for (const kifu_node* n = view.Controller()->record().root().next(); n && n->kind == node_move; n = n->next())
        out.push_back(move_to_usi(n->engine_move() & 0x1fffff));
    return out;
}

TEST_F(next_move_fixture, AWrongQuizAnswerOffersTheRetry) {
    const quiz_problem p = shipped_problem("ibisha/010101");
    ASSERT_GE(p.line.size(), 2u);
    ASSERT_FALSE(p.question.empty()) << "every problem asks its question";
    int dialogs = 0;
    when_shown<CJosekiTsuginoItteDialog>([&](CJosekiTsuginoItteDialog& d) {
        ++dialogs;
        save(d, "joseki_tsugi_dialog.png");
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    frame->MenuAction(40184)->trigger();
    settle();
    ASSERT_EQ(dialogs, 1);
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    // The question says what was just played and what to look for; the board marks that move.
    const std::string side = p.line.size() % 2 == 0 ? "先手" : "後手";
    EXPECT_TRUE(box_said("対局開始", "定跡次の一手の対局を始めます\nあなたは" + side + "です\n\n" + p.question));
    EXPECT_EQ(move_to_usi(view->Painter().Position().last_move & 0x1fffff), p.line.back()) << "the move just played is marked";
    save(*frame, "joseki_tsugi_question.png");
    // A wrong answer shows the reply that refutes it and the explanation; the window's OK retries.
    std::string wrong_verdict, wrong_text;
    when_shown<CJosekiTsuginoItteResultDialog>([&](CJosekiTsuginoItteResultDialog& d) {
        wrong_verdict = d.findChild<QLabel*>("1251")->text().toStdString();
        wrong_text = d.findChild<QLabel*>("1252")->text().toStdString();
        d.accept();
    });
    ASSERT_FALSE(user_plays(*view, wrong_answers(*view, p)).empty());
    ASSERT_TRUE(pump_until([&] { return !wrong_text.empty() && view->Mode() == ViewMode::game_running; }, 30000));
    EXPECT_EQ(wrong_verdict, "不正解");
    EXPECT_EQ(wrong_text.find("指した後の形勢"), std::string::npos) << wrong_text;
    EXPECT_NE(wrong_text.find(p.explanation), std::string::npos) << wrong_text;
    EXPECT_EQ(dialogs, 1) << "the retry asks the same question without the dialog";
    EXPECT_EQ(record_line(*view), p.line) << "the retry starts from the question again";
    EXPECT_EQ(file_text(env.user.folder() + "josekitsugi.dat").substr(0, 9), "1/01/01 0");
    save(*frame, "joseki_tsugi_retry.png");
    std::string verdict, explanation;
    when_shown<CJosekiTsuginoItteResultDialog>([&](CJosekiTsuginoItteResultDialog& d) {
        verdict = d.findChild<QLabel*>("1251")->text().toStdString();
        explanation = d.findChild<QLabel*>("1252")->text().toStdString();
        save(d, "joseki_tsugi_right.png");
        d.accept();
    });
    ASSERT_EQ(user_plays(*view, {p.answer}), p.answer);
    ASSERT_TRUE(game_over());
    EXPECT_EQ(verdict, "正解！");
    EXPECT_EQ(explanation, p.explanation);
    EXPECT_EQ(file_text(env.user.folder() + "josekitsugi.dat").substr(0, 9), "1/01/01 1");
}

// A quiz of one problem: after ▲７六歩 △３四歩 ▲６八銀 the answer △８八角成 takes the bishop and promotes; the
// board shows the horse it became while the verdict is read.
TEST_F(next_move_fixture, APromotingQuizAnswerIsDrawnPromoted) {
    const std::filesystem::path quiz = env.program.path / "josekitsugi";
    std::filesystem::remove(quiz);
    std::filesystem::create_directories(quiz / "ibisha");
    const auto write = [](const std::filesystem::path& path, const std::string& text) {
        ASSERT_TRUE(write_file_atomic(path.string(), utf8_to_cp932(to_crlf(text))));
    };
    write(quiz / "index.txt", "居飛車\tibisha\\\n-横歩取り\t1\n--角交換\t1\n");
    write(quiz / "ibisha" / "010101.kif",
          "手合割：平手\n手数----指手---------消費時間--\n   1 ７六歩(77)\n   2 ３四歩(33)\n   3 ６八銀(79)\n"
          "*▲６八銀と指してきました。後手の次の一手は？\n   4 ８八角成(22)\n*正解は△８八角成です。\n");
    when_shown<CJosekiTsuginoItteDialog>([](CJosekiTsuginoItteDialog& d) {
        d.SelectStrategyRow(0);
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    frame->MenuAction(40184)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    int drawn_kind = 0;
    when_shown<CJosekiTsuginoItteResultDialog>([&](CJosekiTsuginoItteResultDialog& d) {
        const BanPosition& shown = view->Painter().Position();
        const int entry = shown.board[BanPosition::BoardIndex(make_square(8, 8))];
        drawn_kind = entry == BAN_NONE ? -1 : shown.pieces[entry].kind;
        save(*frame, "joseki_tsugi_promotion.png");
        d.accept();
    });
    // The user's way: the bishop clicked, then its square, and 「成りますか？」 answered yes.
    ASSERT_TRUE(pump_until([&] { return view->Controller()->busy(); }, 20000));
    const auto click = [&](int file, int rank) {
        const BanLayout& layout = view->Painter().Layout();
        const BanPoint cell = BanSquareCell(layout, view->Flipped(), file, rank);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                          QPoint(cell.x + layout.square_width / 2, cell.y + layout.square_height / 2));
        settle();
    };
    click(2, 2);
    click(8, 8);
    ASSERT_TRUE(game_over());
    EXPECT_TRUE(box_said("選択", "成りますか？"));
    EXPECT_EQ(drawn_kind, HORSE);
}

// The opening quiz plays its question on a record of its own, the line that led to the question, and ends on it:
// the question's line and the answer, with no word of a resigned game, whether a game stood on the board before
// or not. The quiz is answered wrong, retried and answered right: the retry starts again from the question,
// never after the wrong move.
struct opening_quiz_fixture : next_move_fixture {
    // `user_game`: KIF moves of the user's game, empty for the start-up board.
    void answer_wrong_then_right(const std::string& user_game) {
        const quiz_problem p = shipped_problem("ibisha/010101");
        ASSERT_GE(p.line.size(), 2u);
        if (!user_game.empty()) {
            const std::string path = (env.user.path / "user_game.kif").string();
            ASSERT_TRUE(write_file_atomic(
                path, utf8_to_cp932(to_crlf("手合割：平手\n手数----指手---------消費時間--\n" + user_game))));
            view->OpenKifuFile(path);
            settle();
        }
        ASSERT_EQ(line_moves(), user_game.empty() ? 0 : 14);

        when_shown<CJosekiTsuginoItteDialog>(
            [](CJosekiTsuginoItteDialog& d) { static_cast<QPushButton*>(d.Item(1))->click(); });
        frame->MenuAction(40184)->trigger();
        settle();
        ASSERT_EQ(view->Mode(), ViewMode::game_running);
        EXPECT_EQ(record_line(*view), p.line) << "the quiz's record is the question's line";
        EXPECT_EQ(view->Painter().Ply(), static_cast<int>(p.line.size())) << "shown at the question";
        bool refuted = false;
        when_shown<CJosekiTsuginoItteResultDialog>([&](CJosekiTsuginoItteResultDialog& d) {
            refuted = true;
            d.accept();
        });
        ASSERT_FALSE(user_plays(*view, wrong_answers(*view, p)).empty());
        ASSERT_TRUE(pump_until([&] { return refuted && view->Mode() == ViewMode::game_running; }, 30000));
        settle();
        EXPECT_EQ(record_line(*view), p.line) << "the wrong answer is not kept before the retry";
        EXPECT_EQ(move_to_usi(view->Painter().Position().last_move & 0x1fffff), p.line.back());
        save(*frame, user_game.empty() ? "joseki_tsugi_quiz_at_start.png" : "joseki_tsugi_quiz_after_game.png");
        when_shown<CJosekiTsuginoItteResultDialog>([](CJosekiTsuginoItteResultDialog& d) { d.accept(); });
        ASSERT_EQ(user_plays(*view, {p.answer}), p.answer);
        ASSERT_TRUE(game_over());
        settle();
        std::vector<std::string> answered = p.line;
        answered.push_back(p.answer);
        EXPECT_EQ(record_line(*view), answered) << "the board stays on the question and its answer";
        EXPECT_EQ(view->Controller()->record().root().line_end()->kind, node_move)
            << "no resignation ends the quiz's record";
        EXPECT_EQ(view->Painter().Ply(), static_cast<int>(answered.size()));
        save(*frame, user_game.empty() ? "joseki_tsugi_answered_at_start.png" : "joseki_tsugi_answered_after_game.png");
    }
};

TEST_F(opening_quiz_fixture, StraightAfterTheStartTheQuizKeepsToItsOwnRecord) { answer_wrong_then_right(""); }

TEST_F(opening_quiz_fixture, AfterAGameTheQuizEndsOnItsOwnAnswer) {
    answer_wrong_then_right(
        "   1 ７六歩(77)\n   2 ３四歩(33)\n   3 ２六歩(27)\n   4 ８四歩(83)\n   5 ２五歩(26)\n   6 ８五歩(84)\n"
        "   7 ７八金(69)\n   8 ３二金(41)\n   9 ２四歩(25)\n  10 同　歩(23)\n  11 同　飛(28)\n  12 ８六歩(85)\n"
        "  13 同　歩(87)\n  14 同　飛(82)\n");
}

TEST_F(next_move_fixture, AMateHalfMoveWithoutCheckLosesAtOnce) {
    if (!std::filesystem::exists(env.program.path / "meijindojo/tsume"))
        GTEST_SKIP() << "no master dojo data";
    when_shown<CMeijinDojoTsumeDialog>([](CMeijinDojoTsumeDialog& d) {
        save(d, "meijin_tsume_dialog.png");
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    frame->MenuAction(40189)->trigger();
    settle();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    // Any move that does not check.
    shogiban board;
    const kifu_tree& record = view->Controller()->record();
    record.set_up_board(board);
    board.do_move(record.root().next()->engine_move());
    move_list moves;
    generate_legal_moves(board, moves);
    std::vector<std::string> quiet;
    for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next) {
        board.do_move(p->move);
        if (!board.in_check())
            quiet.push_back(move_to_usi(p->move));
        board.undo_move();
    }
    ASSERT_FALSE(user_plays(*view, quiet).empty());
    ASSERT_TRUE(game_over());
    // What the move allows, then the problem's mate.
    const std::string verdict = box_text("対局終了");
    EXPECT_EQ(verdict.rfind("不正解です。\n▲", 0), 0u) << verdict;
    EXPECT_NE(verdict.find("は王手では"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("\n正解手順は ▲"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find(" まで、13手詰です。"), std::string::npos) << verdict;
    EXPECT_EQ(line_moves(), 2) << "the defender's move and the user's, no reply";
    const std::string progress = file_text(env.user.folder() + "meijindojo_tsume.dat");
    EXPECT_EQ(progress.substr(0, progress.find('\r')), "高峰正樹編　第1問 kaede01 . 1");
}

TEST_F(next_move_fixture, ASolvedMateProblemsCommentaryReplaysAfterAPause) {
    if (!std::filesystem::exists(env.program.path / "meijindojo/tsume"))
        GTEST_SKIP() << "no master dojo data";
    meijin_dojo_tsume_records(env.user.folder(), env.ini()).UpdateResult(0, true);
    when_shown<CMeijinDojoTsumeDialog>([](CMeijinDojoTsumeDialog& d) {
        ASSERT_TRUE(d.Item(1264)->isEnabled()) << "solved: its commentary can be seen";
        static_cast<QPushButton*>(d.Item(1264))->click();
    });
    frame->MenuAction(40189)->trigger();
    EXPECT_EQ(view->Mode(), ViewMode::idle) << "no game";
    EXPECT_FALSE(view->ReplayRunning()) << "the commentary waits on a timer, the window stays live";
    ASSERT_TRUE(pump_until([&] { return view->ReplayRunning(); }, 10000));
    EXPECT_NE(view->Controller()->record().root().next()->comment.find("手で詰みがあります"), std::string::npos);
}

TEST_F(next_move_fixture, ARightNextMoveHalfAnswerRecordsTheDate) {
    if (!std::filesystem::exists(env.program.path / "meijindojo/itte"))
        GTEST_SKIP() << "no master dojo data";
    std::string answer, explanation;
    start_master_next_move(answer, explanation);
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    ASSERT_EQ(user_plays(*view, {answer}), answer);
    ASSERT_TRUE(game_over());
    EXPECT_TRUE(box_said("対局終了", explanation)) << "a right answer gets the explanation alone";
    const std::string progress = file_text(env.user.folder() + "meijindojo_itte.dat");
    EXPECT_EQ(progress.rfind("第40期　小池勝三 40 03/14 1 ", 0), 0u) << progress.substr(0, 60);
}

TEST_F(next_move_fixture, AWrongNextMoveHalfAnswerMeetsTheExplanation) {
    if (!std::filesystem::exists(env.program.path / "meijindojo/itte"))
        GTEST_SKIP() << "no master dojo data";
    std::string answer, explanation;
    start_master_next_move(answer, explanation);
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    ASSERT_FALSE(explanation.empty());
    ASSERT_FALSE(user_plays(*view, legal_moves_but(*view, answer)).empty());
    ASSERT_TRUE(game_over());
    const std::string verdict = box_text("対局終了");
    EXPECT_EQ(verdict.rfind("不正解です。\n", 0), 0u) << verdict;
    const std::size_t explained = verdict.find("\n" + explanation);
    ASSERT_NE(explained, std::string::npos) << verdict;
    EXPECT_EQ(verdict.substr(0, explained).find("指した後の形勢"), std::string::npos) << verdict;
}

// The replay's pauses cut short so the moves up to a problem go by quickly.
struct quick_ticks : ReplayTicks {
    void After(int, std::function<void()> fn) override { QTimer::singleShot(1, std::move(fn)); }
};

TEST_F(next_move_fixture, TheMovesUpToANextMoveProblemAreReplayedFirst) {
    if (!std::filesystem::exists(env.program.path / "meijindojo/itte"))
        GTEST_SKIP() << "no master dojo data";
    quick_ticks ticks;
    CHayaView::SetReplayTicksForTest(&ticks);
    view->Settings().sound.komaoto = 0;
    int plies = -1;
    when_shown<CMeijinDojoItteDialog>([&](CMeijinDojoItteDialog& d) {
        ASSERT_TRUE(static_cast<QCheckBox*>(d.Item(1278))->isChecked()) << "replay is on by default";
        kifu_tree game(d.Game());
        plies = game.ply_of(game.root().line_end());
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    bool notice_seen = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            notice_seen |= w->isVisible() && w->windowTitle() == QString::fromUtf8("手順再生中");
    });
    poll->start(5);
    frame->MenuAction(40191)->trigger();
    settle();
    poll->stop();
    delete poll;
    CHayaView::SetReplayTicksForTest(nullptr);
    EXPECT_TRUE(notice_seen);
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    ASSERT_GT(plies, 0);
    EXPECT_EQ(view->Painter().Ply(), plies) << "the game starts at the problem";
    EXPECT_EQ(line_moves(), plies);
}

TEST_F(next_move_fixture, TheMachineCancelledChangesNothingAndAQuestionIsCounted) {
    int progress_shown = 0;
    when_shown<CTsugiMachineDialog>([&](CTsugiMachineDialog& d) {
        save(d, "tsugi_machine_dialog.png");
        when_shown<CProgressDialog>([&](CProgressDialog& p) {
            ++progress_shown;
            p.CancelButton()->click();
        });
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    frame->MenuAction(40214)->trigger();
    settle();
    EXPECT_EQ(progress_shown, 1);
    EXPECT_EQ(view->Mode(), ViewMode::idle) << "中断: no game";
    EXPECT_EQ(file_text(env.user.folder() + "tsugimachine.dat"), "0\r\n0\r\n1\r\n1\r\n");

    // A short generation so the question comes quickly.
    NextMoveController::SetTsugiMachineSettingsForTest([](tsugi_settings& s) {
        s.mlogp = 200;
        s.max_plies = 40;
        s.deep_limit = 300;
        s.max_games = 4;
    });
    // Its games start from random plies, so now and then none of the four gives a position: try again.
    for (int attempt = 0; attempt < 5 && view->Mode() != ViewMode::game_running; ++attempt) {
        const auto failed = [&, boxes = g_boxes.size()] {
            return std::any_of(g_boxes.begin() + boxes, g_boxes.end(), [](const message_box_request& b) {
                return b.text.rfind("問題を作成できませんでした。", 0) == 0;
            });
        };
        when_shown<CTsugiMachineDialog>([](CTsugiMachineDialog& d) { static_cast<QPushButton*>(d.Item(1))->click(); });
        frame->MenuAction(40214)->trigger();
        ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::game_running || failed(); }, 120000));
        if (view->Mode() != ViewMode::game_running)
            settle();
    }
    ASSERT_EQ(view->Mode(), ViewMode::game_running) << "a question was made";
    EXPECT_TRUE(box_said("対局開始", "勝負所の局面です。次の一手を考えてください。"));
    save(*frame, "tsugi_machine_game.png");
    ASSERT_FALSE(user_plays(*view, legal_moves_but(*view, "")).empty());
    ASSERT_TRUE(game_over());
    // A wrong move meets the expected move, after the engine's reply where the board bears it out.
    const std::string verdict = box_text("判定");
    EXPECT_TRUE(verdict == "正解です。" ||
                (verdict.rfind("不正解です。\n", 0) == 0 && verdict.find("指した後の形勢") == std::string::npos &&
                 verdict.find("\n正解は") != std::string::npos))
        << verdict;
    EXPECT_EQ(file_text(env.user.folder() + "tsugimachine.dat").substr(0, 3), "1\r\n");
}

} // namespace
