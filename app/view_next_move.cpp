// CHayaView: the next-move training modes - the next-move battle, the master dojo's two halves, the opening
// next-move quiz and the next-move machine. Each plays one position as a game; the moves these modes judge end
// the game at once, before the engine replies.
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/training_controller.h"
#include "app/main_frame.h"
#include "app/tsugi_machine_progress.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "play/move_voice.h"
#include "records/kaki_kifu_filter.h"
#include "records/notation.h"
#include "res/command_table.h"
#include "search/searcher.h"
#include "training/board_diagram.h"
#include "training/master_dojo_dialogs.h"
#include "training/next_move_dialogs.h"
#include "training/training_host.h"
#include "training/tsume_dojo_dialog.h"

#include <QEventLoop>
#include <QScreen>
#include <QTimer>

namespace {

// The static lives inside the function, so one hook serves the whole process. It is empty until
// set, which OnTsugiMachine checks before calling it.
std::function<void(tsugi_settings&)>& tsugi_settings_hook() {
    static std::function<void(tsugi_settings&)> hook;
    return hook;
}

// The move just made, low 21 bits.
move_word last_move(ThinkController& think) {
    // A line that ends in something other than a move, such as a result, gives 0. The mask drops
    // the higher bits, so that they cannot upset a comparison with the stored answer.
    const kifu_node* end = think.record().root().line_end();
    return end && end->kind == node_move ? end->engine_move() & 0x1fffff : 0;
}

// An untimed game of the user against the engine, pondering and threads from the engine settings.
GameSetup untimed_setup(const SetteiSettings& settings, int human_side, double engine_strength,
                        const std::string& human_name, const std::string& engine_name) {
    // The common base of the training games. It keeps the position on the board and gives a
    // strength to the engine's side alone. Callers overwrite the clock or the names afterwards
    // where their mode needs others.
    GameSetup setup;
    setup.ponder = settings.computer.yosouyomi != 0;
    setup.search_threads = settings.computer.search_parallel_num;
    setup.handicap = GameSetup::kKeepPosition;
    const int human = side_index(human_side);
    setup.player_kind[human] = GameSetup::kHuman;
    setup.player_kind[1 - human] = GameSetup::kComputer;
    setup.strength[1 - human] = engine_strength;
    setup.name[human] = human_name;
    setup.name[1 - human] = engine_name;
    setup.main_time = {-1, -1};
    return setup;
}

} // namespace

// The hook stays in force for later problems until it is replaced; an empty function takes it out
// again.
void CHayaView::SetTsugiMachineSettingsForTest(std::function<void(tsugi_settings&)> adjust) {
    tsugi_settings_hook() = std::move(adjust);
}

// The state is created on first use and then kept by the view, so the reference stays good between
// the dialog, the game and its result.
ItteBattleState& CHayaView::ItteBattleCourses() {
    if (!m_itte_battle)
        m_itte_battle = std::make_unique<ItteBattleState>(GetUserFolder(), GetProgramFolder(), UserIniPath());
    return *m_itte_battle;
}

// ---- the next-move battle ----

void CHayaView::OnItteBattle(int) {
    if (!m_think || m_mode != ViewMode::idle)
        return;
    ItteBattleState& state = ItteBattleCourses();
    // Course -1 means none has been chosen yet. A negative answer to the question is a cancel and
    // leaves the state untouched; otherwise both courses are reset before the choice is saved.
    if (state.course == -1) {
        const int chosen = AskItteBattleCourse(this);
        if (chosen < 0)
            return;
        state.ResetCourse(0);
        state.ResetCourse(1);
        state.SaveCourse(chosen);
    } else {
        // A course whose file went missing starts afresh rather than with undefined values.
        for (ItteBattle& b : state.courses)
            if (!b.loaded) {
                b.Reset(state.Table(), state.Seed());
                b.Save(ItteBattle::FilePath(state.UserFolder(), b.course));
            }
    }
    CItteBattleDialog dialog(state, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Looking at an answer starts no game: the file is opened, command 40086 is run on it, and
    // none of the flags below is set.
    if (dialog.ShowAnswer()) {
        if (dialog.AnswerFile().empty())
            return;
        OpenKifuFile(GetProgramFolder() + "ittebattle/" + dialog.AnswerFile());
        OnCommand(40086);
        return;
    }
    if (!AskBeforeDiscard(kifu_text_ask_save))
        return;
    ItteBattle& battle = state.Chosen();
    const std::string path = state.Table().FilePath(battle.current.problem);
    // The problem's position only: its moves hold the answer.
    kifu_tree problem;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    // An empty path is caught before the filter runs and gets the same message as a file that does
    // not read.
    if (path.empty() || !filter.read_file(path, problem, shown)) {
        message_box(UnreadableProblemText(path));
        return;
    }
    problem.cut_after(&problem.root());
    problem.first_name.clear();
    problem.second_name.clear();
    m_painter.SetKifu(problem, &problem.root());
    ShowLoadedRecord();
    // The user plays FIRST in this mode, so a flipped board is turned back.
    if (m_flipped)
        OnFlipBoard(cmd::view_flip);
    GameSetup setup = untimed_setup(Settings(), FIRST, LevelRating(ItteBattleState::OpponentLevel(battle.current)),
                                    "あなた（" + std::to_string(battle.rating) + "点）", "疾風");
    // These clocks replace the untimed -1 of untimed_setup: 900 s of main time for both sides.
    setup.main_time = {900, 900};
    setup.byoyomi = {30, 30};
    setup.consideration = {10, 10};
    // The flags are set and synchronised before the start, so that the game runs as a battle from
    // its first move. The result code tests both next_move_battle.active and state.active, so the
    // two must agree.
    m_flags.rated.active = true;
    m_flags.next_move_battle.active = true;
    state.active = true;
    SyncThinkViewState();
    // If the game does not start, all three flags are taken back; otherwise the next game would be
    // judged as a battle.
    if (!m_training->StartTrainingGame(setup)) {
        m_flags.rated.active = m_flags.next_move_battle.active = state.active = false;
        SyncThinkViewState();
    }
}

// ---- the opening next-move quiz ----

void CHayaView::OnJosekiTsuginoItte(int) {
    if (!m_think || m_mode != ViewMode::idle)
        return;
    // A retry uses the question still held in m_quiz and counts one more attempt. It must not save
    // the user's game again: the board now shows the quiz, which would overwrite the held record.
    if (m_quiz.retry) {
        m_quiz.retry = false;
        joseki_tsugi_book book(GetProgramFolder(), GetUserFolder());
        book.LoadIndex();
        book.LoadRecords();
        book.CountAttempt(m_quiz.chosen);
    } else {
        CJosekiTsuginoItteDialog dialog(GetProgramFolder(), GetUserFolder(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The choice and the answer are copied into the view, because they are needed when the
        // move is judged, long after the dialog is gone.
        m_quiz.chosen = dialog.Chosen();
        m_quiz.question = dialog.Question();
        m_quiz.answer = dialog.Answer();
        m_quiz.explanation = dialog.Explanation();
        // The user's game stays as it is: the quiz borrows the board and gives it back.
        m_quiz.user.held = true;
        m_quiz.user.record = m_think->record();
        m_quiz.user.ply = m_painter.Ply();
        // Without an application object this is false.
        m_quiz.user.ask_to_save = CHayaApp::Instance() && CHayaApp::Instance()->ask_to_save;
        m_quiz.user.title = m_frame ? m_frame->windowTitle() : QString();
        m_quiz.user.flipped = m_flipped;
    }
    ShowQuizQuestion();
    // Read after ShowQuizQuestion has set the board: the user plays the side to move in the
    // question.
    const int user = m_painter.Side();
    // Puts the user's side at the bottom. A SECOND user on an unflipped board and a FIRST user on
    // a flipped one cause a flip; the other two cases need none. The modes below use the same
    // test.
    if (m_flipped != (user == SECOND))
        OnFlipBoard(cmd::view_flip);
    GameSetup setup = untimed_setup(Settings(), user, LevelRating(24), "あなた", "対戦相手");
    m_flags.opening_quiz.active = true;
    // 2 stands until NextMoveRule judges a move. Only 0 counts as right, so a quiz that ends
    // before a move was judged is treated as wrong.
    m_quiz.judgement = 2;
    m_quiz.result_text.clear();
    SyncThinkViewState();
    const std::string start = std::string("定跡次の一手の対局を始めます\nあなたは") + (user == FIRST ? "先手" : "後手") + "です";
    // When the start fails, no game end will follow to give the board back, so the user's game is
    // restored here.
    if (!m_training->StartTrainingGame(setup, start)) {
        m_flags.opening_quiz.active = false;
        SyncThinkViewState();
        RestoreQuizUserGame();
    }
}

// Makes the last position of the question the start of a fresh record, so the moves leading to it
// are not on show. The question itself is unchanged, which lets a retry show it again.
void CHayaView::ShowQuizQuestion() {
    kifu_position position(m_quiz.question);
    m_quiz.question.set_position_at(m_quiz.question.root().line_end(), position);
    kifu_tree quiz;
    quiz.reset(position.pieces(), position.side());
    // An even game's position stays an even game's (先手 and 後手, not 下手 and 上手).
    quiz.handicap = m_quiz.question.handicap;
    m_painter.SetKifu(quiz, &quiz.root());
    if (KifuFrame())
        KifuFrame()->Rebuild();
    ShowLoadedRecord();
}

void CHayaView::RestoreQuizUserGame() {
    // The held flag makes this harmless when nothing is borrowed. It is cleared first, so a second
    // call does nothing.
    if (!m_quiz.user.held)
        return;
    m_quiz.user.held = false;
    m_painter.SetKifu(m_quiz.user.record, nullptr);
    // SetKifu gets no node, so the ply the user was looking at is sought separately.
    m_painter.GotoPly(m_quiz.user.ply);
    // The record has been handed back, and the copy's moves need not be kept any longer.
    m_quiz.user.record = kifu_tree();
    if (KifuFrame())
        KifuFrame()->Rebuild();
    ShowLoadedRecord();
    // The save flag and the title come after ShowLoadedRecord, so the user's own values stand
    // whatever loading did to them.
    if (CHayaApp* app = CHayaApp::Instance())
        app->ask_to_save = m_quiz.user.ask_to_save;
    if (m_frame && !m_quiz.user.title.isEmpty())
        m_frame->setWindowTitle(m_quiz.user.title);
    if (m_flipped != m_quiz.user.flipped)
        OnFlipBoard(cmd::view_flip);
}

// ---- the next-move machine ----

void CHayaView::OnTsugiMachine(int) {
    if (!m_think || m_mode != ViewMode::idle)
        return;
    // The block ends the dialog's life before the save question appears; level and time are
    // carried out of it.
    int level = 1, time = 1;
    {
        CTsugiMachineDialog dialog(GetUserFolder(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        level = dialog.Level();
        time = dialog.Time();
    }
    if (!AskBeforeDiscard(kifu_text_ask_save))
        return;
    shogiban board;
    move_word expected = 0;
    Searcher& searcher = m_think->GetSearcher();
    // The search uses the controller's own Searcher, so it is reset before it starts looking for a
    // problem.
    searcher.new_game();
    tsugi_settings settings = TsugiMachineSettings(level, time);
    if (tsugi_settings_hook())
        tsugi_settings_hook()(settings);
    {
        // The progress dialog hands back the answer in expected and the position in board.
        // Cancelling it leaves the shown record as it was, because SetKifu comes later.
        CTsugiMachineProgressDialog progress(searcher, settings, expected, board, this);
        if (progress.exec() != QDialog::Accepted)
            return;
    }
    // An accepted dialog with the move still 0 means that no problem was found.
    if (expected == 0) {
        message_box("問題を作成できませんでした。");
        return;
    }
    piece_list pieces;
    board.get_position(pieces);
    kifu_tree problem;
    // The new record starts at the found position, so no earlier moves can be seen.
    problem.reset(pieces, board.side());
    m_painter.SetKifu(problem, &problem.root());
    ShowLoadedRecord();
    const int user = board.side();
    if (m_flipped != (user == SECOND))
        OnFlipBoard(cmd::view_flip);
    m_tsugi_user_side = user;
    // The answer is put into words now, while the board still stands before the move;
    // NextMoveResultText has no such board at the end.
    m_tsugi_answer_text = move_to_ki2_text(expected, board, 0);
    GameSetup setup = untimed_setup(Settings(), user, LevelRating(13), "あなた", "疾風");
    // 600 s for the first player whichever side the user plays.
    setup.main_time = {600, -1};
    m_flags.next_move_machine.active = true;
    // The answer is kept whole, while the played move arrives cut to 21 bits; the comparison masks
    // both. The 0 in played stands until NextMoveRule stores a move.
    m_flags.next_move_machine.answer = expected;
    m_flags.next_move_machine.played = 0;
    SyncThinkViewState();
    if (!m_training->StartTrainingGame(setup, "勝負所の局面です。次の一手を考えてください。", "対局開始", false)) {
        m_flags.next_move_machine.active = false;
        SyncThinkViewState();
    }
}

// ---- the master dojo ----

void CHayaView::OnMeijinDojoTsume(int) {
    if (!m_think || m_mode != ViewMode::idle)
        return;
    const QScreen* screen = this->screen();
    CMeijinDojoTsumeDialog dialog(GetUserFolder(), GetProgramFolder(),
                                  DiagramDisplayScale(screen ? screen->logicalDotsPerInchX() : 96.0), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const kifu_tree problem(dialog.Problem());
    const int row = dialog.SelectedRow();
    if (!AskBeforeDiscard(kifu_text_ask_save))
        return;
    // The problem is shown at the first node after the root, not at the root itself.
    const kifu_node* node = problem.root().next();
    m_painter.SetKifu(problem, node);
    ShowLoadedRecord();
    kifu_position position(problem);
    problem.set_position_at(node, position);
    // The user takes whichever side is to move at that node.
    const int user = position.side();
    if (m_flipped != (user == SECOND))
        OnFlipBoard(cmd::view_flip);
    // The commentary is a replay rather than a game: no flag is set and no result is recorded.
    if (dialog.Commentary()) {
        if (KifuFrame())
            KifuFrame()->Rebuild();
        m_painter.GotoPly(1);
        m_painter.Redraw();
        update();
        // The commentary starts after a pause in which the problem can be seen.
        QTimer::singleShot(1500, this, [this] {
            // The user may have started something else during the pause, so the mode is checked
            // again. With the view as its context, the timer does not fire once the view is
            // destroyed.
            if (m_mode == ViewMode::idle)
                OnReplayPlay(40092);
        });
        return;
    }
    GameSetup setup = untimed_setup(Settings(), user, LevelRating(28), "", "");
    // The names in the problem's record replace the empty ones passed above.
    setup.name = {problem.first_name, problem.second_name};
    m_flags.master_dojo_mate.active = true;
    // The row tells NextMoveResultText which problem to mark.
    m_flags.master_dojo_mate.problem = row;
    SyncThinkViewState();
    if (!m_training->StartTrainingGame(setup)) {
        m_flags.master_dojo_mate.active = false;
        SyncThinkViewState();
    }
}

void CHayaView::OnMeijinDojoItte(int) {
    if (!m_think || m_mode != ViewMode::idle)
        return;
    const QScreen* screen = this->screen();
    CMeijinDojoItteDialog dialog(GetUserFolder(), GetProgramFolder(),
                                 DiagramDisplayScale(screen ? screen->logicalDotsPerInchX() : 96.0), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const kifu_tree game(dialog.Game());
    if (!AskBeforeDiscard(kifu_text_ask_save))
        return;
    const int user = MeijinDojoUserSide(game);
    const int problem = dialog.ProblemIndex();
    // The board first shows the start node of the chosen problem; the moves from there to the end
    // of the line can then be replayed.
    m_painter.SetKifu(game, MeijinDojoStartNode(game, problem));
    ShowLoadedRecord();
    if (m_flipped != (user == SECOND))
        OnFlipBoard(cmd::view_flip);
    // With the start node already at the last ply there is nothing to replay, so the notice is
    // left out.
    if (dialog.Replay() && m_painter.Ply() < m_painter.LastPly()) {
        CMeijinDojoSaigenDialog notice([this] { OnReplayStop(40090); }, this);
        notice.show();
        if (KifuFrame())
            KifuFrame()->Rebuild();
        OnReplayPlay(40092);
        // A nested event loop holds this method until the replay is over while the window stays
        // alive. The timer looks every 50 ms, which also notices a stop from the notice's
        // callback. If the replay is not running, the wait is skipped.
        QEventLoop wait;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &wait, [&] {
            if (!ReplayRunning())
                wait.quit();
        });
        poll.start(50);
        if (ReplayRunning())
            wait.exec();
        notice.hide();
    }
    // The question is put at the end of the line, whether the replay was finished, stopped or not
    // wanted.
    m_painter.GotoPly(m_painter.LastPly());
    GameSetup setup = untimed_setup(Settings(), user, LevelRating(10), "", "");
    setup.name = {game.first_name, game.second_name};
    // Row and voice key outlive the dialog because the result is written and spoken at the end of
    // the game.
    m_master_row = dialog.Records().row;
    m_master_voice_key = dialog.VoiceKey();
    m_flags.master_dojo_next.active = true;
    m_flags.master_dojo_next.problem[0] = m_master_row;
    m_flags.master_dojo_next.problem[1] = problem;
    m_flags.master_dojo_next.answer = dialog.Answer();
    m_flags.master_dojo_next.texts[0] = dialog.Explanation();
    SyncThinkViewState();
    if (!m_training->StartTrainingGame(setup, "", "", false, false)) {
        m_flags.master_dojo_next.active = false;
        SyncThinkViewState();
        return;
    }
    // The dojo's game is not the user's record. NextMoveResultText clears the flag again, since
    // the move played in between belongs to the dojo as well.
    if (CHayaApp* app = CHayaApp::Instance())
        app->ask_to_save = false;
    Sound().Play(GetProgramFolder() + "wav/" + m_master_voice_key + "/" + kMeijinDojoProblemVoice, SoundMode::replace);
}

// ---- the game's end ----

std::optional<game_over> CHayaView::NextMoveRule() {
    // Judges the move just made. A value ends the game at once; nullopt lets it go on. The modes
    // are tested in order, and the first active one that returns decides.
    const ViewModeFlags& f = m_flags;
    const move_word move = last_move(*m_think);
    // The move is already on the board, so this is the opponent of the side that made it.
    const int to_move = m_painter.Side();
    if (f.next_move_battle.active && m_itte_battle && m_itte_battle->active && m_itte_battle->course == 0) {
        // Only course 0 ends on one move; the other course is played on. The user is FIRST, so a
        // right answer makes SECOND the loser and a wrong one FIRST.
        const bool right = m_itte_battle->IsAnswer(move);
        return game_over{right ? SECOND : FIRST, reason_resign};
    }
    if (f.opening_quiz.active) {
        m_quiz.judgement = JudgeNextMove(move, m_quiz.answer);
        m_quiz.result_text = m_quiz.judgement == 0 ? m_quiz.explanation : std::string();
        // The opponent is named as loser even after a wrong answer. The real verdict is in
        // m_quiz.judgement, which the result code reads instead of the loser.
        return game_over{to_move, reason_resign};
    }
    if (f.next_move_machine.active) {
        // The move is only stored here; NextMoveResultText compares it with the answer.
        m_flags.next_move_machine.played = move;
        return game_over{to_move, reason_resign};
    }
    // This mode has no loser: the verdict travels in the reason.
    if (f.master_dojo_next.active)
        return game_over{kNoLoser, JudgeNextMove(move, f.master_dojo_next.answer) == 0 ? reason_quiz_right
                                                                                     : reason_quiz_wrong};
    if (f.master_dojo_mate.active) {
        // Every move of the attacker must check.
        const kifu_node* end = m_think->record().root().line_end();
        // The defender is the side to move at the start of the record. The test below therefore
        // applies when the defender is to move again, that is, right after a move of the attacker.
        // With SECOND defending, a move without check makes FIRST the loser.
        const int defender = m_think->record().start().side();
        if (to_move == defender && end && end->check == 0)
            return game_over{defender == FIRST ? SECOND : FIRST, reason_resign};
    }
    return std::nullopt;
}

// Fills the texts for the game's end, leaving those of other modes as they came in. It also plays
// voices and writes results to the records, so it must run once per finished game: a second call
// would update them twice.
void CHayaView::NextMoveResultText(int loser, int reason, std::string& text, std::string& caption) {
    const ViewModeFlags& f = m_flags;
    const std::string voices = CharacterVoiceSubfolder(m_think->GetStyleKey(), VoiceFolder());
    if (f.next_move_battle.active && m_itte_battle && m_itte_battle->active && m_itte_battle->course == 0) {
        // The user is FIRST in the battle, so SECOND losing is a win and brings the explanation.
        const bool won = loser == SECOND;
        caption = won ? "解説" : "判定";
        text = won ? m_itte_battle->GetExplanation() : "不正解です";
    }
    if (f.opening_quiz.active) {
        Sound().Play(GetProgramFolder() + voices + (m_quiz.judgement == 0 ? kRightAnswerVoice : kWrongAnswerVoice), SoundMode::replace);
        // Only the caption is emptied here; the quiz's own dialog or question follows in
        // NextMoveGameOver.
        caption.clear();
    }
    if (f.next_move_machine.active) {
        // Both moves are cut to the low 21 bits, because the stored answer may carry more.
        const bool right = (f.next_move_machine.played & 0x1fffff) == (f.next_move_machine.answer & 0x1fffff);
        Sound().Play(GetProgramFolder() + voices + (right ? kRightAnswerVoice : kWrongAnswerVoice), SoundMode::queue);
        caption = "判定";
        text = right ? "正解です。" : "不正解です。正解は" + m_tsugi_answer_text + "です。";
        tsugi_machine_records(GetUserFolder()).UpdateResult(right);
    }
    if (f.master_dojo_next.active) {
        if (CHayaApp* app = CHayaApp::Instance())
            app->ask_to_save = false;
        const std::string folder = GetProgramFolder() + "wav/" + m_master_voice_key + "/";
        // Only a right answer is written to the records here; a wrong one gets the voice and the
        // text.
        if (reason == reason_quiz_right) {
            Sound().Play(folder + kMeijinDojoRightVoice, SoundMode::queue);
            text = f.master_dojo_next.texts[0];
            meijin_dojo_itte_records(GetUserFolder(), GetProgramFolder(), UserIniPath())
                .UpdateResult(f.master_dojo_next.problem[0], f.master_dojo_next.problem[1], true);
        } else {
            Sound().Play(folder + kMeijinDojoWrongVoice, SoundMode::queue);
            text = "不正解です。";
        }
    }
    if (f.master_dojo_mate.active) {
        const int defender = m_think->record().start().side();
        // The mate is solved when the defender is the loser. A move without check makes the
        // attacker the loser in NextMoveRule and so counts as unsolved. Both outcomes are
        // recorded.
        const bool solved = loser == defender;
        text = solved ? "正解です。" : "不正解です。";
        meijin_dojo_tsume_records(GetUserFolder(), UserIniPath()).UpdateResult(f.master_dojo_mate.problem, solved);
    }
}

void CHayaView::NextMoveGameOver() {
    // Unlike NextMoveRule, this handles both courses, so a battle played to its end is recorded
    // here too.
    if (m_flags.next_move_battle.active && m_itte_battle && m_itte_battle->active) {
        ItteBattleState& state = *m_itte_battle;
        // The battle is closed before the message boxes below, which handle events while they are
        // open.
        state.active = false;
        m_flags.rated.active = false;
        const int winner = m_think->record().root().line_end()->result_winner();
        // The winner becomes a result for the user, who is FIRST: 1 gives 1, 2 gives -1, and
        // anything else gives 0.
        const int result = winner == 1 ? 1 : winner == 2 ? -1 : 0;
        std::string finished;
        // Two separate texts can come back, one returned and one in finished; each gets its own
        // box when it is not empty.
        const std::string text = state.RecordResult(result, finished);
        if (!text.empty())
            message_box(text);
        if (!finished.empty())
            message_box(finished);
    }
    if (m_flags.opening_quiz.active) {
        if (m_quiz.judgement == 0) {
            CJosekiTsuginoItteResultDialog result(this);
            result.SetResult(true, m_quiz.result_text);
            result.exec();
            // The book is loaded afresh, index and records, before the result is added, as for the
            // attempt count in OnJosekiTsuginoItte.
            joseki_tsugi_book book(GetProgramFolder(), GetUserFolder());
            book.LoadIndex();
            book.LoadRecords();
            book.UpdateResult(m_quiz.chosen, true);
        } else if (message_box("不正解です。再挑戦しますか？", "判定", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            m_quiz.retry = true;
            // The new try is delayed until control returns to the event loop, because
            // OnJosekiTsuginoItte does nothing unless the view is idle.
            QTimer::singleShot(0, this, [this] { OnJosekiTsuginoItte(40184); });
            // Returning here skips the restore below, so the user's game stays held through the
            // retry.
            return;
        }
        // After the game loop has finished with the quiz's record.
        QTimer::singleShot(0, this, [this] { RestoreQuizUserGame(); });
    }
}
