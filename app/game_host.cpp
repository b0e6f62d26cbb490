#include "app/game_host.h"

#include "analysis/graph_frame.h"
#include "analysis/kento_frame.h"
#include "app/character_games_controller.h"
#include "app/consideration_controller.h"
#include "app/debug_dialog.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/rated_games_controller.h"
#include "app/remote_link_controller.h"
#include "app/story_controller.h"
#include "app/training_controller.h"
#include "app/voice_player.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/link_referee.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "play/move_voice.h"
#include "play/normal_game.h"
#include "res/command_table.h"

#include <QString>

#include <chrono>
#include <thread>

GameHost::GameHost(CHayaView& view) : v(view), m_caption(kGameOverCaption) {}

GameHost::~GameHost() = default;

GameLoop& GameHost::Loop() {
    if (!m_game)
        m_game = std::make_unique<GameLoop>(*this, *v.Controller(), v.handle());
    return *m_game;
}

// ---- the normal game and the clock

void GameHost::OnNormalGame(int id) {
    if (!v.Controller())
        return;
    const int from_current = id == 40034 ? 0 : id == 40035 ? 1 : -1;
    RunNormalGameCommand(Loop(), m_play, UserIniPath(), v.Mode(), from_current, &v);
}

void GameHost::RunClockOnce() {
    if (!m_game)
        return;
    m_game->tick_stamp = 0;
    m_game->OnTimer(TIMER_GAME_CLOCK);
}

// ---- the view as the loop sees it

game_loop_options GameHost::Options() {
    return GameLoopOptions(v.Settings(), GetProgramFolder(), g_link_enabled);
}

const ViewModeFlags& GameHost::ModeFlags() { return v.ModeFlags(); }

void GameHost::ModeGameOver(int, int) {
    v.RatedGames().ChallengeGameOver();
    v.RatedGames().RatedGameOver();
    v.Training().TrainingGameOver();
    v.NextMoveGameOver();
    v.Story().StoryGameOver();
}

void GameHost::ClearModeFlags() {
    v.ModeFlags().ClearFlags();
    v.SyncThinkViewState();
}

ViewMode GameHost::Mode() { return v.Mode(); }

// The painter shows by the view mode (its clock panels are drawn in idle and game modes).
void GameHost::SetMode(ViewMode mode) {
    v.SetMode(mode);
    v.Painter().SetMode(mode);
}

void GameHost::SetAskToSave(bool on) {
    if (CHayaApp* app = CHayaApp::Instance())
        app->ask_to_save = on;
}

void GameHost::EnableCommand(int id, bool on) {
    if (v.Frame())
        v.Frame()->EnableCommand(id, on);
}

void GameHost::SetButtonIndeterminate(int id, bool on) {
    if (v.Frame())
        v.Frame()->SetButtonIndeterminate(id, on);
}

void GameHost::EnableMenuSet(bool enabled) { v.EnableMenuSet(enabled); }

void GameHost::SetToolbarIndeterminate(bool on) { v.SetToolbarIndeterminate(on); }

void GameHost::CheckCommand(int id, bool on) {
    if (v.Frame())
        v.Frame()->CheckCommand(id, on);
}

void GameHost::UpdateTurnPane() { v.UpdateTurnPane(); }

void GameHost::SetStatusText(const std::string& text) { v.SetStatusText(text); }

void GameHost::SetTitleForGame(bool from_current) {
    m_game_from_position = from_current;
    if (!v.Frame())
        return;
    const std::string title = from_current && !v.KifuFileName().empty() ? v.KifuFileName() + " * - 疾風16"
                                                                         : "新規棋譜 - 疾風16";
    v.Frame()->setWindowTitle(QString::fromStdString(title));
}

void GameHost::SetTitle(const std::string& title) {
    m_game_from_position = false;  // the modes' games, which name their own title
    if (v.Frame())
        v.Frame()->setWindowTitle(QString::fromStdString(title));
}

void GameHost::PaintPump() { repaint_now(v.handle()); }

void GameHost::PlaySound(const std::string& path, SoundMode mode) { v.Sound().Play(path, mode); }

void GameHost::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::int64_t GameHost::TickCount() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GameHost::BeginWaitCursor() { m_wait = std::make_unique<wait_cursor>(); }

void GameHost::EndWaitCursor() { m_wait.reset(); }

// ---- the board painter: the position shown, its players and its drawing

int GameHost::PainterSide() { return v.Painter().Side(); }

int GameHost::PainterPly() { return v.Painter().Ply(); }

int GameHost::PainterLastPly() { return v.Painter().LastPly(); }

int GameHost::PainterPlayerKind(int index) { return v.Painter().Position().player_kinds[index]; }

void GameHost::SetPainterPlayerKind(int index, int kind) { v.Painter().Position().player_kinds[index] = kind; }

void GameHost::SetPainterPlayers(const std::array<std::string, 2>& names, const std::array<int, 2>& kinds) {
    v.Painter().SetNames(names[0], names[1]);
    v.Painter().SetPlayerKinds(kinds[0], kinds[1]);
}

bool GameHost::Flipped() { return v.Flipped(); }

void GameHost::FlipBoard() { v.OnFlipBoard(cmd::view_flip); }

void GameHost::ShowMoveMade(move_word move, int mover, bool animate, kifu_node* node) {
    v.Painter().ShowMove(move, mover, animate, false);
    if (v.KifuFrame() && node)
        v.KifuFrame()->AddMoveRow(*node, true);
    v.UpdateGraph(false);
    v.UpdateGraph(true);
    repaint_now(v.handle());
}

int GameHost::MoveSoundKind() { return v.Painter().MoveSoundKind(); }

bool GameHost::CheckPosition() { return v.Painter().HasKing(FIRST) && v.Painter().HasKing(SECOND); }

void GameHost::GotoPly(int ply) {
    v.Painter().GotoPly(ply);
    Redraw();
}

void GameHost::ResetToCurrentPly() { v.Painter().ResetToCurrentPly(); }

void GameHost::Redraw() {
    v.Painter().Redraw();
    v.update();
}

void GameHost::DrawClock(int) { v.update(v.Painter().DrawClock()); }

void GameHost::SetSuspendedGame(bool suspended) { v.Painter().SetSuspendedGame(suspended); }

void GameHost::ReturnHeldPiece() { v.Painter().Position().ReturnHeldPiece(); }

void GameHost::SetPainterMode(ViewMode mode) { v.Painter().SetMode(mode); }

void GameHost::ReloadPictures(const std::string&) { v.ReloadBoardPictures(); }

void GameHost::SetBackground(const std::string& name) {
    const GraphicSettings& graphic = v.Settings().graphic;
    v.Painter().SetBackground(v.BoardSize(), graphic.moji, graphic.narigoma != 0, graphic.bg, name);
    v.update();
}

void GameHost::ClearDrag() { v.ClearDrag(); }

// ---- the record window, the graphs and the thinking log follow the game's line

void GameHost::SelectPly(int ply) {
    if (v.KifuFrame())
        v.KifuFrame()->SelectPly(ply);
}

void GameHost::TruncateAfter(int ply) {
    if (v.KifuFrame())
        v.KifuFrame()->TruncateAfter(ply);
}

bool GameHost::AskSaveKifu(int string) {
    return v.AskBeforeDiscard(string == 5 ? kifu_text_ask_save_rest : kifu_text_ask_save);
}

bool GameHost::AskCommitBook() { return v.AskCommitBook(); }

void GameHost::UpdateGraph(bool analysis) { v.UpdateGraph(analysis); }

void GameHost::HideGraphs() {
    v.DismissEvalGraph();
    v.DismissAnalysisGraph();
}

void GameHost::ClearThinkingLog() { ClearDebugLog(); }

void GameHost::ShowEvalGraph(const std::vector<GraphRow>& rows, int side) {
    if (!v.EvalGraph())
        return;
    v.EvalGraph()->SetRows(rows);
    v.EvalGraph()->SetSide(side);
    v.ShowEvalGraph();
}

void GameHost::HideEvalGraph() { v.DismissEvalGraph(); }

void GameHost::ShowEvalGraphWindow() { v.ShowEvalGraph(); }

std::array<std::string, 2> GameHost::StyleTexts() { return StoredStyleTexts(UserIniPath()); }

// ---- voices

std::string GameHost::CharacterVoiceFolder(const std::string& key) {
    return CharacterVoiceSubfolder(key, v.Voices().VoiceFolder());
}

void GameHost::QueueMoveVoice(const std::string& notation) { v.Voices().QueueMoveVoice(notation); }

void GameHost::SpeakAfterMove() { v.Voices().SpeakAfterMove(); }

void GameHost::SpeakAfterEngineMove() { v.Voices().SpeakAfterEngineMove(); }

void GameHost::SpeakGameEnd() { v.Voices().SpeakGameEnd(); }

// ---- the remote link

void GameHost::LinkGameStarts(const std::array<int, 2>& kinds) { v.RemoteLink().GameStarts(kinds); }

void GameHost::LinkSendUserMove(const std::array<int, 2>& kinds, int mover, move_word move) {
    v.RemoteLink().SendUserMove(kinds, mover, move);
}

void GameHost::LinkSendEngineMove(int mover, move_word move) { v.RemoteLink().SendEngineMove(mover, move); }

void GameHost::LinkPoll() { v.RemoteLink().Poll(); }

void GameHost::LinkGameOver(int loser) { v.RemoteLink().GameOver(loser); }

bool GameHost::LinkAllowsTakeBack() { return v.RemoteLink().AllowsTakeBack(); }

bool GameHost::LinkAllowsLocalMove() { return v.RemoteLink().AllowsLocalMove(); }

// ---- the modes

void GameHost::RunNormalGameFromShownPosition() { OnNormalGame(40035); }

void GameHost::OnHintDone() { v.OnHintDone(); }

void GameHost::ResumeConsideration(int mover) { v.Consideration().ResumeConsideration(mover); }

void GameHost::UpdateCandidates(const analysis_record& record) {
    if (v.KentoFrame())
        v.KentoFrame()->UpdateCandidates(record);
}

void GameHost::HideConsideration() { v.Consideration().HideConsideration(); }

void GameHost::ModeResultText(int loser, int reason, std::string& text) {
    v.Training().TrainingResultText(text);
    v.CharacterGames().ModeResultText(text);
    std::string caption;
    v.Story().StoryResultText(loser, text, caption);
    m_caption = kGameOverCaption;
    v.NextMoveResultText(loser, reason, text, m_caption);
}

std::optional<game_over> GameHost::ModeRuleBeforeRepetition() {
    if (std::optional<game_over> story = v.Story().StoryMoveRule())
        return story;
    if (std::optional<game_over> judged = v.NextMoveRule())
        return judged;
    return v.Training().TrainingMoveRule();
}

// Story mode: the answer line's replies and the judged answer's box.
const joban_hash* GameHost::BookContext() { return v.Story().StoryBookContext(); }

void GameHost::ModeResultCaption(int loser, int, std::string& caption) {
    std::string text;
    v.Story().StoryResultText(loser, text, caption);
    // The next-move modes' caption, set with their text ("" for no box).
    if (m_caption != kGameOverCaption)
        caption = m_caption;
}

void GameHost::StartGivenMove() { v.Training().TrainingGivenMove(); }

void GameHost::ContinueCharacterGame() { v.CharacterGames().ContinueCharacterGame(); }

void GameHost::RunNextGame(const ViewModeFlags& ended) { v.CharacterGames().RunNextGame(ended); }

void GameHost::PrepareClose() {
    if (CDebugDialog* dialog = GetDebugWindow())
        dialog->hide();
    v.DismissEvalGraph();
    v.DismissAnalysisGraph();
}
