// The engine's advice in the real board view, offscreen: the next-move hint, record analysis with its
// estimate, and the mate checks with their result dialog.
#include "view_game_support.h"

#include "analysis/analyze_dialogs.h"
#include "app/advice_controller.h"
#include "app/consideration_controller.h"
#include "analysis/graph_frame.h"
#include "analysis/kento_frame.h"
#include "game/kento_table.h"
#include "analysis/tsumi_disp_dialog.h"
#include "display/chudan_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace view_game_support;

// Runs `act` on the first modal dialog of type T once it shows (polled on the event loop).
template <class T>
void when_shown(std::function<void(T&)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start(0);
}

std::vector<kifu_eval> second_evaluations(CHayaView& view) {
    std::vector<kifu_eval> evals;
    for (const kifu_node* n = &view.Controller()->record().root(); n; n = n->next()) evals.push_back(n->evals[1]);
    return evals;
}

void save_window(QWidget& window, const char* name) {
    const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    window.show();
    settle();
    EXPECT_TRUE(window.grab().toImage().save(QString::fromStdString((out / name).string())));
}

struct view_advice_fixture : game_window_fixture {
    void SetUp() override {
        make({1280, 1024}, false);
        view->Settings().computer.hint = 0;  // the weakest hint: a quick think
        ASSERT_TRUE(WriteIniInt("analyze", "kiryoku", 0, env.ini()));
    }
    void load(const std::string& csa) { ASSERT_TRUE(view->Painter().LoadKifuText(csa)); }
};

TEST_F(view_advice_fixture, AHintOnTheHumansTurnLeavesTheGameAsItWas) {
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40005));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    ThinkController& c = *view->Controller();
    const int before_moves = line_moves();
    const int remaining = c.GetClock(FIRST).RemainingSeconds();
    const std::array<int, 2> kinds = {c.player_kind(0), c.player_kind(1)};
    g_boxes.clear();

    ASSERT_TRUE(view->OnCommand(40040));
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes.back().caption, "次の一手");
    EXPECT_EQ(g_boxes.back().text.rfind("最善手は ▲", 0), 0u) << g_boxes.back().text;
    EXPECT_EQ(view->Mode(), ViewMode::game_running) << "the game goes on";
    EXPECT_EQ(line_moves(), before_moves) << "the hint made no move";
    EXPECT_EQ(c.side_index_of_turn(), 0) << "the human is still to move";
    EXPECT_EQ((std::array<int, 2>{c.player_kind(0), c.player_kind(1)}), kinds);
    EXPECT_NEAR(c.GetClock(FIRST).RemainingSeconds(), remaining, 1) << "the clock did not run during the hint";
    EXPECT_TRUE(c.busy()) << "the human's turn runs again";

    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40036));  // 投了 ends the game for the teardown
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }, 10000));
}

TEST_F(view_advice_fixture, AStoppedHintShowsNothingAndReturnsThroughTheThinksEnd) {
    view->Settings().computer.hint = 35;  // no limit: it runs until stopped
    when_shown<CChudanDialog>([](CChudanDialog& box) { box.AbortButton()->click(); });
    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40040));
    EXPECT_EQ(view->Mode(), ViewMode::next_move_hint) << "the return waits for the UM_THINK_DONE the stopped think still posts";
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }, 10000));
    EXPECT_TRUE(g_boxes.empty()) << "no hint box after a stop";
    EXPECT_EQ(line_moves(), 0);
    EXPECT_FALSE(view->Controller()->busy());
}

TEST_F(view_advice_fixture, RefusedModesAndFlagsDoNothing) {
    struct refusal {
        const char* name;
        ViewMode mode;
        std::function<void(ViewModeFlags&, bool)> flag;
    } cases[] = {
        {"replay", ViewMode::replay, nullptr},
        {"board edit", ViewMode::board_edit, nullptr},
        {"consideration", ViewMode::consideration, nullptr},
        {"rated game", ViewMode::idle, [](ViewModeFlags& f, bool on) { f.rated.active = on; }},
        {"rokudan challenge", ViewMode::idle, [](ViewModeFlags& f, bool on) { f.rokudan.active = on; }},
        {"master dojo mate", ViewMode::idle, [](ViewModeFlags& f, bool on) { f.master_dojo_mate.active = on; }},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        view->SetMode(c.mode);
        if (c.flag) c.flag(view->ModeFlags(), true);
        view->OnCommand(40040);
        view->OnCommand(40039);
        EXPECT_EQ(view->Mode(), c.mode);
        EXPECT_FALSE(view->Controller()->busy());
        EXPECT_TRUE(g_boxes.empty());
        if (c.flag) c.flag(view->ModeFlags(), false);
        view->SetMode(ViewMode::idle);
    }
    load("P1 *  *  *  *  *  *  *  * -OU\nP2 *  *  *  *  *  *  *  *  * \nP3 *  *  *  *  *  *  *  *  * \n"
         "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
         "P7 *  *  *  *  *  *  *  *  * \nP8 *  *  *  *  *  *  *  *  * \nP9 *  *  *  *  *  *  *  *  * \nP-00AL\n+\n");
    g_boxes.clear();
    view->OnCommand(40040);
    EXPECT_TRUE(box_said("疾風", "玉が片方しか存在しません"));
    view->OnCommand(40058);
    EXPECT_TRUE(box_said("疾風", "先手玉が盤上にありません"));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
}

TEST_F(view_advice_fixture, AOneMoveRecordIsAnalysedInTwoStepsAndEndsWithTheEstimate) {
    load("PI\n+\n+7776FU\n");
    when_shown<CAnalyzeInitDialog>([](CAnalyzeInitDialog& d) { d.accept(); });
    QString estimate;
    when_shown<CAnalyzeKifuResultDialog>([&estimate](CAnalyzeKifuResultDialog& d) {
        estimate = d.Text(0, 0) + "|" + d.Text(1, 0) + "|" + d.Text(1, 3);
        save_window(d, "view_advice_estimate.png");
        d.accept();
    });
    app->ask_to_save = false;
    ASSERT_TRUE(view->OnCommand(40074));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_TRUE(app->ask_to_save);
    const std::vector<GraphRow>& rows = view->AnalysisGraph()->Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "初期盤面");
    EXPECT_EQ(rows[1].text, "▲７六歩");
    const std::vector<kifu_eval> evals = second_evaluations(*view);
    ASSERT_EQ(evals.size(), 2u);
    EXPECT_NE(evals[0].value, kifu_no_value);
    EXPECT_TRUE(evals[0].pv.empty());
    EXPECT_NE(evals[1].value, kifu_no_value);
    EXPECT_FALSE(evals[1].pv.empty()) << "move 1 holds the engine's line from the start position";
    EXPECT_TRUE(estimate.startsWith(QString::fromUtf8("指し手一致率　"))) << estimate.toStdString();
    EXPECT_TRUE(estimate.endsWith(QString::fromUtf8("推定棋力　－"))) << "the second player has no move";
    EXPECT_TRUE(view->HasRecordEvaluations(1));
    EXPECT_EQ(ReadIniInt("analyze", "kiryoku", -1, env.ini()), 0);
    save_window(*view->AnalysisGraph(), "view_advice_analysis_graph.png");
}

TEST_F(view_advice_fixture, StoppingTheThirdStepKeepsTheFirstTwoResultsUnmarked) {
    load("PI\n+\n+7776FU\n-3334FU\n+2726FU\n-8384FU\n");
    ASSERT_TRUE(WriteIniInt("analyze", "kiryoku_estimation", 0, env.ini()));
    when_shown<CAnalyzeInitDialog>([](CAnalyzeInitDialog& d) { d.accept(); });
    // Stop as soon as two positions are done, while the third is being thought about (on a loaded machine a
    // later step may be the one stopped: what was done before it counts the same way).
    std::size_t done_at_stop = 0;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [this, poll, &done_at_stop] {
        if (view->AnalysisGraph()->Rows().size() < 2 || view->Mode() != ViewMode::next_move_hint) return;
        poll->stop();
        poll->deleteLater();
        done_at_stop = view->AnalysisGraph()->Rows().size();
        view->Advice().Chudan().AbortButton()->click();
    });
    poll->start(0);
    app->ask_to_save = false;
    ASSERT_TRUE(view->OnCommand(40074));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle) << "the stopped think's UM_THINK_DONE is ignored";
    ASSERT_GE(done_at_stop, 2u);
    ASSERT_LT(done_at_stop, 5u) << "the stop came before the last step";
    const std::vector<kifu_eval> evals = second_evaluations(*view);
    ASSERT_EQ(evals.size(), 5u);
    for (std::size_t i = 0; i < evals.size(); ++i)
        EXPECT_EQ(evals[i].value != kifu_no_value, i < done_at_stop) << "node " << i;
    EXPECT_FALSE(app->ask_to_save) << "a stopped analysis does not mark the record";
    EXPECT_EQ(view->AnalysisGraph()->Rows().size(), done_at_stop);
    EXPECT_EQ(line_moves(), 4) << "the record keeps its moves";
}

// 40059 (the second player's king, fast) on the mate-in-one of the game test: a gold drop.
constexpr const char* kMateInOne =
    "P1 *  *  *  *  *  *  *  * -OU\nP2 *  *  *  *  *  *  *  *  * \nP3 *  *  *  *  *  *  *  * +KI\n"
    "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
    "P7 *  *  *  *  *  *  *  *  * \nP8 *  *  *  *  *  *  *  *  * \nP9 *  *  *  * +OU *  *  *  * \nP+00KI\nP-00AL\n+\n";

TEST_F(view_advice_fixture, MateChecksShowTheirResults) {
    struct mate_case {
        const char* name;
        std::string position;
        int command;
        const char* text_start;
        bool another;
    } cases[] = {
        {"mate in one", kMateInOne, 40059, "1手詰みです\n\n", true},
        {"mate in three", "", 40061, "3手詰みです\n\n", true},
        {"bare kings", "P1 *  *  *  *  *  *  *  * -OU\nP2 *  *  *  *  *  *  *  *  * \nP3 *  *  *  *  *  *  *  *  * \n"
                       "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
                       "P7 *  *  *  *  *  *  *  *  * \nP8 *  *  *  *  *  *  *  *  * \nP9 *  *  *  * +OU *  *  *  * \n"
                       "P-00AL\n+\n",
         40059, "詰みません", false},
    };
    std::ifstream mate3(std::string(HAYATEBAN_TEST_DATA) + "mate/mate3.csa");
    cases[1].position.assign(std::istreambuf_iterator<char>(mate3), {});
    for (const mate_case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.position);
        std::string text;
        bool another = false;
        when_shown<CTsumiDispDialog>([&](CTsumiDispDialog& d) {
            text = d.Text().toStdString();
            another = d.AnotherButton()->isEnabled();
            if (c.command == 40061) save_window(d, "view_advice_mate3.png");
            d.accept();
        });
        ASSERT_TRUE(view->OnCommand(c.command));
        EXPECT_EQ(text.rfind(c.text_start, 0), 0u) << text;
        EXPECT_EQ(another, c.another);
        EXPECT_EQ(view->Mode(), ViewMode::idle);
        EXPECT_FALSE(view->Controller()->busy());
    }
}

TEST_F(view_advice_fixture, AnotherSolutionOfAThreeMoveMateIsNotFoundAndASolutionCanBeAdded) {
    std::ifstream mate3(std::string(HAYATEBAN_TEST_DATA) + "mate/mate3.csa");
    load(std::string(std::istreambuf_iterator<char>(mate3), {}));
    std::vector<std::string> texts;
    std::function<void(CTsumiDispDialog&)> answer = [&](CTsumiDispDialog& d) {
        texts.push_back(d.Text().toStdString());
        if (texts.size() == 1) {
            d.AnotherButton()->click();
            when_shown<CTsumiDispDialog>(answer);
        } else {
            EXPECT_FALSE(d.AnotherButton()->isEnabled());
            EXPECT_FALSE(d.AddButton()->isEnabled());
            d.accept();
        }
    };
    when_shown<CTsumiDispDialog>(answer);
    ASSERT_TRUE(view->OnCommand(40061));
    ASSERT_TRUE(pump_until([&] { return texts.size() == 2 && view->Mode() == ViewMode::idle; }, 30000));
    EXPECT_EQ(texts[1], "別解は見つかりませんでした");

    load(kMateInOne);
    app->ask_to_save = false;
    when_shown<CTsumiDispDialog>([](CTsumiDispDialog& d) { d.AddButton()->click(); });
    ASSERT_TRUE(view->OnCommand(40039));
    EXPECT_EQ(line_moves(), 1) << "the solution became the record's line";
    const kifu_node* last = view->Controller()->record().root().line_end();
    EXPECT_EQ(last->notation, "▲１二金打");
    EXPECT_EQ(view->Painter().Ply(), 1) << "the board ends on the solution's last move";
    EXPECT_TRUE(app->ask_to_save);
}

TEST_F(view_advice_fixture, AMateCheckDuringAGameOffersNoAddingAndTheGameGoesOn) {
    load(kMateInOne);
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40035));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    bool add_enabled = true;
    std::string text;
    when_shown<CTsumiDispDialog>([&](CTsumiDispDialog& d) {
        text = d.Text().toStdString();
        add_enabled = d.AddButton()->isEnabled();
        d.accept();
    });
    ASSERT_TRUE(view->OnCommand(40039));
    EXPECT_EQ(text.rfind("1手詰みです", 0), 0u) << text;
    EXPECT_FALSE(add_enabled) << "a game's record takes no solution";
    EXPECT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_EQ(line_moves(), 0);
    EXPECT_TRUE(view->Controller()->busy()) << "the human's turn runs again";
    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }, 10000));
}

} // namespace

namespace {

using namespace view_game_support;

struct view_kento_fixture : view_advice_fixture {
    void TearDown() override {
        if (view && view->Mode() == ViewMode::consideration) view->OnCommand(40037);
        view_advice_fixture::TearDown();
    }
    int rows() { return view->KentoFrame()->CandidateList()->topLevelItemCount(); }
};

TEST_F(view_kento_fixture, ConsiderationListsCandidatesAndTakesTheCountChoice) {
    ASSERT_TRUE(view->OnCommand(40097));
    EXPECT_EQ(view->Mode(), ViewMode::consideration);
    EXPECT_TRUE(view->KentoFrame()->isVisibleTo(frame.get()));
    EXPECT_TRUE(app->ask_to_save);
    ASSERT_TRUE(pump_until([&] { return rows() >= 2; }, 60000)) << "the analysis fills the list";
    EXPECT_EQ(view->KentoFrame()->CandidateList()->topLevelItem(0)->text(0).toStdString(), "最善手");

    QComboBox* count = view->KentoFrame()->findChildren<QComboBox*>().front();
    count->setCurrentIndex(9);
    view->KentoFrame()->OnSettingChanged();
    EXPECT_EQ(kento_table::instance().wanted_count, 10);
    EXPECT_EQ(view->Settings().computer.kento, 9) << "\"10手\" is the setting 9";
    save_window(*view->KentoFrame(), "view_advice_kento.png");

    view->OnCommand(40037);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(view->KentoFrame()->isVisibleTo(frame.get()));
    EXPECT_FALSE(view->Controller()->busy()) << "the analysis stopped";
}

TEST_F(view_kento_fixture, AClickOnTheRecordsOwnContinuationMovesWithoutTheEngine) {
    load("PI\n+\n+7776FU\n-3334FU\n");
    view->OnGotoPly(0, 3);
    ASSERT_TRUE(view->OnCommand(40097));
    view->Controller()->StopAnalysis();
    const move_word next = view->Controller()->record().root().next()->engine_move();
    {
        kento_table& table = kento_table::instance();
        std::lock_guard lock(table.lock);
        table.record.line_count = 1;
        table.record.lines[0].move = next;
    }
    view->OnKentoListClick(0);
    EXPECT_EQ(view->Mode(), ViewMode::consideration);
    EXPECT_EQ(view->Painter().Ply(), 1);
    EXPECT_EQ(line_moves(), 2) << "the record keeps its line";
    EXPECT_EQ(view->Painter().Position().player_kinds[0], GameSetup::kHuman);
    EXPECT_EQ(view->Painter().Position().player_kinds[1], GameSetup::kHuman);
}

TEST_F(view_kento_fixture, AMoveOnAnUnanalysablePositionReturnsToConsideration) {
    // The first player has no king: nothing is analysed, yet a move is made.
    load("P1 *  *  *  *  *  *  *  * -OU\nP2 *  *  *  *  *  *  *  *  * \nP3 *  *  *  *  *  *  *  *  * \n"
         "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
         "P7 *  *  *  *  *  *  *  *  * \nP8 *  *  *  *  *  *  *  *  * \nP9 *  *  *  *  *  *  *  *  * \n"
         "P+00KI\nP-00AL\n+\n");
    ASSERT_TRUE(view->OnCommand(40097));
    ASSERT_EQ(view->Mode(), ViewMode::consideration);
    settle();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(kento_table::instance().analysable);
    shogiban copy(view->Controller()->board());
    move_list moves;
    generate_legal_moves(copy, moves);
    ASSERT_NE(moves.first(), moves.sentinel());
    view->SetMode(ViewMode::consideration_paused);  // as the board input does before it hands the move over
    view->Consideration().ConsiderationMove(moves.first()->move);
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::consideration; }, 10000)) << "not stuck in mode 10";
    EXPECT_EQ(line_moves(), 1);
    EXPECT_EQ(view->Painter().Ply(), 1);
}

} // namespace
