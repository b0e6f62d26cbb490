// CHayaView: the training modes' side of the board view - their commands, the common start of a training game
// and their bookkeeping at the game's end.
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "play/move_voice.h"
#include "training/board_diagram.h"
#include "training/training_host.h"
#include "training/trophy_hook.h"
#include "training/training_modes.h"
#include "res/command_table.h"

#include "training/book_archive.h"

#include <QFileDialog>
#include <QScreen>
#include <QTimer>

// Connects the training modes to the board view and handles the book archive commands. A challenge
// command works only in mode 0: it passes a host to the mode's run function, whose
// StartProblemGame call leads to StartTrainingGame, and then stores the chosen problem or level in
// the mode flags. At the game's end TrainingResultText uses those flags to record the result and
// leaves a trophy and a follow-up command in members. TrainingGameOver consumes these, so it has
// to come second.
class view_training_host final : public training_host {
public:
    explicit view_training_host(CHayaView& view) : v(view) {}
    int ViewMode() override { return v.Mode(); }
    bool AskSaveBeforeProblem() override { return v.AskBeforeDiscard(kifu_text_ask_save); }
    // The painter gets the record first, because ShowLoadedRecord takes no argument and works on
    // what the view already holds.
    void SetRecord(const kifu_tree& record, const kifu_node* node) override {
        v.m_painter.SetKifu(record, node);
        v.ShowLoadedRecord();
    }
    void StartProblemGame(const GameSetup& setup) override { v.StartTrainingGame(setup); }
    std::string UserFolder() override { return GetUserFolder(); }
    std::string ProgramFolder() override { return GetProgramFolder(); }
    double DisplayScale() override {
        const QScreen* screen = v.screen();
        // A view without a screen is treated as one of 96 dots per inch.
        return DiagramDisplayScale(screen ? screen->logicalDotsPerInchX() : 96.0);
    }
    QWidget* DialogParent() override { return &v; }
    bool Ponder() override { return v.Settings().computer.yosouyomi != 0; }
    int SearchThreads() override { return v.Settings().computer.search_parallel_num; }

private:
    // Borrowed: each command creates its host on the stack for a single run, and the view outlives
    // it.
    CHayaView& v;
};

void CHayaView::OnTsumeDojo(int) {
    if (!m_think || m_mode != 0)
        return;
    view_training_host host(*this);
    // Row 0 is a valid problem, so only a negative row means that nothing was chosen; the flags
    // then stay as they were.
    const int row = RunTsumeDojo(host);
    if (row < 0)
        return;
    m_flags.dojo.active = true;
    m_flags.dojo.problem = row;
    // TrainingResultText records a dojo result only for kind 1.
    m_flags.dojo.problem_kind = 1;
    SyncThinkViewState();
}

void CHayaView::On100LevelsChallenge(int) {
    if (!m_think || m_mode != 0)
        return;
    view_training_host host(*this);
    int side = 0;
    // Levels count from 1, unlike the rows of the other two modes, so 0 also means no game. The
    // user's side comes back through the pointer.
    const int level = RunHundredLevels(host, &side);
    if (level <= 0)
        return;
    m_flags.hundred_levels.active = true;
    m_flags.hundred_levels.level = level;
    m_flags.hundred_levels.user_side = side;
    SyncThinkViewState();
}

void CHayaView::OnRokudanChallenge(int) {
    if (!m_think || m_mode != 0)
        return;
    view_training_host host(*this);
    // As in the dojo, row 0 is a problem and a negative row leaves the flags alone.
    const int row = RunRokudan(host);
    if (row < 0)
        return;
    m_flags.rokudan.active = true;
    m_flags.rokudan.problem = row;
    SyncThinkViewState();
}

// The common start of a training game: sets up the players, the board and the commands, then
// starts the engine and the clock. It uses m_think without a test, so callers must have checked
// it, as the three challenge commands do.
void CHayaView::StartTrainingGame(const GameSetup& setup) {
    GameLoop& game = Game();
    // Side 1 is taken whenever player 0 is not human. The board is turned for side 1, and the
    // status text at the end depends on the same value.
    const int human_side = setup.player_kind[0] == GameSetup::kHuman ? 0 : 1;
    if (CHayaApp* app = CHayaApp::Instance())
        app->ask_to_save = true;
    // The human's side at the bottom.
    if ((human_side == 1) != m_flipped)
        OnFlipBoard(cmd::view_flip);
    m_think->SetPlayers(setup);
    game.names = setup.name;
    game.play_kinds = setup.player_kind;
    game.human = {setup.player_kind[0] == GameSetup::kHuman, setup.player_kind[1] == GameSetup::kHuman};
    game.style_key = setup.style_key;
    game.ended = false;
    game.kokose = 0;
    SetMode(1);
    m_painter.SetMode(1);
    m_dragging = false;
    // A kept position stays at the ply on the board, while a fresh handicap setup goes back to ply
    // 0.
    if (setup.handicap == GameSetup::kKeepPosition) {
        m_think->Reset(GameSetup::kKeepPosition, true);
    } else {
        m_think->Reset(setup.handicap, true);
        m_painter.GotoPly(0);
    }
    m_painter.ResetToCurrentPly();
    m_painter.SetNames(setup.name[0], setup.name[1]);
    m_painter.SetPlayerKinds(setup.player_kind[0], setup.player_kind[1]);
    m_painter.Redraw();
    update();
    repaint_now(handle());

    DismissEvalGraph();
    DismissAnalysisGraph();
    if (KifuFrame())
        KifuFrame()->TruncateAfter(m_painter.Ply());
    EnableMenuSet(false);
    if (m_frame) {
        for (int id : {game_cmd::resign, game_cmd::jishogi})
            m_frame->EnableCommand(id, setup.player_kind[0] == GameSetup::kHuman);
        for (int id : {game_cmd::hint, game_cmd::take_back, game_cmd::kokose, game_cmd::resume})
            m_frame->EnableCommand(id, false);
        m_frame->EnableCommand(game_cmd::suspend, false);
        for (int id : {game_cmd::window_commands, game_cmd::eval_graph, game_cmd::analysis_graph})
            m_frame->EnableCommand(id, false);
        for (int id : game_cmd::book_commands)
            m_frame->EnableCommand(id, false);
    }
    SetToolbarIndeterminate(true);
    const SetteiSettings& s = Settings();
    // The greeting is played only when the two sides are of different kinds, so not for human
    // against human or engine against engine.
    if (s.sound.aisatsu != 0 && setup.player_kind[0] != setup.player_kind[1])
        m_sound.Play(GetProgramFolder() + CharacterVoiceSubfolder(setup.style_key, VoiceFolder()) + "start.wav", 3);
    if (m_frame)
        m_frame->setWindowTitle(QString::fromUtf8("新規棋譜 - 疾風16"));
    // The box comes before StartThink and the clock timer, so neither runs while the player is
    // still reading it.
    message_box(TrainingStartText(setup.name[0], setup.name[1]), "対局開始");
    UpdateTurnPane();
    // The side to move decides the text: with the human on side 1 and side 0 to move, the status
    // says that the engine is thinking.
    const bool human_to_move = m_think->side_index_of_turn() == human_side;
    SetStatusText(human_to_move ? kYourTurnText : kEngineThinkingText);
    game.tick_stamp = 0;
    m_think->StartThink(Settings().computer.GetMaxSearchTimeMs());
    set_timer(handle(), TIMER_GAME_CLOCK, 100);
}

// Records the finished training game and may replace the result text. The text stays as the caller
// gave it when no training flag is set, and also after a rokudan game or a level that was not won.
void CHayaView::TrainingResultText(std::string& text) {
    // Cleared first, so a trophy or follow-up command of an earlier game cannot appear again after
    // this one.
    m_training_rerun = 0;
    m_training_trophy.clear();
    m_training_trophy_count = 0;
    if (m_flags.dojo.active && m_flags.dojo.problem >= 0 && m_flags.dojo.problem_kind == 1) {
        const tsume_dojo_outcome out =
            TsumeDojoGameOver(m_think->record(), m_flags.dojo.problem, GetUserFolder(), GetProgramFolder());
        // The dojo supplies its text for every outcome, not only for a win.
        text = out.text;
        if (out.trophy) {
            m_training_trophy = out.trophy->text;
            m_training_trophy_count = out.trophy->count;
        }
        // Only noted here; TrainingGameOver runs the command later.
        m_training_rerun = 40140;
    }
    if (m_flags.rokudan.active && m_flags.rokudan.problem >= 0) {
        // A win is a win of the first side here; the hundred levels below take the user's side
        // into account.
        const bool won = m_think->record().root().line_end()->result_winner() == 1;
        rokudan_records records(GetUserFolder());
        // The result is stored before Won() is asked, so the trophy is judged with this game
        // included.
        const int gain = records.UpdateResult(m_flags.rokudan.problem, won);
        if (won) {
            text = "疾風（七段）に勝利しました！";
            if (const std::optional<trophy_award> trophy = TrophyAfterGame(gain, records.Won())) {
                m_training_trophy = trophy->text;
                m_training_trophy_count = trophy->count;
            }
        }
        m_training_rerun = 40175;
    }
    if (m_flags.hundred_levels.active && m_flags.hundred_levels.level >= 1) {
        const int level = m_flags.hundred_levels.level;
        const int outcome =
            HundredLevelsOutcome(m_think->record().root().line_end()->result_winner(), m_flags.hundred_levels.user_side);
        // Every outcome is recorded, but only one above 0 changes the text.
        hundred_levels_records(GetUserFolder()).UpdateResult(level, outcome);
        if (outcome > 0)
            text = "疾風<レベル" + std::to_string(level) + ">に勝利しました！";
        m_training_rerun = 40203;
    }
}

// Shows the trophy, gives back the commands that StartTrainingGame disabled and starts the
// follow-up command. Relies on what TrainingResultText has left; with a count and command of 0
// only the commands are enabled.
void CHayaView::TrainingGameOver() {
    if (m_training_trophy_count > 0)
        ShowTrophies(m_training_trophy_count, m_training_trophy, this);
    if (m_frame)
        for (int id : {game_cmd::window_commands, game_cmd::eval_graph, game_cmd::analysis_graph})
            m_frame->EnableCommand(id, true);
    if (const int command = m_training_rerun) {
        // The number is copied and the member cleared, so the command runs once.
        m_training_rerun = 0;
        // A zero timer runs the command from the event loop after this function has returned, so a
        // new game does not start inside the end of the old one. With the view as context, the
        // timer is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [this, command] { OnCommand(command); });
    }
}

// Installs an archive under the user folder's books directory and reports the outcome. With ask
// set, any reply other than yes ends the call before a file is touched.
void CHayaView::InstallBook(const std::string& path, bool ask) {
    if (ask && message_box("書籍データ " + path + " を追加しますか？", "書籍追加", MB_YESNO | MB_ICONQUESTION, handle()) != IDYES)
        return;
    std::string error;
    if (InstallBookArchive(path, GetUserFolder() + "books/", error))
        message_box(path + " を読み込みました。", "メッセージ", MB_OK, handle());
    else
        message_box(path + " を読み込めませんでした。\n" + error, "メッセージ", MB_OK | MB_ICONWARNING, handle());
}

void CHayaView::OnAddBook(int) {
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(m_last_kifu_dir),
                                                        QString::fromUtf8("書籍ファイル (*.tsb)"));
    if (chosen.isEmpty())
        return;
    const std::string path = chosen.toStdString();
    // Remembered before the install, so the next dialog opens in this folder even if the archive
    // could not be read.
    m_last_kifu_dir = DirectoryPartOf(path);
    // Picking the file was already the user's choice, so no second question is asked.
    InstallBook(path, false);
}

// Packs the folder that holds the chosen file, not just the file, and writes the archive beside
// that folder.
void CHayaView::OnMakeBookArchive(int) {
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(m_last_kifu_dir),
                                                        QString::fromUtf8("書籍情報ファイル(bookinfo.txt) (*.txt)"));
    if (chosen.isEmpty())
        return;
    std::string folder = DirectoryPartOf(chosen.toStdString());
    m_last_kifu_dir = folder;
    // Trailing slashes must go before the extension is added: /data/joseki/ becomes
    // /data/joseki.tsb, where otherwise the archive would be /data/joseki/.tsb inside the folder
    // itself. The size test leaves a bare root slash in place.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string archive = folder + ".tsb";
    std::string error;
    if (MakeBookArchive(folder, archive, error))
        message_box(archive + " を生成しました。", "メッセージ", MB_OK, handle());
    else
        message_box(archive + " を生成できませんでした。\n" + error, "メッセージ", MB_OK | MB_ICONWARNING, handle());
}
