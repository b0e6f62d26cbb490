/*
 * Sets up three kinds of special game and carries out their steps at a game's end. Each handler
 * checks the view mode, collects its choices, fills a game_start and passes it to StartGame. What
 * must outlast the handler is kept in the mode flags: character_game holds the style and the
 * user's book path, resign_challenge the running challenge. At a game's end ModeResultText adds to
 * the result text and records a challenge, and RunNextGame then starts the following character
 * game or brings the viewer's list back.
 */
#include "app/character_games_controller.h"

#include "app/debug_dialog.h"
#include "app/frame_bars.h"
#include "app/game_host.h"
#include "app/view_host.h"
#include "app/voice_player.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "game/link_referee.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "play/chara_play_dialog.h"
#include "play/characters.h"
#include "play/game_loop.h"
#include "play/shidou_dialog.h"
#include "play/teaching.h"
#include "play/trophy_dialog.h"
#include "training/trophy_hook.h"
#include "viewing/toryo_fight.h"

namespace {

constexpr int kViewingListCommand = 40186;  // the title-match and league viewer's game list
constexpr int kThinkWindowCommand = 40014;

}  // namespace

// Serves both a fresh game and one that goes on from the last position; continue_game tells them
// apart. RunNextGame calls it again after each character game, so a series of games lasts until
// the dialog is cancelled or a start is refused.
void CharacterGamesController::OnCharacterGame() {
    ThinkController* think = v.think;
    if (v.modes.Mode() != ViewMode::idle || !think)
        return;
    ViewModeFlags::character_game_state& state = v.modes.ModeFlags().character_game;
    const bool continuing = state.continue_game;
    // Used up before the dialog opens, so a cancelled dialog cannot make the next, unrelated game
    // start from the shown position.
    state.continue_game = false;

    CCharaPlayDialog dialog(UserIniPath(), GetProgramFolder(), &v.widget);
    dialog.LoadSettings();
    // Overrides the loaded setting: a game that goes on has to start from the position on the
    // board.
    if (continuing)
        dialog.Settings().from_current = 1;
    bool started = false;
    if (dialog.exec() == QDialog::Accepted) {
        const CharaSettings& s = dialog.Settings();
        const game_loop_options options = GameLoopOptions(v.settings(), GetProgramFolder(), g_link_enabled);
        game_start start;
        start.from_current = s.from_current == 1;
        start.teai = s.teai;
        start.setup = CharacterGameSetup(s, {v.game().RecordHandicap(), options.ponder, options.search_threads});
        start.background = start.setup.style_key + "/4";
        start.greet = false;
        start.start_message = StartMessageText(start.setup.name, start.setup.handicap);
        // The character's style reaches the engine in memory only: the user's stored styles stay as they are.
        if (!continuing)
            state.saved_book = v.book_file;
        // Set and synced before StartGame, so the style is in place when the game begins. A
        // continued game keeps the book path saved by the first one, because v.book_file may name
        // another book by then.
        state.active = true;
        state.style = CharacterStyle(s.chara, s.CharacterSide(), GetProgramFolder());
        v.modes.SyncThinkViewState();
        started = v.game().StartGame(start);
    }
    // Saved after a cancel as well, unlike in the teaching game, which saves its settings only
    // once they are accepted.
    dialog.SaveSettings();
    // A cancelled or refused start ends the character game (also one that was to go on).
    if (!started && state.active)
        EndCharacterGame();
}

// The flags go down and are synced before the book is reopened, so the user's book does not come
// back under a character's style.
void CharacterGamesController::EndCharacterGame() {
    ViewModeFlags::character_game_state& state = v.modes.ModeFlags().character_game;
    state.active = false;
    state.continue_game = false;
    v.modes.SyncThinkViewState();
    if (!state.saved_book.empty() && v.think) {
        v.book_file = state.saved_book;
        v.think->ReopenCurrentBook(state.saved_book);
    }
    // An empty path means there is no book to bring back, so a second call leaves the book in use
    // alone.
    state.saved_book.clear();
}

void CharacterGamesController::ContinueCharacterGame() {
    v.modes.ModeFlags().character_game.continue_game = true;
    OnCharacterGame();
}

void CharacterGamesController::OnTeachingGame() {
    if (v.modes.Mode() != ViewMode::idle || !v.think)
        return;
    CShidouDialog dialog(UserIniPath(), GetProgramFolder(), [this](const std::string& name) { v.voices->QueueWav(name); },
                         &v.widget);
    dialog.LoadSettings();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ShidouSettings& s = dialog.Settings();
    const bool from_current = s.from_current == 1;
    // Only a start from the shown position can lack a king, so the test is made here and
    // check_king is turned off below. The return comes before SaveSettings: a refused position
    // leaves the stored settings unchanged.
    if (from_current && !(v.painter.HasKing(FIRST) && v.painter.HasKing(SECOND))) {
        message_box("玉が片方しか存在しません");
        return;
    }
    dialog.SaveSettings();
    const game_loop_options options = GameLoopOptions(v.settings(), GetProgramFolder(), g_link_enabled);
    const int teai = v.normal_game().teai;
    game_start start;
    start.from_current = from_current;
    start.teai = teai;
    start.check_king = false;
    // The game's handicap is the one set up: the normal game's afresh, the record's from the shown position.
    start.setup = TeachingGameSetup(s, from_current ? v.game().RecordHandicap() : teai, options.ponder,
                                    options.search_threads);
    start.background = start.setup.style_key + "/4";
    start.greeting_after = "wav/" + dialog.GetGreetingVoice();
    start.start_message = QuotedStartMessage(start.setup.name, start.setup.handicap);
    start.show_eval_graph = s.keisei == 1;
    // The clip is played only when the game has really started.
    if (v.game().StartGame(start))
        v.voices->PlayCharacterClip("reset", true);
}

void CharacterGamesController::OnResignChallenge() {
    if ((v.modes.Mode() != ViewMode::idle && v.modes.Mode() != ViewMode::game_viewing) || !v.think)
        return;
    // Gives the ply to play on from and the side the user takes.
    const std::optional<toryo_fight_start> where = ToryoFightStart(v.think->record());
    if (!where)
        return;  // a record without a move has no resignation to play on from
    // Must come before StartGame: from_current below takes the position shown at that moment.
    v.goto_ply(where->ply, 3);
    if (v.side.kifu_frame)
        v.side.kifu_frame->Rebuild();
    // The thinking window and the graphs stay away during the challenge.
    if (FrameBars* bars = v.bars) {
        bars->CheckCommand(kThinkWindowCommand, false);
        // The commands stay disabled for the length of the challenge; ModeResultText enables the
        // same three again, so the two lists must match.
        for (int id : {kThinkWindowCommand, int(game_cmd::eval_graph), int(game_cmd::analysis_graph)})
            bars->EnableCommand(id, false);
    }
    if (CDebugDialog* log = GetDebugWindow())
        log->hide();

    const game_loop_options options = GameLoopOptions(v.settings(), GetProgramFolder(), g_link_enabled);
    game_start start;
    start.from_current = true;
    start.check_king = false;
    // The challenge starts without the question about saving the record.
    start.ask_save = false;
    start.setup = ToryoFightSetup(where->user_side, options.ponder, options.search_threads);
    start.title = kToryoFightTitle;
    start.start_message = QuotedStartMessage(start.setup.name, 0);
    start.no_help = true;
    ViewModeFlags::resign_challenge_state& challenge = v.modes.ModeFlags().resign_challenge;
    // Raised before StartGame so that code running during the start already sees a challenge, and
    // taken back if the start is refused.
    challenge.active = true;
    if (!v.game().StartGame(start))
        challenge.active = false;
}

// Leaves the text as it is unless a challenge is active. The menu commands come back first, so
// they are restored even when nothing is to be recorded.
void CharacterGamesController::ModeResultText(std::string& text) {
    const ViewModeFlags::resign_challenge_state& challenge = v.modes.ModeFlags().resign_challenge;
    if (!challenge.active)
        return;
    if (FrameBars* bars = v.bars)
        for (int id : {kThinkWindowCommand, int(game_cmd::eval_graph), int(game_cmd::analysis_graph)})
            bars->EnableCommand(id, true);
    // A negative number means the challenge belongs to no numbered game: with -1 no win text is
    // added and no file is written.
    if (challenge.game < 0)
        return;
    // The winner is read from the last node of the record's line; the challenge counts as won when
    // that side equals winner_side.
    const bool won =
        ToryoFightWon(v.think->record().root().line_end()->result_winner(), challenge.winner_side);
    if (won)
        text += std::string("\n\n") + kToryoFightWinText;
    // Losses are recorded too, with won false. A failed save only shows a message; the result text
    // stays as built.
    ToryoFightRecord record(GetUserFolder() + kToryoFightFile);
    if (!record.SaveToryoFight(challenge.game, won))
        message_box(kToryoFightSaveFailed);
}

void CharacterGamesController::ShowTrophy(int level, const std::string& text) {
    CTrophyDialog dialog(level, text, GetProgramFolder(), &v.widget);
    dialog.exec();
}

// The function captures no controller, so it may be called whatever becomes of one; the caller
// supplies the parent window.
void CharacterGamesController::InstallTrophyWindow() {
    SetTrophyShower([](int count, const std::string& text, QWidget* parent) {
        CTrophyDialog dialog(count, text, GetProgramFolder(), parent);
        dialog.exec();
    });
}

void CharacterGamesController::RunNextGame(const ViewModeFlags& ended) {
    // The old game is ended first: that puts the user's book back in v.book_file, which
    // OnCharacterGame then saves again for the next game. Without this step the path saved could
    // be that of the character's book.
    if (ended.character_game.active) {
        EndCharacterGame();
        OnCharacterGame();
    }
    // The league list comes back after the game's end has finished (posted, not run inside it).
    if (ended.resign_challenge.active && v.handles_command(kViewingListCommand))
        post_message(v.handle, WM_COMMAND, kViewingListCommand);
}
