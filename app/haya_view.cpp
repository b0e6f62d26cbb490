#include "app/haya_view.h"

#include "analysis/graph_frame.h"
#include "analysis/joseki_dialog.h"
#include "analysis/kento_frame.h"
#include "analysis/kifusyu_disp_dialog.h"
#include "app/advice_controller.h"
#include "app/app_globals.h"
#include "app/board_edit_controller.h"
#include "app/book_edit_controller.h"
#include "app/character_games_controller.h"
#include "app/collection_controller.h"
#include "app/consideration_controller.h"
#include "app/debug_dialog.h"
#include "app/game_host.h"
#include "app/haya_app.h"
#include "app/lesson_controller.h"
#include "app/main_frame.h"
#include "app/next_move_controller.h"
#include "app/pane_dock.h"
#include "app/print_controller.h"
#include "app/rated_games_controller.h"
#include "app/frame_bars.h"
#include "app/record_files_controller.h"
#include "app/remote_link_controller.h"
#include "app/replay_controller.h"
#include "app/single_instance.h"
#include "app/story_controller.h"
#include "app/training_controller.h"
#include "app/viewing_controller.h"
#include "app/voice_player.h"
#include "core/movegen.h"
#include "display/ban_input.h"
#include "display/ban_layout.h"
#include "display/ban_mouse_events.h"
#include "display/ban_painter.h"
#include "display/goto_ply.h"
#include "display/kifu_frame.h"
#include "display/kifu_rows.h"
#include "display/record_files.h"
#include "game/kento_table.h"
#include "game/link_referee.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "platform/gui/side_window.h"
#include "platform/string_utils.h"
#include "records/kifu_tree.h"
#include "res/command_table.h"
#include "training/kouza_frame.h"
#include "viewing/kifu_kansyo_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <new>
#include <optional>

namespace {

bool g_first_paint_done = false;
std::uint32_t g_engine_table_entries = 0;

constexpr const char* out_of_memory_text = "メモリ不足です\n同時に起動しているソフトを減らすなどしてください";
constexpr const char* out_of_memory_caption = "メモリ確保エラー";
constexpr const char* broken_book_text = "定跡ファイルが壊れている可能性があります\n定跡の初期化や再インストールを行ってください";
constexpr const char* broken_book_caption = "定跡ファイル破損";

} // namespace

CHayaView::CHayaView(CMainFrame* frame)
    : QWidget(frame), m_frame(frame),
      m_binding(this, [this](unsigned m, wparam_t w, lparam_t l) { return OnMessage(m, w, l); }),
      m_host{.widget = *this,
             .handle = m_binding.handle(),
             .window = frame,
             .window_handle = frame ? frame->handle() : hwnd::none,
             .bars = frame ? &frame->Bars() : nullptr,
             .painter = m_painter,
             .back_buffer = m_back_buffer,
             .modes = m_modes,
             .side = m_side,
             .sound = m_sound,
             .board_size = m_board_size,
             .flipped = m_flipped,
             .painter_ready = m_painter_ready,
             .book_file = m_book_file,
             .kifu_file_name = m_kifu_file_name,
             .last_kifu_folder = m_last_kifu_dir,
             .kifusyu_target_dir = m_kifusyu_target_dir} {
    // Painting copies the back buffer over the whole clip rectangle: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(false); // the frame takes the drops
    m_side.bars = m_host.bars;
    m_modes.branching = [this] { return Settings().saigen.bunki != 0; };
    ConnectHost();
    m_printing = std::make_unique<PrintController>(m_host);
    m_board_edit = std::make_unique<BoardEditController>(m_host);
    m_advice = std::make_unique<AdviceController>(m_host);
    m_consideration = std::make_unique<ConsiderationController>(m_host);
    m_rated_games = std::make_unique<RatedGamesController>(m_host);
    m_book_edit = std::make_unique<BookEditController>(m_host);
    m_collection = std::make_unique<CollectionController>(m_host);
    m_lessons = std::make_unique<LessonController>(m_host);
    m_next_move = std::make_unique<NextMoveController>(m_host);
    m_story = std::make_unique<StoryController>(m_host);
    m_training = std::make_unique<TrainingController>(m_host);
    m_viewing = std::make_unique<ViewingController>(m_host);
    m_character_games = std::make_unique<CharacterGamesController>(m_host);
    m_replay = std::make_unique<ReplayController>(m_host);
    m_link = std::make_unique<RemoteLinkController>(m_host);
    m_record_files = std::make_unique<RecordFilesController>(m_host);
    m_voices = std::make_unique<VoicePlayer>(m_host);
    m_game_host = std::make_unique<GameHost>(m_host);
    m_host.character_games = m_character_games.get();
    m_host.record_files = m_record_files.get();
    m_host.replay = m_replay.get();
    m_host.training = m_training.get();
    m_host.voices = m_voices.get();
    ConnectGameModes();
}

// The loop's calls for the modes, the remote link and the voices go to their controllers.
void CHayaView::ConnectGameModes() {
    game_mode_hooks& m = m_game_host->Modes();
    m.challenge_game_over = [this] { m_rated_games->ChallengeGameOver(); };
    m.rated_game_over = [this] { m_rated_games->RatedGameOver(); };
    m.training_game_over = [this] { m_training->TrainingGameOver(); };
    m.next_move_game_over = [this] { m_next_move->NextMoveGameOver(); };
    m.story_game_over = [this] { m_story->StoryGameOver(); };
    m.training_result_text = [this](std::string& text) { m_training->TrainingResultText(text); };
    m.character_result_text = [this](std::string& text) { m_character_games->ModeResultText(text); };
    m.story_result_text = [this](int loser, std::string& text, std::string& caption) {
        m_story->StoryResultText(loser, text, caption);
    };
    m.next_move_result_text = [this](int loser, int reason, std::string& text, std::string& caption) {
        m_next_move->NextMoveResultText(loser, reason, text, caption);
    };
    m.story_move_rule = [this] { return m_story->StoryMoveRule(); };
    m.next_move_rule = [this] { return m_next_move->NextMoveRule(); };
    m.training_move_rule = [this] { return m_training->TrainingMoveRule(); };
    m.story_book_context = [this] { return m_story->StoryBookContext(); };
    m.training_given_move = [this] { m_training->TrainingGivenMove(); };
    m.continue_character_game = [this] { m_character_games->ContinueCharacterGame(); };
    m.run_next_game = [this](const ViewModeFlags& ended) { m_character_games->RunNextGame(ended); };
    m.hint_done = [this] { m_advice->OnHintDone(); };
    m.resume_consideration = [this](int mover) { m_consideration->ResumeConsideration(mover); };
    m.hide_consideration = [this] { m_consideration->HideConsideration(); };
    m.ask_commit_book = [this] { return m_book_edit->AskCommitBook(); };

    m.link_game_starts = [this](const std::array<int, 2>& kinds) { m_link->GameStarts(kinds); };
    m.link_send_user_move = [this](const std::array<int, 2>& kinds, int mover, move_word move) {
        m_link->SendUserMove(kinds, mover, move);
    };
    m.link_send_engine_move = [this](int mover, move_word move) { m_link->SendEngineMove(mover, move); };
    m.link_poll = [this] { m_link->Poll(); };
    m.link_game_over = [this](int loser) { m_link->GameOver(loser); };
    m.link_allows_take_back = [this] { return m_link->AllowsTakeBack(); };
    m.link_allows_local_move = [this] { return m_link->AllowsLocalMove(); };

    m.voice_folder = [this] { return m_voices->VoiceFolder(); };
    m.queue_move_voice = [this](const std::string& notation) { m_voices->QueueMoveVoice(notation); };
    m.speak_after_move = [this] { m_voices->SpeakAfterMove(); };
    m.speak_after_engine_move = [this] { m_voices->SpeakAfterEngineMove(); };
    m.speak_game_end = [this] { m_voices->SpeakGameEnd(); };
}

// The view's own actions that the controllers ask for.
void CHayaView::ConnectHost() {
    view_host& h = m_host;
    h.settings = [this]() -> SetteiSettings& { return Settings(); };
    h.game = [this]() -> GameLoop& { return Game(); };
    h.normal_game = [this]() -> PlaySettings& { return m_game_host->Play(); };
    h.game_from_position = [this] { return m_game_host->GameFromPosition(); };
    h.ask_to_save = []() -> bool* {
        CHayaApp* app = CHayaApp::Instance();
        return app ? &app->ask_to_save : nullptr;
    };
    h.command = [this](int id) { return OnCommand(id); };
    h.handles_command = [this](int id) { return HandlesCommand(id); };
    h.frame_copy_data = [this](const copy_data_message* data) { return m_frame->OnCopyData(data); };
    h.goto_ply = [this](int ply, int source) { OnGotoPly(ply, source); };
    h.ask_before_discard = [this](const char* question) { return m_record_files->AskBeforeDiscard(question); };
    h.show_loaded_record = [this] { m_record_files->ShowLoadedRecord(); };
    h.play_list_click = [this](wparam_t wparam, lparam_t lparam, move_word move, const std::function<void()>& show) {
        PlayListClick(wparam, lparam, move, show);
    };
    h.record_dojo_result = [this] { return m_lessons->JosekiDojoResult(); };
    h.enable_menu_set = [this](bool enabled) { EnableMenuSet(enabled); };
    h.set_toolbar_indeterminate = [this](bool indeterminate) { SetToolbarIndeterminate(indeterminate); };
    h.update_turn_pane = [this] { UpdateTurnPane(); };
    h.set_status_text = [this](const std::string& text) { SetStatusText(text); };
    h.flip_board = [this] { OnFlipBoard(cmd::view_flip); };
    h.clear_drag = [this] { ClearDrag(); };
    h.reload_board_pictures = [this] { ReloadBoardPictures(); };
    h.apply_board_size = [this](int size) { ApplyBoardSize(size); };
}

void CHayaView::SetEngineTableEntries(std::uint32_t entries) {
    g_engine_table_entries = entries;
}

int CHayaView::OnCreate() {
    try {
        CreateBackBuffer();
        m_flipped = false;
        m_dragging = false;

        // The settings sheet loads its pages first: the controller reads the engine page while it runs.
        Sheet();
        m_modes.SetMode(ViewMode::idle);
        ThinkEnvironment env;
        env.view = handle();
        env.settings = &Settings().computer;
        env.view_state = &m_modes.ThinkState();
        // The think threads read the stored play styles of [kifuu1] and [kifuu2] from here.
        env.ini_path = UserIniPath();
        CharacterGamesController::InstallTrophyWindow();
        env.table_entries = g_engine_table_entries;
        m_think = std::make_unique<ThinkController>(env);
        m_host.think = m_side.think = m_think.get();

        OpenBook();

        // A board size never chosen becomes the largest that fits the screen (a size that names none reads
        // as never chosen).
        GraphicSettings& graphic = Settings().graphic;
        if (graphic.size < 0 || graphic.size >= kBoardSizes)
            graphic.size = m_frame ? m_frame->LargestSizeOnScreen()
                                   : LargestFittingBoardSize(g_screen_size.width, g_screen_size.height);
        m_board_size = graphic.size;

        AttachPainter();

        CreateSideWindows();
        ConnectKifuFrame();
        PlaceWindows();
        // What an accepted settings sheet changes in the side windows (the painter took the board's share).
        m_settings_hooks.set_candidate_count = [this](int count) { m_side.kento_frame->SetCandidateCount(count); };
        m_settings_hooks.relayout = [this] { RelayoutSideWindows(); };
        // The consideration panel's count choice is the engine page's setting.
        m_side.kento_frame->on_count_changed = [this](int index) { Settings().computer.kento = index; };
        m_link->Open();
        m_last_kifu_dir = ReadIniString("kifu", "last_file_dir", "");

        // Hand the players back with the engine page's thread count.
        GameSetup setup;
        m_think->GetPlayers(setup);
        setup.search_threads = Settings().computer.search_parallel_num;
        m_think->SetPlayers(setup);
        m_created = true;
        return 0;
    } catch (const std::bad_alloc&) {
        message_box(out_of_memory_text, out_of_memory_caption, MB_OK | MB_ICONERROR, handle());
        return -1;
    }
}

void CHayaView::CreateBackBuffer() {
    // As large as the screen, so no window size needs a new buffer; filled with the window colour.
    QSize size(g_screen_size.width, g_screen_size.height);
    if (size.isEmpty())
        size = QSize(1280, 1024);
    // Allocation can fail under memory pressure: retried as the drawing surfaces are.
    for (int attempt = 0; attempt < 10 && m_back_buffer.isNull(); ++attempt) {
        m_back_buffer = QImage(size, QImage::Format_RGB32);
        if (m_back_buffer.isNull())
            QThread::msleep(30);
    }
    if (m_back_buffer.isNull())
        throw std::bad_alloc();
    m_back_buffer.fill(palette().color(QPalette::Window));
}

void CHayaView::OpenBook() {
    // The user's own book when there is one, else the standard book.
    m_book_file = ReadIniString("jouseki", "fname", GetUserFolder() + "user.hjs");
    if (!FileExists(m_book_file))
        m_book_file = GetProgramFolder() + "original.hjs";
    if (!m_think->OpenCurrentBook(m_book_file))
        message_box(broken_book_text, broken_book_caption, MB_OK, handle());
}

CHayaView::~CHayaView() {
    if (m_created)
        WriteClosingSettings();
    // The controller first: its destructor stops a running worker and saves the learning store.
    m_think.reset();
    m_host.think = m_side.think = nullptr;
    // The graphs have no owner to take them along (the other side windows go with the view).
    delete m_side.eval_graph;
    delete m_side.analysis_graph;
}

void CHayaView::WriteClosingSettings() {
    WriteIniString("jouseki", "fname", m_book_file);
    WriteIniString("kifusyu", "target_dir", m_kifusyu_target_dir);
    // The folder of the last record dialog opens the next session's dialogs.
    WriteIniString("kifu", "last_file_dir", m_last_kifu_dir);
}

lresult_t CHayaView::OnMessage(unsigned msg, wparam_t wparam, lparam_t lparam) {
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(static_cast<int>(wparam)) ? 1 : 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case UM_GOTO_PLY:
        OnGotoPly(static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<const copy_data_message*>(lparam));
    case UM_MOVE_MADE:
        OnMoveMade(wparam, lparam);
        return 0;
    case UM_THINK_DONE:
        OnThinkDone(wparam, lparam);
        return 0;
    case UM_GAME_OVER:
        OnGameOver(static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
    case UM_ANALYZE_STOP:
        OnAnalyzeStop();
        return 0;
    case UM_MATE_RESULT:
        OnMateResult();
        return 0;
    case UM_KENTO_LIST_CLICK:
        OnKentoListClick(static_cast<int>(lparam));
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<unsigned>(wparam));
        return 0;
    case UM_RESIGN_CHALLENGE:
        return OnResignChallenge(wparam, lparam);
    case UM_BOOK_LIST_CLICK:
        OnBookListClick(wparam, lparam);
        return 0;
    case UM_LESSON_LIST_CLICK:
        OnLessonListClick(wparam, lparam);
        return 0;
    case UM_LESSON_END:
        OnLessonEnd();
        return 0;
    case UM_KIFUSYU_LIST_CLICK:
        OnKifusyuListClick(wparam, lparam);
        return 0;
    case UM_KIFUSYU_CLOSED:
        OnKifusyuClosed();
        return 0;
    case UM_VIEWING_END:
        OnViewingEnd();
        return 0;
    case UM_VIEWING_NEXT:
        OnViewingNext(static_cast<int>(wparam));
        return 0;
    case UM_STORY_PROBLEM:
        m_story->OnStoryProblem(static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
    case UM_STORY_END:
        m_story->OnStoryEnd();
        return 0;
    default:
        return 0;
    }
}

void CHayaView::OnClose() {
    // The frame's close handler decides.
    if (m_frame)
        m_frame->close();
}

lresult_t CHayaView::OnCopyData(const copy_data_message* data) {
    if (!data)
        return 0;
    switch (data->kind) {
    case copy_data_is_idle:
        return m_modes.Mode() == ViewMode::idle ? 1 : 0;
    case copy_data_command_line: {
        if (m_modes.Mode() != ViewMode::idle || !data->data)
            return 0;
        // The text ends at its terminating zero (or at the end of the block when the zero is missing).
        const char* text = static_cast<const char*>(data->data);
        std::string path(text, data->size);
        path = path.substr(0, path.find('\0'));
        path = StripCommandLineQuotes(path);
        // Answered now, opened from a queued call: a box the opening shows must not run inside the socket's
        // callback, whose second copy may leave while the box is up.
        QTimer::singleShot(0, this, [this, path] { OpenKifuFile(path); });
        return 1;
    }
    default:
        return 0;
    }
}

bool CHayaView::CanClose() {
    // A close asked during a replay run is ignored, in a lesson or game viewing too; otherwise the game loop
    // decides by mode and asks to save the record.
    if (ReplayRunning())
        return false;
    return m_think ? Game().CanClose() : m_modes.Mode() == ViewMode::idle;
}

void CHayaView::paintEvent(QPaintEvent* event) {
    // Painting never draws the board: it copies the clip rectangle from the back buffer.
    QRect clip = event->rect();
    if (!clip.isEmpty() && !m_back_buffer.isNull()) {
        QPainter painter(this);
        // Beyond the board's picture (a frame being resized, before it snaps, or one that cannot shrink to the
        // board) the view is plain. The back buffer is screen-sized and black past the picture: only the
        // picture's part of it is shown.
        const BanRect& board = m_painter.Layout().window;
        const QRect picture =
            QRect(QPoint(0, 0), m_back_buffer.size()).intersected(QRect(0, 0, board.Width(), board.Height()));
        for (const QRect& r : QRegion(clip).subtracted(picture))
            painter.fillRect(r, palette().window());
        if (const QRect shown = clip.intersected(picture); !shown.isEmpty())
            painter.drawImage(shown.topLeft(), m_back_buffer, shown);
        // The dragged or sliding piece floats over the board; a piece held with the mouse marks its square.
        if (m_dragging)
            m_painter.PaintHeldOrigin(painter);
        m_painter.PaintFloating(painter);
    }
    // A record named on the command line is opened at the first paint of the process.
    if (!g_first_paint_done) {
        g_first_paint_done = true;
        std::string line = StripCommandLineQuotes(CHayaApp::CommandLine());
        // After the paint: the opening may show a box (a file that is missing, a folder, unreadable).
        if (!line.empty())
            QTimer::singleShot(0, this, [this, line] { OpenKifuFile(line); });
    }
}

void CHayaView::PlayListClick(wparam_t wparam, lparam_t lparam, move_word move,
                              const std::function<void()>& show_position) {
    if (wparam != 0) {
        const int ply = m_painter.Ply() - 1;
        if (ply < 0) return;
        if (m_side.kifu_frame) m_side.kifu_frame->SelectPly(ply);
        OnGotoPly(ply, 0);
        return;
    }
    // A list's move is outside input: it must be legal here, the king left safe.
    shogiban check(m_think->board());
    if (!is_fully_legal(check, move)) return;
    const int mover = m_think->board().side();
    m_think->Reset(GameSetup::kKeepPosition, true);
    m_think->ApplyMove({move});
    if (m_side.kifu_frame) {
        m_side.kifu_frame->TruncateAfter(m_painter.Ply());
        m_side.kifu_frame->AddMoveRow(*m_think->current_node(), true);
    }
    m_painter.ResetToCurrentPly();
    m_painter.ShowMove(move, mover, Settings().graphic.animation != 0 && lparam == 1, !m_painter_ready);
    show_position();
    UpdateTurnPane();
    repaint();
    m_replay->PlayPieceSound();
}

void CHayaView::OnGotoPly(int ply, int source) {
    if (!m_painter_ready) return;
    const goto_ply_plan plan = plan_goto_ply(m_modes.Mode(), ply, source, m_painter.Ply(), m_painter.LastPly());
    if (plan.select_last_row) {
        if (m_side.kifu_frame) m_side.kifu_frame->SelectPly(-99);
        return;
    }
    if (!plan.show) return;
    if (plan.restart_analysis) m_think->StopAnalysis();
    m_painter.GotoPly(ply);
    m_painter.Redraw();
    update();
    if (plan.restart_analysis) {
        // The analysis runs again only on a position the rules accept.
        if (m_side.kento_frame) m_side.kento_frame->ClearCandidates();
        const bool can_analyse = CheckPosition(m_painter.Position(), false);
        kento_table::instance().request_restart(can_analyse);
        if (can_analyse) m_think->StartAnalysis();
    }
    UpdateTurnPane();
    if (m_modes.Mode() == ViewMode::game_viewing) {
        if (m_side.kansyo_dialog) m_side.kansyo_dialog->ShowComment();
        if (m_side.kansyo_juni_dialog) m_side.kansyo_juni_dialog->ShowComment();
    }
    if (plan.kifu_window && m_side.kifu_frame) m_side.kifu_frame->SelectPly(ply);
    m_lessons->RefreshLessonWindow();
    // Book editing lists the moves of the position now shown.
    if (m_modes.Mode() == ViewMode::book_edit && m_side.joseki_dialog) m_side.joseki_dialog->ShowPosition(m_think->board());
    // So does the collection's result window.
    if (m_modes.Mode() == ViewMode::collection_analysis && m_side.kifusyu_dialog) m_side.kifusyu_dialog->ShowPosition(m_think->board());
    if (plan.eval_graph && m_side.eval_graph) m_side.eval_graph->SetCurrentPly(ply);
    if (plan.analysis_graph && m_side.analysis_graph) m_side.analysis_graph->SetCurrentPly(ply);
}

// ---- the modes' commands, handed to their controllers

void CHayaView::OnPrintKifu(int) {
    m_printing->OnPrintKifu();
}

const PrintState& CHayaView::PrintJob() const {
    return m_printing->Job();
}

void CHayaView::SetPrintFileForTest(const std::string& path, std::function<void(QPrintPreviewDialog&)> preview) {
    PrintController::SetPrintFileForTest(path, std::move(preview));
}

void CHayaView::StartBoardEdit(int code) {
    m_board_edit->StartBoardEdit(code);
}

void CHayaView::OnBoardEditCommand(int id) {
    m_board_edit->OnBoardEditCommand(id);
}

void CHayaView::OnSwapSides(int) {
    m_board_edit->OnSwapSides();
}

void CHayaView::OnBoardEditEnd(int) {
    m_board_edit->OnBoardEditEnd();
}

void CHayaView::SetSideQuestionForTest(std::function<int(bool handicap_labels)> question) {
    BoardEditController::SetSideQuestionForTest(std::move(question));
}

void CHayaView::OnNextMoveHint(int) {
    m_advice->OnNextMoveHint();
}

void CHayaView::OnAnalyzeKifu(int) {
    m_advice->OnAnalyzeKifu();
}

void CHayaView::OnAnalyzeStop() {
    m_advice->OnAnalyzeStop();
}

void CHayaView::OnMateCheckCommand(int id) {
    m_advice->OnMateCheckCommand(id);
}

void CHayaView::OnMateResult() {
    m_advice->OnMateResult();
}

bool CHayaView::HasRecordEvaluations(int kind) const {
    return m_think && ::HasRecordEvaluations(m_think->record(), kind);
}

void CHayaView::OnCharacterGame(int) {
    m_character_games->OnCharacterGame();
}

void CHayaView::OnTeachingGame(int) {
    m_character_games->OnTeachingGame();
}

lresult_t CHayaView::OnResignChallenge(wparam_t, lparam_t) {
    m_character_games->OnResignChallenge();
    return 0;
}

GameLoop& CHayaView::Game() {
    return m_game_host->Loop();
}

void CHayaView::OnNormalGame(int id) {
    m_game_host->OnNormalGame(id);
}

void CHayaView::OnMoveMade(wparam_t, lparam_t lparam) {
    if (m_think)
        Game().OnMoveMade(static_cast<int>(lparam));
}

void CHayaView::OnThinkDone(wparam_t, lparam_t) {
    if (m_think)
        Game().OnThinkDone();
}

void CHayaView::OnTimer(unsigned id) {
    if (m_think)
        Game().OnTimer(id);
}

void CHayaView::OnGameOver(int loser, int reason) {
    if (m_think)
        Game().OnGameOver(loser, reason);
}

void CHayaView::OnResign(int) {
    if (m_think)
        Game().OnResign();
}

void CHayaView::OnJishogi(int) {
    if (m_think)
        Game().OnJishogi();
}

void CHayaView::OnSuspend(int) {
    if (m_think)
        Game().OnSuspend();
}

void CHayaView::OnResume(int) {
    if (m_think)
        Game().OnResume();
}

void CHayaView::OnTakeBack(int) {
    if (m_think)
        Game().OnTakeBack();
}

void CHayaView::OnKokose(int) {
    if (m_think)
        Game().OnKokose();
}



void CHayaView::OpenKifuFile(const std::string& path) {
    m_record_files->OpenKifuFile(path);
}

const std::string& CHayaView::LastOpenedFile() const {
    return m_record_files->LastOpenedFile();
}



void CHayaView::OnOpenKifu(int) {
    m_record_files->OnOpenKifu();
}

void CHayaView::OnSaveKifuAs(int) {
    m_record_files->OnSaveKifuAs();
}

void CHayaView::OnSavePosition(int) {
    m_record_files->OnSavePosition();
}

void CHayaView::OnPasteKifu(int) {
    m_record_files->OnPasteKifu();
}

void CHayaView::OnCopyKifuText(int) {
    m_record_files->OnCopyKifuText();
}

void CHayaView::OnCopyGameResult(int) {
    m_record_files->OnCopyGameResult();
}

void CHayaView::OnCopyAnalysisResult(int) {
    m_record_files->OnCopyAnalysisResult();
}

void CHayaView::OnReplayFirst(int) {
    m_replay->OnReplayFirst();
}

void CHayaView::OnReplayBack(int) {
    m_replay->OnReplayBack();
}

void CHayaView::OnReplayForward(int) {
    m_replay->OnReplayForward();
}

void CHayaView::OnReplayLast(int) {
    m_replay->OnReplayLast();
}

void CHayaView::OnReplayPlay(int) {
    m_replay->StartRun(true);
}

void CHayaView::OnReplayReverse(int) {
    m_replay->StartRun(false);
}

void CHayaView::OnReplayStop(int) {
    m_replay->OnReplayStop();
}

bool CHayaView::ReplayRunning() const {
    return m_replay->Running();
}

void CHayaView::SetReplayTicksForTest(ReplayTicks* ticks) {
    ReplayController::SetTicksForTest(ticks);
}

void CHayaView::OnKento(int) {
    m_consideration->OnKento();
}

void CHayaView::OnKentoListClick(int row) {
    m_consideration->OnKentoListClick(row);
}

void CHayaView::OnChallengeMatch(int) {
    m_rated_games->OnChallengeMatch();
}

void CHayaView::OnRatingGame(int) {
    m_rated_games->OnRatingGame();
}

void CHayaView::StartBookEdit(int code) {
    m_book_edit->StartBookEdit(code);
}

void CHayaView::OnBookEditCommand(int id) {
    m_book_edit->OnBookEditCommand(id);
}

void CHayaView::OnBookEditEnd(int) {
    m_book_edit->OnBookEditEnd();
}

void CHayaView::OnBookUndo(int) {
    m_book_edit->OnBookUndo();
}

void CHayaView::OnBookListClick(wparam_t wparam, lparam_t lparam) {
    m_book_edit->OnBookListClick(wparam, lparam);
}

void CHayaView::NewBookFile(int id) {
    m_book_edit->NewBookFile(id);
}

void CHayaView::ResetBookFile(int id) {
    m_book_edit->ResetBookFile(id);
}

void CHayaView::OnBookOpen(int) {
    m_book_edit->OnBookOpen();
}

void CHayaView::OnBookCopy(int) {
    m_book_edit->OnBookCopy();
}

void CHayaView::OnBookInfo(int) {
    m_book_edit->OnBookInfo();
}

void CHayaView::OnBookMerge(int) {
    m_book_edit->OnBookMerge();
}

bool CHayaView::AskCommitBook() {
    return m_book_edit->AskCommitBook();
}

void CHayaView::OnKifusyuAnalyze(int) {
    m_collection->OnKifusyuAnalyze();
}

void CHayaView::OnKifusyuEnd(int) {
    m_collection->OnKifusyuClosed();
}

void CHayaView::OnKifusyuClosed() {
    m_collection->OnKifusyuClosed();
}

void CHayaView::OnKifusyuListClick(wparam_t wparam, lparam_t lparam) {
    m_collection->OnKifusyuListClick(wparam, lparam);
}

void CHayaView::OnRegisterKifu(int) {
    m_collection->OnRegisterKifu();
}

void CHayaView::OnLessonContents(int id) {
    m_lessons->OnLessonContents(id);
}

void CHayaView::OnOpenLessonFile(int) {
    m_lessons->OnOpenLessonFile();
}

void CHayaView::OnLessonEnd() {
    m_lessons->OnLessonEnd();
}

void CHayaView::OnLessonListClick(wparam_t wparam, lparam_t lparam) {
    m_lessons->OnLessonListClick(wparam, lparam);
}

void CHayaView::OnJosekiDojo(int) {
    m_lessons->OnJosekiDojo();
}

void CHayaView::OnItteBattle(int) {
    m_next_move->OnItteBattle();
}

void CHayaView::OnJosekiTsuginoItte(int) {
    m_next_move->OnJosekiTsuginoItte();
}

void CHayaView::OnTsugiMachine(int) {
    m_next_move->OnTsugiMachine();
}

void CHayaView::OnMeijinDojoTsume(int) {
    m_next_move->OnMeijinDojoTsume();
}

void CHayaView::OnMeijinDojoItte(int) {
    m_next_move->OnMeijinDojoItte();
}

void CHayaView::OnViewingEnd() {
    m_viewing->OnViewingEnd();
}

void CHayaView::OnViewingNext(int game) {
    m_viewing->OnViewingNext(game);
}

void CHayaView::OnOpenKansyo(int id) {
    m_viewing->OnOpenKansyo(id);
}

void CHayaView::OnJuniKansyo(int) {
    m_viewing->OnJuniKansyo();
}

void CHayaView::OnMeijinKansyo(int) {
    m_viewing->OnMeijinKansyo();
}

void CHayaView::OnStoryCommand(int id) {
    m_story->OnStoryCommand(id);
}

void CHayaView::WatchStoryCommands() {
    m_story->WatchStoryCommands();
}

lresult_t CHayaView::OnStoryGameSetup(const std::string& block) {
    return m_story->OnStoryGameSetup(block);
}

void CHayaView::OnTsumeDojo(int) {
    m_training->OnTsumeDojo();
}

void CHayaView::On100LevelsChallenge(int) {
    m_training->On100LevelsChallenge();
}

void CHayaView::OnRokudanChallenge(int) {
    m_training->OnRokudanChallenge();
}

void CHayaView::OnAddBook(int) {
    m_training->OnAddBook();
}

void CHayaView::OnMakeBookArchive(int) {
    m_training->OnMakeBookArchive();
}

void CHayaView::OnTsumeBattle(int) {
    m_training->OnTsumeBattle();
}

void CHayaView::OnTsumeBookSelect(int) {
    m_training->OnTsumeBookSelect();
}

void CHayaView::OnTsumeBookContinue(int) {
    m_training->OnTsumeBookContinue();
}

void CHayaView::OnTsumeMachine(int) {
    m_training->OnTsumeMachine();
}

// ----------------------------------------------------------------------------------------------------------
// The command map (one table from command id to handler), the fixed menu and toolbar sets the
// modes switch, the status and turn panes, and the accessors of the frame's menu and toolbar.

namespace {

using handler_fn = void (CHayaView::*)(int id);

struct view_command {
    int id;
    handler_fn handler;
};

// Every command the view handles. A command without a line here stays grey in the menus; each mode adds its
// commands here as its handlers land.
constexpr view_command view_commands[] = {
    {cmd::app_exit, &CHayaView::OnAppExit},
    {cmd::file_open, &CHayaView::OnOpenKifu},
    {cmd::file_save_as, &CHayaView::OnSaveKifuAs},
    {40121, &CHayaView::OnSavePosition}, // 局面を保存
    {cmd::kifu_paste, &CHayaView::OnPasteKifu},
    {cmd::edit_paste, &CHayaView::OnPasteKifu},
    {cmd::view_flip, &CHayaView::OnFlipBoard},
    {cmd::view_kifu_window, &CHayaView::OnToggleKifuWindow},
    {cmd::view_think_window, &CHayaView::OnToggleThinkWindow},
    {cmd::view_eval_graph, &CHayaView::OnToggleEvalGraph},
    {cmd::view_analysis_graph, &CHayaView::OnToggleAnalysisGraph},
    {cmd::title_screen, &CHayaView::OnToggleTitleScreen},
    {40005, &CHayaView::OnNormalGame},
    {40034, &CHayaView::OnNormalGame},
    {40035, &CHayaView::OnNormalGame},
    {40036, &CHayaView::OnResign},
    {40084, &CHayaView::OnJishogi},
    {40037, &CHayaView::OnSuspend},
    {40032, &CHayaView::OnResume},
    {40038, &CHayaView::OnTakeBack},
    {40095, &CHayaView::OnKokose},
    {40150, &CHayaView::OnCharacterGame}, // キャラクターと対局
    {40104, &CHayaView::OnTeachingGame},  // 指導対局
    {cmd::settings_sheet, &CHayaView::OnSettingsCommand},
    {cmd::copy_kifu_text, &CHayaView::OnCopyKifuText},
    {cmd::copy_game_result, &CHayaView::OnCopyGameResult},
    {cmd::copy_analysis_result, &CHayaView::OnCopyAnalysisResult},
    {cmd::print_kifu, &CHayaView::OnPrintKifu},
    {40064, &CHayaView::OnBoardEditCommand}, // 平手 .. 十枚落ち
    {40065, &CHayaView::OnBoardEditCommand},
    {40066, &CHayaView::OnBoardEditCommand},
    {40067, &CHayaView::OnBoardEditCommand},
    {40068, &CHayaView::OnBoardEditCommand},
    {40069, &CHayaView::OnBoardEditCommand},
    {40070, &CHayaView::OnBoardEditCommand},
    {40071, &CHayaView::OnBoardEditCommand},
    {40072, &CHayaView::OnBoardEditCommand},
    {40073, &CHayaView::OnBoardEditCommand},
    {40080, &CHayaView::OnBoardEditCommand}, // 詰将棋
    {40227, &CHayaView::OnBoardEditCommand}, // 全て駒箱
    {40063, &CHayaView::OnBoardEditCommand}, // 編集開始
    {40082, &CHayaView::OnSwapSides},        // 先後反転
    {40015, &CHayaView::OnBoardEditEnd},     // 編集終了
    {40086, &CHayaView::OnReplayFirst},      // 開始局面
    {40089, &CHayaView::OnReplayBack},       // 一手戻る
    {40091, &CHayaView::OnReplayForward},    // 一手進む
    {40093, &CHayaView::OnReplayLast},       // 最終局面
    {40092, &CHayaView::OnReplayPlay},       // 連続再生
    {40087, &CHayaView::OnReplayReverse},    // 連続逆再生
    {40090, &CHayaView::OnReplayStop},       // 停止
    {40040, &CHayaView::OnNextMoveHint},     // 次の一手
    {40074, &CHayaView::OnAnalyzeKifu},      // 棋譜解析
    {40058, &CHayaView::OnMateCheckCommand}, // 詰みチェック: 高速・先手玉
    {40059, &CHayaView::OnMateCheckCommand}, // 高速・後手玉
    {40060, &CHayaView::OnMateCheckCommand}, // 最短手順・先手玉
    {40061, &CHayaView::OnMateCheckCommand}, // 最短手順・後手玉
    {40039, &CHayaView::OnMateCheckCommand}, // 相手玉の詰みチェック (toolbar)
    {40097, &CHayaView::OnKento},            // 対局検討モード
    {40120, &CHayaView::OnChallengeMatch},   // 女流と七番勝負
    {40052, &CHayaView::OnRatingGame},       // レーティング戦
    {40140, &CHayaView::OnTsumeDojo},        // 実戦詰将棋道場
    {40127, &CHayaView::OnLessonContents},   // 定跡講座 第1部..第3部
    {40128, &CHayaView::OnLessonContents},
    {40129, &CHayaView::OnLessonContents},
    {40130, &CHayaView::OnOpenLessonFile},   // 定跡講座の局面検索
    {40131, &CHayaView::OnJosekiDojo},       // 定跡道場
    {40203, &CHayaView::On100LevelsChallenge}, // 100段階チャレンジ
    {40175, &CHayaView::OnRokudanChallenge}, // 七段を倒せ！実戦編
    {40154, &CHayaView::OnTsumeBattle},      // 詰棋バトル
    {40217, &CHayaView::OnTsumeBookSelect},  // 書籍選択
    {40219, &CHayaView::OnTsumeBookContinue}, // 続きから
    {40196, &CHayaView::OnTsumeMachine},     // 詰将棋レーティング戦
    {40155, &CHayaView::OnItteBattle},       // 次の一手バトル
    {40184, &CHayaView::OnJosekiTsuginoItte}, // 定跡次の一手
    {40214, &CHayaView::OnTsugiMachine},     // 実戦次の一手
    {40189, &CHayaView::OnMeijinDojoTsume},  // 名人戦道場　詰将棋編
    {40191, &CHayaView::OnMeijinDojoItte},   // 名人戦道場　次の一手編
    {40223, &CHayaView::OnAddBook},          // 書籍追加
    {40220, &CHayaView::OnMakeBookArchive},  // 書籍データ作成
    // Opening-book editing and the book files.
    {40028, &CHayaView::OnBookEditCommand},  // 現在局面
    {40018, &CHayaView::OnBookEditCommand},  // 平手 .. 十枚落ち
    {40019, &CHayaView::OnBookEditCommand},
    {40020, &CHayaView::OnBookEditCommand},
    {40021, &CHayaView::OnBookEditCommand},
    {40022, &CHayaView::OnBookEditCommand},
    {40023, &CHayaView::OnBookEditCommand},
    {40024, &CHayaView::OnBookEditCommand},
    {40025, &CHayaView::OnBookEditCommand},
    {40026, &CHayaView::OnBookEditCommand},
    {40027, &CHayaView::OnBookEditCommand},
    {40017, &CHayaView::OnBookEditEnd},      // 編集終了
    {40083, &CHayaView::OnBookUndo},         // 元に戻す
    {40116, &CHayaView::NewBookFile},        // 新規作成: 疾風標準定跡
    {40117, &CHayaView::NewBookFile},        // 新規作成: 空の定跡
    {40096, &CHayaView::ResetBookFile},      // 初期化: 疾風標準定跡
    {40118, &CHayaView::ResetBookFile},      // 初期化: 空の定跡
    {40106, &CHayaView::OnBookOpen},         // 定跡を開く
    {40105, &CHayaView::OnBookCopy},         // 定跡を別名でコピー
    {40119, &CHayaView::OnBookInfo},         // 使用中の定跡の情報
    {40114, &CHayaView::OnBookMerge},        // 定跡の結合
    // Game collections.
    {40110, &CHayaView::OnKifusyuAnalyze},   // 棋譜集解析
    {40112, &CHayaView::OnKifusyuEnd},       // 棋譜集解析終了
    {40132, &CHayaView::OnRegisterKifu},     // 棋譜登録
    // Game viewing: the league and famous-game lists, and the women's open tournament by season and part.
    {40186, &CHayaView::OnJuniKansyo},       // 名人戦・順位戦一覧
    {40188, &CHayaView::OnMeijinKansyo},     // 名人戦名局集一覧
    {40169, &CHayaView::OnOpenKansyo}, {40145, &CHayaView::OnOpenKansyo}, {40148, &CHayaView::OnOpenKansyo},
    {40170, &CHayaView::OnOpenKansyo}, {40159, &CHayaView::OnOpenKansyo}, {40156, &CHayaView::OnOpenKansyo},
    {40158, &CHayaView::OnOpenKansyo}, {40165, &CHayaView::OnOpenKansyo}, {40166, &CHayaView::OnOpenKansyo},
    {40167, &CHayaView::OnOpenKansyo}, {40171, &CHayaView::OnOpenKansyo}, {40172, &CHayaView::OnOpenKansyo},
    {40173, &CHayaView::OnOpenKansyo}, {40177, &CHayaView::OnOpenKansyo}, {40182, &CHayaView::OnOpenKansyo},
    {40181, &CHayaView::OnOpenKansyo}, {40192, &CHayaView::OnOpenKansyo}, {40193, &CHayaView::OnOpenKansyo},
    {40194, &CHayaView::OnOpenKansyo}, {40197, &CHayaView::OnOpenKansyo}, {40198, &CHayaView::OnOpenKansyo},
    {40199, &CHayaView::OnOpenKansyo}, {40200, &CHayaView::OnOpenKansyo}, {40201, &CHayaView::OnOpenKansyo},
    {40202, &CHayaView::OnOpenKansyo}, {40204, &CHayaView::OnOpenKansyo}, {40205, &CHayaView::OnOpenKansyo},
    {40206, &CHayaView::OnOpenKansyo}, {40207, &CHayaView::OnOpenKansyo}, {40208, &CHayaView::OnOpenKansyo},
    {40209, &CHayaView::OnOpenKansyo}, {40210, &CHayaView::OnOpenKansyo}, {40211, &CHayaView::OnOpenKansyo},
    {40212, &CHayaView::OnOpenKansyo},
    // Story mode: さざなみ編, ペブル編, タペストリー編.
    {40163, &CHayaView::OnStoryCommand},
    {40164, &CHayaView::OnStoryCommand},
    {40190, &CHayaView::OnStoryCommand},
};

const view_command* find_command(int id) {
    for (const view_command& c : view_commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The commands of EnableMenuSet, in the order the modes switch them.
constexpr int menu_set[] = {
    57601, 57603, 40051, 40011, 40005, 40034, 40035, 40104, 40097, 40052, 40150, 40155, 40154, 40120, 40140,
    40189, 40191, 40175, 40203, 40196, 40214, 40040, 40074, 40110, 40063, 40028, 40018, 40019,
    40020, 40021, 40022, 40023, 40024, 40025, 40026, 40027, 40086, 40087, 40089, 40090, 40091,
    40092, 40093, 40122, 40131, 40127, 40128, 40129, 40130, 40184, 40190,
};

// The buttons of SetToolbarIndeterminate.
constexpr int toolbar_set[] = {57601, 57603, 40051, 40034, 40035, 40086, 40087, 40089, 40090, 40091, 40092, 40093};

const char* turn_pane_text(int handicap, bool first_player_to_move) {
    static const char* const texts[] = {"　先手番", "　後手番", "　下手番", "　上手番"};
    return texts[(handicap != 0 ? 2 : 0) + (first_player_to_move ? 0 : 1)];
}

} // namespace

bool CHayaView::HandlesCommand(int id) const {
    // The story items start a separate program: without it in the program folder they stay grey.
    if (StoryController::StoryEditionOf(id) >= 0)
        return StoryController::StoryProgramInstalled();
    return find_command(id) != nullptr;
}

bool CHayaView::OnCommand(int id) {
    const view_command* c = find_command(id);
    if (!c)
        return false;
    (this->*(c->handler))(id);
    return true;
}

void CHayaView::OnAppExit(int) {
    send_message(handle(), WM_CLOSE);
}

void CHayaView::EnableMenuSet(bool enabled) {
    if (!m_frame)
        return;
    for (int id : menu_set)
        m_frame->EnableCommand(id, enabled);
    if (enabled)
        m_viewing->GreySeasonsWithoutGames();
}

void CHayaView::SetToolbarIndeterminate(bool indeterminate) {
    if (!m_frame)
        return;
    for (int id : toolbar_set)
        m_frame->SetButtonIndeterminate(id, indeterminate);
}

void ToolBarSetIndeterminate(int id, bool indeterminate) {
    if (CHayaView* view = GetView(); view && view->parentWidget())
        static_cast<CMainFrame*>(view->parentWidget())->SetButtonIndeterminate(id, indeterminate);
}

void CHayaView::UpdateTurnPane() {
    if (!m_frame)
        return;
    int handicap = 0;
    bool first_to_move = true;
    if (m_think) {
        handicap = m_think->record().handicap;
        first_to_move = m_painter.Side() == 0;
        // A mate problem (one king) has an attacker and a defender, no 上手 and 下手.
        if (!m_painter.Position().HasKing(0) || !m_painter.Position().HasKing(-1))
            handicap = 0;
    }
    m_frame->SetPaneText(turn_pane_id, turn_pane_text(handicap, first_to_move));
}

void CHayaView::SetStatusText(const std::string& text) {
    if (m_frame)
        m_frame->SetMessageText(text);
    SetIdleStatusText(text);
}


QMenuBar* CHayaView::GetFrameMenu() const {
    return m_frame ? m_frame->menuBar() : nullptr;
}

QToolBar* CHayaView::GetToolBar() const {
    return m_frame ? m_frame->ToolBar() : nullptr;
}

// ----------------------------------------------------------------------------------------------------------
// The side windows around the board, the stored placements, snapping the main window to a board
// size, following the main window's moves, the View menu's toggles and the board flip.

namespace {

// The [window] keys of the stored placements.
constexpr const char* section_window = "window";

layout_rect stored_placement(const char* key, const layout_rect& fallback, bool main_window) {
    std::string text = ReadIniString(section_window, key, FormatPlacement(fallback));
    return ChoosePlacement(text, fallback, main_window, g_screen_size.width, g_screen_size.height);
}

bool has_stored_placement(const char* key) {
    const layout_rect none{-1, -1, -1, -1};
    return stored_placement(key, none, false) != none;
}

} // namespace

void CHayaView::CreateSideWindows() {
    QWidget* owner = this;
    m_side.kento_frame = new CKentoFrame(owner, handle());

    m_side.kifu_frame = new CKifuFrame(owner, handle());
    LayOutSideWindows(side_kifu | side_kento);

    m_side.joseki_dialog = new CJosekiDialog(owner, handle(), m_think->GetBook());
    m_side.kifusyu_dialog = new CKifusyuDispDialog(owner, handle());
    m_kifusyu_target_dir = ReadIniString("kifusyu", "target_dir", "");

    m_side.eval_graph = new CGraphFrame(owner, 0, handle());
    m_side.analysis_graph = new CGraphFrame(owner, 1, handle());
    m_side.UpdateGraph(false);
    m_side.UpdateGraph(true);

    // The stop dialog comes with the board input.

    m_side.kouza_frame = new CKouzaFrame(owner, handle(), m_think.get());
    LayOutSideWindows(side_kouza);

    m_side.kansyo_dialog = new CKifuKansyoDialog(owner, handle(), m_think.get());
    m_side.kansyo_juni_dialog = new CKifuKansyoJuniDialog(owner, handle(), m_think.get());
}

void CHayaView::PlaceWindows() {
    // The main window: only a rectangle of one of the board sizes, inside the screen.
    if (m_frame) {
        // Where the frame was left (an older "main" frame rectangle stands in when there is no geometry); on a
        // first start the window manager places it.
        const layout_rect none{-1, -1, -1, -1};
        const layout_rect main = stored_placement("main", none, true);
        std::optional<QPoint> corner;
        if (main != none)
            corner = QPoint(main.left, main.top);
        m_frame->RestorePlacement(ReadIniString(section_window, "geometry", ""), corner, BoardWindowRect(m_board_size));
        m_frame->repaint();
        // The side windows learn the main window's place now, before theirs are read relative to it.
        QPoint client = m_frame->ClientOrigin();
        FollowFrameMove(client.x(), client.y());
    }

    layout_rect kento = stored_placement("kento", m_side.kento_frame->WindowRect(), false);
    m_side.kento_frame->MoveWindow(kento);
    std::vector<int> current;
    for (int i = 0; i < CKentoFrame::kColumns; ++i)
        current.push_back(m_side.kento_frame->GetColumnWidth(i));
    std::string columns = ReadIniString(section_window, "kento_column", JoinNumbers(current));
    if (std::optional<std::vector<int>> widths = ParseColumnWidths(columns, kento.width()))
        for (int i = 0; i < CKentoFrame::kColumns; ++i)
            m_side.kento_frame->SetColumnWidth(i, (*widths)[i]);

    // The consideration analysis reads these two while it runs: they change under the table's lock.
    int accumulation = ReadIniInt("kento", "chikuseki", 0);
    int book_use = ReadIniInt("kento", "joseki", 0);
    kento_table& table = kento_table::instance();
    {
        std::lock_guard lock(table.lock);
        table.accumulation = accumulation;
        table.book_use = book_use;
    }
    m_side.kento_frame->SetAccumulation(accumulation);
    m_side.kento_frame->SetBookUse(book_use);

    if (m_frame) {
        HostPanes();
    } else {
        PlaceSideWindows();
        KeepSideWindowsBesideBoard(true);
    }

    int count = Settings().computer.kento + 1;
    {
        std::lock_guard lock(table.lock);
        table.wanted_count = count;
        table.record.header3 = 0;
    }
    m_side.kento_frame->SetCandidateCount(count);
}

void CHayaView::HostPanes() {
    // By default the record window with its branch list stands in a column left of the board, the others in a
    // column right of it, one above another; the user's own arrangement, when stored, replaces it.
    m_frame->AddPane(m_side.kifu_frame, "kifu", Qt::LeftDockWidgetArea, true, cmd::view_kifu_window);
    CPaneDock* branch = m_frame->AddPane(m_side.kifu_frame->BranchFrame(), "branch", Qt::LeftDockWidgetArea, false);
    m_frame->splitDockWidget(m_frame->Panes().front(), branch, Qt::Vertical);
    // The thinking window is made before the main window and outlives it.
    std::vector<CPaneDock*> right;
    if (QWidget* thinking = GetDebugWindow()) {
        right.push_back(m_frame->AddPane(thinking, "thinking", Qt::RightDockWidgetArea, true, cmd::view_think_window));
        right.back()->SetBorrowed(true);
    }
    const struct {
        QWidget* window;
        const char* key;
        int toggle;
    } others[] = {{m_side.eval_graph, "graph", cmd::view_eval_graph},
                  {m_side.analysis_graph, "analyze", cmd::view_analysis_graph},
                  {m_side.kento_frame, "kento", 0},
                  {m_side.kouza_frame, "kouza", 0},
                  {m_side.kansyo_dialog, "kansyo", 0},
                  {m_side.kansyo_juni_dialog, "kansyo_juni", 0}};
    for (const auto& [window, key, toggle] : others) {
        CPaneDock* pane = m_frame->AddPane(window, key, Qt::RightDockWidgetArea, true, toggle);
        if (!right.empty())
            m_frame->splitDockWidget(right.back(), pane, Qt::Vertical);
        right.push_back(pane);
    }
    m_frame->RestorePaneState(ReadIniString(section_window, "panes", ""));
    m_frame->RestoreFloatingPlaces(ReadIniString(section_window, "floating", ""));
}

void CHayaView::PlaceSideWindows() {
    struct side {
        const char* key;
        side_window* window;
    };
    for (const side& s : {side{"kifu", m_side.kifu_frame}, side{"graph", m_side.eval_graph}, side{"analyze", m_side.analysis_graph},
                          side{"kouza", m_side.kouza_frame}})
        s.window->MoveWindow(stored_placement(s.key, s.window->WindowRect(), false));
}

void CHayaView::SaveLayout() {
    if (!m_created)
        return;
    // Everything the close stores reaches "user.ini" in one replacement of the file.
    IniWriteBatch one_write;
    WriteClosingSettings();
    Sheet().SaveSettings();

    // A hidden window keeps its last rectangle, so nothing needs showing to read it. One write a section.
    std::vector<std::pair<std::string, std::string>> window;
    auto placement = [&](const char* key, const QWidget* w) {
        // A window in a pane is placed by the panes' arrangement.
        if (w->isWindow())
            window.emplace_back(key, FormatPlacement(window_rect_of(w)));
    };
    if (m_frame) {
        // The board size's rectangle at the frame's corner: a pane just shown or hidden may not be fitted yet.
        const layout_rect at = m_frame->BoardRect();
        window.emplace_back("main", FormatPlacement(BoardWindowRect(m_board_size).moved(at.left, at.top)));
        window.emplace_back("geometry", m_frame->Geometry());
        window.emplace_back("panes", m_frame->PaneState());
        window.emplace_back("floating", m_frame->FloatingPlaces());
    }
    placement("kento", m_side.kento_frame);
    std::vector<int> widths;
    for (int i = 0; i < CKentoFrame::kColumns; ++i)
        widths.push_back(m_side.kento_frame->GetColumnWidth(i));
    window.emplace_back("kento_column", JoinNumbers(widths));
    placement("kifu", m_side.kifu_frame);
    placement("graph", m_side.eval_graph);
    placement("analyze", m_side.analysis_graph);
    placement("kouza", m_side.kouza_frame);
    WriteIniStrings(section_window, window);
    WriteIniStrings("kento", {{"chikuseki", std::to_string(m_side.kento_frame->Accumulation())},
                              {"joseki", std::to_string(m_side.kento_frame->BookUse())}});
    WriteIniString("kifu", "last_file_dir", m_last_kifu_dir);

    // These go now; the other side windows go with the main window.
    delete m_side.eval_graph;
    m_side.eval_graph = nullptr;
    delete m_side.analysis_graph;
    m_side.analysis_graph = nullptr;
    delete m_side.joseki_dialog;
    m_side.joseki_dialog = nullptr;
    delete m_side.kifu_frame;
    m_side.kifu_frame = nullptr;
}

void CHayaView::FollowFrameMove(int x, int y) {
    if (m_side.kifu_frame)
        m_side.kifu_frame->SetOffset(x, y);
    if (m_side.joseki_dialog)
        m_side.joseki_dialog->SetOffset(x, y);
    if (m_side.kento_frame)
        m_side.kento_frame->SetOffset(x, y);
    if (m_side.eval_graph)
        m_side.eval_graph->SetOffset(x, y);
    if (m_side.analysis_graph)
        m_side.analysis_graph->SetOffset(x, y);
    if (m_side.kouza_frame)
        m_side.kouza_frame->SetOffset(x, y);
}

layout_rect CHayaView::OnFrameSizing(sizing_edge edge, const layout_rect& proposed, int largest) {
    sizing_result snapped = FrameSizing(edge, proposed, largest);
    if (snapped.size != m_board_size) {
        wait_cursor busy;
        m_board_size = snapped.size;
        Settings().graphic.size = m_board_size;
        ReloadBoardPictures();
        // Beside the board once the frame has its new size (AfterFrameSized).
        LayOutSideWindowsAtSize(side_kifu | side_kento);
        repaint();
    }
    return snapped.rect;
}

void CHayaView::AfterFrameSized() {
    if (!m_frame)
        return;
    const QPoint at = m_frame->ClientOrigin();
    FollowFrameMove(at.x(), at.y());
    KeepSideWindowsBesideBoard(false);
    // A floating pane the smaller or moved board now runs under goes beside it, as a side window does.
    for (CPaneDock* pane : m_frame->Panes()) {
        if (!pane->isFloating() || !pane->isVisible())
            continue;
        const layout_rect now = window_rect_of(pane);
        const layout_rect beside = ClearOfBoard(now);
        if (beside != now)
            move_window_to(pane, beside);
    }
    m_frame->RefitPanes();
}

layout_rect CHayaView::BoardScreenRect() const {
    const BanLayout& l = g_ban_layouts[m_board_size];
    const BanPoint first = BanSquareCell(l, false, 9, 1);
    const BanPoint last = BanSquareCell(l, false, 1, 9);
    // The board's wooden edge around the squares.
    const int edge = l.square_width / 4;
    const QPoint at = mapToGlobal(QPoint(0, 0));
    return layout_rect{first.x - edge, first.y - edge, last.x + l.square_width + edge, last.y + l.square_height + edge}
        .moved(at.x(), at.y());
}

layout_rect CHayaView::ClearOfBoard(const layout_rect& window) const {
    return BesideBoard(window, BoardScreenRect(), window_rect_of(m_frame), CMainFrame::ScreenArea(),
                       window.width() / 2);
}

void CHayaView::KeepSideWindowsBesideBoard(bool only_unstored) {
    if (!m_frame)
        return;
    struct side {
        const char* key;
        side_window* window;
    };
    for (const side& s : {side{"kifu", m_side.kifu_frame}, side{"kento", m_side.kento_frame}, side{"graph", m_side.eval_graph},
                          side{"analyze", m_side.analysis_graph}, side{"kouza", m_side.kouza_frame}}) {
        // A window in a pane is placed by the main window.
        if (!s.window || !s.window->isWindow() || (only_unstored && has_stored_placement(s.key)))
            continue;
        const layout_rect now = s.window->WindowRect();
        const layout_rect beside = ClearOfBoard(now);
        if (beside != now)
            s.window->MoveWindow(beside);
    }
}

void CHayaView::LayOutSideWindows(int which) {
    LayOutSideWindowsAtSize(which);
    // Once the frame is on the screen, the windows the layout placed stand beside the board.
    if (m_frame && m_frame->isVisible())
        KeepSideWindowsBesideBoard(false);
}

void CHayaView::LayOutSideWindowsAtSize(int which) {
    int points = Settings().graphic.RecordFontPointSize();
    if ((which & side_kifu) && m_side.kifu_frame) {
        m_side.kifu_frame->SetFontPointSize(points);
        m_side.kifu_frame->SetLayout(m_board_size);
    }
    if ((which & side_kento) && m_side.kento_frame)
        m_side.kento_frame->SetLayout(m_board_size);
    if ((which & side_kouza) && m_side.kouza_frame) {
        m_side.kouza_frame->SetFontPointSize(points);
        m_side.kouza_frame->LayoutPanes(m_board_size);
    }
}

void CHayaView::RelayoutSideWindows() {
    LayOutSideWindows(side_kifu | side_kouza);
}

void CHayaView::ApplyBoardSize(int size) {
    if (size < 0 || size >= kBoardSizes)
        return;
    m_board_size = size;
    Settings().graphic.size = size;
    ReloadBoardPictures();
    LayOutSideWindowsAtSize(side_kifu | side_kento | side_kouza);
    if (m_frame) {
        layout_rect at = m_frame->BoardRect();
        m_frame->SetBoardRect(BoardWindowRect(size).moved(at.left, at.top));
        m_frame->KeepOnScreen();
        m_frame->repaint();
        AfterFrameSized();
    }
}

namespace {

// Shows or hides a side window, which may be gone already (the layout is saved as the program closes).
void set_shown(QWidget* window, bool shown) {
    if (window)
        window->setVisible(shown);
}

// A View-menu toggle: the check mark is the only record of whether the window should be visible.
bool toggle_mark(CMainFrame* frame, int id) {
    bool shown = frame->IsCommandChecked(id);
    frame->CheckCommand(id, !shown);
    return !shown;
}

} // namespace

void CHayaView::OnToggleKifuWindow(int id) {
    if (toggle_mark(m_frame, id))
        m_side.ShowKifuWindow();
    else
        set_shown(m_side.kifu_frame, false);
}

void CHayaView::OnToggleThinkWindow(int id) {
    set_shown(GetDebugWindow(), toggle_mark(m_frame, id));
}

void CHayaView::OnToggleEvalGraph(int id) {
    set_shown(m_side.eval_graph, toggle_mark(m_frame, id));
}

void CHayaView::OnToggleAnalysisGraph(int id) {
    set_shown(m_side.analysis_graph, toggle_mark(m_frame, id));
}

void CHayaView::OnFlipBoard(int id) {
    m_flipped = toggle_mark(m_frame, id);
    m_painter.SetFlip(m_flipped);
    if (m_painter_ready) {
        m_painter.ReloadBoardBitmap();
        m_painter.Redraw();
    }
    for (CGraphFrame* graph : {m_side.eval_graph, m_side.analysis_graph})
        if (graph)
            graph->SetSide(m_flipped ? -1 : 1);
    update();
}

void CHayaView::OnToggleTitleScreen(int) {
    // No menu item carries a mark for it (there is no title screen to offer): the stored setting is the state.
    WriteIniString(section_window, "displaytitle", ReadIniInt(section_window, "displaytitle", 1) != 0 ? "0" : "1");
}

// ----------------------------------------------------------------------------------------------------------
// The board's mouse and the painter's attachment. The drag states and the meaning of a drop live in
// display/ban_mouse (Qt-free); the view supplies the host: drawing through the painter, the floating piece, the
// clocks, the promotion question and the consideration and lesson steps; a game's move goes to the game loop.

namespace {

constexpr unsigned timer_game_clock = 1001;

// The floating piece's rectangle in the window (empty when none is shown).
QRect floating_rect(const CBanPainter& painter) {
    const BanFloatingPiece& f = painter.Floating();
    if (!f.shown) return {};
    return QRect(f.at, QSize(painter.Layout().piece_width, painter.Layout().piece_height));
}

}  // namespace

class ViewMouseHost final : public BanMouseHost {
public:
    explicit ViewMouseHost(CHayaView& view) : v(view) {}

    ViewMode Mode() const override { return v.m_modes.Mode(); }
    void SetMode(ViewMode mode) override {
        v.SetMode(mode);
        v.m_painter.SetMode(mode);
    }
    // A human-kind side that the remote link plays takes no move from the mouse.
    bool HumanToMove() const override {
        return v.m_think && v.m_think->player_kind(side_index(v.m_painter.Side())) == GameSetup::kHuman &&
               v.RemoteLink().AllowsLocalMove();
    }
    // The pressed button's implicit grab stands for the capture.
    void Capture(bool) override {}
    void ShowPicked(BanHitCode origin) override {
        CBanPainter& p = v.m_painter;
        if (IsBoardCode(origin)) {
            p.RefreshSquareArea(origin % 16, origin / 16);
        } else if (IsHandCode(origin)) {
            const int side = CodeSide(origin);
            const int position = (side == FIRST) != p.Position().flipped ? 0 : 1;
            p.ShowArea(p.DrawHand(position));
        } else if (IsBoxCode(origin)) {
            p.ShowArea(p.DrawPieceBox());
        }
    }
    void ShowDrag(const BanDragStep& step) override {
        v.update(QRect(step.both.left, step.both.top, step.both.Width(), step.both.Height()));
    }
    void Redraw() override {
        v.m_painter.Redraw();
        v.update();
    }
    void ShowEdit(const BanEditResult&) override { Redraw(); }
    void RunClockOnce() override {
        v.Games().RunClockOnce();
    }
    void KillClockTimer() override { kill_timer(v.handle(), timer_game_clock); }
    void StopMoverClock() override { v.m_think->StopClock(v.m_painter.Side()); }
    bool AskPromotion() override { return AskPromotionQuestion(); }
    bool IsChildMove(move_word m) override { return ::IsChildMove(v.m_think->current_node(), m); }
    BanGameInput& GameInput() override { return v.Game(); }
    // The book window stores the move and hands it back to be played.
    void AddBookMove(move_word m) override {
        if (v.m_side.joseki_dialog) v.m_side.joseki_dialog->AddBookMove(m, v.m_think->board());
    }
    void ConsiderMove(move_word m, BanMouseState& state) override {
        kifu_node* node = v.m_think->current_node();
        kifu_node* child = node ? node->find_child(m) : nullptr;
        if (!child) {
            if (v.m_side.kifu_frame) v.m_side.kifu_frame->TruncateAfter(v.m_painter.Ply());
            v.Consideration().ConsiderationMove(m);
            state.dragging = false;  // the move is made and the analysis goes on from it
            return;
        }
        state.dragging = false;
        SetMode(ViewMode::consideration);
        FollowChild(node, child);
        RunClockOnce();
    }
    void LessonMove(move_word m) override {
        kifu_node* node = v.m_think->current_node();
        kifu_node* child = node ? node->find_child(m) : nullptr;
        if (child) FollowChild(node, child);
    }

private:
    // The existing child becomes the shown line and its ply is shown.
    void FollowChild(kifu_node* node, kifu_node* child) {
        const int d = (v.m_side.kifu_frame ? v.m_side.kifu_frame->CurrentRow() : v.m_painter.Ply()) + 1;
        if (node->next() != child) {
            v.m_painter.SpliceLine(d, child);
            if (v.m_side.kifu_frame) v.m_side.kifu_frame->RefillFrom(d);
        }
        if (d <= v.m_painter.LastPly() && d != v.m_painter.Ply()) v.OnGotoPly(d, 3);
    }

    CHayaView& v;
};

BanMouseHost& CHayaView::MouseHost() {
    if (!m_mouse_host) {
        m_mouse_host = std::make_unique<ViewMouseHost>(*this);
        // A held piece follows the pointer between the two clicks of a click-and-click move.
        setMouseTracking(true);
    }
    return *m_mouse_host;
}

void CHayaView::ConnectKifuFrame() {
    if (!m_side.kifu_frame) return;
    CKifuFrame::Hooks hooks;
    hooks.record = [this]() -> kifu_tree* { return m_think ? &m_think->record() : nullptr; };
    hooks.current_node = [this]() -> kifu_node* { return m_think ? m_think->current_node() : nullptr; };
    hooks.view_mode = [this] { return m_modes.Mode(); };
    hooks.delete_from_ply = [this](int ply) { return m_painter.DeleteFromPly(ply); };
    hooks.select_variation = [this](int ply, int child) { return m_painter.SelectVariation(ply, child); };
    hooks.update_graphs = [this] {
        m_side.UpdateGraph(false);
        m_side.UpdateGraph(true);
    };
    hooks.record_changed = [] {
        if (CHayaApp* app = CHayaApp::Instance()) app->ask_to_save = true;
    };
    m_side.kifu_frame->SetHooks(hooks);
    m_side.kifu_frame->SetFontPointSize(Settings().graphic.RecordFontPointSize());
    m_side.kifu_frame->SetLayout(m_board_size);
    m_side.kifu_frame->Rebuild();
}

namespace {

// Runs a mouse event through the board's handlers and keeps the floating piece in step with the held one.
void route(QMouseEvent* event, CHayaView& view, BanMouseHost& host, CBanPainter& painter, bool& dragging,
           bool& button_down) {
    BanMouseState state{dragging, button_down};
    const QRect before = floating_rect(painter);
    RouteBanMouseEvent(event, host, painter.Position(), painter.Layout(), state);
    dragging = state.dragging;
    button_down = state.button_down;
    const BanPosition& pos = painter.Position();
    BanFloatingPiece f;
    if (pos.held != BAN_NONE) {
        const piece_entry& e = pos.pieces[pos.held];
        f.shown = true;
        f.entry = pos.held;
        f.kind = e.kind;
        f.owner_drawn = pos.flipped ? ~e.owner : e.owner;
        f.at = QPoint(pos.drag_x - painter.Layout().piece_width / 2, pos.drag_y - painter.Layout().piece_height / 2);
    }
    painter.SetFloating(f);
    view.update(before.united(floating_rect(painter)));
}

}  // namespace

void CHayaView::mousePressEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}

void CHayaView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}

void CHayaView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}

void CHayaView::mouseMoveEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}

// ----------------------------------------------------------------------------------------------------------
// The board painter in the view: attached at creation, the start-up board, new pictures after a size change,
// a flip or the screen page, and the turn pane from the side the painter shows to move.

void CHayaView::AttachPainter() {
    m_painter.SetGraphicSettings(&Settings().graphic);
    m_painter.Attach(m_think.get());
    m_painter.SetMode(m_modes.Mode());
    m_painter.SetFlip(m_flipped);
    m_painter.GotoPly(0);
    m_painter.ResetToCurrentPly();
    // An accepted settings sheet: new pictures when the screen page changed them, then a redraw.
    if (!SettingsHooks().reload)
        SettingsHooks().reload = [this](int size) { ApplyBoardSize(size); };
    SettingsHooks().redraw = [this] { m_painter.Redraw(); };
}

void CHayaView::StartInitialGame() {
    // The normal game's settings from [normal], and their names on the board.
    PlaySettings& play = m_game_host->Play();
    play.LoadSettings(UserIniPath());
    m_painter.SetNames(play.name[0], play.name[1]);
    m_painter.InitDCs(&m_back_buffer, this);
    const GraphicSettings& graphic = Settings().graphic;
    m_painter.LoadPieceBitmaps(m_board_size, graphic.moji, graphic.narigoma != 0, graphic.bg, "");
    m_painter_ready = true;
    m_painter.Redraw();
    update();
}

void CHayaView::ReloadBoardPictures() {
    // A size settled while the frame is still being built is taken by the start-up board.
    if (!m_painter_ready)
        return;
    // The face of the running game's play style, when it has one, in its calm mood; none outside a game (the
    // controller keeps the last game's style).
    const ViewMode mode = m_modes.Mode();
    const bool in_game = mode == ViewMode::game_running || mode == ViewMode::move_being_applied;
    const std::string key = m_think && in_game ? m_think->GetStyleKey() : std::string();
    const GraphicSettings& graphic = Settings().graphic;
    m_painter.LoadPieceBitmaps(m_board_size, graphic.moji, graphic.narigoma != 0, graphic.bg,
                               key.empty() ? std::string() : key + "/4");
    m_painter.Redraw();
    update();
}

// ----------------------------------------------------------------------------------------------------------
// The settings command of the board view: the sheet "各種設定" and what an accepted sheet changes.

CSetteiPropertySheet& CHayaView::Sheet() {
    if (!m_sheet)
        m_sheet = std::make_unique<CSetteiPropertySheet>(ProcessorCount(), this);
    return *m_sheet;
}

void CHayaView::OnSettings() {
    CSetteiPropertySheet& sheet = Sheet();
    const GraphicSettings before = sheet.Settings().graphic;
    // The file then holds what is in force, which is what a cancelled sheet goes back to. When it could not be
    // written it holds older values: the sheet writes its fields only on OK, so they are left as they are.
    const bool saved = sheet.SaveSettings();
    if (sheet.exec() != QDialog::Accepted) {
        if (saved)
            sheet.LoadSettings();
        return;
    }
    sheet.SaveSettings();

    const int candidates = sheet.Settings().computer.kento + 1;
    kento_table& table = kento_table::instance();
    {
        std::lock_guard lock(table.lock);
        table.wanted_count = candidates;
        table.record.line_count = 0;
    }
    if (m_settings_hooks.set_candidate_count)
        m_settings_hooks.set_candidate_count(candidates);

    const GraphicSettings& after = sheet.Settings().graphic;
    wait_cursor busy;
    switch (CompareScreenSettings(before, after)) {
    case ScreenChange::reload:
        if (m_settings_hooks.reload)
            m_settings_hooks.reload(after.size);
        break;
    case ScreenChange::relayout:
        if (m_settings_hooks.relayout)
            m_settings_hooks.relayout();
        break;
    case ScreenChange::none:
        break;
    }
    if (m_settings_hooks.redraw)
        m_settings_hooks.redraw();
    update();
}
