#pragma once
// CHayaView, the board view: the frame's one pane and the owner of every long-lived object - the think
// controller, the back buffer the board is drawn into, the settings sheet, the sound player, the side windows and
// the state of the game modes. Its member functions are defined by concern in several files of app/
// (haya_view.cpp the core, view_layout.cpp the side windows and placements, view_commands.cpp the command map,
// view_settings.cpp the settings sheet); each mode's state and logic is in its controller, which the view owns
// and hands a view_host (its parts and its actions as hooks), never the view itself.
#include "app/settei_sheet.h"
#include "app/sound_player.h"
#include "app/view_host.h"
#include "app/view_state.h"
#include "analysis/kifusyu_job.h"
#include "app/window_layout.h"
#include "game/story_problem_set.h"
#include "display/ban_mouse.h"
#include "display/ban_painter.h"
#include "display/replay.h"
#include "play/commentary.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/gui/qt_window.h"
#include "play/game_loop.h"
#include "play/play_settings.h"
#include "play/rating_store.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class StoryLink;
class CMainFrame;
struct book_session;
struct book_step;
enum class commit_answer;
class CProblemGridDialog;
class QMenuBar;
class QPrintPreviewDialog;
class PrintController;
class BoardEditController;
class AdviceController;
class ConsiderationController;
class RatedGamesController;
class BookEditController;
class CollectionController;
class LessonController;
class NextMoveController;
class StoryController;
class TrainingController;
class ViewingController;
class CharacterGamesController;
class ReplayController;
class RemoteLinkController;
class RecordFilesController;
class VoicePlayer;
class GameHost;
class QToolBar;

class CHayaView final : public QWidget {
public:
    explicit CHayaView(CMainFrame* frame);
    ~CHayaView() override;

    hwnd handle() const { return m_binding.handle(); }
    CMainFrame* Frame() const { return m_frame; }

    // --- creation and the core (haya_view.cpp)

    // Builds what the view owns, in order: back buffer, think controller, book, side windows, placements.
    // Returns 0, or -1 when memory ran out (a box has said so; start-up then ends with code 1).
    int OnCreate();
    // The transposition-table size of the think controller the view builds (0: sized from the installed
    // memory). Tests make it small before the view is created.
    static void SetEngineTableEntries(std::uint32_t entries);

    // A second copy asks whether this copy is idle (kind 0: TRUE in view mode 0) or hands over its command line
    // (kind 1: FALSE unless idle; an existing file is opened; TRUE otherwise). Other kinds answer 0.
    lresult_t OnCopyData(const copy_data_message* data);

    // Opens a record file (empty: asks for one), or installs a problem-book archive (RecordFilesController).
    void OpenKifuFile(const std::string& path);
    const std::string& LastOpenedFile() const;

    // Whether the program may close now: only when idle (the modes that refuse come with the modes).
    bool CanClose();

    // The back buffer: as large as the screen; the board painter draws into it and painting copies from it.
    QImage& BackBuffer() { return m_back_buffer; }
    ThinkController* Controller() const { return m_think.get(); }
    // The settings sheet's four pages (the sheet owns them; saved when the main window closes).
    SetteiSettings& Settings() { return Sheet().Settings(); }
    // The book file in use ([jouseki] fname, else the standard book).
    const std::string& BookFileName() const { return m_book_file; }

    // The view mode and its flags (ViewModes); the controller sees a change at once.
    ViewModes& Modes() { return m_modes; }
    ViewMode Mode() const { return m_modes.Mode(); }
    void SetMode(ViewMode mode) { m_modes.SetMode(mode); }
    ViewModeFlags& ModeFlags() { return m_modes.ModeFlags(); }
    void SyncThinkViewState() { m_modes.SyncThinkViewState(); }
    SoundPlayer& Sound() { return m_sound; }

    // --- side windows and window layout (view_layout.cpp)

    // Board size 0..3.
    int BoardSize() const { return m_board_size; }
    bool Flipped() const { return m_flipped; }
    // Writes the placements of the main and side windows and the settings to "user.ini" and destroys the
    // windows that go with the main window's close.
    void SaveLayout();
    // The main window moved to (x, y): the side windows that follow it move along.
    void FollowFrameMove(int x, int y);
    // The frame is being resized from `edge` to `proposed`: snaps it to a board size no larger than `largest`;
    // a new size reloads the board and lays out the side windows. Returns the snapped rectangle.
    layout_rect OnFrameSizing(sizing_edge edge, const layout_rect& proposed, int largest = kBoardSizes - 1);
    // The frame has its snapped size: the side windows follow it and stand beside the board.
    void AfterFrameSized();
    // The board picture's rectangle on the screen (the squares with the board's edge).
    layout_rect BoardScreenRect() const;
    // The record font changed: the record and lesson windows lay out again at the board size.
    void RelayoutSideWindows();
    // The screen page chose another board: the view takes the size, the frame the new layout's window at its
    // top-left corner, and the record, consideration and lesson windows their places for it.
    void ApplyBoardSize(int size);

    // The side windows: shown, hidden and filled through SideWindows.
    SideWindows& Side() { return m_side; }
    CKifuFrame* KifuFrame() const { return m_side.kifu_frame; }
    CKentoFrame* KentoFrame() const { return m_side.kento_frame; }
    CGraphFrame* EvalGraph() const { return m_side.eval_graph; }
    CGraphFrame* AnalysisGraph() const { return m_side.analysis_graph; }
    CJosekiDialog* JosekiDialog() const { return m_side.joseki_dialog; }
    CKifusyuDispDialog* KifusyuDispDialog() const { return m_side.kifusyu_dialog; }
    CKouzaFrame* KouzaFrame() const { return m_side.kouza_frame; }
    CKifuKansyoDialog* KansyoDialog() const { return m_side.kansyo_dialog; }
    CKifuKansyoJuniDialog* KansyoJuniDialog() const { return m_side.kansyo_juni_dialog; }

    // --- menus, toolbar, status bar and the command map (view_commands.cpp)

    // Runs a menu or toolbar command; returns false when the view has no handler for it.
    bool OnCommand(int id);
    // Whether the view has a handler for the command (commands without one stay grey).
    bool HandlesCommand(int id) const;
    // Enables or greys the fixed set of menu commands that modes switch.
    void EnableMenuSet(bool enabled);
    // Shows the fixed set of toolbar buttons grey (indeterminate) or normal.
    void SetToolbarIndeterminate(bool indeterminate);
    // Sets the turn pane: "　先手番" / "　後手番" in an even game, "　下手番" / "　上手番" with a handicap.
    void UpdateTurnPane();
    // Sets the status bar's message pane and makes the text the idle status text.
    void SetStatusText(const std::string& text);
    QMenuBar* GetFrameMenu() const;
    QToolBar* GetToolBar() const;

    // Command handlers of the view (the command map lists them).
    void OnAppExit(int id);
    void OnToggleKifuWindow(int id);
    void OnToggleThinkWindow(int id);
    void OnToggleEvalGraph(int id);
    void OnToggleAnalysisGraph(int id);
    void OnFlipBoard(int id);
    void OnToggleTitleScreen(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    lresult_t OnMessage(unsigned msg, wparam_t wparam, lparam_t lparam);
    void OnClose();
    void CreateBackBuffer();
    void OpenBook();
    void CreateSideWindows();
    void PlaceWindows();
    // Takes the side windows into the main window's panes and restores the stored arrangement.
    void HostPanes();
    void PlaceSideWindows();
    // Lays the chosen side windows out for the board size with the record font in force.
    enum side_window_bits { side_kifu = 1, side_kento = 2, side_kouza = 4 };
    void LayOutSideWindows(int which);
    // The windows' rectangles for the board size, wherever that puts them.
    void LayOutSideWindowsAtSize(int which);
    // Moves the side windows that the program places (all, or those not placed by the user's stored
    // placement) off the board and onto the screen.
    void KeepSideWindowsBesideBoard(bool only_unstored);
    // Where a side window now at `window` stands clear of the board (BesideBoard with this view's board, frame
    // and screen).
    layout_rect ClearOfBoard(const layout_rect& window) const;
    void WriteClosingSettings();

    CMainFrame* m_frame;

    // Members in the order of their records; pointers are made in OnCreate.
    ViewModes m_modes;
    QImage m_back_buffer;
    bool m_flipped = false;
    int m_board_size = 0;
    std::string m_kifu_file_name;
    std::string m_last_kifu_dir;
    std::unique_ptr<ThinkController> m_think;
    SoundPlayer m_sound;
    std::string m_book_file;
    SideWindows m_side;
    bool m_dragging = false;
    bool m_button_down = false;
    std::string m_kifusyu_target_dir;

    bool m_created = false;
    qt_window_binding m_binding;

    // ---- settings sheet "各種設定" (view_settings.cpp) ----
public:
    // The sheet, built with its pages loaded from "user.ini" at the first call (the view's creation makes that
    // call); it lives as long as the view.
    CSetteiPropertySheet& Sheet();
    // Command 40075: saves the pages so the file holds the settings in force, shows the sheet; Cancel reloads
    // the pages from the file, OK saves them, sets the consideration candidate count and redoes the board
    // window as far as the screen page changed.
    void OnSettings();
    void OnSettingsCommand(int) { OnSettings(); }

    // The board window's share of an accepted sheet, installed by the parts that own each piece; an empty hook
    // is skipped.
    struct settings_hooks {
        std::function<void(int count)> set_candidate_count; // CKentoFrame::SetCandidateCount
        // Only the record font changed: CKifuFrame::SetLayout and CKouzaFrame::LayoutPanes at the board size.
        std::function<void()> relayout;
        // Size, pieces, colour, background or coordinates changed: the view takes the new board size, the
        // painter reloads its pictures, the frame takes the new layout's window rectangle at its top-left
        // corner, the record, consideration and lesson windows lay out again.
        std::function<void(int size)> reload;
        std::function<void()> redraw; // CBanPainter::Redraw
    };
    settings_hooks& SettingsHooks() { return m_settings_hooks; }

private:
    std::unique_ptr<CSetteiPropertySheet> m_sheet;
    settings_hooks m_settings_hooks;

    // ---- board painter (view_painter.cpp) ----
public:
    CBanPainter& Painter() { return m_painter; }
    // A drag in progress is forgotten (a mode took the board).
    void ClearDrag() { m_dragging = false; }
    // The start-up board: the normal game's names, the painter's surfaces and pictures at the board size, a
    // redraw.
    void StartInitialGame();
    // New pictures for the board size and the screen page (with the face of the game's play style), redrawn.
    void ReloadBoardPictures();

private:
    // Creation: the painter shows the controller's record at ply 0 with the view's mode and flip.
    void AttachPainter();
    CBanPainter m_painter;
    bool m_painter_ready = false;  // surfaces made: the start-up board has been prepared
    // What the controllers are handed (made before them and gone after them).
    view_host m_host;
    void ConnectHost();
    void ConnectGameModes();

    // ---- record files (RecordFilesController), showing a ply and the board's input (view_mouse.cpp) ----
public:
    // Shows a ply of the record (UM_GOTO_PLY: source 0 record window, 1/2 the graphs, 3 the view).
    void OnGotoPly(int ply, int source);
    void OnOpenKifu(int id);
    void OnSaveKifuAs(int id);
    void OnSavePosition(int id);
    void OnPasteKifu(int id);
    RecordFilesController& RecordFiles() { return *m_record_files; }

protected:
    // The board's mouse: a double click counts as a press.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend class ViewMouseHost;
    // The record window follows the controller's record and reaches the painter through these hooks.
    void ConnectKifuFrame();
    BanMouseHost& MouseHost();
    std::unique_ptr<BanMouseHost> m_mouse_host;

// ---- clipboard export (RecordFilesController) and printing (PrintController) ----
public:
    void OnCopyKifuText(int id);
    void OnCopyGameResult(int id);
    void OnCopyAnalysisResult(int id);

    // 40051: printing (PrintController).
    void OnPrintKifu(int id);
    const PrintState& PrintJob() const;
    static void SetPrintFileForTest(const std::string& path, std::function<void(QPrintPreviewDialog&)> preview);

private:
    std::unique_ptr<PrintController> m_printing;
    std::unique_ptr<RecordFilesController> m_record_files;
// ---- voices: moves read aloud and the characters' comments (VoicePlayer) ----
public:
    VoicePlayer& Voices() { return *m_voices; }

private:
    std::unique_ptr<VoicePlayer> m_voices;

    // ---- the game loop and its host (GameHost) ----
public:
    // The loop that carries every game (made at the first use, after the controller).
    GameLoop& Game();
    GameHost& Games() { return *m_game_host; }
    void OnNormalGame(int id);
    // UM_MOVE_MADE, UM_THINK_DONE, WM_TIMER and UM_GAME_OVER.
    void OnMoveMade(wparam_t wparam, lparam_t lparam);
    void OnThinkDone(wparam_t wparam, lparam_t lparam);
    void OnTimer(unsigned id);
    void OnGameOver(int loser, int reason);
    void OnResign(int id);
    void OnJishogi(int id);
    void OnSuspend(int id);
    void OnResume(int id);
    void OnTakeBack(int id);
    void OnKokose(int id);

private:
    std::unique_ptr<GameHost> m_game_host;

    // ---- remote link (RemoteLinkController) ----
public:
    RemoteLinkController& RemoteLink() { return *m_link; }

private:
    std::unique_ptr<RemoteLinkController> m_link;
// ---- character and teaching games, trophies, play on from a resignation position (CharacterGamesController) ----
public:
    void OnCharacterGame(int id);
    void OnTeachingGame(int id);
    // UM_RESIGN_CHALLENGE. Returns 0.
    lresult_t OnResignChallenge(wparam_t wparam, lparam_t lparam);

private:
    std::unique_ptr<CharacterGamesController> m_character_games;

// ---- board editing (BoardEditController) ----
public:
    void StartBoardEdit(int code);
    void OnBoardEditCommand(int id);
    void OnSwapSides(int id);
    void OnBoardEditEnd(int id);
    static void SetSideQuestionForTest(std::function<int(bool handicap_labels)> question);

private:
    std::unique_ptr<BoardEditController> m_board_edit;

// ---- training modes: mate problems and levels (TrainingController) ----
public:
    void OnTsumeDojo(int id);
    void On100LevelsChallenge(int id);
    void OnRokudanChallenge(int id);
    void OnAddBook(int id);
    void OnMakeBookArchive(int id);
    void OnTsumeBattle(int id);
    void OnTsumeBookSelect(int id);
    void OnTsumeBookContinue(int id);
    void OnTsumeMachine(int id);
    TrainingController& Training() { return *m_training; }

private:
    std::unique_ptr<TrainingController> m_training;

// ---- opening lessons and the opening dojo (LessonController) ----
public:
    void OnLessonContents(int id);
    void OnOpenLessonFile(int id);
    void OnLessonEnd();
    void OnLessonListClick(wparam_t wparam, lparam_t lparam);
    void OnJosekiDojo(int id);

private:
    std::unique_ptr<LessonController> m_lessons;

// ---- replay (ReplayController) ----
public:
    void OnReplayFirst(int id);
    void OnReplayBack(int id);
    void OnReplayForward(int id);
    void OnReplayLast(int id);
    void OnReplayPlay(int id);
    void OnReplayReverse(int id);
    void OnReplayStop(int id);
    bool ReplayRunning() const;
    static void SetReplayTicksForTest(ReplayTicks* ticks);
    ReplayController& Replay() { return *m_replay; }

private:
    std::unique_ptr<ReplayController> m_replay;

// ---- engine advice: next-move hint, record analysis, mate checks (AdviceController) ----
public:
    void OnNextMoveHint(int id);
    void OnAnalyzeKifu(int id);
    void OnAnalyzeStop();
    void OnMateCheckCommand(int id);
    void OnMateResult();
    // Whether the current line holds evaluations (kind 0 first, 1 second after the root, else second).
    bool HasRecordEvaluations(int kind) const;
    AdviceController& Advice() { return *m_advice; }
    // 40097 検討モード and UM_KENTO_LIST_CLICK (ConsiderationController).
    void OnKento(int id);
    void OnKentoListClick(int row);
    ConsiderationController& Consideration() { return *m_consideration; }

private:
    std::unique_ptr<AdviceController> m_advice;
    std::unique_ptr<ConsiderationController> m_consideration;
// ---- seven-game challenge and rated games (RatedGamesController) ----
public:
    void OnChallengeMatch(int id);
    void OnRatingGame(int id);
    RatedGamesController& RatedGames() { return *m_rated_games; }

private:
    std::unique_ptr<RatedGamesController> m_rated_games;
    // ---- opening-book editing and the book commands (BookEditController) ----
public:
    void StartBookEdit(int code);
    void OnBookEditCommand(int id);
    void OnBookEditEnd(int id);
    void OnBookUndo(int id);
    void OnBookListClick(wparam_t wparam, lparam_t lparam);
    void NewBookFile(int id);
    void ResetBookFile(int id);
    void OnBookOpen(int id);
    void OnBookCopy(int id);
    void OnBookInfo(int id);
    void OnBookMerge(int id);
    bool AskCommitBook();
    // The book file in use, for the book commands that replace it.
    std::string& BookFileName() { return m_book_file; }

private:
    std::unique_ptr<BookEditController> m_book_edit;
// ---- next-move training: battle, master dojo, opening quiz, machine (NextMoveController) ----
public:
    void OnItteBattle(int id);
    void OnJosekiTsuginoItte(int id);
    void OnTsugiMachine(int id);
    void OnMeijinDojoTsume(int id);
    void OnMeijinDojoItte(int id);
    NextMoveController& NextMove() { return *m_next_move; }

private:
    std::unique_ptr<NextMoveController> m_next_move;
    // ---- game viewing and its choosers (ViewingController) ----
public:
    void OnViewingEnd();
    void OnViewingNext(int game);
    void OnOpenKansyo(int id);
    void OnJuniKansyo(int id);
    void OnMeijinKansyo(int id);
    ViewingController& Viewing() { return *m_viewing; }

private:
    std::unique_ptr<ViewingController> m_viewing;

// ---- game collections (CollectionController) ----
public:
    void OnKifusyuAnalyze(int id);
    void OnKifusyuEnd(int id);
    void OnKifusyuClosed();
    void OnKifusyuListClick(wparam_t wparam, lparam_t lparam);
    void OnRegisterKifu(int id);
    // A list window's click in its mode: one ply back, or the chosen move played on the board and the record
    // window (a move that is not legal here is ignored), then the window shows the new position.
    void PlayListClick(wparam_t wparam, lparam_t lparam, move_word move, const std::function<void()>& show_position);

private:
    std::unique_ptr<CollectionController> m_collection;

    // ---- story mode (StoryController) ----
public:
    void OnStoryCommand(int id);
    // The story items of the menu watched (StoryController::WatchStoryCommands).
    void WatchStoryCommands();
    // Copy-data kind 2: the story game of the block. Returns 1 when it started.
    lresult_t OnStoryGameSetup(const std::string& block);
    StoryController& Story() { return *m_story; }

private:
    std::unique_ptr<StoryController> m_story;
};

// Shows one toolbar button grey (indeterminate) or normal.
void ToolBarSetIndeterminate(int id, bool indeterminate);
