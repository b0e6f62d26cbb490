#include "app/game_host.h"

#include "analysis/graph_frame.h"
#include "analysis/kento_frame.h"
#include "app/debug_dialog.h"
#include "app/frame_bars.h"
#include "app/sound_player.h"
#include "app/view_host.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/link_referee.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "play/game_loop.h"
#include "play/move_voice.h"
#include "play/normal_game.h"
#include "res/command_table.h"

#include <QString>

#include <chrono>
#include <thread>

GameHost::GameHost(view_host& view) : v(view), m_caption(kGameOverCaption) {}

GameHost::~GameHost() = default;

GameLoop& GameHost::Loop() {
    if (!m_game)
        m_game = std::make_unique<GameLoop>(*this, *v.think, v.handle);
    return *m_game;
}

// ---- the normal game and the clock

void GameHost::OnNormalGame(int id) {
    if (!v.think)
        return;
    const int from_current = id == 40034 ? 0 : id == 40035 ? 1 : -1;
    RunNormalGameCommand(Loop(), m_play, UserIniPath(), v.modes.Mode(), from_current, &v.widget);
}

void GameHost::RunClockOnce() {
    if (!m_game)
        return;
    m_game->tick_stamp = 0;
    m_game->OnTimer(TIMER_GAME_CLOCK);
}

// ---- the view as the loop sees it

game_loop_options GameHost::Options() {
    return GameLoopOptions(v.settings(), GetProgramFolder(), g_link_enabled);
}

const ViewModeFlags& GameHost::ModeFlags() { return v.modes.ModeFlags(); }

void GameHost::ModeGameOver(int, int) {
    m_modes.challenge_game_over();
    m_modes.rated_game_over();
    m_modes.training_game_over();
    m_modes.next_move_game_over();
    m_modes.story_game_over();
}

void GameHost::ClearModeFlags() {
    v.modes.ModeFlags().ClearFlags();
    v.modes.SyncThinkViewState();
}

ViewMode GameHost::Mode() { return v.modes.Mode(); }

// The painter shows by the view mode (its clock panels are drawn in idle and game modes).
void GameHost::SetMode(ViewMode mode) {
    v.modes.SetMode(mode);
    v.painter.SetMode(mode);
}

void GameHost::SetAskToSave(bool on) {
    if (bool* ask = v.ask_to_save())
        *ask = on;
}

void GameHost::EnableCommand(int id, bool on) {
    if (v.bars)
        v.bars->EnableCommand(id, on);
}

void GameHost::SetButtonIndeterminate(int id, bool on) {
    if (v.bars)
        v.bars->SetButtonIndeterminate(id, on);
}

void GameHost::EnableMenuSet(bool enabled) { v.enable_menu_set(enabled); }

void GameHost::SetToolbarIndeterminate(bool on) { v.set_toolbar_indeterminate(on); }

void GameHost::CheckCommand(int id, bool on) {
    if (v.bars)
        v.bars->CheckCommand(id, on);
}

void GameHost::UpdateTurnPane() { v.update_turn_pane(); }

void GameHost::SetStatusText(const std::string& text) { v.set_status_text(text); }

void GameHost::SetTitleForGame(bool from_current) {
    m_game_from_position = from_current;
    if (!v.window)
        return;
    const std::string title = from_current && !v.kifu_file_name.empty() ? v.kifu_file_name + " * - 疾風16"
                                                                         : "新規棋譜 - 疾風16";
    v.window->setWindowTitle(QString::fromStdString(title));
}

void GameHost::SetTitle(const std::string& title) {
    m_game_from_position = false;  // the modes' games, which name their own title
    if (v.window)
        v.window->setWindowTitle(QString::fromStdString(title));
}

void GameHost::PaintPump() { repaint_now(v.handle); }

void GameHost::PlaySound(const std::string& path, SoundMode mode) { v.sound.Play(path, mode); }

void GameHost::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::int64_t GameHost::TickCount() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GameHost::BeginWaitCursor() { m_wait = std::make_unique<wait_cursor>(); }

void GameHost::EndWaitCursor() { m_wait.reset(); }

// ---- the board painter: the position shown, its players and its drawing

int GameHost::PainterSide() { return v.painter.Side(); }

int GameHost::PainterPly() { return v.painter.Ply(); }

int GameHost::PainterLastPly() { return v.painter.LastPly(); }

int GameHost::PainterPlayerKind(int index) { return v.painter.Position().player_kinds[index]; }

void GameHost::SetPainterPlayerKind(int index, int kind) { v.painter.Position().player_kinds[index] = kind; }

void GameHost::SetPainterPlayers(const std::array<std::string, 2>& names, const std::array<int, 2>& kinds) {
    v.painter.SetNames(names[0], names[1]);
    v.painter.SetPlayerKinds(kinds[0], kinds[1]);
}

bool GameHost::Flipped() { return v.flipped; }

void GameHost::FlipBoard() { v.flip_board(); }

void GameHost::ShowMoveMade(move_word move, int mover, bool animate, kifu_node* node) {
    v.painter.ShowMove(move, mover, animate, false);
    if (v.side.kifu_frame && node)
        v.side.kifu_frame->AddMoveRow(*node, true);
    v.side.UpdateGraph(false);
    v.side.UpdateGraph(true);
    repaint_now(v.handle);
}

int GameHost::MoveSoundKind() { return v.painter.MoveSoundKind(); }

bool GameHost::CheckPosition() { return v.painter.HasKing(FIRST) && v.painter.HasKing(SECOND); }

void GameHost::GotoPly(int ply) {
    v.painter.GotoPly(ply);
    Redraw();
}

void GameHost::ResetToCurrentPly() { v.painter.ResetToCurrentPly(); }

void GameHost::Redraw() {
    v.painter.Redraw();
    v.widget.update();
}

void GameHost::DrawClock(int) { v.widget.update(v.painter.DrawClock()); }

void GameHost::SetSuspendedGame(bool suspended) { v.painter.SetSuspendedGame(suspended); }

void GameHost::ReturnHeldPiece() { v.painter.Position().ReturnHeldPiece(); }

void GameHost::SetPainterMode(ViewMode mode) { v.painter.SetMode(mode); }

void GameHost::ReloadPictures(const std::string&) { v.reload_board_pictures(); }

void GameHost::SetBackground(const std::string& name) {
    const GraphicSettings& graphic = v.settings().graphic;
    v.painter.SetBackground(v.board_size, graphic.moji, graphic.narigoma != 0, graphic.bg, name);
    v.widget.update();
}

void GameHost::ClearDrag() { v.clear_drag(); }

// ---- the record window, the graphs and the thinking log follow the game's line

void GameHost::SelectPly(int ply) {
    if (v.side.kifu_frame)
        v.side.kifu_frame->SelectPly(ply);
}

void GameHost::AddResultRow(const kifu_node& node) {
    if (v.side.kifu_frame) v.side.kifu_frame->AddMoveRow(node, true);
}

void GameHost::TruncateAfter(int ply) {
    if (v.side.kifu_frame)
        v.side.kifu_frame->TruncateAfter(ply);
}

bool GameHost::AskSaveKifu(int string) {
    return v.ask_before_discard(string == 5 ? kifu_text_ask_save_rest : kifu_text_ask_save);
}

bool GameHost::AskCommitBook() { return m_modes.ask_commit_book(); }

void GameHost::UpdateGraph(bool analysis) { v.side.UpdateGraph(analysis); }

void GameHost::HideGraphs() {
    v.side.DismissEvalGraph();
    v.side.DismissAnalysisGraph();
}

void GameHost::ClearThinkingLog() { ClearDebugLog(); }

void GameHost::ShowEvalGraph(const std::vector<GraphRow>& rows, int side) {
    if (!v.side.eval_graph)
        return;
    v.side.eval_graph->SetRows(rows);
    v.side.eval_graph->SetSide(side);
    v.side.ShowEvalGraph();
}

void GameHost::HideEvalGraph() { v.side.DismissEvalGraph(); }

void GameHost::ShowEvalGraphWindow() { v.side.ShowEvalGraph(); }

std::array<std::string, 2> GameHost::StyleTexts() { return StoredStyleTexts(UserIniPath()); }

// ---- voices

std::string GameHost::CharacterVoiceFolder(const std::string& key) {
    return CharacterVoiceSubfolder(key, m_modes.voice_folder());
}

void GameHost::QueueMoveVoice(const std::string& notation) { m_modes.queue_move_voice(notation); }

void GameHost::ShowSpeech(const std::string& text) {
    if (v.bars) v.bars->ShowSpeech(text);
}

void GameHost::SpeakAfterMove() { m_modes.speak_after_move(); }

void GameHost::SpeakAfterEngineMove() { m_modes.speak_after_engine_move(); }

void GameHost::SpeakGameEnd() { m_modes.speak_game_end(); }

// ---- the remote link

void GameHost::LinkGameStarts(const std::array<int, 2>& kinds) { m_modes.link_game_starts(kinds); }

void GameHost::LinkSendUserMove(const std::array<int, 2>& kinds, int mover, move_word move) {
    m_modes.link_send_user_move(kinds, mover, move);
}

void GameHost::LinkSendEngineMove(int mover, move_word move) { m_modes.link_send_engine_move(mover, move); }

void GameHost::LinkPoll() { m_modes.link_poll(); }

void GameHost::LinkGameOver(int loser) { m_modes.link_game_over(loser); }

bool GameHost::LinkAllowsTakeBack() { return m_modes.link_allows_take_back(); }

bool GameHost::LinkAllowsLocalMove() { return m_modes.link_allows_local_move(); }

// ---- the modes

void GameHost::RunNormalGameFromShownPosition() { OnNormalGame(40035); }

void GameHost::OnHintDone() { m_modes.hint_done(); }

void GameHost::ResumeConsideration(int mover) { m_modes.resume_consideration(mover); }

void GameHost::UpdateCandidates(const analysis_record& record) {
    if (v.side.kento_frame)
        v.side.kento_frame->UpdateCandidates(record);
}

void GameHost::HideConsideration() { m_modes.hide_consideration(); }

void GameHost::ModeResultText(int loser, int reason, std::string& text) {
    m_modes.training_result_text(text);
    m_modes.character_result_text(text);
    m_story_caption = kGameOverCaption;
    m_modes.story_result_text(loser, text, m_story_caption);
    m_caption = kGameOverCaption;
    m_modes.next_move_result_text(loser, reason, text, m_caption);
}

std::optional<game_over> GameHost::ModeRuleBeforeRepetition() {
    if (std::optional<game_over> story = m_modes.story_move_rule())
        return story;
    if (std::optional<game_over> judged = m_modes.next_move_rule())
        return judged;
    return m_modes.training_move_rule();
}

// Story mode: the answer line's replies and the judged answer's box.
const joban_hash* GameHost::BookContext() { return m_modes.story_book_context(); }

void GameHost::ModeResultCaption(int, int, std::string& caption) {
    // The story's caption as its text set it: its wrong answer's text takes a search.
    caption = m_story_caption;
    // The next-move modes' caption, set with their text ("" for no box).
    if (m_caption != kGameOverCaption)
        caption = m_caption;
}

void GameHost::StartGivenMove() { m_modes.training_given_move(); }

void GameHost::ContinueCharacterGame() { m_modes.continue_character_game(); }

void GameHost::RunNextGame(const ViewModeFlags& ended) { m_modes.run_next_game(ended); }

void GameHost::PrepareClose() {
    if (CDebugDialog* dialog = GetDebugWindow())
        dialog->hide();
    v.side.DismissEvalGraph();
    v.side.DismissAnalysisGraph();
}
