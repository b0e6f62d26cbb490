#include "app/story_controller.h"

#include "analysis/graph_frame.h"
#include "app/debug_dialog.h"
#include "app/frame_bars.h"
#include "app/story_link.h"
#include "app/view_host.h"
#include "display/ban_layout.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/levels.h"
#include "game/link_referee.h"
#include "game/settings.h"
#include "game/story_game_block.h"
#include "game/story_messages.h"
#include "game/think_controller.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "play/game_loop.h"
#include "res/command_table.h"
#include "search/searcher.h"
#include "training/wrong_answer.h"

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
    static const char* const kinds[] = {"対局問題です\nこの局面から勝ちきってください", "次の一手問題です",
                                        "詰将棋問題です\nこの局面から勝ちきってください"};
    std::string text = story.type >= 0 && story.type <= 2 ? kinds[story.type] : kinds[0];
    text += "\nあきらめるときは投了してください";
    if (story.attempt >= 1) text += "\n\nヒント: " + story.hint;
    return text;
}

}  // namespace

int StoryController::StoryEditionOf(int id) {
    for (int edition = 0; edition < 3; ++edition)
        if (kStoryEditions[edition].command == id) return edition;
    return -1;
}

bool StoryController::StoryProgramInstalled() { return ::access((GetProgramFolder() + kStoryProgram).c_str(), X_OK) == 0; }

void StoryController::WatchStoryCommands() {
    if (!v.window) return;
    std::set<QMenu*> menus;
    for (const story_edition& e : kStoryEditions)
        if (QAction* action = v.bars->MenuAction(e.command))
            for (QObject* holder : action->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(holder)) menus.insert(menu);
    for (QMenu* menu : menus) {
        menu->setToolTipsVisible(true);
        QObject::connect(menu, &QMenu::aboutToShow, &v.widget, [this] { UpdateStoryCommands(); });
    }
    UpdateStoryCommands();
}

void StoryController::UpdateStoryCommands() {
    if (!v.window) return;
    const bool installed = StoryProgramInstalled();
    for (const story_edition& e : kStoryEditions) {
        QAction* action = v.bars->MenuAction(e.command);
        if (!action) continue;
        // Outside mode 0 the modes keep the items grey; in mode 0 the program decides (HandlesCommand).
        if (v.modes.Mode() == ViewMode::idle) v.bars->EnableCommand(e.command, true);
        action->setToolTip(installed ? QString() : QString::fromUtf8(kStoryProgramMissingText));
    }
}

void StoryController::OnStoryCommand(int id) {
    const int edition = StoryEditionOf(id);
    if (edition >= 0) LaunchStoryMode(edition);
}

void StoryController::ShowStoryWindows(bool shown) {
    if (v.window) v.window->setVisible(shown);
    if (shown)
        v.side.ShowKifuWindow();
    else if (v.side.kifu_frame)
        v.side.kifu_frame->hide();
}

void StoryController::LaunchStoryMode(int edition) {
    if (v.modes.Mode() != ViewMode::idle || !v.think || !v.window || edition < 0 || edition > 2) return;
    const bool from_position = v.think->record().handicap == GameSetup::kKeepPosition;
    if (!v.ask_before_discard(from_position ? kifu_text_ask_save_rest : kifu_text_ask_save)) return;

    v.modes.SetMode(ViewMode::story);
    m_story_edition = edition;
    v.side.DismissEvalGraph();
    v.side.DismissAnalysisGraph();
    for (CGraphFrame* graph : {v.side.eval_graph, v.side.analysis_graph})
        if (graph) graph->Clear();
    v.bars->EnableCommand(cmd::view_eval_graph, false);
    v.bars->EnableCommand(cmd::view_analysis_graph, false);
    ClearDebugLog();
    if (v.side.kifu_frame) v.side.kifu_frame->TruncateAfter(v.painter.Ply());
    v.bars->CheckCommand(kWindowCommands, false);
    v.bars->EnableCommand(kWindowCommands, false);
    if (CDebugDialog* log = GetDebugWindow()) log->hide();
    ShowStoryWindows(false);

    if (!m_story_link) {
        StoryLink::hooks hooks;
        hooks.failed = [this](const char* text, const char* caption) {
            message_box(text, caption, MB_OK | MB_ICONWARNING);
            OnStoryEnd();
        };
        hooks.game_block = [this](const std::string& block) {
            copy_data_message data{story_frame_game_block, static_cast<std::uint32_t>(block.size()),
                                   block.data()};
            if (v.window) v.frame_copy_data(&data);
        };
        hooks.problem = [this](int number, int attempt) {
            if (v.window) send_message(v.window_handle, UM_STORY_PROBLEM, number, attempt);
        };
        hooks.end = [this] {
            if (v.window) send_message(v.window_handle, UM_STORY_END, 0, 0);
        };
        hooks.lost = [this] { OnStoryLost(); };
        m_story_link = std::make_shared<StoryLink>(std::move(hooks));
    }
    m_story_link->Launch(GetProgramFolder() + kStoryProgram, kStoryEditions[edition].launch_switch);
}

lresult_t StoryController::OnStoryGameSetup(const std::string& bytes) {
    if (v.modes.Mode() != ViewMode::story || !v.think) return 0;
    const std::optional<StoryGameBlock> block = DecodeStoryGameBlock(bytes);
    if (!block) {
        GetDebugDialog() << "story: a game block of " << static_cast<unsigned long>(bytes.size())
                         << " bytes is refused" << std::endl;
        return 0;
    }
    const game_loop_options options = GameLoopOptions(v.settings(), GetProgramFolder(), g_link_enabled);
    const StoryGamePlan plan = MakeStoryGamePlan(*block, options.search_threads);
    m_story.type = StoryProblemSet::story_game;
    m_story.failed = 0;
    m_story.no_retry = true;
    m_story.human_second = plan.human_second;
    // A story game has no prescribed replies; an earlier problem's answer line must not steer it.
    m_story.book.clear();
    v.modes.ModeFlags().story.active = true;
    v.modes.SyncThinkViewState();
    ShowStoryWindows(true);

    game_start start;
    start.setup = plan.setup;
    start.check_king = false;
    start.ask_save = false;
    start.greet = false;
    start.title = plan.title;
    start.start_message = kStoryGameStartText;
    start.start_caption = "対局";
    start.no_help = true;
    // StartGame turns the board so that the human is at the bottom.
    if (!v.game().StartGame(start)) return 0;
    return 1;
}

void StoryController::OnStoryProblem(int number, int attempt) {
    if (v.modes.Mode() != ViewMode::story || !v.think || !v.window) return;
    const bool picture = m_story_edition == 2 && attempt == -1;
    if (picture && !QGuiApplication::clipboard()) {
        message_box("クリップボードのオープンに失敗しました", app_title, MB_OK | MB_ICONWARNING);
        return;
    }
    v.modes.SetMode(ViewMode::game_running);
    v.painter.SetMode(ViewMode::game_running);
    m_story.attempt = attempt;
    v.game().kokose = KokoseState::idle;
    v.modes.ModeFlags().story.active = true;
    v.modes.SyncThinkViewState();
    const int saved_size = v.board_size;
    const bool saved_flip = v.flipped;
    const QString saved_title = v.window->windowTitle();
    // The picture is drawn at size 1, unflipped; both come back afterwards.
    const auto restore_picture_settings = [&] {
        v.window->setWindowTitle(saved_title);
        if (v.board_size != saved_size) v.apply_board_size(saved_size);
        if (v.flipped != saved_flip) v.flip_board();
    };
    if (picture) {
        if (v.board_size != 1) v.apply_board_size(1);
        if (v.flipped) v.flip_board();
    } else {
        ShowStoryWindows(true);
    }

    m_story.edition = m_story_edition;
    bool loaded = m_story.Load(number, GetProgramFolder());
    if (loaded && !v.painter.LoadKifuText(m_story.record_text)) {
        m_story.error = "the problem's record does not read";
        loaded = false;
    }
    if (!loaded) {
        GetDebugDialog() << "story: problem " << number << ": " << m_story.error << std::endl;
        // Retrying a problem that cannot be read only fails again.
        m_story.no_retry = true;
        message_box("問題の読み込みに失敗しました", "問題エラー", MB_OK | MB_ICONERROR);
        if (picture) restore_picture_settings();
        post_message(v.handle, UM_GAME_OVER, 0, 0);
        return;
    }
    if (v.side.kifu_frame) v.side.kifu_frame->Rebuild();
    // Edition 2 plays on from the end of its text, the others from the start position.
    v.painter.GotoPly(m_story_edition == 2 ? v.painter.LastPly() : 0);
    v.painter.Redraw();

    const game_loop_options options = GameLoopOptions(v.settings(), GetProgramFolder(), g_link_enabled);
    GameSetup setup;
    setup.handicap = GameSetup::kKeepPosition;
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.strength = {0, static_cast<double>(LevelRating(m_story.level))};
    // The problem's own names, else the usual ones.
    const kifu_tree& record = v.think->record();
    setup.name = {record.first_name.empty() ? "あなた" : record.first_name,
                  record.second_name.empty() ? "疾風" : record.second_name};
    setup.main_time = {-1, -1};
    setup.ponder = true;
    setup.search_threads = options.search_threads;

    if (picture) {
        v.think->SetPlayers(setup);
        v.think->Reset(GameSetup::kKeepPosition, true);
        v.painter.ResetToCurrentPly();
        v.painter.Redraw();
        repaint_now(v.handle);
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
    start.start_message = StoryProblemText(m_story);
    start.start_caption = "問題";
    start.no_help = true;
    start.book_context = StoryBookContext();
    v.game().StartGame(start);
}

bool StoryController::CopyStoryPicture() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const BanRect& window = g_ban_layouts[1].window;
    const QImage picture = v.back_buffer.copy(0, 0, window.right - window.left, window.bottom - window.top);
    if (picture.isNull()) return false;
    clipboard->setImage(picture);
    return true;
}

void StoryController::FinishStoryProblem() {
    m_story.failed += 1;
    v.modes.SetMode(ViewMode::story);
    const kifu_node* end = v.think ? v.think->record().root().line_end() : nullptr;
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
            return;
        }
    }
    v.modes.ModeFlags().story.active = false;
    v.modes.SyncThinkViewState();
    ShowStoryWindows(false);
    if (m_story_link && !m_story_link->SendResult(result, m_story.failed))
        GetDebugDialog() << "story: the result cannot be sent" << std::endl;
}

void StoryController::OnStoryEnd() {
    if (v.modes.Mode() != ViewMode::story || !v.window) return;
    v.modes.SetMode(ViewMode::idle);
    v.painter.SetMode(ViewMode::idle);
    v.enable_menu_set(true);
    UpdateStoryCommands();
    for (int id : {40037, 40038, 40032, 40036, 40084}) v.bars->EnableCommand(id, false);
    for (int id : game_cmd::mate_checks) v.bars->EnableCommand(id, true);
    for (int id : game_cmd::book_commands) v.bars->EnableCommand(id, true);
    v.set_toolbar_indeterminate(false);
    for (int id : {40036, 40037, 40038, 40090}) v.bars->SetButtonIndeterminate(id, true);
    for (int id : {40040, 40039}) v.bars->SetButtonIndeterminate(id, false);
    for (int id : {kWindowCommands, cmd::view_eval_graph, cmd::view_analysis_graph}) v.bars->EnableCommand(id, true);
    ShowStoryWindows(true);
    repaint_now(v.handle);
}

void StoryController::OnStoryLost() {
    if (v.modes.Mode() == ViewMode::game_running && v.modes.ModeFlags().story.active) {
        // The game in progress ends unsolved; there is nobody left to tell.
        kill_timer(v.handle, TIMER_GAME_CLOCK);
        if (v.think) v.think->AbortThink();
        v.modes.ModeFlags().story.active = false;
        v.modes.SyncThinkViewState();
        v.modes.SetMode(ViewMode::story);
    }
    if (v.modes.Mode() == ViewMode::story) {
        v.modes.ModeFlags().story.active = false;
        v.modes.SyncThinkViewState();
        OnStoryEnd();
    }
}

void StoryController::StoryGameOver() {
    if (v.modes.ModeFlags().story.active) FinishStoryProblem();
}

std::optional<game_over> StoryController::StoryMoveRule() {
    if (!v.modes.ModeFlags().story.active || m_story.type != StoryProblemSet::next_move_problem || !v.think) return std::nullopt;
    return game_over{m_story.IsAnswer(v.think->LastMove()) ? SECOND : FIRST, reason_resign};
}

const joban_hash* StoryController::StoryBookContext() const {
    return v.modes.ModeFlags().story.active ? m_story.BookContext() : nullptr;
}

void StoryController::StoryResultText(int loser, std::string& text, std::string& caption) {
    if (!v.modes.ModeFlags().story.active || m_story.type != StoryProblemSet::next_move_problem) return;
    caption = "判定";
    // A wrong answer meets the reply the board bears out, where there is one; the answer stays back for the
    // retry the story offers.
    text = loser != FIRST ? "正解です"
                          : WrongVerdictText(WrongLastMoveText(v.think->GetSearcher(), v.think->record(), {}),
                                             "不正解です");
}
