// CHayaView: the game loop's window side. The view hands the loop its messages and commands and gives it, through
// view_game_host, the board painter, the menus, panes, sounds and graphs.
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/character_games_controller.h"
#include "app/consideration_controller.h"
#include "app/remote_link_controller.h"
#include "app/story_controller.h"
#include "app/training_controller.h"
#include "app/main_frame.h"
#include "app/voice_player.h"
#include "analysis/graph_frame.h"
#include "analysis/kento_frame.h"
#include "app/debug_dialog.h"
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

// Holds the view by reference and forwards the loop's calls to its painter, panes and controllers.
// The only state of its own is the wait cursor and the result caption that one call leaves for the
// next.
class view_game_host final : public game_loop_host {
public:
    explicit view_game_host(CHayaView& view) : v(view) {}

    // Built again at each call, so a setting changed between two calls is seen by the second.
    game_loop_options Options() override { return GameLoopOptions(v.Settings(), GetProgramFolder(), g_link_enabled); }

    const ViewModeFlags& ModeFlags() override { return v.m_flags; }
    void ModeGameOver(int loser, int reason) override { v.ModeGameOver(loser, reason); }
    // The sync follows the clearing so that it works on the cleared flags.
    void ClearModeFlags() override {
        v.m_flags.ClearFlags();
        v.SyncThinkViewState();
    }

    ViewMode Mode() override { return v.Mode(); }
    // The painter shows by the view mode (its clock panels are drawn in modes 0 and 1).
    void SetMode(ViewMode mode) override {
        v.SetMode(mode);
        v.m_painter.SetMode(mode);
    }
    void SetAskToSave(bool on) override {
        if (CHayaApp* app = CHayaApp::Instance())
            app->ask_to_save = on;
    }
    // The view can stand without a main window; the calls on menu items and buttons then do
    // nothing.
    void EnableCommand(int id, bool on) override {
        if (v.m_frame)
            v.m_frame->EnableCommand(id, on);
    }
    void SetButtonIndeterminate(int id, bool on) override {
        if (v.m_frame)
            v.m_frame->SetButtonIndeterminate(id, on);
    }
    void EnableMenuSet(bool enabled) override { v.EnableMenuSet(enabled); }
    void SetToolbarIndeterminate(bool on) override { v.SetToolbarIndeterminate(on); }
    void CheckCommand(int id, bool on) override {
        if (v.m_frame)
            v.m_frame->CheckCommand(id, on);
    }
    void UpdateTurnPane() override { v.UpdateTurnPane(); }
    void SetStatusText(const std::string& text) override { v.SetStatusText(text); }
    // The flag is stored before the window test, so it is right even without a main window. The
    // file name appears only when the game goes on from the shown position and the record has one:
    // "a.kif" gives a title starting "a.kif *", while an empty name falls back to the new-record
    // title.
    void SetTitleForGame(bool from_current) override {
        v.m_game_from_position = from_current;
        if (!v.m_frame)
            return;
        const std::string title = from_current && !v.m_kifu_file_name.empty() ? v.m_kifu_file_name + " * - 疾風16"
                                                                               : "新規棋譜 - 疾風16";
        v.m_frame->setWindowTitle(QString::fromStdString(title));
    }
    void SetTitle(const std::string& title) override {
        v.m_game_from_position = false;  // the modes' games, which name their own title
        if (v.m_frame)
            v.m_frame->setWindowTitle(QString::fromStdString(title));
    }
    void PaintPump() override { repaint_now(v.handle()); }
    void PlaySound(const std::string& path, SoundMode mode) override { v.Sound().Play(path, mode); }
    // Sleeps on the calling thread, so nothing else that thread serves runs until the time is up.
    void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // Milliseconds on a steady clock with an arbitrary start: only differences mean anything (5100
    // after 5000 is 100 ms), and setting the system time does not disturb them.
    std::int64_t TickCount() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // The cursor lasts as long as the object in m_wait. Calls are not counted: a second begin
    // replaces the object, and a single end drops it. An end without a begin does nothing.
    void BeginWaitCursor() override { m_wait = std::make_unique<wait_cursor>(); }
    void EndWaitCursor() override { m_wait.reset(); }

    // The board painter: the position shown, its players and its drawing.
    int PainterSide() override { return v.m_painter.Side(); }
    int PainterPly() override { return v.m_painter.Ply(); }
    int PainterLastPly() override { return v.m_painter.LastPly(); }
    // The index is 0 or 1 and is not checked here.
    int PainterPlayerKind(int index) override { return v.m_painter.Position().player_kinds[index]; }
    // Changes the painter's position only; the think controller keeps its own players.
    void SetPainterPlayerKind(int index, int kind) override { v.m_painter.Position().player_kinds[index] = kind; }
    void SetPainterPlayers(const std::array<std::string, 2>& names, const std::array<int, 2>& kinds) override {
        v.m_painter.SetNames(names[0], names[1]);
        v.m_painter.SetPlayerKinds(kinds[0], kinds[1]);
    }
    bool Flipped() override { return v.Flipped(); }
    void FlipBoard() override { v.OnFlipBoard(cmd::view_flip); }
    // The painter shows the move first, then the record window gets its row; a null node skips the
    // row only. Both graphs are rebuilt from the think controller's record, so they include the
    // move only if the record already holds it. The closing repaint puts it all on the screen
    // before the loop goes on.
    void ShowMoveMade(move_word move, int mover, bool animate, kifu_node* node) override {
        v.m_painter.ShowMove(move, mover, animate, false);
        if (v.KifuFrame() && node)
            v.KifuFrame()->AddMoveRow(*node, true);
        v.UpdateGraph(false);
        v.UpdateGraph(true);
        repaint_now(v.handle());
    }
    int MoveSoundKind() override { return v.m_painter.MoveSoundKind(); }
    // Asks only that both kings are in the shown position, so one with a single king fails. It is
    // not the function of the same name that RestartConsideration calls.
    bool CheckPosition() override { return v.m_painter.HasKing(FIRST) && v.m_painter.HasKing(SECOND); }
    void GotoPly(int ply) override {
        v.m_painter.GotoPly(ply);
        Redraw();
    }
    void ResetToCurrentPly() override { v.m_painter.ResetToCurrentPly(); }
    // The painter draws first; update() then only schedules a paint event, which comes once
    // control is back in the event loop. PaintPump is the call that paints at once.
    void Redraw() override {
        v.m_painter.Redraw();
        v.update();
    }
    // Repaints just the area DrawClock returns, not the whole board. The argument is not used.
    void DrawClock(int) override { v.update(v.m_painter.DrawClock()); }
    void SetSuspendedGame(bool suspended) override { v.m_painter.SetSuspendedGame(suspended); }
    void ReturnHeldPiece() override { v.m_painter.Position().ReturnHeldPiece(); }
    // Changes what the painter shows while the view's own mode stays as it is, unlike SetMode,
    // which moves both together.
    void SetPainterMode(ViewMode mode) override { v.m_painter.SetMode(mode); }
    // The argument is ignored; the view picks the pictures itself.
    void ReloadPictures(const std::string&) override { v.ReloadBoardPictures(); }
    // Joins the given name with the current piece and board settings. Nothing is written back to
    // the settings, so the name holds for the painter alone.
    void SetBackground(const std::string& name) override {
        const GraphicSettings& graphic = v.Settings().graphic;
        v.m_painter.SetBackground(v.m_board_size, graphic.moji, graphic.narigoma != 0, graphic.bg, name);
        v.update();
    }
    // Clears the drag flag only; a piece already lifted goes back through ReturnHeldPiece.
    void ClearDrag() override { v.m_dragging = false; }

    // The record window follows the game's line.
    void SelectPly(int ply) override {
        if (v.KifuFrame())
            v.KifuFrame()->SelectPly(ply);
    }
    void TruncateAfter(int ply) override {
        if (v.KifuFrame())
            v.KifuFrame()->TruncateAfter(ply);
    }
    // The number picks the question: 5 asks with kifu_text_ask_save_rest, any other value with
    // kifu_text_ask_save.
    bool AskSaveKifu(int string) override {
        return v.AskBeforeDiscard(string == 5 ? kifu_text_ask_save_rest : kifu_text_ask_save);
    }
    bool AskCommitBook() override { return v.AskCommitBook(); }

    void UpdateGraph(bool analysis) override { v.UpdateGraph(analysis); }
    void HideGraphs() override {
        v.DismissEvalGraph();
        v.DismissAnalysisGraph();
    }
    void ClearThinkingLog() override { ClearDebugLog(); }
    // Rows and side are set before the window is shown, so it opens with the right content. The
    // rows last until the next UpdateGraph(false), which puts the record's own in their place;
    // ShowMoveMade makes that call.
    void ShowEvalGraph(const std::vector<GraphRow>& rows, int side) override {
        if (!v.EvalGraph())
            return;
        v.EvalGraph()->SetRows(rows);
        v.EvalGraph()->SetSide(side);
        v.ShowEvalGraph();
    }
    void HideEvalGraph() override { v.DismissEvalGraph(); }
    void ShowEvalGraphWindow() override { v.ShowEvalGraph(); }
    std::array<std::string, 2> StyleTexts() override { return StoredStyleTexts(UserIniPath()); }
    std::string CharacterVoiceFolder(const std::string& key) override {
        return CharacterVoiceSubfolder(key, v.Voices().VoiceFolder());
    }
    void QueueMoveVoice(const std::string& notation) override { v.Voices().QueueMoveVoice(notation); }
    void SpeakAfterMove() override { v.Voices().SpeakAfterMove(); }
    void SpeakAfterEngineMove() override { v.Voices().SpeakAfterEngineMove(); }
    void SpeakGameEnd() override { v.Voices().SpeakGameEnd(); }

    void LinkGameStarts(const std::array<int, 2>& kinds) override { v.RemoteLink().GameStarts(kinds); }
    void LinkSendUserMove(const std::array<int, 2>& kinds, int mover, move_word move) override {
        v.RemoteLink().SendUserMove(kinds, mover, move);
    }
    void LinkSendEngineMove(int mover, move_word move) override { v.RemoteLink().SendEngineMove(mover, move); }
    void LinkPoll() override { v.RemoteLink().Poll(); }
    void LinkGameOver(int loser) override { v.RemoteLink().GameOver(loser); }
    bool LinkAllowsTakeBack() override { return v.RemoteLink().AllowsTakeBack(); }
    bool LinkAllowsLocalMove() override { return v.RemoteLink().AllowsLocalMove(); }
    // 40035 is the id that OnNormalGame turns into from_current 1, so this takes the same path as
    // the menu command.
    void RunNormalGameFromShownPosition() override { v.OnNormalGame(40035); }
    void OnHintDone() override { v.OnHintDone(); }
    void ResumeConsideration(int mover) override { v.Consideration().ResumeConsideration(mover); }
    void UpdateCandidates(const analysis_record& record) override {
        if (v.KentoFrame()) v.KentoFrame()->UpdateCandidates(record);
    }
    void HideConsideration() override { v.Consideration().HideConsideration(); }
    // The controllers share one text, so their order counts: a later one receives what an earlier
    // one left in it. This must run before ModeResultCaption, which reads the m_caption set here.
    void ModeResultText(int loser, int reason, std::string& text) override {
        v.Training().TrainingResultText(text);
        v.CharacterGames().ModeResultText(text);
        std::string caption;
        // The story's caption is dropped here; ModeResultCaption asks for it again.
        v.Story().StoryResultText(loser, text, caption);
        // Reset for each result, so that a caption from an earlier game cannot carry over.
        m_caption = kGameOverCaption;
        v.NextMoveResultText(loser, reason, text, m_caption);
    }
    // The first rule that gives a result decides and the later ones are not asked: story, then
    // next move, then training.
    std::optional<game_over> ModeRuleBeforeRepetition() override {
        if (std::optional<game_over> story = v.Story().StoryMoveRule()) return story;
        if (std::optional<game_over> judged = v.NextMoveRule()) return judged;
        return v.Training().TrainingMoveRule();
    }
    // Story mode (view_story.cpp): the answer line's replies and the judged answer's box.
    const joban_hash* BookContext() override { return v.Story().StoryBookContext(); }
    // The story writes straight into the caller's caption, and its text is discarded because
    // ModeResultText has already delivered it. A next-move caption, when one was set, then
    // replaces whatever stands there.
    void ModeResultCaption(int loser, int, std::string& caption) override {
        std::string text;
        v.Story().StoryResultText(loser, text, caption);
        // The next-move modes' caption, set with their text ("" for no box).
        if (m_caption != kGameOverCaption) caption = m_caption;
    }
    void StartGivenMove() override { v.Training().TrainingGivenMove(); }
    // Character games and the resignation challenge (CharacterGamesController).
    void ContinueCharacterGame() override { v.CharacterGames().ContinueCharacterGame(); }
    void RunNextGame(const ViewModeFlags& ended) override { v.CharacterGames().RunNextGame(ended); }
    // The thinking window is hidden, not destroyed.
    void PrepareClose() override {
        if (CDebugDialog* dialog = GetDebugWindow())
            dialog->hide();
        v.DismissEvalGraph();
        v.DismissAnalysisGraph();
    }

private:
    CHayaView& v;
    // Null while the loop shows no wait cursor.
    std::unique_ptr<wait_cursor> m_wait;
    // The default value doubles as the mark that no next-move mode has set a caption. An empty
    // string is therefore a real answer, not a missing one.
    std::string m_caption = kGameOverCaption;
};

// Makes the loop at the first call and returns the same one afterwards. m_think must not be null,
// since it is dereferenced here; the callers test it first. The host is made before the loop,
// which takes a reference to it, and has to live as long as the loop does.
GameLoop& CHayaView::Game() {
    if (!m_game) {
        m_game_host = std::make_unique<view_game_host>(*this);
        m_game = std::make_unique<GameLoop>(*m_game_host, *m_think, handle());
        // A piece dropped in a game brings the clock up to date at once.
        SetClockTickHook([this] {
            // The hook uses m_game directly, which holds because it is installed only after the
            // loop is made. Calling the timer handler here spares the wait for the next timer
            // message.
            m_game->tick_stamp = 0;
            m_game->OnTimer(TIMER_GAME_CLOCK);
        });
    }
    return *m_game;
}

void CHayaView::OnNormalGame(int id) {
    if (!m_think)
        return;
    // 40034 gives 0, 40035 gives 1 and any other id gives -1.
    const int from_current = id == 40034 ? 0 : id == 40035 ? 1 : -1;
    RunNormalGameCommand(Game(), m_play, UserIniPath(), m_mode, from_current, this);
}

// Only lparam carries data, narrowed to int for the loop. ConsiderationMove calls the loop's
// handler directly with 0 instead of going through this message.
void CHayaView::OnMoveMade(wparam_t, lparam_t lparam) {
    if (m_think)
        Game().OnMoveMade(static_cast<int>(lparam));
}

void CHayaView::OnThinkDone(wparam_t, lparam_t) {
    if (m_think)
        Game().OnThinkDone();
}
