#pragma once
// The game loop's window side: it owns the GameLoop that carries every game and is the loop's host, giving it
// the board painter, the menus, panes, sounds and graphs of the view, the modes' rules and the remote link. The
// view hands the loop its messages and in-game commands; a game's end runs the modes' bookkeeping from here.
#include "play/game_loop.h"
#include "play/play_settings.h"

#include <functional>
#include <memory>
#include <string>

struct view_host;
class wait_cursor;
struct joban_hash;

// The modes, the remote link and the voices as the loop's host passes the loop's calls on to them: the view
// connects each hook to its controller, so the host knows none of them.
struct game_mode_hooks {
    // A game's end: each mode's bookkeeping (GameHost::ModeGameOver runs them in order).
    std::function<void()> challenge_game_over, rated_game_over, training_game_over, next_move_game_over,
        story_game_over;
    // The result box's text and caption of the modes that have their own.
    std::function<void(std::string& text)> training_result_text, character_result_text;
    std::function<void(int loser, std::string& text, std::string& caption)> story_result_text;
    std::function<void(int loser, int reason, std::string& text, std::string& caption)> next_move_result_text;
    // The modes' own rules before the repetition rule, in the order story, next move, training.
    std::function<std::optional<game_over>()> story_move_rule, next_move_rule, training_move_rule;
    // Story mode's answer line.
    std::function<const joban_hash*()> story_book_context;
    std::function<void()> training_given_move;
    std::function<void()> continue_character_game;
    std::function<void(const ViewModeFlags& ended)> run_next_game;
    std::function<void()> hint_done;
    std::function<void(int mover)> resume_consideration;
    std::function<void()> hide_consideration;
    std::function<bool()> ask_commit_book;

    // The remote link.
    std::function<void(const std::array<int, 2>& kinds)> link_game_starts;
    std::function<void(const std::array<int, 2>& kinds, int mover, move_word move)> link_send_user_move;
    std::function<void(int mover, move_word move)> link_send_engine_move;
    std::function<void()> link_poll;
    std::function<void(int loser)> link_game_over;
    std::function<bool()> link_allows_take_back, link_allows_local_move;

    // The voices.
    std::function<std::string()> voice_folder;
    std::function<void(const std::string& notation)> queue_move_voice;
    std::function<void()> speak_after_move, speak_after_engine_move, speak_game_end;
};

class GameHost final : public game_loop_host {
public:
    explicit GameHost(view_host& view);
    ~GameHost() override;

    // The normal game's settings (section [normal]), loaded when the view is made.
    PlaySettings& Play() { return m_play; }
    // The last game went on from the shown position (its save question asks about the moves after it).
    bool GameFromPosition() const { return m_game_from_position; }
    // The loop that carries every game (made at the first use, after the view's controller).
    GameLoop& Loop();
    // Where the loop's calls for the modes go (the view connects them).
    game_mode_hooks& Modes() { return m_modes; }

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
    void AddResultRow(const kifu_node& node) override;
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
    void ShowSpeech(const std::string& text) override;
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

    view_host& v;
    game_mode_hooks m_modes;
    PlaySettings m_play;
    bool m_game_from_position = false;  // the last game went on from the shown position (its save question is 5)
    std::unique_ptr<GameLoop> m_game;
    std::unique_ptr<wait_cursor> m_wait;
    // The next-move modes' result caption, set with their text.
    std::string m_caption;
    std::string m_story_caption;  // the story's result caption, set with its text
};
