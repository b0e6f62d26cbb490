// CHayaView: story mode. A separate story program (not part of this system) is started as a child process; it
// sends a game block or problem numbers over its private socket, the view plays them with its windows shown
// and answers each with the result, hiding its windows again while the story program is in charge (mode 13).
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/story_link.h"
#include "analysis/graph_frame.h"
#include "app/debug_dialog.h"
#include "display/ban_layout.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/levels.h"
#include "game/link_referee.h"
#include "game/story_game_block.h"
#include "game/story_messages.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "res/command_table.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QGuiApplication>
#include <QString>

#include <set>

#include <unistd.h>

namespace {

// The story program's file name in the program folder.
constexpr const char* kStoryProgram = "HSS";
constexpr const char* kStoryGameStartText = "対局を開始します";
constexpr const char* kStoryProgramMissingText = "ストーリーモードのプログラムがインストールされていません";
constexpr int kWindowCommands = 40014;

// The box that shows a problem: its kind, how to give up and, from the second attempt on, the hint.
std::string StoryProblemText(const StoryProblemSet& story) {
    // The story's type is the index here: 0, 1 and 2 pick their own text.
    static const char* const kinds[] = {"対局問題です\nこの局面から勝ちきってください", "次の一手問題です",
                                        "詰将棋問題です\nこの局面から勝ちきってください"};
    // The range test comes before the lookup, so a type of 3 or -1 shows the first text instead of
    // reading outside the array.
    std::string text = story.type >= 0 && story.type <= 2 ? kinds[story.type] : kinds[0];
    text += "\nあきらめるときは投了してください";
    // FinishStoryProblem passes the failure count as the attempt of a retry, so one failure gives
    // attempt 1 and the hint appears; attempts 0 and -1 show none.
    if (story.attempt >= 1) text += "\n\nヒント: " + story.hint;
    return text;
}

}  // namespace

void CHayaView::SetStoryGreetingTimeoutForTest(int ms) { StoryLink::SetGreetingTimeoutForTest(ms); }

// Maps a menu command to its index in kStoryEditions, which is the edition number LaunchStoryMode
// expects; -1 means the command belongs to no edition.
int CHayaView::StoryEditionOf(int id) {
    for (int edition = 0; edition < 3; ++edition)
        if (kStoryEditions[edition].command == id) return edition;
    return -1;
}

// X_OK asks for execute permission, so a file that is there but not executable counts as not
// installed. Nothing is cached: a program installed while the view runs is noticed at the next
// call.
bool CHayaView::StoryProgramInstalled() { return ::access((GetProgramFolder() + kStoryProgram).c_str(), X_OK) == 0; }

// Finds the menus that hold the edition commands and refreshes those commands whenever such a menu
// is about to open. The set keeps a menu with several editions from being connected several times.
// Without a frame there are no actions to find, so the call does nothing.
void CHayaView::WatchStoryCommands() {
    if (!m_frame) return;
    std::set<QMenu*> menus;
    for (const story_edition& e : kStoryEditions)
        if (QAction* action = m_frame->MenuAction(e.command))
            for (QObject* holder : action->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(holder)) menus.insert(menu);
    for (QMenu* menu : menus) {
        // A QMenu does not show its actions' tool tips unless told to, and the tool tip is where
        // UpdateStoryCommands puts the reason.
        menu->setToolTipsVisible(true);
        connect(menu, &QMenu::aboutToShow, this, &CHayaView::UpdateStoryCommands);
    }
    // The first update is made here, so the state is right before a menu has been opened.
    UpdateStoryCommands();
}

void CHayaView::UpdateStoryCommands() {
    if (!m_frame) return;
    // Asked once for the whole loop, since the editions share one program file.
    const bool installed = StoryProgramInstalled();
    for (const story_edition& e : kStoryEditions) {
        QAction* action = m_frame->MenuAction(e.command);
        if (!action) continue;
        // Outside mode 0 the modes keep the items grey; in mode 0 the program decides (HandlesCommand).
        if (m_mode == ViewMode::idle) m_frame->EnableCommand(e.command, true);
        action->setToolTip(installed ? QString() : QString::fromUtf8(kStoryProgramMissingText));
    }
}

// A command that is in no edition is ignored.
void CHayaView::OnStoryCommand(int id) {
    const int edition = StoryEditionOf(id);
    if (edition >= 0) LaunchStoryMode(edition);
}

// Shows or hides the main frame and the record window together. Hiding tests m_kifu_frame because
// there may be no record window yet.
void CHayaView::ShowStoryWindows(bool shown) {
    if (m_frame) m_frame->setVisible(shown);
    if (shown)
        ShowKifuWindow();
    else if (m_kifu_frame)
        m_kifu_frame->hide();
}

// Enters story mode from the idle mode and starts the child process. The save question comes
// before the first change, so a refusal leaves the view as it was. Everything done to the windows
// and commands after it is taken back by OnStoryEnd.
void CHayaView::LaunchStoryMode(int edition) {
    if (m_mode != ViewMode::idle || !m_think || !m_frame || edition < 0 || edition > 2) return;
    const bool from_position = m_think->record().handicap == GameSetup::kKeepPosition;
    if (!AskBeforeDiscard(from_position ? kifu_text_ask_save_rest : kifu_text_ask_save)) return;

    // The mode has to be set before the launch: OnStoryGameSetup, OnStoryProblem and OnStoryEnd
    // return at once in another mode, and the failed hook relies on OnStoryEnd to bring the
    // windows back.
    SetMode(ViewMode::story);
    m_story_edition = edition;
    DismissEvalGraph();
    DismissAnalysisGraph();
    for (CGraphFrame* graph : {m_eval_graph, m_analysis_graph})
        if (graph) graph->Clear();
    m_frame->EnableCommand(cmd::view_eval_graph, false);
    m_frame->EnableCommand(cmd::view_analysis_graph, false);
    ClearDebugLog();
    if (m_kifu_frame) m_kifu_frame->TruncateAfter(m_painter.Ply());
    m_frame->CheckCommand(kWindowCommands, false);
    m_frame->EnableCommand(kWindowCommands, false);
    if (CDebugDialog* log = GetDebugWindow()) log->hide();
    ShowStoryWindows(false);

    // The link is built once and kept for later launches. Its hooks capture only the view, and the
    // edition is read from m_story_edition or passed to Launch, so another edition can use the
    // same link.
    if (!m_story_link) {
        StoryLink::hooks hooks;
        hooks.failed = [this](const char* text, const char* caption) {
            message_box(text, caption, MB_OK | MB_ICONWARNING);
            OnStoryEnd();
        };
        hooks.game_block = [this](const std::string& block) {
            // The message points into the block's own bytes, so it is valid only while the hook's
            // argument lives.
            copy_data_message data{story_frame_game_block, static_cast<std::uint32_t>(block.size()),
                                   block.data()};
            if (m_frame) m_frame->OnCopyData(&data);
        };
        hooks.problem = [this](int number, int attempt) {
            if (m_frame) send_message(m_frame->handle(), UM_STORY_PROBLEM, number, attempt);
        };
        hooks.end = [this] {
            if (m_frame) send_message(m_frame->handle(), UM_STORY_END, 0, 0);
        };
        // A lost connection is handled directly and not through OnStoryEnd alone, because a game
        // may still be running then.
        hooks.lost = [this] { OnStoryLost(); };
        m_story_link = std::make_shared<StoryLink>(std::move(hooks));
    }
    m_story_link->Launch(GetProgramFolder() + kStoryProgram, kStoryEditions[edition].launch_switch);
}

// Starts the game described by a block from the story program. Returns 1 when the game has started
// and 0 when the mode is wrong, the block is refused or StartGame declines.
lresult_t CHayaView::OnStoryGameSetup(const std::string& bytes) {
    if (m_mode != ViewMode::story || !m_think) return 0;
    // Decoding comes before the first assignment, so a refused block leaves m_story and the flags
    // untouched.
    const std::optional<StoryGameBlock> block = DecodeStoryGameBlock(bytes);
    if (!block) {
        GetDebugDialog() << "story: a game block of " << static_cast<unsigned long>(bytes.size())
                         << " bytes is refused" << std::endl;
        return 0;
    }
    const game_loop_options options = GameLoopOptions(Settings(), GetProgramFolder(), g_link_enabled);
    const StoryGamePlan plan = MakeStoryGamePlan(*block, options.search_threads);
    m_story.type = StoryProblemSet::story_game;
    m_story.failed = 0;
    // A lost story game is final: FinishStoryProblem skips the retry question and sends result 0
    // with a failure count of 1, while a win sends 1 and 0.
    m_story.no_retry = true;
    // FinishStoryProblem reads this to know which winner is the human: 2 when the human moves
    // second, otherwise 1.
    m_story.human_second = plan.human_second;
    // A story game has no prescribed replies; an earlier problem's answer line must not steer it.
    m_story.book.clear();
    m_flags.story.active = true;
    SyncThinkViewState();
    ShowStoryWindows(true);

    game_start start;
    start.setup = plan.setup;
    start.check_king = false;
    // LaunchStoryMode has already asked about saving, before story mode began.
    start.ask_save = false;
    start.greet = false;
    start.title = plan.title;
    start.start_message = kStoryGameStartText;
    start.start_caption = "対局";
    start.no_help = true;
    // StartGame turns the board so that the human is at the bottom.
    if (!Game().StartGame(start)) return 0;
    return 1;
}

// Sets up one problem, either as a game to play or, for a picture request, as an image on the
// clipboard with no game started. FinishStoryProblem calls it again for a retry, with the failure
// count as the attempt.
void CHayaView::OnStoryProblem(int number, int attempt) {
    if (m_mode != ViewMode::story || !m_think || !m_frame) return;
    // Only edition index 2 knows picture requests; an attempt of -1 in editions 0 and 1 is played
    // as a normal problem.
    const bool picture = m_story_edition == 2 && attempt == -1;
    // Tested before the mode, size or flip is touched, so this return has nothing to undo.
    if (picture && !QGuiApplication::clipboard()) {
        message_box("クリップボードのオープンに失敗しました", app_title, MB_OK | MB_ICONWARNING);
        return;
    }
    // Leaving the story mode also makes the test at the top refuse a second problem until
    // FinishStoryProblem has set the mode back.
    SetMode(ViewMode::game_running);
    m_painter.SetMode(ViewMode::game_running);
    m_story.attempt = attempt;
    Game().kokose = KokoseState::idle;
    m_flags.story.active = true;
    SyncThinkViewState();
    // These three are read before the picture settings change them. The lambda below holds them by
    // reference, so it must not outlive this call.
    const int saved_size = m_board_size;
    const bool saved_flip = m_flipped;
    const QString saved_title = m_frame->windowTitle();
    // The picture is drawn at size 1, unflipped; both come back afterwards.
    const auto restore_picture_settings = [&] {
        m_frame->setWindowTitle(saved_title);
        if (m_board_size != saved_size) ApplyBoardSize(saved_size);
        // OnFlipBoard toggles, so it is called only when the board differs from the saved state.
        if (m_flipped != saved_flip) OnFlipBoard(cmd::view_flip);
    };
    if (picture) {
        if (m_board_size != 1) ApplyBoardSize(1);
        if (m_flipped) OnFlipBoard(cmd::view_flip);
    } else {
        ShowStoryWindows(true);
    }

    // Load is given just the number and the folder, so the edition has to be in the record before
    // the call.
    m_story.edition = m_story_edition;
    bool loaded = m_story.Load(number, GetProgramFolder());
    // A record text that cannot be read is turned into the same failure as a failed Load, with its
    // own error text for the log.
    if (loaded && !m_painter.LoadKifuText(m_story.record_text)) {
        m_story.error = "the problem's record does not read";
        loaded = false;
    }
    if (!loaded) {
        GetDebugDialog() << "story: problem " << number << ": " << m_story.error << std::endl;
        // Retrying a problem that cannot be read only fails again.
        m_story.no_retry = true;
        message_box("問題の読み込みに失敗しました", "問題エラー", MB_OK | MB_ICONERROR);
        if (picture) restore_picture_settings();
        // The end is posted, so it is handled after this function has returned. The story flag
        // stays set, which lets StoryGameOver go on to report the failure.
        post_message(handle(), UM_GAME_OVER, 0, 0);
        return;
    }
    if (m_kifu_frame) m_kifu_frame->Rebuild();
    // Edition 2 plays on from the end of its text, the others from the start position.
    m_painter.GotoPly(m_story_edition == 2 ? m_painter.LastPly() : 0);
    m_painter.Redraw();

    const game_loop_options options = GameLoopOptions(Settings(), GetProgramFolder(), g_link_enabled);
    GameSetup setup;
    setup.handicap = GameSetup::kKeepPosition;
    // The human is always the first side in a problem, which is why FinishStoryProblem expects
    // winner 1 for it.
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.strength = {0, static_cast<double>(LevelRating(m_story.level))};
    // The problem's own names, else the usual ones.
    const kifu_tree& record = m_think->record();
    // Each name falls back separately, so a record that names one player keeps that name.
    setup.name = {record.first_name.empty() ? "あなた" : record.first_name,
                  record.second_name.empty() ? "疾風" : record.second_name};
    setup.main_time = {-1, -1};
    setup.ponder = true;
    setup.search_threads = options.search_threads;

    // The new position must be painted before CopyStoryPicture reads the back buffer, and the old
    // size and flip come back only after the copy, or the picture would show them instead.
    if (picture) {
        m_think->SetPlayers(setup);
        m_think->Reset(GameSetup::kKeepPosition, true);
        m_painter.ResetToCurrentPly();
        m_painter.Redraw();
        repaint_now(handle());
        CopyStoryPicture();
        FinishStoryProblem();
        restore_picture_settings();
        return;
    }

    game_start start;
    start.setup = setup;
    start.from_current = true;
    start.check_king = false;
    start.ask_save = false;
    start.greet = false;
    start.title = m_story.title.empty() ? saved_title.toStdString() : m_story.title;
    // Built after Load, because the type and the hint belong to the loaded problem.
    start.start_message = StoryProblemText(m_story);
    start.start_caption = "問題";
    start.no_help = true;
    // This is null unless the story flag is set, so the flag has to be raised earlier in this
    // function.
    start.book_context = StoryBookContext();
    Game().StartGame(start);
}

// Puts the board on the clipboard; false means there was no clipboard or no image to copy.
bool CHayaView::CopyStoryPicture() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    // Entry 1 matches the size 1 that OnStoryProblem applied; the area starts at the buffer's
    // corner and has the window's width and height.
    const BanRect& window = g_ban_layouts[1].window;
    const QImage picture = m_back_buffer.copy(0, 0, window.right - window.left, window.bottom - window.top);
    if (picture.isNull()) return false;
    clipboard->setImage(picture);
    return true;
}

// Judges the finished game, offers a retry where one is allowed and otherwise reports to the story
// program. A problem solved after two failures sends 1 and 0, because success clears the count;
// one given up after two failures sends 0 and 2.
void CHayaView::FinishStoryProblem() {
    m_story.failed += 1;
    // The story mode must be back before a retry, since OnStoryProblem refuses to run in another
    // mode.
    SetMode(ViewMode::story);
    const kifu_node* end = m_think ? m_think->record().root().line_end() : nullptr;
    // Without a result the winner is 0, which matches neither side and so counts as not solved.
    const int winner = end ? end->result_winner() : 0;
    const bool human_second = m_story.type == StoryProblemSet::story_game && m_story.human_second;
    const bool picture = m_story_edition == 2 && m_story.attempt == -1;
    int result = 0;
    if (winner == (human_second ? 2 : 1)) {
        m_story.failed = 0;
        result = 1;
    } else if (!m_story.no_retry && !picture) {
        // A picture request has nothing to retry; a problem has.
        if (message_box("問題をクリアできませんでした\nもう一度挑戦しますか？", "不正解", MB_YESNO | MB_ICONQUESTION) ==
            IDYES) {
            OnStoryProblem(m_story.number, m_story.failed);
            // A retry returns without sending anything: the flag and the windows stay as they are,
            // and the story program hears only the final outcome.
            return;
        }
    }
    m_flags.story.active = false;
    SyncThinkViewState();
    ShowStoryWindows(false);
    if (m_story_link && !m_story_link->SendResult(result, m_story.failed))
        GetDebugDialog() << "story: the result cannot be sent" << std::endl;
}

// Returns the view to the idle mode. A second call does nothing, because the first has already
// left the story mode.
void CHayaView::OnStoryEnd() {
    if (m_mode != ViewMode::story || !m_frame) return;
    SetMode(ViewMode::idle);
    m_painter.SetMode(ViewMode::idle);
    EnableMenuSet(true);
    // Must follow SetMode, as the edition commands are enabled only in the idle mode.
    UpdateStoryCommands();
    for (int id : {40037, 40038, 40032, 40036, 40084}) m_frame->EnableCommand(id, false);
    for (int id : game_cmd::mate_checks) m_frame->EnableCommand(id, true);
    for (int id : game_cmd::book_commands) m_frame->EnableCommand(id, true);
    SetToolbarIndeterminate(false);
    for (int id : {40036, 40037, 40038, 40090}) m_frame->SetButtonIndeterminate(id, true);
    for (int id : {40040, 40039}) m_frame->SetButtonIndeterminate(id, false);
    // Gives back the three commands that LaunchStoryMode disabled.
    for (int id : {kWindowCommands, cmd::view_eval_graph, cmd::view_analysis_graph}) m_frame->EnableCommand(id, true);
    ShowStoryWindows(true);
    repaint_now(handle());
}

// Cleans up when the connection is gone, in the middle of a game or between two.
void CHayaView::OnStoryLost() {
    if (m_mode == ViewMode::game_running && m_flags.story.active) {
        // The game in progress ends unsolved; there is nobody left to tell.
        kill_timer(handle(), TIMER_GAME_CLOCK);
        if (m_think) m_think->AbortThink();
        m_flags.story.active = false;
        SyncThinkViewState();
        SetMode(ViewMode::story);
    }
    // Not an else branch: the block above sets the story mode, so an interrupted game also ends
    // here.
    if (m_mode == ViewMode::story) {
        m_flags.story.active = false;
        SyncThinkViewState();
        OnStoryEnd();
    }
}

void CHayaView::StoryGameOver() {
    if (m_flags.story.active) FinishStoryProblem();
}

// Decides a next-move problem on the last move: the right answer makes SECOND the loser, a wrong
// one FIRST. An empty result leaves other games to their usual rules.
std::optional<game_over> CHayaView::StoryMoveRule() {
    if (!m_flags.story.active || m_story.type != StoryProblemSet::next_move_problem || !m_think) return std::nullopt;
    return game_over{m_story.IsAnswer(m_think->LastMove()) ? SECOND : FIRST, reason_resign};
}

const joban_hash* CHayaView::StoryBookContext() const {
    return m_flags.story.active ? m_story.BookContext() : nullptr;
}

// Replaces the result text for next-move problems only; in other games both strings keep what the
// caller put in. A loser other than FIRST means the answer was right, as StoryMoveRule sets it.
void CHayaView::StoryResultText(int loser, std::string& text, std::string& caption) {
    if (!m_flags.story.active || m_story.type != StoryProblemSet::next_move_problem) return;
    caption = "判定";
    text = loser != FIRST ? "正解です" : "不正解です";
}
