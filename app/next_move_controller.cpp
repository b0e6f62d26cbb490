#include "app/next_move_controller.h"

#include "app/record_files_controller.h"
#include "app/replay_controller.h"
#include "app/sound_player.h"
#include "app/training_controller.h"
#include "app/tsugi_machine_progress.h"
#include "app/view_host.h"
#include "app/voice_player.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/levels.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "play/game_loop.h"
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
#include "training/wrong_answer.h"

#include <QEventLoop>
#include <QScreen>
#include <QTimer>

namespace {

std::function<void(tsugi_settings&)>& tsugi_settings_hook() {
    static std::function<void(tsugi_settings&)> hook;
    return hook;
}

// The move just made, low 21 bits.
move_word last_move(ThinkController& think) {
    const kifu_node* end = think.record().root().line_end();
    return end && end->kind == node_move ? end->engine_move() & 0x1fffff : 0;
}

// After a wrong mate-half answer: what refutes the line played from the problem (the record's first move is the
// defender's move that set it), then the problem's mate.
std::string wrong_master_mate_text(ThinkController& think, const kifu_tree& answer) {
    shogiban before;
    if (!RecordBoardAt(think.record(), 1, before))
        return {};
    return WrongMateText(before, RecordLineFrom(think.record(), 1), RecordLineFrom(answer, 1), {});
}

// An untimed game of the user against the engine, pondering and threads from the engine settings.
GameSetup untimed_setup(const SetteiSettings& settings, int human_side, double engine_strength,
                        const std::string& human_name, const std::string& engine_name) {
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

void NextMoveController::SetTsugiMachineSettingsForTest(std::function<void(tsugi_settings&)> adjust) {
    tsugi_settings_hook() = std::move(adjust);
}

ItteBattleState& NextMoveController::ItteBattleCourses() {
    if (!m_itte_battle)
        m_itte_battle = std::make_unique<ItteBattleState>(GetUserFolder(), GetProgramFolder(), UserIniPath());
    return *m_itte_battle;
}

// ---- the next-move battle ----

void NextMoveController::OnItteBattle() {
    if (!v.think || v.modes.Mode() != ViewMode::idle)
        return;
    ItteBattleState& state = ItteBattleCourses();
    if (state.course == -1) {
        const int chosen = AskItteBattleCourse(&v.widget);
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
    CItteBattleDialog dialog(state, &v.widget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.ShowAnswer()) {
        if (dialog.AnswerFile().empty())
            return;
        v.record_files->OpenKifuFile(GetProgramFolder() + "ittebattle/" + dialog.AnswerFile());
        v.command(40086);
        return;
    }
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    ItteBattle& battle = state.Chosen();
    const std::string path = state.Table().FilePath(battle.current.problem);
    // The problem's position only: its moves hold the answer.
    kifu_tree problem;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    if (path.empty() || !filter.read_file(path, problem, shown)) {
        message_box(UnreadableProblemText(path));
        return;
    }
    problem.cut_after(&problem.root());
    problem.first_name.clear();
    problem.second_name.clear();
    v.painter.SetKifu(problem, &problem.root());
    v.show_loaded_record();
    if (v.flipped)
        v.flip_board();
    GameSetup setup = untimed_setup(v.settings(), FIRST, LevelRating(ItteBattleState::OpponentLevel(battle.current)),
                                    "あなた（" + std::to_string(battle.rating) + "点）", "疾風");
    setup.main_time = {900, 900};
    setup.byoyomi = {30, 30};
    setup.consideration = {10, 10};
    v.modes.ModeFlags().rated.active = true;
    v.modes.ModeFlags().next_move_battle.active = true;
    state.active = true;
    v.modes.SyncThinkViewState();
    if (!v.training->StartTrainingGame(setup)) {
        v.modes.ModeFlags().rated.active = v.modes.ModeFlags().next_move_battle.active = state.active = false;
        v.modes.SyncThinkViewState();
    }
}

// ---- the opening next-move quiz ----

void NextMoveController::OnJosekiTsuginoItte() {
    if (!v.think || v.modes.Mode() != ViewMode::idle)
        return;
    if (m_quiz.retry) {
        m_quiz.retry = false;
        joseki_tsugi_book book(GetProgramFolder(), GetUserFolder());
        book.LoadIndex();
        book.LoadRecords();
        book.CountAttempt(m_quiz.chosen);
    } else {
        CJosekiTsuginoItteDialog dialog(GetProgramFolder(), GetUserFolder(), &v.widget);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The quiz ends on its own board, so an unsaved game is offered for saving first.
        if (!v.ask_before_discard(kifu_text_ask_save))
            return;
        m_quiz.chosen = dialog.Chosen();
        m_quiz.question = dialog.Question();
        m_quiz.answer = dialog.Answer();
        m_quiz.explanation = dialog.Explanation();
        m_quiz.table.active = true;
        m_quiz.table.correct_move = m_quiz.answer;
        m_quiz.table.correct_text = m_quiz.explanation;
        m_quiz.table.others = dialog.Others();
        // Kept only to put back should the quiz not start.
        m_quiz.user.held = true;
        m_quiz.user.record = v.think->record();
        m_quiz.user.ply = v.painter.Ply();
        m_quiz.user.ask_to_save = v.ask_to_save() && *v.ask_to_save();
        m_quiz.user.title = v.window ? v.window->windowTitle() : QString();
        m_quiz.user.flipped = v.flipped;
    }
    ShowQuizQuestion();
    const int user = v.painter.Side();
    if (v.flipped != (user == SECOND))
        v.flip_board();
    GameSetup setup = untimed_setup(v.settings(), user, LevelRating(24), "あなた", "対戦相手");
    v.modes.ModeFlags().opening_quiz.active = true;
    m_quiz.judgement = 2;
    m_quiz.result_text.clear();
    v.modes.SyncThinkViewState();
    // The question (what was just played and what to look for) is the comment of the move before the answer.
    const kifu_node* asked = m_quiz.question.root().line_end();
    std::string start = std::string("定跡次の一手の対局を始めます\nあなたは") + (user == FIRST ? "先手" : "後手") + "です";
    if (asked && !asked->comment.empty())
        start += "\n\n" + asked->comment;
    if (!v.training->StartTrainingGame(setup, start)) {
        v.modes.ModeFlags().opening_quiz.active = false;
        v.modes.SyncThinkViewState();
        RestoreQuizUserGame();
    }
}

void NextMoveController::ShowQuizQuestion() {
    // The quiz's record is the line that led to the question, shown at its end: the move just played is marked
    // on the board and the record shows how the position arose.
    v.painter.SetKifu(m_quiz.question, m_quiz.question.root().line_end());
    if (v.side.kifu_frame)
        v.side.kifu_frame->Rebuild();
    v.show_loaded_record();
}

void NextMoveController::RestoreQuizUserGame() {
    if (!m_quiz.user.held)
        return;
    m_quiz.user.held = false;
    v.painter.SetKifu(m_quiz.user.record, nullptr);
    v.painter.GotoPly(m_quiz.user.ply);
    m_quiz.user.record = kifu_tree();
    if (v.side.kifu_frame)
        v.side.kifu_frame->Rebuild();
    v.show_loaded_record();
    if (bool* ask = v.ask_to_save())
        *ask = m_quiz.user.ask_to_save;
    if (v.window && !m_quiz.user.title.isEmpty())
        v.window->setWindowTitle(m_quiz.user.title);
    if (v.flipped != m_quiz.user.flipped)
        v.flip_board();
}

void NextMoveController::LeaveQuizOnAnswer() {
    // The board stays where the student answered: the question's line and the move played, without the word
    // that ended the quiz's game (it was no game resigned).
    m_quiz.user.held = false;
    m_quiz.user.record = kifu_tree();
    kifu_tree& record = v.think->record();
    kifu_node* end = record.root().line_end();
    if (end && end != &record.root() && end->kind == node_result)
        record.delete_node(end);
    v.painter.SetKifu(record, record.root().line_end());
    if (v.side.kifu_frame)
        v.side.kifu_frame->Rebuild();
    v.show_loaded_record();
    // The quiz's record is no game of the user's to save.
    if (bool* ask = v.ask_to_save())
        *ask = false;
}

// ---- the next-move machine ----

void NextMoveController::OnTsugiMachine() {
    if (!v.think || v.modes.Mode() != ViewMode::idle)
        return;
    int level = 1, time = 1;
    {
        CTsugiMachineDialog dialog(GetUserFolder(), &v.widget);
        if (dialog.exec() != QDialog::Accepted)
            return;
        level = dialog.Level();
        time = dialog.Time();
    }
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    shogiban board;
    move_word expected = 0;
    Searcher& searcher = v.think->GetSearcher();
    searcher.new_game();
    tsugi_settings settings = TsugiMachineSettings(level, time);
    if (tsugi_settings_hook())
        tsugi_settings_hook()(settings);
    {
        CTsugiMachineProgressDialog progress(searcher, settings, expected, board, &v.widget);
        if (progress.exec() != QDialog::Accepted)
            return;
    }
    if (expected == 0) {
        message_box("問題を作成できませんでした。");
        return;
    }
    piece_list pieces;
    board.get_position(pieces);
    kifu_tree problem;
    problem.reset(pieces, board.side());
    v.painter.SetKifu(problem, &problem.root());
    v.show_loaded_record();
    const int user = board.side();
    if (v.flipped != (user == SECOND))
        v.flip_board();
    m_tsugi_answer_text = move_to_ki2_text(expected, board, 0);
    GameSetup setup = untimed_setup(v.settings(), user, LevelRating(13), "あなた", "疾風");
    // 600 s for the first player whichever side the user plays.
    setup.main_time = {600, -1};
    v.modes.ModeFlags().next_move_machine.active = true;
    v.modes.ModeFlags().next_move_machine.answer = expected;
    v.modes.ModeFlags().next_move_machine.played = 0;
    v.modes.SyncThinkViewState();
    if (!v.training->StartTrainingGame(setup, "勝負所の局面です。次の一手を考えてください。", "対局開始", false)) {
        v.modes.ModeFlags().next_move_machine.active = false;
        v.modes.SyncThinkViewState();
    }
}

// ---- the master dojo ----

void NextMoveController::OnMeijinDojoTsume() {
    if (!v.think || v.modes.Mode() != ViewMode::idle)
        return;
    const QScreen* screen = v.widget.screen();
    CMeijinDojoTsumeDialog dialog(GetUserFolder(), GetProgramFolder(),
                                  DiagramDisplayScale(screen ? screen->logicalDotsPerInchX() : 96.0), &v.widget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const kifu_tree problem(dialog.Problem());
    const int row = dialog.SelectedRow();
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    // The dialog hands over the problem without its mate, which a wrong answer's text names.
    m_master_mate_answer = kifu_tree();
    const meijin_dojo_tsume_records list(GetUserFolder(), UserIniPath());
    kifu_node* shown = nullptr;
    if (row >= 0 && row < static_cast<int>(list.records.size()))
        kaki_kifu_filter().read_file(MeijinDojoTsumePath(GetProgramFolder(), list.records[row].key), m_master_mate_answer,
                                     shown);
    const kifu_node* node = problem.root().next();
    v.painter.SetKifu(problem, node);
    v.show_loaded_record();
    kifu_position position(problem);
    problem.set_position_at(node, position);
    const int user = position.side();
    if (v.flipped != (user == SECOND))
        v.flip_board();
    if (dialog.Commentary()) {
        if (v.side.kifu_frame)
            v.side.kifu_frame->Rebuild();
        v.painter.GotoPly(1);
        v.painter.Redraw();
        v.widget.update();
        // The commentary starts after a pause in which the problem can be seen.
        QTimer::singleShot(1500, &v.widget, [this] {
            if (v.modes.Mode() == ViewMode::idle)
                v.replay->StartRun(true);
        });
        return;
    }
    GameSetup setup = untimed_setup(v.settings(), user, LevelRating(28), "", "");
    setup.name = {problem.first_name, problem.second_name};
    v.modes.ModeFlags().master_dojo_mate.active = true;
    v.modes.ModeFlags().master_dojo_mate.problem = row;
    v.modes.SyncThinkViewState();
    if (!v.training->StartTrainingGame(setup)) {
        v.modes.ModeFlags().master_dojo_mate.active = false;
        v.modes.SyncThinkViewState();
    }
}

void NextMoveController::OnMeijinDojoItte() {
    if (!v.think || v.modes.Mode() != ViewMode::idle)
        return;
    const QScreen* screen = v.widget.screen();
    CMeijinDojoItteDialog dialog(GetUserFolder(), GetProgramFolder(),
                                 DiagramDisplayScale(screen ? screen->logicalDotsPerInchX() : 96.0), &v.widget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const kifu_tree game(dialog.Game());
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    const int user = MeijinDojoUserSide(game);
    const int problem = dialog.ProblemIndex();
    v.painter.SetKifu(game, MeijinDojoStartNode(game, problem));
    v.show_loaded_record();
    if (v.flipped != (user == SECOND))
        v.flip_board();
    if (dialog.Replay() && v.painter.Ply() < v.painter.LastPly()) {
        CMeijinDojoSaigenDialog notice([this] { v.replay->OnReplayStop(); }, &v.widget);
        notice.show();
        if (v.side.kifu_frame)
            v.side.kifu_frame->Rebuild();
        v.replay->StartRun(true);
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (!v.replay->Running())
                wait.quit();
        });
        poll.start(50);
        if (v.replay->Running())
            wait.exec();
        notice.hide();
    }
    v.painter.GotoPly(v.painter.LastPly());
    GameSetup setup = untimed_setup(v.settings(), user, LevelRating(10), "", "");
    setup.name = {game.first_name, game.second_name};
    m_master_voice_key = dialog.VoiceKey();
    v.modes.ModeFlags().master_dojo_next.active = true;
    v.modes.ModeFlags().master_dojo_next.problem[0] = dialog.Records().row;
    v.modes.ModeFlags().master_dojo_next.problem[1] = problem;
    v.modes.ModeFlags().master_dojo_next.answer = dialog.Answer();
    v.modes.ModeFlags().master_dojo_next.texts[0] = dialog.Explanation();
    v.modes.SyncThinkViewState();
    if (!v.training->StartTrainingGame(setup, "", "", false, false)) {
        v.modes.ModeFlags().master_dojo_next.active = false;
        v.modes.SyncThinkViewState();
        return;
    }
    if (bool* ask = v.ask_to_save())
        *ask = false;
    v.sound.Play(GetProgramFolder() + "wav/" + m_master_voice_key + "/" + kMeijinDojoProblemVoice, SoundMode::replace);
}

// ---- the game's end ----

std::optional<game_over> NextMoveController::NextMoveRule() {
    const ViewModeFlags& f = v.modes.ModeFlags();
    const move_word move = last_move(*v.think);
    const int to_move = v.painter.Side();
    if (f.next_move_battle.active && m_itte_battle && m_itte_battle->active && m_itte_battle->course == 0) {
        const bool right = m_itte_battle->IsAnswer(move);
        return game_over{right ? SECOND : FIRST, reason_resign};
    }
    if (f.opening_quiz.active) {
        // The opening's other standard moves count right too, each with its own text before the explanation.
        m_quiz.table.Select(move);
        m_quiz.judgement = m_quiz.answer != 0 && (!m_quiz.table.differs || !m_quiz.table.selected.empty()) ? 0 : 1;
        // A wrong move meets its refutation even where the problem has no explanation.
        m_quiz.result_text =
            !m_quiz.table.differs ? m_quiz.explanation
            : m_quiz.judgement == 0
                ? m_quiz.table.selected + "\n" + m_quiz.explanation
                : WrongLastMoveText(v.think->GetSearcher(), v.think->record(), m_quiz.explanation);
        return game_over{to_move, reason_resign};
    }
    if (f.next_move_machine.active) {
        v.modes.ModeFlags().next_move_machine.played = move;
        return game_over{to_move, reason_resign};
    }
    if (f.master_dojo_next.active)
        return game_over{kNoLoser, JudgeNextMove(move, f.master_dojo_next.answer) == 0 ? reason_quiz_right
                                                                                     : reason_quiz_wrong};
    if (f.master_dojo_mate.active) {
        // Every move of the attacker must check.
        const kifu_node* end = v.think->record().root().line_end();
        const int defender = v.think->record().start().side();
        if (to_move == defender && end && end->check == 0)
            return game_over{defender == FIRST ? SECOND : FIRST, reason_resign};
    }
    return std::nullopt;
}

void NextMoveController::NextMoveResultText(int loser, int reason, std::string& text, std::string& caption) {
    const ViewModeFlags& f = v.modes.ModeFlags();
    const std::string voices = CharacterVoiceSubfolder(v.think->GetStyleKey(), v.voices->VoiceFolder());
    if (f.next_move_battle.active && m_itte_battle && m_itte_battle->active && m_itte_battle->course == 0) {
        const bool won = loser == SECOND;
        caption = won ? "解説" : "判定";
        text = won ? m_itte_battle->GetExplanation()
                   : "不正解です。\n" +
                         WrongLastMoveText(v.think->GetSearcher(), v.think->record(), m_itte_battle->GetExplanation(),
                                           m_itte_battle->GetWrongTexts());
    }
    if (f.opening_quiz.active) {
        const char* verdict = m_quiz.judgement == 0 ? kRightAnswerVoice : kWrongAnswerVoice;
        v.sound.Play(GetProgramFolder() + voices + verdict, SoundMode::replace);
        v.game().Say(v.think->GetStyleKey(), verdict);
        caption.clear();
    }
    if (f.next_move_machine.active) {
        const bool right = (f.next_move_machine.played & 0x1fffff) == (f.next_move_machine.answer & 0x1fffff);
        const char* verdict = right ? kRightAnswerVoice : kWrongAnswerVoice;
        v.sound.Play(GetProgramFolder() + voices + verdict, SoundMode::queue);
        v.game().Say(v.think->GetStyleKey(), verdict);
        caption = "判定";
        // A wrong move meets the engine's reply, then the expected move.
        text = right ? "正解です。"
                     : "不正解です。\n" + WrongLastMoveText(v.think->GetSearcher(), v.think->record(),
                                                            "正解は" + m_tsugi_answer_text + "です。");
        tsugi_machine_records(GetUserFolder()).UpdateResult(right);
    }
    if (f.master_dojo_next.active) {
        if (bool* ask = v.ask_to_save())
            *ask = false;
        const std::string folder = GetProgramFolder() + "wav/" + m_master_voice_key + "/";
        if (reason == reason_quiz_right) {
            v.sound.Play(folder + kMeijinDojoRightVoice, SoundMode::queue);
            text = f.master_dojo_next.texts[0];
            meijin_dojo_itte_records(GetUserFolder(), GetProgramFolder(), UserIniPath())
                .UpdateResult(f.master_dojo_next.problem[0], f.master_dojo_next.problem[1], true);
        } else {
            v.sound.Play(folder + kMeijinDojoWrongVoice, SoundMode::queue);
            // The engine's reply to the move played, then the explanation a right answer gets.
            text = "不正解です。\n" +
                   WrongLastMoveText(v.think->GetSearcher(), v.think->record(), f.master_dojo_next.texts[0]);
        }
    }
    if (f.master_dojo_mate.active) {
        const int defender = v.think->record().start().side();
        const bool solved = loser == defender;
        text = solved ? "正解です。" : WrongVerdictText(wrong_master_mate_text(*v.think, m_master_mate_answer));
        meijin_dojo_tsume_records(GetUserFolder(), UserIniPath()).UpdateResult(f.master_dojo_mate.problem, solved);
    }
}

void NextMoveController::NextMoveGameOver() {
    if (v.modes.ModeFlags().next_move_battle.active && m_itte_battle && m_itte_battle->active) {
        ItteBattleState& state = *m_itte_battle;
        state.active = false;
        v.modes.ModeFlags().rated.active = false;
        const int winner = v.think->record().root().line_end()->result_winner();
        const int result = winner == 1 ? 1 : winner == 2 ? -1 : 0;
        std::string finished;
        const std::string text = state.RecordResult(result, finished);
        if (!text.empty())
            message_box(text);
        if (!finished.empty())
            message_box(finished);
    }
    if (v.modes.ModeFlags().opening_quiz.active) {
        if (m_quiz.judgement == 0) {
            CJosekiTsuginoItteResultDialog result(&v.widget);
            result.SetResult(true, m_quiz.result_text);
            result.exec();
            joseki_tsugi_book book(GetProgramFolder(), GetUserFolder());
            book.LoadIndex();
            book.LoadRecords();
            book.UpdateResult(m_quiz.chosen, true);
        } else if (!m_quiz.result_text.empty()) {
            // A wrong answer with its refutation and the explanation: the window's OK means retry.
            CJosekiTsuginoItteResultDialog result(&v.widget);
            result.SetResult(false, m_quiz.result_text);
            result.exec();
            m_quiz.retry = true;
            QTimer::singleShot(0, &v.widget, [this] { OnJosekiTsuginoItte(); });
            return;
        } else if (message_box("不正解です。再挑戦しますか？", "判定", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            m_quiz.retry = true;
            QTimer::singleShot(0, &v.widget, [this] { OnJosekiTsuginoItte(); });
            return;
        }
        // After the game loop has finished with the quiz's record.
        QTimer::singleShot(0, &v.widget, [this] { LeaveQuizOnAnswer(); });
    }
}
