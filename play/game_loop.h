#pragma once
// The game loop of the board view without the window: a game's start, every move made (whoever made it), the
// engine's chosen move, the clock ticks, the game's end and the in-game commands. The board view owns one
// GameLoop and forwards its messages and commands to it; everything visible (the painter, the menus, the record
// window, sounds, the paint pump) goes through the game_loop_host that the view implements, so the loop runs
// with a fake host in tests exactly as in the window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/graph_marks.h"
#include "core/types.h"
#include "display/ban_game_input.h"
#include "game/view_mode.h"
#include "play/game_loop_rules.h"
#include "play/mode_flags.h"
#include "play/sound_mode.h"
#include "play/play_settings.h"
#include "platform/gui/window_messages.h"

class ThinkController;
struct analysis_record;
class joban_hash;
class kifu_node;

// The clock timer of the view.
inline constexpr unsigned TIMER_GAME_CLOCK = 1001;

// Commands the loop switches.
namespace game_cmd {
inline constexpr int normal_game = 40005;
inline constexpr int resign = 40036;
inline constexpr int jishogi = 40084;
inline constexpr int suspend = 40037;
inline constexpr int resume = 40032;
inline constexpr int take_back = 40038;
inline constexpr int kokose = 40095;
inline constexpr int hint = 40040;
inline constexpr int hint_button = 40039;
inline constexpr int replay_button = 40090;
inline constexpr int eval_graph = 40098;
inline constexpr int analysis_graph = 40099;
inline constexpr int window_commands = 40014;
inline constexpr int mate_checks[] = {40058, 40059, 40060, 40061};
inline constexpr int book_commands[] = {40106, 40105, 40114, 40116, 40117, 40110};
}  // namespace game_cmd

// The settings the loop reads, taken afresh from the settings pages at each use.
struct game_loop_options {
    std::string program_folder;       // ends with '/'
    std::string voice_folder = "wav/voice/";       // sound page: general voices, relative, ends with '/'
    std::string byoyomi_folder = "wav/voice_byou/"; // sound page: byo-yomi voices
    bool piece_sound = true;          // sound "komaoto"
    bool read_aloud = false;          // sound "yomiage1"
    bool byoyomi_voices = true;       // sound "byoyomi"
    bool greeting = true;             // sound "aisatsu"
    bool animation = true;            // graphic "animation"
    bool review = true;               // kifu "haichaku"
    bool branching = false;           // kifu "bunki"
    bool ponder = true;               // computer "yosouyomi"
    int search_threads = 0;           // computer "search_parallel_num"
    int max_search_ms = 29500;        // computer "max_search_time" in ms
    bool link_configured = false;     // a remote link is configured (g_link_enabled)
};

struct SetteiSettings;
// The options from the settings sheet's four pages; the voice folders are those of the sound page's voices.
game_loop_options GameLoopOptions(const SetteiSettings& settings, const std::string& program_folder,
                                  bool link_configured);

// What the board window provides. The defaults do nothing, so a host implements what it has.
class game_loop_host {
public:
    virtual ~game_loop_host() = default;

    virtual game_loop_options Options() { return {}; }
    // The view's mode flags as the loop reads them, and their clearing at a game's end.
    virtual const ViewModeFlags& ModeFlags() = 0;
    virtual void ClearModeFlags() {}
    // The view: its mode, the ask-to-save flag, menus,
    // toolbar, panes, the paint pump, sounds and the tick count in milliseconds.
    virtual ViewMode Mode() = 0;
    virtual void SetMode(ViewMode mode) = 0;
    virtual void SetAskToSave(bool) {}
    virtual void EnableCommand(int, bool) {}
    virtual void SetButtonIndeterminate(int, bool) {}
    virtual void EnableMenuSet(bool) {}
    virtual void SetToolbarIndeterminate(bool) {}
    virtual void CheckCommand(int, bool) {}
    virtual void UpdateTurnPane() {}
    virtual void SetStatusText(const std::string&) {}
    // The main window's title for a game: "新規棋譜 - 疾風16", or from the shown position the record's title
    // followed by " * - 疾風16".
    virtual void SetTitleForGame(bool /*from_current*/) {}
    virtual void SetTitle(const std::string& /*title*/) {}
    virtual void PaintPump() {}
    virtual void PlaySound(const std::string& /*path*/, SoundMode /*mode*/) {}
    virtual void Pause(int /*ms*/) {}
    virtual std::int64_t TickCount() = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}

    // The board painter: the side word to move as shown, plies, the shown players, and the drawing steps.
    virtual int PainterSide() = 0;
    virtual int PainterPly() = 0;
    virtual int PainterLastPly() = 0;
    virtual int PainterPlayerKind(int index) = 0;
    virtual void SetPainterPlayerKind(int index, int kind) = 0;
    virtual void SetPainterPlayers(const std::array<std::string, 2>&, const std::array<int, 2>&) {}
    virtual bool Flipped() { return false; }
    virtual void FlipBoard() {}
    // A move was made: the board shows it (animated when asked), the record window adds the node's row, both
    // graphs follow and the window is painted at once.
    virtual void ShowMoveMade(move_word move, int mover, bool animate, kifu_node* node) = 0;
    virtual int MoveSoundKind() { return 0; }
    virtual bool CheckPosition() { return true; }
    // Shows a ply of the record's line and makes its node the controller's current node.
    virtual void GotoPly(int ply) = 0;
    virtual void ResetToCurrentPly() {}
    virtual void Redraw() {}
    virtual void DrawClock(int /*side*/) {}
    // Whether the idle board shows a suspended game's clocks (time left) rather than the record's times.
    virtual void SetSuspendedGame(bool) {}
    virtual void ReturnHeldPiece() {}
    virtual void SetPainterMode(ViewMode) {}
    virtual void ReloadPictures(const std::string& /*background*/) {}
    virtual void SetBackground(const std::string& /*name*/) {}
    virtual void ClearDrag() {}

    // The record window, the graphs and the thinking log.
    virtual void SelectPly(int) {}
    virtual void TruncateAfter(int) {}
    // The record's new result node gets its row.
    virtual void AddResultRow(const kifu_node&) {}
    virtual void UpdateGraph(bool /*analysis*/) {}
    virtual void HideGraphs() {}
    virtual void ClearThinkingLog() {}
    // Shows the evaluation graph with the rows (the review); returns its marks.
    virtual void ShowEvalGraph(const std::vector<GraphRow>&, int /*side*/) {}
    virtual void HideEvalGraph() {}
    // Shows the evaluation graph window as it stands (a teaching game that follows the evaluation).
    virtual void ShowEvalGraphWindow() {}

    // The game starter's questions: the save question (string 4 or 5; false on cancel), and the style texts of
    // the two stored play styles for the start message.
    virtual bool AskSaveKifu(int /*string*/) { return true; }
    virtual std::array<std::string, 2> StyleTexts() { return {}; }
    // The character's voice folder of a style key (relative to the program folder, ends with '/').
    virtual std::string CharacterVoiceFolder(const std::string&) { return "wav/voice/"; }
    // Runs a command again (the review's continuation starts a normal game from the shown position).
    virtual void RunNormalGameFromShownPosition() {}
    // The close check's parts: the book's pending changes (true: nothing to commit or committed), the print
    // preview, and what closing does to the side windows.
    virtual bool AskCommitBook() { return true; }
    virtual void ClosePrintPreview() {}
    virtual void PrepareClose() {}

    // The remote link (nothing without one). A game starts: the link's side from the play settings' kinds. A
    // move made, not yet shown (mover side word): the user's move goes out when the link's rules send it, the
    // engine's unless it is the link side's. The clock timer's poll. The game's end with its loser (0, -1 or
    // kNoLoser): "%TORYO" goes out once when a local side lost. 待った is refused while a link is open; the
    // user neither moves nor resigns on the link side's turn.
    virtual void LinkGameStarts(const std::array<int, 2>& /*play_kinds*/) {}
    virtual void LinkSendUserMove(const std::array<int, 2>& /*play_kinds*/, int /*mover*/, move_word) {}
    virtual void LinkSendEngineMove(int /*mover*/, move_word) {}
    virtual void LinkPoll() {}
    virtual void LinkGameOver(int /*loser*/) {}
    virtual bool LinkAllowsTakeBack() { return true; }
    virtual bool LinkAllowsLocalMove() { return true; }

    // Voices: the spoken move and the teacher's words; what an opponent says, shown as text beside its voice
    // (SpeechText: the speaker's name and its words).
    virtual void QueueMoveVoice(const std::string& /*notation*/) {}
    virtual void ShowSpeech(const std::string& /*text*/) {}
    virtual void SpeakAfterMove() {}
    virtual void SpeakAfterEngineMove() {}
    virtual void SpeakGameEnd() {}

    // Later modes: their rules after a move (steps before and after the repetition test), their prescribed
    // defence and book context, the hint's end, consideration mode, and their bookkeeping at the end.
    virtual std::optional<game_over> ModeRuleBeforeRepetition() { return std::nullopt; }
    virtual std::optional<game_over> ModeRuleAfterRepetition() { return std::nullopt; }
    virtual void StartGivenMove() {}
    virtual const joban_hash* BookContext() { return nullptr; }
    virtual void OnHintDone() {}
    virtual void ResumeConsideration(int /*mover*/) {}
    // The consideration window shows the candidate table's record (called under the table's lock).
    virtual void UpdateCandidates(const analysis_record&) {}
    virtual void HideConsideration() {}
    virtual void ModeGameOver(int /*loser*/, int /*reason*/) {}
    // The modes' bookkeeping before the result box: they record the outcome and may replace the result text.
    virtual void ModeResultText(int /*loser*/, int /*reason*/, std::string& /*text*/) {}
    // A mode's own caption for the result box (a judged answer is captioned "判定"; empty: no box).
    virtual void ModeResultCaption(int /*loser*/, int /*reason*/, std::string& /*caption*/) {}
    // The review's offer to go on was taken in a character game: the game goes on from the shown position with
    // the character's state kept.
    virtual void ContinueCharacterGame() {}
    // After the mode flags were cleared: the next game of the mode that ended (the flags as they were).
    virtual void RunNextGame(const ViewModeFlags& /*ended*/) {}
};

// One game's start as a starter describes it after its dialog; StartGame carries out the steps every mode
// shares, from the king check to the clock timer.
struct game_start {
    GameSetup setup;                  // handed to SetPlayers; names and kinds also go to the painter
    bool from_current = false;        // keep the shown position (else set up the handicap `teai` at ply 0)
    int teai = 0;
    bool check_king = true;           // refuse a shown position without both kings (when from_current)
    bool ask_save = true;             // the save question before the record is cut or replaced
    bool own_record = true;           // the game is the user's own: a save is offered before it is replaced
    std::string background;           // the painter's background picture: style key + "/4", "" the board's own
    // Greeting: "start.wav" of the style key's voice folder (mode 3) when the sound page's option is on and
    // exactly one side is human; then `greeting_after` (relative to the program folder) queued with mode 0.
    bool greet = true;
    std::string greeting_after;
    std::string title;                // the main window's title; "" the record's by from_current
    std::string start_message;        // the start box, captioned start_caption (none when empty)
    std::string start_caption = "対局開始";
    bool show_eval_graph = false;     // show the evaluation graph window after the start message
    // The resignation challenge's menus: no hint, take-back, kokose or suspend at all.
    bool no_help = false;
    // The prescribed replies of the first turn (a story problem's answer line); null for none.
    const joban_hash* book_context = nullptr;
};

class GameLoop final : public BanGameInput {
public:
    GameLoop(game_loop_host& host, ThinkController& controller, hwnd view);

    // Starts a game after its dialog (the steps from the king check to the clock timer). Returns false when it
    // did not start (a king missing, or the save question cancelled).
    bool StartGame(const game_start& start);
    // A normal game from its settings, through StartGame.
    bool StartNormalGame(const PlaySettings& settings);
    // The handicap of the record now shown (the game's handicap when it starts from the shown position).
    int RecordHandicap() const;

    // The board's input in a game or in consideration: the user's move is made at once and the next turn starts
    // here, as UM_MOVE_MADE would start it. False when no turn was running (nothing changed).
    bool PlayUserMove(move_word move) override;
    // UM_MOVE_MADE (an engine's or the remote link's move), and the user's move once made: mate is nonzero when
    // the side now to move is mated.
    void OnMoveMade(int mate);
    // UM_THINK_DONE of a game (the hint and record analysis are the host's).
    void OnThinkDone();
    // WM_TIMER.
    void OnTimer(unsigned id);
    // UM_GAME_OVER: the losing side word (0, -1, or kNoLoser) and the reason.
    void OnGameOver(int loser, int reason);

    // In-game commands: 投了, 持将棋, 中断, 再開, 待った, ココセ.
    void OnResign();
    void OnJishogi();
    void OnSuspend();
    void OnResume();
    void OnTakeBack();
    void OnKokose();
    // Whether the program may close in the present mode (a refusal is shown).
    bool CanClose();
    // Shows the line of a voice file that the speaker `key` is heard by (the opponent's words beside its
    // voice); nothing when it has none.
    void Say(const std::string& key, const std::string& file);

    // The running game's players: names and human flags per side index.
    std::array<std::string, 2> names;
    std::array<bool, 2> human{};
    // The game's style key (greeting and end voices).
    std::string style_key;
    // The play settings' player kinds of the running game (the link sends by them).
    std::array<int, 2> play_kinds{1, 0};
    KokoseState kokose = KokoseState::idle;
    std::int64_t tick_stamp = 0;    // the earliest tick of the next clock update
    bool ended = false;             // a game has ended since the last start

private:
    // Ends the game at once, as sending UM_GAME_OVER to the view does.
    void EndGame(int loser, int reason);
    void SetMenusForTurn(bool human_to_move);
    // The host's command and button states, with 待った kept grey while the link refuses it.
    void Enable(int id, bool on);
    void SetIndeterminate(int id, bool on);
    void PlayFile(const std::string& relative, SoundMode mode);
    bool HumanToMove();
    // A human is to move and the side is not the link's: the user's turn.
    bool UserToMove();
    // The post-game review: the evaluation graph, and the question about the losing move it marks.
    // Returns true when a character game went on from before the losing move (its state stays as it is).
    bool OfferReview(const ViewModeFlags& ended_flags, bool teaching);

    game_loop_host& host_;
    ThinkController& controller_;
    hwnd view_;
    bool suspended_ = false;
};
