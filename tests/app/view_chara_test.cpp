// Character games, teaching games and play on from a resignation position in the real board view, offscreen,
// with the pictures and weights the build made and the sounds going to a null sink.
#include "view_game_support.h"

#include "analysis/graph_frame.h"
#include "app/game_host.h"
#include "app/view_state.h"
#include "game/levels.h"
#include "platform/file_io.h"
#include "play/chara_play_dialog.h"
#include "play/characters.h"
#include "play/shidou_dialog.h"
#include "play/dialog_test_support.h"
#include "viewing/league_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <fstream>

namespace {

using namespace view_game_support;

// The text of one section of "user.ini" as stored, from its header to the next one.
std::string section_bytes(const std::string& path, const std::string& name) {
    std::string bytes;
    read_whole_file(path, bytes);
    const std::size_t at = bytes.find("[" + name + "]");
    if (at == std::string::npos)
        return {};
    return bytes.substr(at, bytes.find("\n[", at + 1) - at);
}

struct view_chara : game_window_fixture {
    null_audio_sink* sink = nullptr;
    void SetUp() override {
        // No review question after the games (its Yes would go on playing).
        ASSERT_TRUE(WriteIniInt("kifu", "haichaku", 0, env.ini()));
        for (const char* name : {"start", "suzuran", "s061", "s062", "s063", "s064"})
            env.program.file(std::string("wav/suzuran/") + name + ".wav", 64);
        make({1280, 1024}, false);
        sink = dynamic_cast<null_audio_sink*>(&view->Sound().sink());
    }
    std::vector<std::string> played() {
        std::vector<std::string> names;
        for (const std::string& p : sink->played())
            names.push_back(p.substr(env.program.folder().size()));
        return names;
    }
};

TEST_F(view_chara, ACharacterPlaysFirstWithItsStyleInMemoryAndTheDialogComesBackAfterTheGame) {
    ASSERT_TRUE(WriteIniInt("kifuu1", "yose", 60, env.ini()));
    ASSERT_TRUE(WriteIniInt("chara", "psengo", 1, env.ini()));
    ASSERT_TRUE(WriteIniInt("chara", "chara", 7, env.ini()));
    ASSERT_TRUE(WriteIniInt("chara", "level", 0, env.ini()));
    const std::string kifuu1 = section_bytes(env.ini(), "kifuu1");
    const std::string book = view->BookFileName();
    ASSERT_FALSE(kifuu1.empty());
    // The character's own words at the game's end, as make-voices writes them.
    std::ofstream(env.program.file("wav/shira/lines.txt", 0)) << "haya_win\t私の勝ちだ。ありがとうございました。\n";

    press_in<CCharaPlayDialog>(1);
    ASSERT_TRUE(view->OnCommand(40150));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_EQ(frame->MessageText(), "白石が思考中です") << "the status names the character who thinks";
    EXPECT_TRUE(box_said("対局開始", "先手 白石\n\n           vs \n\n後手 あなた\n\nの対局を始めます"));
    EXPECT_EQ(view->Controller()->player_kind(0), GameSetup::kComputer);
    EXPECT_EQ(view->Controller()->GetStyleKey(), "shira");
    const ThinkViewState state = MakeThinkViewState(ViewMode::game_running, view->ModeFlags(), false, "");
    ASSERT_TRUE(state.character_game);
    EXPECT_EQ(TurnPlayStyle(state, FIRST, env.ini()).hataraki, 85) << "the first side plays the character's style";
    EXPECT_EQ(TurnPlayStyle(state, FIRST, env.ini()).GetBookFileName(""), env.program.folder() + "kifuu/shira.hjs");
    ASSERT_TRUE(pump_until([&] { return line_moves() == 1 && view->Mode() == ViewMode::game_running; }, 60000)) << "the character moved";
    EXPECT_EQ(section_bytes(env.ini(), "kifuu1"), kifuu1) << "the user's stored style is untouched";

    frame->show();
    settle();
    const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / "view_chara_game.png").string())));
    EXPECT_TRUE(view->Painter().HasFace()) << "the character beside the board during its game";

    int shown_again = 0;
    press_in<CCharaPlayDialog>(2, &shown_again);
    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return shown_again == 1; }, 10000)) << "the dialog came back for the next game";
    EXPECT_TRUE(box_said("対局終了", "あなた が投了しました\n\n1 手をもちまして 白石 の勝ちです"));
    EXPECT_EQ(frame->Bars().SpeechText(), "白石「私の勝ちだ。ありがとうございました。」")
        << "what the character says at its win stands in the status bar";
    settle();
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(view->ModeFlags().character_game.active);
    EXPECT_FALSE(view->Painter().HasFace()) << "the face goes with the game";
    view->ApplyBoardSize(view->BoardSize() == 0 ? 1 : 0);
    EXPECT_FALSE(view->Painter().HasFace()) << "and does not come back with the next pictures";
    EXPECT_EQ(view->BookFileName(), book);
    EXPECT_EQ(view->Controller()->CurrentBookName(), book) << "the view's book is open again";
    EXPECT_EQ(section_bytes(env.ini(), "kifuu1"), kifuu1);
}

TEST_F(view_chara, GoingOnKeepsTheSavedStateAndStartsFromTheShownPosition) {
    ViewModeFlags::character_game_state& state = view->ModeFlags().character_game;
    state.active = true;
    state.continue_game = true;
    state.saved_book = "/books/before.hjs";
    bool preselected = false;
    when_shown<CCharaPlayDialog>([&](CCharaPlayDialog& d) {
        preselected = qobject_cast<QRadioButton*>(d.Item(1024))->isChecked();
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    ASSERT_TRUE(view->OnCommand(40150));
    EXPECT_TRUE(preselected) << "現在局面 is chosen for the continued game";
    EXPECT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(state.active);
    EXPECT_FALSE(state.continue_game);
    EXPECT_EQ(state.saved_book, "/books/before.hjs") << "the state saved at the first start stays";
    EXPECT_EQ(state.style.komadoku, 30) << "the character's style (葵) is in force";
    view->Controller()->AbortThink();
}

TEST_F(view_chara, CancelAfterAChangeStillStoresTheCharacter) {
    when_shown<CCharaPlayDialog>([](CCharaPlayDialog& d) {
        choose(d.Item(1238), 5);
        static_cast<QPushButton*>(d.Item(2))->click();
    });
    ASSERT_TRUE(view->OnCommand(40150));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_FALSE(view->ModeFlags().character_game.active);
    EXPECT_EQ(ReadIniInt("chara", "chara", -1, env.ini()), 5);
}

TEST_F(view_chara, ATeachingGameAtTheUsersStrengthWithTheNormalGamesHandicap) {
    if (!sink)
        GTEST_SKIP() << "a sound server answered: the sink plays for real";
    view->Games().Play().teai = 2;  // 角落ち chosen in the normal game
    CShidouDialog::SeedGreetings(3);
    when_shown<CShidouDialog>([](CShidouDialog& d) {
        qobject_cast<QCheckBox*>(d.Item(1138))->setChecked(true);
        static_cast<QPushButton*>(d.Item(1))->click();
    });
    ASSERT_TRUE(view->OnCommand(40104));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    ThinkController& c = *view->Controller();
    EXPECT_TRUE(c.teaching());
    EXPECT_EQ(c.record().handicap, 2);
    EXPECT_EQ(c.player_kind(1), GameSetup::kComputer);
    EXPECT_EQ(c.strength(1), LevelRating(16)) << "初段 (row 14) plays level 16";
    EXPECT_TRUE(c.GetClock(SECOND).IsUntimed());
    EXPECT_TRUE(box_said("対局開始", "「あなた（下手） vs 清瀬沙耶（上手）」\n\nの対局を始めます"));
    EXPECT_TRUE(view->EvalGraph()->isVisibleTo(frame.get())) << "形勢の推移 on shows the graph";
    ASSERT_TRUE(pump_until([&] { return sink->played().size() >= 3; }, 5000));
    const std::vector<std::string> sounds = played();
    EXPECT_EQ(sounds[0], "wav/suzuran/suzuran.wav") << "her name when the dialog opened";
    EXPECT_EQ(sounds[1], "wav/suzuran/start.wav");
    EXPECT_TRUE(sounds[2] >= "wav/suzuran/s061.wav" && sounds[2] <= "wav/suzuran/s064.wav") << sounds[2];
    EXPECT_EQ(ReadIniInt("shidou", "keisei", -1, env.ini()), 1);
    c.AbortThink();
}

TEST_F(view_chara, CancellingTheTeachingDialogLeavesItsSection) {
    ASSERT_TRUE(WriteIniInt("shidou", "level", 3, env.ini()));
    const std::string before = section_bytes(env.ini(), "shidou");
    when_shown<CShidouDialog>([](CShidouDialog& d) {
        choose(d.Item(1095), 9);
        choose(d.Item(1231), 1);
        static_cast<QPushButton*>(d.Item(2))->click();
    });
    ASSERT_TRUE(view->OnCommand(40104));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(section_bytes(env.ini(), "shidou"), before);
}

struct resign_case {
    int game;
    bool draw;
    const char* stored;
};

TEST_F(view_chara, PlayOnFromAResignationWinsOrDrawsAndIsRecorded) {
    const std::string record = env.program.folder() + "resigned.kif";
    std::filesystem::copy_file(std::string(HAYATEBAN_TEST_DATA) + "records/resigned.kif", record);
    const resign_case cases[] = {
        {2, false, "-1\r\n-1\r\n1\r\n"},                // the engine, mated, resigns: a win stores 1
        {1, true, "-1\r\n0\r\n1\r\n"},                  // a draw stores 0
    };
    for (const resign_case& c : cases) {
        app->ask_to_save = false;
        view->OpenKifuFile(record);
        ASSERT_EQ(line_moves(), 1);
        view->ModeFlags().resign_challenge.game = c.game;
        view->ModeFlags().resign_challenge.winner_side = FIRST;
        g_boxes.clear();
        // The league list comes back after the challenge; it is left at once.
        int lists = 0;
        press_in<CJuniKansyoSelectDialog>(IDCANCEL, &lists);
        send_message(view->handle(), UM_RESIGN_CHALLENGE, 0, 0);
        ASSERT_EQ(view->Mode(), ViewMode::game_running) << c.game;
        ThinkController& ctl = *view->Controller();
        EXPECT_EQ(ctl.player_kind(0), GameSetup::kHuman) << "the user takes the side that moved last";
        EXPECT_EQ(ctl.strength(1), LevelRating(28));
        EXPECT_TRUE(ctl.GetClock(FIRST).IsUntimed());
        EXPECT_TRUE(box_said("対局開始", "「あなた（先手） vs 疾風<全戦型> 七段（後手）」\n\nの対局を始めます"));
        EXPECT_EQ(frame->windowTitle().toStdString(), "投了局面からチャレンジ - 疾風16");
        EXPECT_FALSE(frame->IsCommandEnabled(40038)) << "no take-back in the challenge";
        if (c.draw) {
            ctl.AbortThink();
            view->OnGameOver(kNoLoser, reason_repetition);
        }
        ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && lists == 1; }, 60000)) << c.game;
        std::string bytes;
        ASSERT_TRUE(read_whole_file(env.user.folder() + "toryofight.dat", bytes));
        EXPECT_EQ(bytes, c.stored) << c.game;
        EXPECT_EQ(box_said("対局終了", "疾風<全戦型> 七段 が投了しました\n\n1 手をもちまして あなた の勝ちです\n\n"
                                       "疾風（七段）に勝利しました！"),
                  !c.draw);
        EXPECT_FALSE(view->ModeFlags().resign_challenge.active);
        EXPECT_TRUE(frame->IsCommandEnabled(40014)) << "the thinking window's command is back";
    }
}

}  // namespace
