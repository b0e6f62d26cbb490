#include "app/rated_games_controller.h"

#include "app/view_host.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "play/challenge_dialog.h"
#include "play/game_loop.h"
#include "play/rating_dialog.h"

#include <QTimer>

#include <cstdio>

namespace {

// The record's winner: the result node at the end of the current line (1 first player, 2 second, else none).
int line_winner(ThinkController& controller) {
    kifu_node* end = controller.record().root().line_end();
    return end ? end->result_winner() : 0;
}

}  // namespace

void RatedGamesController::OnChallengeMatch() {
    if (v.modes.Mode() != ViewMode::idle || !v.think) return;
    CChallengeDialog dialog(UserIniPath(), GetProgramFolder(), &v.widget);
    if (dialog.exec() != QDialog::Accepted) return;
    const ChallengeRecords& records = dialog.Records();
    const game_loop_options options = GameLoopOptions(v.settings(), GetProgramFolder(), false);

    game_start start;
    start.setup = records.MakeGameSetup(options.ponder, options.search_threads);
    start.teai = start.setup.handicap;
    start.background = start.setup.style_key + "/4";
    start.start_message = MatchStartMessage(start.setup.name, start.setup.handicap);
    // No hint, take-back, kokose or suspend in a match game.
    start.no_help = true;
    // The engine plays the professional from its first move: the match state comes before the start.
    ViewModeFlags::dojo_state& dojo = v.modes.ModeFlags().dojo;
    const ViewModeFlags::dojo_state before = dojo;
    dojo.active = true;
    dojo.opponent = records.professional;
    dojo.handicap = records.handicap;
    dojo.user_side = records.UserSide();
    dojo.problem = -1;
    v.modes.SyncThinkViewState();
    if (!v.game().StartGame(start)) {
        dojo = before;
        v.modes.SyncThinkViewState();
        return;
    }
    // The voices of the game: the professionals chosen in the two voice lists.
    const auto voice_of = [](const std::string& key, int keep) {
        return key == "suzuran" ? 0 : key == "ajisai" ? 1 : keep;
    };
    v.settings().sound.voice = voice_of(dialog.ReadAloudKey(), v.settings().sound.voice);
    v.settings().sound.voice_byou = voice_of(dialog.ByoyomiKey(), v.settings().sound.voice_byou);
}

void RatedGamesController::OnRatingGame() {
    if (v.modes.Mode() != ViewMode::idle || !v.think) return;
    // Profiles that are missing get the initial strength; a cancel writes nothing.
    if (!m_rating.Load()) {
        const int value = AskInitialRating(&v.widget);
        if (value < 0) return;
        for (int p = 0; p < kRatingProfileCount; ++p)
            if (!m_rating.IsSetUp(p)) m_rating.SetUpProfile(p, value);
        m_rating.Save();
    }
    {
        CRatingDialog dialog(m_rating, &v.widget);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    const game_loop_options options = GameLoopOptions(v.settings(), GetProgramFolder(), false);
    game_start start;
    start.setup = m_rating.MakeGameSetup(options.ponder, options.search_threads);
    start.start_message = MatchStartMessage(start.setup.name, 0);
    start.no_help = true;
    v.modes.ModeFlags().rated.active = true;
    m_rating.rated = true;
    v.modes.SyncThinkViewState();
    if (!v.game().StartGame(start)) {
        v.modes.ModeFlags().rated.active = false;
        m_rating.rated = false;
        v.modes.SyncThinkViewState();
    }
}

void RatedGamesController::ChallengeGameOver() {
    const ViewModeFlags::dojo_state& dojo = v.modes.ModeFlags().dojo;
    if (!dojo.active || dojo.problem != -1) return;
    CChallengeDialog::RecordGameResult(UserIniPath(), GetProgramFolder(), dojo.opponent, dojo.handicap,
                                       line_winner(*v.think), dojo.user_side, &v.widget);
    // The dialog comes back with the updated match once the game's end is through.
    QTimer::singleShot(0, &v.widget, [this] { OnChallengeMatch(); });
}

void RatedGamesController::RatedGameOver() {
    if (!v.modes.ModeFlags().rated.active || v.modes.ModeFlags().next_move_battle.active) return;
    m_rating.rated = false;
    const int r = m_rating.ResultForUser(line_winner(*v.think));
    const int change = m_rating.UpdateAfterGame(r, v.think->record());
    const int overall = m_rating.records[m_rating.current].ratings[RATING_OVERALL];
    char text[128];
    if (r > 0) {
        std::snprintf(text, sizeof text, "レーティング点が%d(+%d)点に上がりました", overall, change);
        message_box(text);
    } else if (r < 0) {
        std::snprintf(text, sizeof text, "レーティング点が%d(-%d)点に下がりました", overall, change);
        message_box(text);
    }
    m_rating.ChooseNextOpponent();
    m_rating.Save();
}
