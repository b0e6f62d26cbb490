#pragma once
// The game loop's window side: it owns the GameLoop that carries every game and is the loop's host, giving it
// the board painter, the menus, panes, sounds and graphs of the view, the modes' rules and the remote link. The
// view hands the loop its messages and in-game commands; a game's end runs the modes' bookkeeping from here.
#include "play/game_loop.h"
#include "play/play_settings.h"

#include <functional>
#include <memory>
#include <string>

class CHayaView;
class wait_cursor;

class GameHost final : public game_loop_host {
public:
    explicit GameHost(CHayaView& view);
    ~GameHost() override;

    // The normal game's settings (section [normal]), loaded when the view is made.
    PlaySettings& Play() { return m_play; }
    // The last game went on from the shown position (its save question asks about the moves after it).
    bool GameFromPosition() const { return m_game_from_position; }
    // The loop that carries every game (made at the first use, after the view's controller).
    GameLoop& Loop();

    // 40005 通常対局, 40034 新規対局 (from the initial position), 40035 途中対局 (from the shown position).
    void OnNormalGame(int id);
    // A piece was dropped in a game: the clock is brought up to date at once (nothing before the first game).
    void RunClockOnce();

private:
    // game_loop_host: what the loop calls back.
    game_loop_options Options() override;
    const ViewModeFlags& ModeFlags() override;
    void ModeGameOver(int loser, int reason) override;
    void ClearModeFlags() override;
    ViewMode Mode() override;
    void SetMode(ViewMode mode) override;
    void SetAskToSave(bool on) override;
    void EnableCommand(int id, bool on) override;
    void SetButtonIndeterminate(int id, bool on) override;
    void EnableMenuSet(bool enabled) override;
    void SetToolbarIndeterminate(bool on) override;
    void CheckCommand(int id, bool on) override;
    void UpdateTurnPane() override;
    void SetStatusText(const std::string& text) override;
    void SetTitleForGame(bool from_current) override;
    void SetTitle(const std::string& title) override;
    void PaintPump() override;
    void PlaySound(const std::string& path, SoundMode mode) override;
    void Pause(int ms) override;
    std::int64_t TickCount() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    int PainterSide() override;
    int PainterPly() override;
    int PainterLastPly() override;
    int PainterPlayerKind(int index) override;
    void SetPainterPlayerKind(int index, int kind) override;
    void SetPainterPlayers(const std::array<std::string, 2>& names, const std::array<int, 2>& kinds) override;
    bool Flipped() override;
    void FlipBoard() override;
    void ShowMoveMade(move_word move, int mover, bool animate, kifu_node* node) override;
    int MoveSoundKind() override;
    bool CheckPosition() override;
    void GotoPly(int ply) override;
    void ResetToCurrentPly() override;
    void Redraw() override;
    void DrawClock(int side) override;
    void SetSuspendedGame(bool suspended) override;
    void ReturnHeldPiece() override;
    void SetPainterMode(ViewMode mode) override;
    void ReloadPictures(const std::string& background) override;
    void SetBackground(const std::string& name) override;
    void ClearDrag() override;

    void SelectPly(int ply) override;
    void TruncateAfter(int ply) override;
    bool AskSaveKifu(int string) override;
    bool AskCommitBook() override;
    void UpdateGraph(bool analysis) override;
    void HideGraphs() override;
    void ClearThinkingLog() override;
    void ShowEvalGraph(const std::vector<GraphRow>& rows, int side) override;
    void HideEvalGraph() override;
    void ShowEvalGraphWindow() override;
    std::array<std::string, 2> StyleTexts() override;
    std::string CharacterVoiceFolder(const std::string& key) override;
    void QueueMoveVoice(const std::string& notation) override;
    void SpeakAfterMove() override;
    void SpeakAfterEngineMove() override;
    void SpeakGameEnd() override;

    void LinkGameStarts(const std::array<int, 2>& kinds) override;
    void LinkSendUserMove(const std::array<int, 2>& kinds, int mover, move_word move) override;
    void LinkSendEngineMove(int mover, move_word move) override;
    void LinkPoll() override;
    void LinkGameOver(int loser) override;
    bool LinkAllowsTakeBack() override;
    bool LinkAllowsLocalMove() override;
    void RunNormalGameFromShownPosition() override;
    void OnHintDone() override;
    void ResumeConsideration(int mover) override;
    void UpdateCandidates(const analysis_record& record) override;
    void HideConsideration() override;
    void ModeResultText(int loser, int reason, std::string& text) override;
    std::optional<game_over> ModeRuleBeforeRepetition() override;
    const joban_hash* BookContext() override;
    void ModeResultCaption(int loser, int reason, std::string& caption) override;
    void StartGivenMove() override;
    void ContinueCharacterGame() override;
    void RunNextGame(const ViewModeFlags& ended) override;
    void PrepareClose() override;

    CHayaView& v;
    PlaySettings m_play;
    bool m_game_from_position = false;  // the last game went on from the shown position (its save question is 5)
    std::unique_ptr<GameLoop> m_game;
    std::unique_ptr<wait_cursor> m_wait;
    // The next-move modes' result caption, set with their text.
    std::string m_caption;
};
