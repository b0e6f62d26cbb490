// Rated games and the seven-game challenge from the menu of the real board view, offscreen: the dialogs answered
// as a user answers them, the game started with its clocks, 投了 at once, and what each mode keeps afterwards.
#include "view_game_support.h"

#include "app/rated_games_controller.h"
#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "play/challenge_dialog.h"
#include "play/rating_dialog.h"

#include <QComboBox>

#include <functional>

namespace {

using namespace view_game_support;

// Once a dialog of the type is the modal window: `before` runs on it, then the button is pressed.
template <class Dialog>
void press_in(int button, std::function<void(Dialog&)> before = {}, bool* seen = nullptr) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, before, seen] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        if (before) before(*dialog);
        if (seen) *seen = true;
        static_cast<QPushButton*>(dialog->Item(button))->click();
    });
    poll->start(10);
}

struct view_rating_fixture : game_window_fixture {
    void SetUp() override { make({1280, 1024}, false); }
    std::string user_file(const std::string& name) {
        std::string bytes;
        if (!read_whole_file(env.user.folder() + name, bytes)) return "<missing>";
        return cp932_to_utf8(to_lf(bytes));
    }
};

TEST_F(view_rating_fixture, FirstUseAsksTheStrengthAndItsCancelWritesNothing) {
    bool asked = false;
    press_in<CRatingInitDialog>(2, {}, &asked);
    ASSERT_TRUE(view->OnCommand(40052));
    EXPECT_TRUE(asked);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    for (const char* name : {"rating.txt", "rating0.txt", "rating1.txt", "rating2.txt"})
        EXPECT_EQ(user_file(name), "<missing>") << name;
}

TEST_F(view_rating_fixture, ASuddenDeathRatedGameIsRatedOnProfileTwo) {
    view->RatedGames().RatingStore().random = [] { return 0; };  // the user moves first, opponent one level up from 200
    press_in<CRatingInitDialog>(1);
    press_in<CRatingDialog>(1, [](CRatingDialog& d) {
        auto* time = qobject_cast<QComboBox*>(d.Item(1175));
        time->setCurrentIndex(2);
        emit time->activated(2);
    });
    ASSERT_TRUE(view->OnCommand(40052));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(box_said("対局開始", "「あなた（200点）（先手） vs 疾風<全戦型>　14級（後手）」\n\nの対局を始めます"));
    const GameClock clock = view->Controller()->GetClock(0);
    EXPECT_EQ(clock.main_time(), 1500);
    EXPECT_EQ(clock.byoyomi(), 0);
    EXPECT_EQ(clock.consideration_count(), 0);
    EXPECT_FALSE(frame->IsCommandEnabled(40038)) << "no take-back in a rated game";

    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return box_said("疾風", "レーティング点が184(-16)点に下がりました"); }, 10000));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_EQ(user_file("rating.txt"), "2\n");
    const std::string profile = user_file("rating2.txt");
    EXPECT_NE(profile.find("\n184 "), std::string::npos) << profile;
    EXPECT_NE(profile.find("200 200 200 200 200 200 疾風<全戦型>　14級 200 0 -1 "), std::string::npos) << profile;
    EXPECT_EQ(user_file("rating0.txt").find("\n200 200 200 200 200 200\n"), 0u) << "the other profiles are set up";
}

TEST_F(view_rating_fixture, AChallengeGameCountsItsResultAndTheDialogComesBack) {
    // The even game is open after a match won at 角落ち; the first-move bit makes the user the first player.
    ASSERT_TRUE(WriteIniString("challenge", "teai", "0", env.ini()));
    ASSERT_TRUE(WriteIniString("challenge", "results00", "0 0 0 -", env.ini()));
    ASSERT_TRUE(WriteIniString("challenge", "results01", "1 1 0 -", env.ini()));
    press_in<CChallengeDialog>(1);
    ASSERT_TRUE(view->OnCommand(40120));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(box_said("対局開始", "「あなた（先手） vs 清瀬沙耶（後手）」\n\nの対局を始めます"));
    EXPECT_EQ(view->Controller()->GetClock(-1).main_time(), 900);
    EXPECT_EQ(view->Controller()->GetClock(-1).byoyomi(), 30);
    EXPECT_EQ(view->Settings().sound.voice, 1) << "the other professional reads the moves";
    EXPECT_FALSE(frame->IsCommandEnabled(40037)) << "a match game is not suspended";

    bool back = false;
    QImage shown;
    press_in<CChallengeDialog>(2, [&](CChallengeDialog& d) { shown = d.grab().toImage(); }, &back);
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return back; }, 10000)) << "the dialog came back after the game";
    EXPECT_EQ(ReadIniString("challenge", "results00", "", env.ini()), "0 0 0 1-");
    // The professional's picture for "1-0" in the corner.
    const QImage picture(QString::fromStdString(std::string(HAYATEBAN_PROGRAM_FOLDER) + "bmp/suzuran/challenge/1_0.bmp"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(shown.pixelColor(100, 100), picture.pixelColor(100, 100));
    std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
    shown.save(HAYATEBAN_TEST_OUTPUT "challenge_dialog_after_game.png");
    EXPECT_EQ(view->Mode(), ViewMode::idle);
}

}  // namespace
