// CHayaView: character games (40150), teaching games (40104), the trophy window and play on from a resignation
// position (UM_RESIGN_CHALLENGE), with their steps at a game's end.
#include "app/haya_view.h"

#include "app/debug_dialog.h"
#include "app/main_frame.h"
#include "display/kifu_frame.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "play/chara_play_dialog.h"
#include "play/characters.h"
#include "play/shidou_dialog.h"
#include "play/teaching.h"
#include "play/trophy_dialog.h"
#include "training/trophy_hook.h"
#include "viewing/toryo_fight.h"

namespace {

constexpr int kViewingListCommand = 40186;  // the title-match and league viewer's game list
constexpr int kThinkWindowCommand = 40014;

}  // namespace

game_loop_options CHayaView::GameOptions() {
    // The result is dropped on purpose: the call has to come before m_game_host is dereferenced.
    Game();
    return m_game_host->Options();
}

void CHayaView::OnCharacterGame(int) {
    if (m_mode != ViewMode::idle || !m_think)
        return;
    ViewModeFlags::character_game_state& state = m_flags.character_game;
    const bool continuing = state.continue_game;
    // Cleared as soon as it is read, so a cancelled dialog cannot turn a later, separate game into
    // a continued one.
    state.continue_game = false;

    CCharaPlayDialog dialog(UserIniPath(), GetProgramFolder(), this);
    dialog.LoadSettings();
    // Must follow LoadSettings, which would otherwise overwrite it with the stored choice.
    if (continuing)
        dialog.Settings().from_current = 1;
    bool started = false;
    if (dialog.exec() == QDialog::Accepted) {
        const CharaSettings& s = dialog.Settings();
        const game_loop_options options = GameOptions();
        game_start start;
        start.from_current = s.from_current == 1;
        start.teai = s.teai;
        start.setup = CharacterGameSetup(s, {Game().RecordHandicap(), options.ponder, options.search_threads});
        start.background = start.setup.style_key + "/4";
        start.greet = false;
        start.start_message = StartMessageText(start.setup.name, start.setup.handicap);
        // The character's style reaches the engine in memory only: the user's stored styles stay as they are.
        if (!continuing)
            state.saved_book = m_book_file;
        // The flag and the style are set and passed on before StartGame, so they are already in
        // force when the game begins. A continued game skips the line above and keeps the book
        // name saved by the first game.
        state.active = true;
        state.style = CharacterStyle(s.chara, s.CharacterSide(), GetProgramFolder());
        SyncThinkViewState();
        started = Game().StartGame(start);
    }
    // Runs after a cancel too, unlike in OnTeachingGame, where only an accepted dialog is stored.
    dialog.SaveSettings();
    // A cancelled or refused start ends the character game (also one that was to go on).
    if (!started && state.active)
        EndCharacterGame();
}

// Undoes what OnCharacterGame set up. The flags are cleared and passed on first, then the earlier
// book is reopened. An empty saved_book means there is nothing to restore.
void CHayaView::EndCharacterGame() {
    ViewModeFlags::character_game_state& state = m_flags.character_game;
    state.active = false;
    state.continue_game = false;
    SyncThinkViewState();
    if (!state.saved_book.empty() && m_think) {
        m_book_file = state.saved_book;
        m_think->ReopenCurrentBook(m_book_file);
    }
    // Emptied so that a second call does not reopen the book again.
    state.saved_book.clear();
}

// The flag must be set before the call, because OnCharacterGame reads it once its mode check has
// passed and then starts from the current position.
void CHayaView::ContinueCharacterGame() {
    m_flags.character_game.continue_game = true;
    OnCharacterGame(40150);
}

void CHayaView::OnTeachingGame(int) {
    if (m_mode != ViewMode::idle || !m_think)
        return;
    CShidouDialog dialog(UserIniPath(), GetProgramFolder(), [this](const std::string& name) { QueueWav(name); },
                         this);
    dialog.LoadSettings();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ShidouSettings& s = dialog.Settings();
    const bool from_current = s.from_current == 1;
    // A game from the shown position needs both kings on the board, so a mating problem with one
    // king is turned down. The test stands before SaveSettings, so a refused choice is not stored.
    if (from_current && !(m_painter.HasKing(FIRST) && m_painter.HasKing(SECOND))) {
        message_box("玉が片方しか存在しません");
        return;
    }
    dialog.SaveSettings();
    const game_loop_options options = GameOptions();
    game_start start;
    start.from_current = from_current;
    start.teai = m_play.teai;
    // The shown position has already been tested for both kings above.
    start.check_king = false;
    // The game's handicap is the one set up: the normal game's afresh, the record's from the shown position.
    start.setup = TeachingGameSetup(s, from_current ? Game().RecordHandicap() : m_play.teai, options.ponder,
                                    options.search_threads);
    start.background = start.setup.style_key + "/4";
    start.greeting_after = "wav/" + dialog.GetGreetingVoice();
    start.start_message = QuotedStartMessage(start.setup.name, start.setup.handicap);
    start.show_eval_graph = s.keisei == 1;
    // The clip plays only if the game really started.
    if (Game().StartGame(start))
        PlayCharacterClip("reset", true);
}

// Plays on from the position where the last game was resigned. It returns 0 in every case, so the
// sender cannot tell a refusal from a start.
lresult_t CHayaView::OnResignChallenge(wparam_t, lparam_t) {
    if ((m_mode != ViewMode::idle && m_mode != ViewMode::game_viewing) || !m_think)
        return 0;
    const std::optional<toryo_fight_start> where = ToryoFightStart(m_think->record());
    if (!where)
        return 0;  // a record without a move has no resignation to play on from
    // Has to come before StartGame, since from_current below takes the position this puts on the
    // board.
    OnGotoPly(where->ply, 3);
    if (m_kifu_frame)
        m_kifu_frame->Rebuild();
    // The thinking window and the graphs stay away during the challenge.
    if (m_frame) {
        m_frame->CheckCommand(kThinkWindowCommand, false);
        // CharaModeResult enables these three again when the challenge ends.
        for (int id : {kThinkWindowCommand, int(game_cmd::eval_graph), int(game_cmd::analysis_graph)})
            m_frame->EnableCommand(id, false);
    }
    if (CDebugDialog* log = GetDebugWindow())
        log->hide();

    const game_loop_options options = GameOptions();
    game_start start;
    start.from_current = true;
    start.check_king = false;
    start.ask_save = false;
    start.setup = ToryoFightSetup(where->user_side, options.ponder, options.search_threads);
    start.title = kToryoFightTitle;
    start.start_message = QuotedStartMessage(start.setup.name, 0);
    start.no_help = true;
    // Set before StartGame so that the flag already holds while the game starts, and taken back if
    // the start is refused.
    m_flags.resign_challenge.active = true;
    if (!Game().StartGame(start))
        m_flags.resign_challenge.active = false;
    return 0;
}

// Adds the challenge's outcome to the result text at the end of a game. Other games leave at the
// first test with the text unchanged.
void CHayaView::CharaModeResult(std::string& text) {
    const ViewModeFlags::resign_challenge_state& challenge = m_flags.resign_challenge;
    if (!challenge.active)
        return;
    if (m_frame)
        for (int id : {kThinkWindowCommand, int(game_cmd::eval_graph), int(game_cmd::analysis_graph)})
            m_frame->EnableCommand(id, true);
    // A negative number means there is no listed game to record the result for. The commands above
    // are enabled before this test, so they return in that case too.
    if (challenge.game < 0)
        return;
    // Compares the winner at the end of the main line with the side the challenge has stored.
    const bool won = ToryoFightWon(m_think->record().root().line_end()->result_winner(), challenge.winner_side);
    if (won)
        text += std::string("\n\n") + kToryoFightWinText;
    ToryoFightRecord record(GetUserFolder() + kToryoFightFile);
    // A loss is saved as well as a win, and only a failed save brings up a message.
    if (!record.SaveToryoFight(challenge.game, won))
        message_box(kToryoFightSaveFailed);
}

void CHayaView::ShowTrophy(int level, const std::string& text) {
    CTrophyDialog dialog(level, text, GetProgramFolder(), this);
    dialog.exec();
}

void CHayaView::InstallTrophyWindow() {
    // The lambda captures nothing, so it does not depend on this view staying alive. The caller
    // supplies the parent window.
    SetTrophyShower([](int count, const std::string& text, QWidget* parent) {
        CTrophyDialog dialog(count, text, GetProgramFolder(), parent);
        dialog.exec();
    });
}

void CHayaView::CharaRunNextGame(const ViewModeFlags& ended) {
    if (ended.character_game.active) {
        // Ending first puts the earlier book name back, so the next OnCharacterGame saves that one
        // and not the finished game's. It also clears continue_game, so the dialog opens for a
        // fresh game.
        EndCharacterGame();
        OnCharacterGame(40150);
    }
    // The league list comes back after the game's end has finished (posted, not run inside it).
    if (ended.resign_challenge.active && HandlesCommand(kViewingListCommand))
        post_message(handle(), WM_COMMAND, kViewingListCommand);
}
