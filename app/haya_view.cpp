#include "app/haya_view.h"

#include "analysis/graph_frame.h"
#include "analysis/joseki_dialog.h"
#include "analysis/kifusyu_disp_dialog.h"
#include "analysis/kento_frame.h"
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/main_frame.h"
#include "app/board_edit_controller.h"
#include "app/book_edit_controller.h"
#include "app/character_games_controller.h"
#include "app/collection_controller.h"
#include "app/lesson_controller.h"
#include "app/next_move_controller.h"
#include "app/advice_controller.h"
#include "app/consideration_controller.h"
#include "app/game_host.h"
#include "app/print_controller.h"
#include "app/rated_games_controller.h"
#include "app/record_files_controller.h"
#include "app/remote_link_controller.h"
#include "app/replay_controller.h"
#include "app/story_controller.h"
#include "app/training_controller.h"
#include "app/viewing_controller.h"
#include "app/voice_player.h"
#include "app/single_instance.h"
#include "core/movegen.h"
#include "display/ban_input.h"
#include "display/goto_ply.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/kento_table.h"
#include "game/link_referee.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "viewing/kifu_kansyo_dialog.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <new>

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
      m_binding(this, [this](unsigned m, wparam_t w, lparam_t l) { return OnMessage(m, w, l); }) {
    // Painting copies the back buffer over the whole clip rectangle: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(false); // the frame takes the drops
    m_printing = std::make_unique<PrintController>(*this);
    m_board_edit = std::make_unique<BoardEditController>(*this);
    m_advice = std::make_unique<AdviceController>(*this);
    m_consideration = std::make_unique<ConsiderationController>(*this);
    m_rated_games = std::make_unique<RatedGamesController>(*this);
    m_book_edit = std::make_unique<BookEditController>(*this);
    m_collection = std::make_unique<CollectionController>(*this);
    m_lessons = std::make_unique<LessonController>(*this);
    m_next_move = std::make_unique<NextMoveController>(*this);
    m_story = std::make_unique<StoryController>(*this);
    m_training = std::make_unique<TrainingController>(*this);
    m_viewing = std::make_unique<ViewingController>(*this);
    m_character_games = std::make_unique<CharacterGamesController>(*this);
    m_replay = std::make_unique<ReplayController>(*this);
    m_link = std::make_unique<RemoteLinkController>(*this);
    m_record_files = std::make_unique<RecordFilesController>(*this);
    m_voices = std::make_unique<VoicePlayer>(*this);
    m_game_host = std::make_unique<GameHost>(*this);
}

void CHayaView::SetEngineTableEntries(std::uint32_t entries) {
    g_engine_table_entries = entries;
}

int CHayaView::OnCreate() {
    try {
        CreateBackBuffer();
        m_mode = ViewMode::idle;
        m_flipped = false;
        m_dragging = false;

        // The settings sheet loads its pages first: the controller reads the engine page while it runs.
        Sheet();
        SyncThinkViewState();
        ThinkEnvironment env;
        env.view = handle();
        env.settings = &Settings().computer;
        env.view_state = &m_think_state;
        // The think threads read the stored play styles of [kifuu1] and [kifuu2] from here.
        env.ini_path = UserIniPath();
        CharacterGamesController::InstallTrophyWindow();
        env.table_entries = g_engine_table_entries;
        m_think = std::make_unique<ThinkController>(env);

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
        m_settings_hooks.set_candidate_count = [this](int count) { m_kento_frame->SetCandidateCount(count); };
        m_settings_hooks.relayout = [this] { RelayoutSideWindows(); };
        // The consideration panel's count choice is the engine page's setting.
        m_kento_frame->on_count_changed = [this](int index) { Settings().computer.kento = index; };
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

void CHayaView::SetMode(ViewMode mode) {
    m_mode = mode;
    SyncThinkViewState();
}

void CHayaView::SyncThinkViewState() {
    // The ponder thread reads the state during the human's turn, when the board input changes the view mode:
    // the book name (the one field it copies) is replaced only when it changes, so its text is never freed
    // under the reader.
    ThinkViewState state = MakeThinkViewState(m_mode, m_flags, Settings().saigen.bunki != 0, GetUserFolder() + "user.hjs");
    if (state.user_book != m_think_state.user_book)
        m_think_state.user_book = std::move(state.user_book);
    m_think_state.view_mode = state.view_mode;
    m_think_state.dojo = state.dojo;
    m_think_state.dojo_opponent = state.dojo_opponent;
    m_think_state.rated = state.rated;
    m_think_state.next_move_battle = state.next_move_battle;
    m_think_state.master_dojo_mate = state.master_dojo_mate;
    m_think_state.branching = state.branching;
}

CHayaView::~CHayaView() {
    if (m_created)
        WriteClosingSettings();
    // The controller first: its destructor stops a running worker and saves the learning store.
    m_think.reset();
    // The graphs have no owner to take them along (the other side windows go with the view).
    delete m_eval_graph;
    delete m_analysis_graph;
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
        return m_mode == ViewMode::idle ? 1 : 0;
    case copy_data_command_line: {
        if (m_mode != ViewMode::idle || !data->data)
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
    return m_think ? Game().CanClose() : m_mode == ViewMode::idle;
}

void CHayaView::paintEvent(QPaintEvent* event) {
    // Painting never draws the board: it copies the clip rectangle from the back buffer.
    QRect clip = event->rect();
    if (!clip.isEmpty() && !m_back_buffer.isNull()) {
        QPainter painter(this);
        // Beyond the board's picture (a frame being resized, before it snaps) the view is plain, not left
        // unpainted.
        const QRegion outside = QRegion(clip).subtracted(QRect(QPoint(0, 0), m_back_buffer.size()));
        for (const QRect& r : outside)
            painter.fillRect(r, palette().window());
        painter.drawImage(clip.topLeft(), m_back_buffer, clip);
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

void CHayaView::HideAndClearGraphs() {
    if (m_frame) {
        DismissEvalGraph();
        DismissAnalysisGraph();
    }
    if (m_eval_graph) m_eval_graph->Clear();
    if (m_analysis_graph) m_analysis_graph->Clear();
}

void CHayaView::PlayListClick(wparam_t wparam, lparam_t lparam, move_word move,
                              const std::function<void()>& show_position) {
    if (wparam != 0) {
        const int ply = m_painter.Ply() - 1;
        if (ply < 0) return;
        if (m_kifu_frame) m_kifu_frame->SelectPly(ply);
        OnGotoPly(ply, 0);
        return;
    }
    // A list's move is outside input: it must be legal here, the king left safe.
    shogiban check(m_think->board());
    if (!is_fully_legal(check, move)) return;
    const int mover = m_think->board().side();
    m_think->Reset(GameSetup::kKeepPosition, true);
    m_think->ApplyMove({move});
    if (m_kifu_frame) {
        m_kifu_frame->TruncateAfter(m_painter.Ply());
        m_kifu_frame->AddMoveRow(*m_think->current_node(), true);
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
    const goto_ply_plan plan = plan_goto_ply(m_mode, ply, source, m_painter.Ply(), m_painter.LastPly());
    if (plan.select_last_row) {
        if (m_kifu_frame) m_kifu_frame->SelectPly(-99);
        return;
    }
    if (!plan.show) return;
    if (plan.restart_analysis) m_think->StopAnalysis();
    m_painter.GotoPly(ply);
    m_painter.Redraw();
    update();
    if (plan.restart_analysis) {
        // The analysis runs again only on a position the rules accept.
        if (m_kento_frame) m_kento_frame->ClearCandidates();
        const bool can_analyse = CheckPosition(m_painter.Position(), false);
        kento_table::instance().request_restart(can_analyse);
        if (can_analyse) m_think->StartAnalysis();
    }
    UpdateTurnPane();
    if (m_mode == ViewMode::game_viewing) {
        if (m_kansyo_dialog) m_kansyo_dialog->ShowComment();
        if (m_kansyo_juni_dialog) m_kansyo_juni_dialog->ShowComment();
    }
    if (plan.kifu_window && m_kifu_frame) m_kifu_frame->SelectPly(ply);
    m_lessons->RefreshLessonWindow();
    // Book editing lists the moves of the position now shown.
    if (m_mode == ViewMode::book_edit && m_joseki_dialog) m_joseki_dialog->ShowPosition(m_think->board());
    // So does the collection's result window.
    if (m_mode == ViewMode::collection_analysis && m_kifusyu_dialog) m_kifusyu_dialog->ShowPosition(m_think->board());
    if (plan.eval_graph && m_eval_graph) m_eval_graph->SetCurrentPly(ply);
    if (plan.analysis_graph && m_analysis_graph) m_analysis_graph->SetCurrentPly(ply);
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

void CHayaView::OnHintDone() {
    m_advice->OnHintDone();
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

std::string CHayaView::VoiceFolder() {
    return m_voices->VoiceFolder();
}

void CHayaView::SpeakMisc() {
    m_voices->SpeakMisc();
}

void CHayaView::OpenKifuFile(const std::string& path) {
    m_record_files->OpenKifuFile(path);
}

const std::string& CHayaView::LastOpenedFile() const {
    return m_record_files->LastOpenedFile();
}

bool CHayaView::AskBeforeDiscard(const char* question) {
    return m_record_files->AskBeforeDiscard(question);
}

void CHayaView::ShowLoadedRecord() {
    m_record_files->ShowLoadedRecord();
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

std::optional<game_over> CHayaView::NextMoveRule() {
    return m_next_move->NextMoveRule();
}

void CHayaView::NextMoveResultText(int loser, int reason, std::string& text, std::string& caption) {
    m_next_move->NextMoveResultText(loser, reason, text, caption);
}

void CHayaView::NextMoveGameOver() {
    m_next_move->NextMoveGameOver();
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
