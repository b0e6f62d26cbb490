// The next-move modes' rules and progress files, without a window: the battle's ratings, choice of problems and
// course end, the master dojo's lists and problem walk, the opening quiz's index and records, the machine's
// counts.
#include "game/move_comment_table.h"
#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"
#include "training/itte_battle.h"
#include "training/joseki_tsugi.h"
#include "training/master_dojo_records.h"
#include "training/progress_file.h"
#include "training/tsugi_machine_stats.h"

#include "../app/test_files.h"
#include "fixed_clock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

std::string bytes_of(const std::string& path) {
    std::string bytes;
    read_whole_file(path, bytes);
    return bytes;
}

void write_text(const std::string& path, const std::string& utf8) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << utf8_to_cp932(utf8);
}

// A KIF record from the start position: moves "７六歩(77)" etc., each with its comment lines (empty: none); the
// root comment first.
std::string kif(const std::string& root_comment, const std::vector<std::pair<std::string, std::string>>& moves) {
    std::string text = "手合割：平手\n先手：甲\n後手：乙\n手数----指手---------消費時間--\n";
    if (!root_comment.empty())
        text += "*" + root_comment + "\n";
    int n = 0;
    for (const auto& [move, comment] : moves) {
        text += "   " + std::to_string(++n) + " " + move + "   ( 0:00/00:00:00)\n";
        if (!comment.empty())
            text += "*" + comment + "\n";
    }
    return text;
}

// ---- the next-move battle ----

TEST(ItteBattleRules, RatingChangesAndLevelNames) {
    struct {
        int r, p, right, wrong;
    } cases[] = {{1200, 1400, 18, 6}, {1600, 1200, 1, 24}, {1200, 1600, 24, 1}, {1750, 1750, 12, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(ItteBattleRatingChange(1, c.r, c.p), c.right) << c.r << " vs " << c.p;
        EXPECT_EQ(ItteBattleRatingChange(-1, c.r, c.p), c.wrong) << c.r << " vs " << c.p;
    }
    struct {
        int rating;
        const char* name;
    } names[] = {{1650, "１級"}, {1750, "初段"}, {1749, "１級"}, {500, "１２級"}, {3100, "八段"}, {2899, "七段"}};
    for (const auto& n : names)
        EXPECT_EQ(ItteBattleLevelName(n.rating), n.name) << n.rating;
}

struct itte_battle_fixture : ::testing::Test {
    scratch_folder program, user;
    ItteBattleProblems table;
    // Problem files for groups 00..09, `per_group` each, the answer ７六歩 with its explanation.
    void make_problems(int per_group) {
        for (int g = 0; g <= 9; ++g)
            for (int n = 1; n <= per_group; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "%02d%02d.kif", g, n);
                write_text(program.folder() + "ittebattle/" + name, kif("", {{"７六歩(77)", "角道を開ける手です。"}}));
            }
        table.BuildTable(program.folder());
    }
};

TEST_F(itte_battle_fixture, TheTableFillsSlotsInOrderAndReadsAnswersLazily) {
    make_problems(10);
    EXPECT_EQ(table.slot(0).file, "0001.kif");
    EXPECT_EQ(table.slot(0).level, 12);
    EXPECT_EQ(table.slot(10).file, "0101.kif");
    EXPECT_EQ(table.slot(99).level, 3);
    EXPECT_FALSE(table.Filled(100)) << "no gaps: the slots past the files stay empty";
    EXPECT_EQ(table.slot(5).answer, 0u);
    EXPECT_NE(table.Load(5), 0u);
    EXPECT_EQ(table.GetExplanation(5), "角道を開ける手です。");
    EXPECT_TRUE(table.GetWrongTexts(5).empty());
    // The answer's variations are the wrong moves judged when the problem was made, each with its text.
    write_text(program.folder() + "ittebattle/0007.kif",
               kif("", {{"７六歩(77)", "角道を開ける手です。"}}) +
                   "\n変化：1手\n   1 ２六歩(27)   ( 0:00/00:00:00)\n*▲２六歩には△３四歩と返されます。\n");
    const move_word answer = table.Load(6);
    const auto wrong = table.GetWrongTexts(6);
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_NE(wrong[0].first, answer);
    EXPECT_EQ(wrong[0].second, "▲２六歩には△３四歩と返されます。");
}

TEST_F(itte_battle_fixture, AFreshCourseChoosesOnlyItsOwnLevelsWithinReach) {
    make_problems(10);
    for (int course = 0; course < 2; ++course)
        for (unsigned seed = 1; seed <= 200; ++seed) {
            ItteBattle b;
            b.course = course;
            b.Reset(table, seed);
            ASSERT_TRUE(b.current.problem >= 0 && b.current.problem < 100);
            const int p = table.Rating(b.current.problem);
            EXPECT_LE(std::abs(p - b.rating), 400);
            EXPECT_TRUE(b.Suits(table, b.current.problem));
            EXPECT_EQ(table.slot(b.current.problem).level >= 8, course == 0);
        }
    ItteBattle a, b;
    a.Reset(table, 7);
    b.Reset(table, 7);
    EXPECT_EQ(a.current, b.current) << "the same seed, the same choice";
}

TEST_F(itte_battle_fixture, ACourseRunsOutWithItsUntriedProblemsMarked) {
    make_problems(10);
    ItteBattle b;
    b.Reset(table, 3);
    const int first = b.current.problem;
    EXPECT_EQ(b.UpdateRating(table, 1, 314), ItteBattleRatingChange(1, 1200, table.Rating(first)));
    b.rating = 790;  // below every course-0 problem's reach
    EXPECT_FALSE(b.SelectNextProblem(table, 4));
    EXPECT_TRUE(b.finished);
    EXPECT_EQ(b.current.problem, -1);
    EXPECT_EQ(b.wins, 1);
    ASSERT_EQ(b.history.size(), 50u) << "the answered problem, then the 49 untried ones of the course";
    EXPECT_EQ(b.history[1].result, 2);
    const ItteBattleView view = MakeItteBattleView(b, table);
    EXPECT_EQ(view.rows.back()[4], "－");
    EXPECT_EQ(view.rows.back()[0], "－");
    EXPECT_EQ(view.rows[0][0], "3/14");
    EXPECT_EQ(view.achievement, "達成率　　　 2%");
    EXPECT_EQ(view.totals, "対局結果　　1勝 0敗 0分 (勝率 1.000)");
    EXPECT_FALSE(view.can_start);
    EXPECT_TRUE(b.SelectNextProblem(table, 5)) << "a finished course stays finished";

    // Playing a history row again replaces its row and keeps the rating.
    b.current = b.history[10];
    EXPECT_EQ(b.UpdateRating(table, -1, 401), 0);
    EXPECT_EQ(b.rating, 790);
    EXPECT_EQ(b.history[10].result, -1);
    EXPECT_EQ(b.history[10].date, 401);
    EXPECT_EQ(b.history.size(), 50u);
}

TEST_F(itte_battle_fixture, SlotsWithoutAFileAreNeverChosen) {
    make_problems(1);  // ten files: 310 empty slots of level 0 (rated 2900)
    ItteBattle b;
    b.course = 1;
    b.Reset(table, 1);
    b.rating = 2800;
    b.history.clear();
    for (unsigned seed = 1; seed < 50; ++seed) {
        b.finished = false;
        b.SelectNextProblem(table, seed);
        if (b.current.problem >= 0) {
            EXPECT_TRUE(table.Filled(b.current.problem)) << b.current.problem;
        }
    }
}

TEST_F(itte_battle_fixture, TheProgressFileRoundTripsByteForByte) {
    const std::string path = ItteBattle::FilePath(user.folder(), 1);
    EXPECT_EQ(path, user.folder() + "ItteBattle1.txt");
    const std::string text = "1762\r\n3 0 2\r\n1762 57 0 0\r\n1750 12 1 314\r\n1762 40 -1 1231\r\n";
    write_text(path, text);
    ItteBattle b;
    ASSERT_TRUE(b.Load(path));
    EXPECT_FALSE(b.finished);
    EXPECT_EQ(b.current, (ItteBattleEntry{1762, 0, 0, 57}));
    ASSERT_EQ(b.history.size(), 2u);
    EXPECT_EQ(b.history[1], (ItteBattleEntry{1762, -1, 1231, 40}));
    std::filesystem::remove(path);
    ASSERT_TRUE(b.Save(path));
    EXPECT_EQ(bytes_of(path), text);

    write_text(path, "1200\r\n0 0 0\r\n1200 -1 0 0\r\n");
    ASSERT_TRUE(b.Load(path));
    EXPECT_TRUE(b.finished) << "a negative current problem marks the course finished";
    write_text(path, "1200\r\nbroken\r\n");
    ItteBattle damaged;
    EXPECT_FALSE(damaged.Load(path));
    EXPECT_FALSE(damaged.loaded);
}

TEST_F(itte_battle_fixture, TheStateJudgesRecordsAndResets) {
    make_problems(10);
    const std::string ini = user.folder() + "user.ini";
    SetProgressClockForTest(march_14);
    ItteBattleState state(user.folder(), program.folder(), ini);
    state.SetTableForTest(&table);
    state.SetSeedSourceForTest([] { return 11u; });
    EXPECT_EQ(state.course, -1);
    EXPECT_FALSE(state.courses[0].loaded);
    state.ResetCourse(1);
    state.ResetCourse(0);
    EXPECT_EQ(state.course, 0);
    ASSERT_TRUE(state.IsAnswer(0x1fffff & table.Load(state.Chosen().current.problem)));
    EXPECT_FALSE(state.IsAnswer(0));
    EXPECT_EQ(state.GetExplanation(), "角道を開ける手です。");
    std::string finished;
    const int p = table.Rating(state.Chosen().current.problem);
    const std::string text = state.RecordResult(1, finished);
    EXPECT_EQ(text, "レーティング点が" + std::to_string(1200 + ItteBattleRatingChange(1, 1200, p)) + "(+" +
                        std::to_string(ItteBattleRatingChange(1, 1200, p)) + ")点に上がりました");
    EXPECT_TRUE(finished.empty());
    ItteBattleState again(user.folder(), program.folder(), ini);
    EXPECT_EQ(again.course, 0) << "cmode";
    EXPECT_EQ(again.courses[0].history.size(), 1u);
    EXPECT_EQ(again.courses[0].history[0].date, 314);
    EXPECT_EQ(again.courses[1].rating, 1750);
    SetProgressClockForTest(nullptr);
}

// ---- the master dojo ----

struct master_dojo_fixture : ::testing::Test {
    scratch_folder program, user;
    std::string ini() const { return user.folder() + "user.ini"; }
    void SetUp() override { SetProgressClockForTest(march_14); }
    void TearDown() override { SetProgressClockForTest(nullptr); }
};

TEST_F(master_dojo_fixture, TheMateListDefaultsToSixHoldersOfEighteenAndRoundTrips) {
    meijin_dojo_tsume_records r(user.folder(), ini());
    ASSERT_EQ(r.records.size(), 108u);
    EXPECT_EQ(r.records[0], (MeijinDojoTsumeRecord{"高峰正樹編　第1問", "kaede01", ".", 0}));
    EXPECT_EQ(r.records[107].key, "hagi18");
    r.UpdateResult(3, false);
    EXPECT_EQ(r.records[3].date, ".") << "a loss counts the attempt only";
    r.UpdateResult(3, true);
    EXPECT_EQ(r.records[3].date, "03/14");
    EXPECT_EQ(r.records[3].attempts, 2);
    const std::string before = bytes_of(r.FilePath());
    EXPECT_EQ(before.substr(0, before.find('\n') + 1), utf8_to_cp932("高峰正樹編　第1問 kaede01 . 0\r\n"));
    meijin_dojo_tsume_records again(user.folder(), ini());
    EXPECT_EQ(again.records, r.records);
    again.SaveRecords();
    EXPECT_EQ(bytes_of(r.FilePath()), before);
}

TEST_F(master_dojo_fixture, TheNextMoveListCountsProblemsAndAdvancesOnTheNewest) {
    write_text(program.folder() + "meijindojo/itte/40.kif",
               kif("", {{"７六歩(77)", ""}, {"３四歩(33)", "【問題】次の一手は？"}, {"２六歩(27)", "飛車先を伸ばす。"},
                        {"８四歩(83)", "【第二問】"}, {"２五歩(26)", "解説二"}, {"８五歩(84)", "【最後】"}}));
    meijin_dojo_itte_records r(user.folder(), program.folder(), ini());
    ASSERT_EQ(r.records.size(), 22u);
    EXPECT_EQ(r.records[0], (MeijinDojoItteRecord{"第40期　小池勝三", "40", ".", 0, 2}))
        << "the last marked move has no answer: two problems";
    EXPECT_EQ(r.records[1].problems, 0) << "an unreadable game counts none";
    EXPECT_EQ(r.records[21].key, "68");

    r.records[0].solved = 2;
    r.UpdateResult(0, 1, true);
    EXPECT_EQ(r.records[0].solved, 2) << "an older problem changes only the date";
    EXPECT_EQ(r.records[0].date, "03/14");
    r.UpdateResult(0, 2, false);
    EXPECT_EQ(r.records[0].solved, 2);
    r.UpdateResult(0, 2, true);
    EXPECT_EQ(r.records[0].solved, 3);
    EXPECT_EQ(r.problem, 1);
    for (int i = 0; i < 9; ++i)
        r.UpdateResult(0, r.records[0].solved, true);
    EXPECT_EQ(r.problem, 0) << "ten newest answers bring the proposal back to 0";
    const std::string before = bytes_of(r.FilePath());
    meijin_dojo_itte_records again(user.folder(), program.folder(), ini());
    EXPECT_EQ(again.records, r.records);
    again.SaveRecords();
    EXPECT_EQ(bytes_of(r.FilePath()), before);
}

TEST_F(master_dojo_fixture, TheWalkOverMarkedNodesFindsProblemsAnswersAndSides) {
    const std::string path = program.folder() + "game.kif";
    write_text(path, kif("", {{"７六歩(77)", ""}, {"３四歩(33)", "【問題】"}, {"２六歩(27)", "説明"},
                              {"８四歩(83)", "【二】"}, {"２五歩(26)", "説明二"}, {"８五歩(84)", "【終】"}}));
    kifu_tree tree;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    ASSERT_TRUE(filter.read_file(path, tree, shown));
    EXPECT_EQ(CountMeijinDojoProblems(tree), 2);
    move_word answer = 0;
    std::string explanation;
    const kifu_node* p1 = FindMeijinDojoProblem(tree, 1, &answer, &explanation);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->comment, "【二】");
    EXPECT_EQ(explanation, "説明二");
    EXPECT_EQ(answer, p1->next()->engine_move() & 0x1fffff);
    EXPECT_EQ(FindMeijinDojoProblem(tree, 2), nullptr) << "the last mark has no following move";
    EXPECT_EQ(MeijinDojoUserSide(tree), 0) << "two moves to the first mark: the first player answers";
    EXPECT_EQ(MeijinDojoStartNode(tree, 0), &tree.root());
    EXPECT_EQ(MeijinDojoStartNode(tree, 1)->comment, "【問題】");
    struct {
        int solved, problems, entries;
    } combos[] = {{0, 5, 1}, {2, 5, 3}, {5, 5, 5}, {30, 40, 21}, {0, 0, 1}};
    for (const auto& c : combos)
        EXPECT_EQ(MeijinDojoComboEntries(c.solved, c.problems), c.entries) << c.solved << "/" << c.problems;
    struct {
        const char* title;
        const char* key;
    } voices[] = {{"第52期　大滝光一", "kiri"}, {"第41期　浜口達也", "nireyama"}, {"第60期　高峰正樹", "kaedeno"},
                  {"第99期　名無し", ""}};
    for (const auto& v : voices)
        EXPECT_EQ(MeijinDojoVoiceKey(v.title), v.key);
}

// ---- the opening next-move quiz ----

struct quiz_fixture : ::testing::Test {
    scratch_folder program, user;
    void SetUp() override {
        write_text(program.folder() + "josekitsugi/index.txt",
                   "居飛車\tibisha\\\n-矢倉\t1\n--急戦矢倉\t5\n--持久戦\t2\n-角換わり\t2\n--腰掛け銀\t3\n"
                   "振り飛車\tfuri\\\n-四間飛車\t1\n--藤井システム\t4\t\n---無視される\t9\n");
    }
};

TEST_F(quiz_fixture, TheIndexGivesTypesClassesAndOneRecordPerStrategy) {
    joseki_tsugi_book book(program.folder(), user.folder());
    ASSERT_TRUE(book.LoadIndex());
    EXPECT_EQ(book.type_names, (std::vector<std::string>{"居飛車", "振り飛車"}));
    EXPECT_EQ(book.type_folders[0], "ibisha/");
    EXPECT_EQ(book.class_names[0], (std::vector<std::string>{"矢倉", "角換わり"}));
    ASSERT_EQ(book.records.size(), 4u);
    EXPECT_EQ(book.records[2], (JosekiTsugiRecord{1, 2, 1, 0, 0, 3}));
    EXPECT_EQ(book.records[3], (JosekiTsugiRecord{2, 1, 1, 0, 0, 4})) << "the value ends at the last TAB";
    EXPECT_EQ(book.StrategyName(book.records[3]), "藤井システム");
}

TEST_F(quiz_fixture, RecordsNameTheNextProblemCountRetriesAndRoundTrip) {
    joseki_tsugi_book book(program.folder(), user.folder());
    book.LoadIndex();
    EXPECT_FALSE(book.LoadRecords()) << "missing: written from the index";
    book.records[0].right = 2;
    EXPECT_EQ(book.ProblemPath(0), program.folder() + "josekitsugi/ibisha/010103.kif");
    book.CountAttempt(0);
    book.CountAttempt(0);
    EXPECT_EQ(book.UpdateResult(0, false), 0);
    EXPECT_EQ(book.records[0].right, 2);
    EXPECT_EQ(book.records[0].attempts, 2);
    EXPECT_EQ(book.UpdateResult(3, true), 1);
    EXPECT_EQ(bytes_of(book.FilePath()), "1/01/01 2 2 5\r\n1/01/02 0 0 2\r\n1/02/01 0 0 3\r\n2/01/01 1 0 4\r\n");

    int first = -1;
    const std::vector<JosekiTsugiRow> rows = book.Rows(1, 1, first);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(rows[0].name, "急戦矢倉");
    EXPECT_EQ(rows[0].rate, "40%");
    EXPECT_EQ(book.TotalsText(), "問題数: 14 / 正解数: 3 / 達成率: 21.43%") << "every strategy of every type";

    joseki_tsugi_book again(program.folder(), user.folder());
    again.LoadIndex();
    EXPECT_TRUE(again.LoadRecords());
    EXPECT_EQ(again.records, book.records);
    again.ResetRecords();
    for (const JosekiTsugiRecord& r : again.records)
        EXPECT_EQ(r.right, 0);
    EXPECT_EQ(again.CategoryIndex(17), 0) << "a category past the records";
}

TEST_F(quiz_fixture, EmptyTotalsAndUnreadableProblems) {
    joseki_tsugi_book empty(user.folder(), user.folder());
    EXPECT_FALSE(empty.LoadIndex());
    EXPECT_EQ(empty.TotalsText(), "問題数: 0 / 正解数: 0 / 達成率: 0.00%");
    kifu_tree question;
    move_word answer = 7;
    std::string explanation = "kept";
    EXPECT_FALSE(ReadJosekiTsugiQuestion(program.folder() + "josekitsugi/ibisha/010101.kif", question, answer, explanation));
    write_text(program.folder() + "josekitsugi/ibisha/010101.kif", kif("", {}));
    EXPECT_FALSE(ReadJosekiTsugiQuestion(program.folder() + "josekitsugi/ibisha/010101.kif", question, answer, explanation));
    EXPECT_EQ(answer, 7u);
    EXPECT_EQ(explanation, "kept");
    write_text(program.folder() + "josekitsugi/ibisha/010101.kif",
               kif("", {{"７六歩(77)", ""}, {"３四歩(33)", "△３四歩と角道を開けました。"}, {"２六歩(27)", "居飛車の意思表示。"}}));
    ASSERT_TRUE(ReadJosekiTsugiQuestion(program.folder() + "josekitsugi/ibisha/010101.kif", question, answer, explanation));
    EXPECT_EQ(explanation, "居飛車の意思表示。");
    EXPECT_EQ(question.ply_of(question.root().line_end()), 2) << "the record ends at the question";
    EXPECT_EQ(question.root().line_end()->comment, "△３四歩と角道を開けました。") << "the question stays with the move asked about";
    EXPECT_EQ(JudgeNextMove(answer | 0x80000000u, answer), 0);
    EXPECT_EQ(JudgeNextMove(answer + 1, answer), 1);

    // The answer's variations are the opening's other right moves, each with its text; the question ends before
    // them all.
    write_text(program.folder() + "josekitsugi/ibisha/010101.kif",
               kif("", {{"７六歩(77)", ""}, {"３四歩(33)", "問い"}, {"２六歩(27)", "正解は▲２六歩です。"}}) +
                   "\n変化：3手\n   3 ６六歩(67)   ( 0:00/00:00:00)\n*▲６六歩も有力で、正解です。\n");
    std::vector<std::pair<move_word, std::string>> others;
    ASSERT_TRUE(ReadJosekiTsugiQuestion(program.folder() + "josekitsugi/ibisha/010101.kif", question, answer, explanation,
                                        &others));
    EXPECT_EQ(explanation, "正解は▲２六歩です。");
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].second, "▲６六歩も有力で、正解です。");
    EXPECT_NE(others[0].first & 0x1fffff, answer);
    EXPECT_EQ(question.ply_of(question.root().line_end()), 2);
    EXPECT_EQ(question.root().line_end()->children().size(), 0u) << "no answer is left in the question";
    MoveCommentTable table;
    table.correct_move = answer;
    table.correct_text = explanation;
    table.others = others;
    table.Select(others[0].first);
    EXPECT_TRUE(table.differs);
    EXPECT_EQ(table.selected, "▲６六歩も有力で、正解です。");
}

// ---- the next-move machine ----

TEST(TsugiMachine, CountsRateAndReset) {
    scratch_folder user;
    tsugi_machine_records r(user.folder());
    EXPECT_EQ(r.stats.level, 1);
    EXPECT_EQ(TsugiMachineRateText(r.stats), "正解率 0%");
    for (int i = 0; i < 7; ++i)
        r.UpdateResult(i < 3);
    EXPECT_EQ(TsugiMachineAskedText(r.stats), "問題数 7問");
    EXPECT_EQ(TsugiMachineRightText(r.stats), "正解数 3問");
    EXPECT_EQ(TsugiMachineRateText(r.stats), "正解率 42%");
    r.stats.level = 2;
    r.stats.time = 0;
    r.SaveRecords();
    EXPECT_EQ(bytes_of(r.FilePath()), "7\r\n3\r\n2\r\n0\r\n");
    tsugi_machine_records again(user.folder());
    EXPECT_EQ(again.stats.time, 0);
    again.Reset();
    EXPECT_EQ(bytes_of(r.FilePath()), "0\r\n0\r\n1\r\n1\r\n");
}

} // namespace
