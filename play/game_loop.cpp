#include "play/game_loop.h"

#include <algorithm>
#include <cstdlib>

#include "game/kento_table.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/gui/message_box.h"
#include "platform/program_rng.h"
#include "play/byoyomi_voices.h"
#include "play/speech_lines.h"
#include "search/searcher.h"

namespace {

constexpr int kHuman = GameSetup::kHuman;

}  // namespace

game_loop_options GameLoopOptions(const SetteiSettings& settings, const std::string& program_folder,
                                  bool link_configured) {
    game_loop_options o;
    o.program_folder = program_folder;
    o.voice_folder = SoundSettings::VoiceFolder(settings.sound.voice);
    o.byoyomi_folder = SoundSettings::VoiceFolder(settings.sound.voice_byou);
    o.piece_sound = settings.sound.komaoto != 0;
    o.read_aloud = settings.sound.yomiage1 != 0;
    o.byoyomi_voices = settings.sound.byoyomi != 0;
    o.greeting = settings.sound.aisatsu != 0;
    o.animation = settings.graphic.animation != 0;
    o.review = settings.saigen.haichaku != 0;
    o.branching = settings.saigen.bunki != 0;
    o.ponder = settings.computer.yosouyomi != 0;
    o.search_threads = settings.computer.search_parallel_num;
    o.max_search_ms = settings.computer.GetMaxSearchTimeMs();
    o.link_configured = link_configured;
    return o;
}

GameLoop::GameLoop(game_loop_host& host, ThinkController& controller, hwnd view)
    : host_(host), controller_(controller), view_(view) {}

bool GameLoop::HumanToMove() { return host_.PainterPlayerKind(side_index(host_.PainterSide())) == kHuman; }

bool GameLoop::UserToMove() { return HumanToMove() && host_.LinkAllowsLocalMove(); }

void GameLoop::Enable(int id, bool on) {
    host_.EnableCommand(id, on && (id != game_cmd::take_back || host_.LinkAllowsTakeBack()));
}

void GameLoop::SetIndeterminate(int id, bool on) {
    host_.SetButtonIndeterminate(id, on || (id == game_cmd::take_back && !host_.LinkAllowsTakeBack()));
}

void GameLoop::PlayFile(const std::string& relative, SoundMode mode) {
    host_.PlaySound(host_.Options().program_folder + relative, mode);
}

void GameLoop::Say(const std::string& key, const std::string& file) {
    const std::string words = SpeakerLine(host_.Options().program_folder, key, file);
    if (!words.empty()) host_.ShowSpeech(SpeechText(key, words));
}

int GameLoop::RecordHandicap() const { return controller_.record().handicap; }

bool GameLoop::StartNormalGame(const PlaySettings& s) {
    const game_loop_options options = host_.Options();
    game_start start;
    start.from_current = s.from_current == 1;
    start.teai = s.teai;
    start.setup = MakeGameSetup(s, {RecordHandicap(), options.ponder, options.search_threads});
    // The character's face at rest; the engine's own play has none.
    if (!start.setup.style_key.empty()) start.background = start.setup.style_key + "/4";
    start.start_message = StartMessageText(s, start.setup.handicap, host_.StyleTexts());
    return StartGame(start);
}

bool GameLoop::StartGame(const game_start& start) {
    const game_loop_options options = host_.Options();
    const GameSetup& setup = start.setup;
    const bool from_current = start.from_current;
    if (from_current && start.check_king && !host_.CheckPosition()) {
        message_box("玉が片方しか存在しません");
        return false;
    }
    if (start.ask_save) {
        const int question = SaveQuestionString(true, true, from_current, host_.PainterPly(),
                                                host_.PainterLastPly(), options.branching);
        if (question != 0 && !host_.AskSaveKifu(question)) return false;
    }
    host_.SetAskToSave(start.own_record);
    const std::array<int, 2> kinds = setup.player_kind;
    if (FlipForHuman(kinds, options.link_configured, host_.Flipped())) host_.FlipBoard();

    controller_.SetPlayers(setup);
    names = setup.name;
    play_kinds = kinds;
    human = {kinds[0] == kHuman, kinds[1] == kHuman};
    style_key = setup.style_key;
    ended = false;
    if (options.link_configured) host_.LinkGameStarts(play_kinds);
    suspended_ = false;
    host_.SetSuspendedGame(false);

    host_.SetMode(ViewMode::game_running);
    host_.SetPainterMode(ViewMode::game_running);
    kokose = KokoseState::idle;
    host_.ClearDrag();
    if (!from_current) {
        controller_.Reset(start.teai, true);
        host_.GotoPly(0);
    } else {
        controller_.Reset(GameSetup::kKeepPosition, true);
    }
    host_.ResetToCurrentPly();
    host_.SetPainterPlayers(setup.name, kinds);
    host_.ReloadPictures(start.background);
    host_.Redraw();
    host_.PaintPump();

    host_.HideGraphs();
    host_.UpdateGraph(false);
    host_.UpdateGraph(true);
    host_.ClearThinkingLog();
    host_.TruncateAfter(host_.PainterPly());

    // Menus: the game's set, then the game commands by who moves first.
    // The remote side's turn is no turn of the user's: its commands stay grey, as on the engine's turn.
    const bool first_human = kinds[0] == kHuman && host_.LinkAllowsLocalMove();
    host_.EnableMenuSet(false);
    for (int id : {game_cmd::hint, game_cmd::take_back, game_cmd::kokose, game_cmd::suspend})
        Enable(id, !start.no_help);
    Enable(game_cmd::resume, false);
    if (start.no_help) {
        for (int id : game_cmd::mate_checks) Enable(id, false);
        // Without a human first player the two keep the state the game's menu set gave them.
        if (first_human) {
            Enable(game_cmd::resign, true);
            Enable(game_cmd::jishogi, true);
        }
    } else {
        Enable(game_cmd::resign, first_human);
        Enable(game_cmd::jishogi, first_human);
    }
    for (int id : game_cmd::book_commands) Enable(id, false);
    host_.SetToolbarIndeterminate(true);
    if (start.no_help) {
        if (first_human) SetIndeterminate(game_cmd::resign, false);
        for (int id : {game_cmd::suspend, game_cmd::hint, game_cmd::hint_button, game_cmd::take_back})
            SetIndeterminate(id, true);
    } else {
        SetIndeterminate(game_cmd::suspend, false);
        if (first_human) {
            for (int id : {game_cmd::resign, game_cmd::hint, game_cmd::take_back})
                SetIndeterminate(id, false);
        } else {
            for (int id : {game_cmd::hint, game_cmd::hint_button, game_cmd::take_back})
                SetIndeterminate(id, true);
        }
    }

    if (start.greet && options.greeting && kinds[0] != kinds[1]) {
        PlayFile(host_.CharacterVoiceFolder(setup.style_key) + kGreetingVoice, SoundMode::replace);
        Say(setup.style_key, kGreetingVoice);
    }
    if (!start.greeting_after.empty()) {
        PlayFile(start.greeting_after, SoundMode::queue);
        Say(setup.style_key, start.greeting_after);
    }
    if (start.title.empty())
        host_.SetTitleForGame(from_current);
    else
        host_.SetTitle(start.title);
    if (!start.start_message.empty()) message_box(start.start_message, start.start_caption);
    if (start.show_eval_graph) host_.ShowEvalGraphWindow();

    host_.BeginWaitCursor();
    host_.UpdateTurnPane();
    host_.SetStatusText(HumanToMove() ? kYourTurnText : ThinkingText(names[side_index(host_.PainterSide())]));
    tick_stamp = 0;
    controller_.StartThink(options.max_search_ms, start.book_context);
    set_timer(view_, TIMER_GAME_CLOCK, 100);
    host_.EndWaitCursor();
    return true;
}

void GameLoop::SetMenusForTurn(bool human_to_move) {
    const ViewModeFlags flags = host_.ModeFlags();
    if (host_.Mode() == ViewMode::consideration_paused || !human_to_move) {
        for (int id : {game_cmd::resign, game_cmd::take_back}) {
            Enable(id, false);
            SetIndeterminate(id, true);
        }
        Enable(game_cmd::jishogi, false);
        Enable(game_cmd::kokose, false);
        SetIndeterminate(game_cmd::kokose, true);
        SetIndeterminate(game_cmd::hint, true);
        SetIndeterminate(game_cmd::hint_button, true);
        Enable(game_cmd::hint, false);
        for (int id : game_cmd::mate_checks) Enable(id, false);
        return;
    }
    Enable(game_cmd::resign, true);
    SetIndeterminate(game_cmd::resign, false);
    if (!flags.mate_battle.active) Enable(game_cmd::jishogi, true);
    if (flags.restricts_help()) return;
    Enable(game_cmd::hint, true);
    for (int id : game_cmd::mate_checks) Enable(id, true);
    if (kokose == KokoseState::idle) {
        for (int id : {game_cmd::take_back, game_cmd::kokose}) {
            Enable(id, true);
            SetIndeterminate(id, false);
        }
        SetIndeterminate(game_cmd::hint, false);
        SetIndeterminate(game_cmd::hint_button, false);
    }
}

bool GameLoop::PlayUserMove(move_word move) {
    const std::optional<bool> mate = controller_.MakeUserMove(move);
    if (!mate) return false;
    OnMoveMade(*mate ? 1 : 0);
    return true;
}

void GameLoop::OnMoveMade(int mate) {
    const ViewModeFlags flags = host_.ModeFlags();
    const game_loop_options options = host_.Options();
    const int mover = host_.PainterSide();
    if (options.link_configured) host_.LinkSendUserMove(play_kinds, mover, controller_.LastMove());
    const bool animate = options.animation && host_.PainterPlayerKind(side_index(mover)) != kHuman;
    host_.ShowMoveMade(controller_.LastMove(), mover, animate, controller_.current_node());

    const int to_move = ~mover;
    const bool human_to_move = host_.PainterPlayerKind(side_index(to_move)) == kHuman;
    if (options.piece_sound) {
        const std::string_view name = PieceSoundName(host_.MoveSoundKind());
        if (!name.empty()) PlayFile(options.voice_folder + std::string(name), SoundMode::when_idle);
        // The pauses let the sound be heard before the engine's next move is shown.
        host_.Pause(60);
        if (!human_to_move) host_.Pause(options.animation ? 300 : 550);
    }
    if (options.read_aloud && !flags.story.active && !controller_.teaching()) {
        const std::string_view side_word =
            ReadAloudSideVoice(host_.CheckPosition(), controller_.record().handicap, mover == FIRST);
        PlayFile(options.voice_folder + std::string(side_word), SoundMode::queue);
        host_.QueueMoveVoice(controller_.current_node()->notation);
    }
    if (flags.dojo.active && style_key.find("hagi") != std::string::npos && human_to_move && host_.PainterPly() >= 61 &&
        program_rand() % 20 == 0)
        PlayFile(kDojoRemarkVoice, SoundMode::queue);
    host_.ClearDrag();
    SetMenusForTurn(human_to_move && host_.LinkAllowsLocalMove());

    if (const std::optional<game_over> end = host_.ModeRuleBeforeRepetition()) {
        EndGame(end->loser, end->reason);
        return;
    }
    const repetition_result repetition = DetectRepetition(RepetitionLine(controller_.record()));
    if (const std::optional<game_over> end = RepetitionGameOver(repetition, mover, to_move)) {
        EndGame(end->loser, end->reason);
        return;
    }
    // Mate problems: every move of the attacking first player must check.
    const bool mate_problem = (flags.dojo.active && flags.dojo.problem >= 0 && flags.dojo.problem_kind == 1) ||
                              flags.mate_battle.active || flags.mate_rating.active;
    kifu_node* last = controller_.record().root().line_end();
    if (mate_problem && to_move == SECOND && last->check == 0) {
        EndGame(FIRST, reason_resign);
        return;
    }
    if (const std::optional<game_over> end = host_.ModeRuleAfterRepetition()) {
        EndGame(end->loser, end->reason);
        return;
    }
    if (controller_.teaching() && human_to_move) host_.SpeakAfterMove();
    if (kokose == KokoseState::own_move_made) {
        host_.SetPainterPlayerKind(side_index(mover), GameSetup::kComputer);
        controller_.SetPlayerKind(side_index(mover), GameSetup::kComputer);
        Enable(game_cmd::take_back, true);
        SetIndeterminate(game_cmd::take_back, false);
        Enable(game_cmd::kokose, true);
        kokose = KokoseState::idle;
    } else if (kokose == KokoseState::armed) {
        kokose = KokoseState::own_move_made;
    }
    host_.UpdateTurnPane();
    const ViewMode mode = host_.Mode();
    if (mode != ViewMode::consideration_paused)
        host_.SetStatusText(human_to_move ? kYourTurnText : ThinkingText(names[side_index(to_move)]));
    if (mode == ViewMode::move_being_applied) {
        if (mate != 0) {
            EndGame(to_move, reason_mate);
            return;
        }
        tick_stamp = 0;
        if (flags.mate_battle.active || flags.mate_rating.active)
            host_.StartGivenMove();
        else
            controller_.StartThink(options.max_search_ms, host_.BookContext());
        host_.SetMode(ViewMode::game_running);
        OnTimer(TIMER_GAME_CLOCK);
    } else if (mode == ViewMode::consideration_paused) {
        host_.ResumeConsideration(mover);
    }
}

void GameLoop::OnThinkDone() {
    const ViewModeFlags flags = host_.ModeFlags();
    const ViewMode mode = host_.Mode();
    if (mode == ViewMode::idle) return;
    if (mode == ViewMode::next_move_hint) {
        host_.OnHintDone();
        return;
    }
    const std::string key = controller_.GetStyleKey();
    if (!key.empty()) {
        const int v = FaceValue(controller_.value(), host_.PainterSide() == FIRST, flags.dojo.active, flags.dojo.handicap);
        host_.SetBackground(key + "/" + FaceDigit(key, v, flags.character_game.active));
    }
    if (controller_.teaching()) host_.SpeakAfterEngineMove();
    kill_timer(view_, TIMER_GAME_CLOCK);
    host_.SetMode(ViewMode::move_being_applied);
    const int mover = host_.PainterSide();
    controller_.OnThinkDone();
    if (host_.Options().link_configured && !controller_.resign_flag())
        host_.LinkSendEngineMove(mover, controller_.LastMove());
}

void GameLoop::OnTimer(unsigned id) {
    if (id == TIMER_THINK_LIMIT) {
        ThinkLimitTimerProc(controller_);
        return;
    }
    const ViewMode mode = host_.Mode();
    if (mode == ViewMode::move_being_applied || mode == ViewMode::next_move_hint || mode == ViewMode::consideration_paused || mode == ViewMode::lesson) return;
    if (mode == ViewMode::consideration) {
        // Consideration: the window follows the analysis thread's table when it changed.
        kill_timer(view_, TIMER_GAME_CLOCK);
        kento_table& table = kento_table::instance();
        if (table.changed) {
            std::lock_guard lock(table.lock);
            host_.UpdateCandidates(table.record);
            table.changed = false;
        }
        set_timer(view_, TIMER_GAME_CLOCK, 100);
        return;
    }
    const game_loop_options options = host_.Options();
    if (id == TIMER_GAME_CLOCK) {
        const std::int64_t now = host_.TickCount();
        if (now < tick_stamp) return;
        tick_stamp = now + 100;
        kill_timer(view_, TIMER_GAME_CLOCK);

        const int side = host_.PainterSide();
        const GameClock before = controller_.GetClock(side);
        controller_.UpdateClock(side);
        const GameClock after = controller_.GetClock(side);
        host_.DrawClock(side);

        const bool side_human = host_.PainterPlayerKind(side_index(side)) == kHuman;
        switch (TimeoutAction(after, side_human, controller_.think_limit_ms())) {
            case timeout_action::lose:
                host_.ReturnHeldPiece();
                host_.ClearDrag();
                host_.Redraw();
                host_.PaintPump();
                controller_.AbortThink();
                EndGame(side, reason_time);
                return;
            case timeout_action::force_move:
                controller_.GetSearcher().control().stop.raise();
                controller_.StopClock(side);
                controller_.ClearClockOverrun(side);
                break;
            case timeout_action::none:
                break;
        }
        if (options.byoyomi_voices && side_human) {
            std::vector<int> list;
            ScheduleByoyomiVoices(before, after, list);
            const std::vector<std::string> paths =
                ByoyomiVoicePaths(list, options.program_folder, options.byoyomi_folder, options.voice_folder);
            for (std::size_t i = 0; i < paths.size(); ++i) host_.PlaySound(paths[i], i == 0 ? SoundMode::replace : SoundMode::queue);
        }
        set_timer(view_, TIMER_GAME_CLOCK, 100);
    }
    if (options.link_configured) host_.LinkPoll();
}

void GameLoop::EndGame(int loser, int reason) { OnGameOver(loser, reason); }

void GameLoop::OnGameOver(int loser, int reason) {
    const game_loop_options options = host_.Options();
    kill_timer(view_, TIMER_GAME_CLOCK);
    host_.EnableMenuSet(true);
    for (int id : {game_cmd::resign, game_cmd::jishogi, game_cmd::take_back, game_cmd::kokose, game_cmd::suspend})
        Enable(id, false);
    Enable(game_cmd::hint, true);
    for (int id : game_cmd::mate_checks) Enable(id, true);
    for (int id : game_cmd::book_commands) Enable(id, true);
    host_.SetToolbarIndeterminate(false);
    for (int id : {game_cmd::resign, game_cmd::suspend, game_cmd::take_back, game_cmd::replay_button})
        SetIndeterminate(id, true);
    SetIndeterminate(game_cmd::hint, false);
    SetIndeterminate(game_cmd::hint_button, false);

    if (const std::optional<kifu_node_data> result = GameResultNode(loser, reason)) {
        controller_.AppendResult(*result);
        host_.AddResultRow(*controller_.current_node());
    }

    const bool has_loser = loser == FIRST || loser == SECOND;
    end_sound_context sound;
    sound.loser = loser;
    sound.reason = reason;
    sound.byoyomi_voices = options.byoyomi_voices;
    sound.loser_byoyomi = has_loser ? controller_.GetClock(loser).ByoyomiSeconds() : 0;
    const ViewModeFlags flags = host_.ModeFlags();
    sound.story = flags.story.active;
    sound.master_dojo_next_move = flags.master_dojo_next.active;
    sound.exactly_one_human = human[0] != human[1];
    sound.greeting = options.greeting;
    sound.loser_is_human = has_loser && human[side_index(loser)];
    const std::vector<end_sound> end_sounds = GameEndSounds(sound);
    for (const end_sound& s : end_sounds) {
        const std::string folder = s.folder == end_sound::voice_folder     ? options.voice_folder
                                   : s.folder == end_sound::byoyomi_folder ? options.byoyomi_folder
                                                                           : host_.CharacterVoiceFolder(style_key);
        PlayFile(folder + s.name, s.mode);
    }
    host_.SetStatusText("");
    // The opponent's words at the end stand in the status bar behind the result box.
    for (const end_sound& s : end_sounds)
        if (s.folder == end_sound::character_folder) Say(style_key, s.name);
    std::string result_text = GameOverText(loser, reason, host_.PainterPly(), names);
    host_.ModeResultText(loser, reason, result_text);
    std::string caption = kGameOverCaption;
    host_.ModeResultCaption(loser, reason, caption);
    if (!caption.empty()) message_box(result_text, caption);
    // The character's face goes with the game, once its result is read.
    host_.SetBackground("");

    host_.UpdateGraph(false);
    host_.UpdateGraph(true);
    host_.SetMode(ViewMode::idle);
    host_.SetPainterMode(ViewMode::idle);
    host_.Redraw();
    ended = true;
    suspended_ = false;
    host_.SetSuspendedGame(false);

    host_.ModeGameOver(loser, reason);
    // A story game or problem has reported its result (or started its retry) and ends here.
    if (flags.story.active) return;
    // "%TORYO" goes out once, only when a local side lost; a late word from the peer waits for the next start,
    // which drops it.
    if (options.link_configured) host_.LinkGameOver(loser);
    const bool teaching = controller_.teaching();
    const ViewModeFlags ending = host_.ModeFlags();  // as they were, for the next game
    if (OfferReview(ending, teaching)) return;
    if (teaching) host_.SpeakGameEnd();
    host_.ClearModeFlags();
    host_.RunNextGame(ending);
}

bool GameLoop::OfferReview(const ViewModeFlags& f, bool teaching) {
    if (human[0] && human[1]) return false;
    if (host_.PainterPly() <= 0) return false;
    if ((f.dojo.active && f.dojo.problem >= 0) || f.mate_battle.active || f.rokudan.active ||
        f.hundred_levels.active || f.opening_quiz.active || f.master_dojo_next.active || f.master_dojo_mate.active || f.mate_rating.active ||
        f.next_move_machine.active || f.resign_challenge.active)
        return false;
    // One row per move of the line: the engine's values only (a human's move has none).
    std::vector<GraphRow> rows;
    std::vector<const kifu_node*> nodes{&controller_.record().root()};
    for (const kifu_node* node = controller_.record().root().next(); node; node = node->next()) {
        if (node->kind != node_move) continue;
        const bool engine_move = node->carried_word == static_cast<std::uint32_t>(GameSetup::kComputer);
        rows.push_back({node->notation, node->evals[0].pv, node->evals[0].value,
                        node->evals[0].value != kifu_no_value && engine_move});
        nodes.push_back(node);
    }
    host_.ShowEvalGraph(rows, host_.Flipped() ? -1 : 1);
    const int n = LosingMovePly(ComputeGraphMarks(graph_evaluation, GraphRowsWithStart(graph_evaluation, rows, 0)));
    if (n <= 0 || n >= static_cast<int>(nodes.size()) || !host_.Options().review || f.rated.active || teaching || f.dojo.active ||
        f.rokudan.active)
        return false;
    host_.GotoPly(n - 1);
    const std::vector<std::string>& line = nodes[n - 1]->evals[0].pv;
    const std::string text = ReviewQuestionText(n, nodes[n]->notation, line.empty() ? std::string() : line.front());
    if (message_box(text, kReviewCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // The board stays before the losing move: the record window marks that ply too, not the game's end.
        host_.SelectPly(n - 1);
        return false;
    }
    host_.GotoPly(n - 1);
    if (f.character_game.active) {
        host_.ContinueCharacterGame();
        return true;
    }
    host_.RunNormalGameFromShownPosition();
    return false;
}

void GameLoop::OnResign() {
    // A refused resignation leaves the clock timer running: it keeps the clocks and the link's poll going.
    if (host_.Mode() != ViewMode::game_running || !UserToMove()) return;
    // One click on the toolbar would otherwise end the game. The clocks run on while the box is open.
    if (message_box(kResignQuestion, kResignCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (host_.Mode() != ViewMode::game_running || !UserToMove()) return;
    kill_timer(view_, TIMER_GAME_CLOCK);
    host_.SetMode(ViewMode::idle);
    // The controller reports the resignation with UM_GAME_OVER; without a turn to end it is ended here.
    if (!controller_.OnOpponentMove(0, true)) EndGame(host_.PainterSide(), reason_resign);
}

void GameLoop::OnJishogi() {
    const ViewModeFlags flags = host_.ModeFlags();
    if (host_.Mode() != ViewMode::game_running || flags.mate_battle.active || flags.mate_rating.active) return;
    kill_timer(view_, TIMER_GAME_CLOCK);
    host_.ClearDrag();
    controller_.AbortThink();
    if (const std::optional<game_over> end = JishogiGameOver(controller_.JudgeJishogi(), controller_.board().side())) {
        EndGame(end->loser, end->reason);
        return;
    }
    message_box(kNoJishogiText, kNoJishogiCaption);
    set_timer(view_, TIMER_GAME_CLOCK, 100);
    tick_stamp = 0;
    controller_.StartThink(host_.Options().max_search_ms);
}

void GameLoop::OnSuspend() {
    const ViewModeFlags flags = host_.ModeFlags();
    const ViewMode mode = host_.Mode();
    if ((mode != ViewMode::game_running && mode != ViewMode::consideration) || flags.forbids_suspend()) return;
    host_.BeginWaitCursor();
    kill_timer(view_, TIMER_GAME_CLOCK);
    controller_.AbortThink();
    PlayFile(host_.Options().voice_folder + "blank.wav", SoundMode::replace);
    host_.EnableMenuSet(true);
    for (int id : {game_cmd::resign, game_cmd::take_back, game_cmd::kokose, game_cmd::suspend, game_cmd::jishogi})
        Enable(id, false);
    for (int id : {game_cmd::resume, game_cmd::hint}) Enable(id, true);
    for (int id : game_cmd::mate_checks) Enable(id, true);
    for (int id : game_cmd::book_commands) Enable(id, true);
    for (int id : {game_cmd::resign, game_cmd::suspend, game_cmd::take_back, game_cmd::replay_button})
        SetIndeterminate(id, true);
    SetIndeterminate(game_cmd::hint, false);
    SetIndeterminate(game_cmd::hint_button, false);
    host_.SetStatusText("");
    if (mode == ViewMode::consideration) {
        Enable(game_cmd::resume, false);
        host_.HideConsideration();
    }
    host_.SetMode(ViewMode::idle);
    host_.ClearDrag();
    suspended_ = mode == ViewMode::game_running;
    // The paused clocks show the time left, as they will when the game resumes.
    host_.SetSuspendedGame(suspended_);
    host_.DrawClock(host_.PainterSide());
    host_.EndWaitCursor();
}

void GameLoop::OnResume() {
    // Only a suspended game resumes: a finished one has its result recorded.
    if (host_.Mode() != ViewMode::idle || !suspended_) return;
    suspended_ = false;
    host_.SetSuspendedGame(false);
    host_.SetMode(ViewMode::game_running);
    host_.SetPainterMode(ViewMode::game_running);
    host_.EnableMenuSet(false);
    Enable(game_cmd::suspend, true);
    Enable(game_cmd::resume, false);
    host_.GotoPly(999999);
    if (UserToMove()) {
        Enable(game_cmd::resign, true);
        Enable(game_cmd::jishogi, true);
        if (kokose == KokoseState::idle) {
            for (int id : {game_cmd::hint, game_cmd::take_back, game_cmd::kokose}) Enable(id, true);
            SetIndeterminate(game_cmd::resign, false);
            SetIndeterminate(game_cmd::take_back, false);
        }
    } else {
        for (int id : game_cmd::mate_checks) Enable(id, false);
        Enable(game_cmd::hint, false);
        SetIndeterminate(game_cmd::hint, true);
        SetIndeterminate(game_cmd::hint_button, true);
    }
    for (int id : game_cmd::book_commands) Enable(id, false);
    SetIndeterminate(game_cmd::suspend, false);
    host_.Redraw();
    host_.SelectPly(-99);
    tick_stamp = 0;
    OnTimer(TIMER_GAME_CLOCK);
    set_timer(view_, TIMER_GAME_CLOCK, 100);
    controller_.StartThink(host_.Options().max_search_ms);
}

void GameLoop::OnTakeBack() {
    const ViewModeFlags flags = host_.ModeFlags();
    // No peer takes moves back: refused while a link is open.
    if (host_.Mode() != ViewMode::game_running || flags.forbids_suspend() || kokose != KokoseState::idle || !HumanToMove() || !host_.LinkAllowsTakeBack())
        return;
    kill_timer(view_, TIMER_GAME_CLOCK);
    controller_.AbortThink();
    const int ply = std::max(0, host_.PainterPly() - 2);
    host_.GotoPly(ply);
    host_.Redraw();
    host_.ClearDrag();
    controller_.record().cut_after(controller_.current_node());
    host_.ResetToCurrentPly();
    host_.TruncateAfter(ply);
    set_timer(view_, TIMER_GAME_CLOCK, 100);
    tick_stamp = 0;
    controller_.StartThink(host_.Options().max_search_ms);
}

void GameLoop::OnKokose() {
    const int opponent = side_index(~host_.PainterSide());
    if (host_.PainterPlayerKind(opponent) == kHuman) return;
    message_box("自分の手を指した後に\n相手の手を一手指すことができます");
    kokose = KokoseState::armed;
    host_.SetPainterPlayerKind(opponent, kHuman);
    controller_.SetPlayerKind(opponent, kHuman);
    Enable(game_cmd::kokose, false);
    Enable(game_cmd::take_back, false);
    SetIndeterminate(game_cmd::take_back, true);
}

bool GameLoop::CanClose() {
    const ViewModeFlags flags = host_.ModeFlags();
    const ViewMode mode = host_.Mode();
    if (mode == ViewMode::game_running && flags.story.active) {
        if (message_box("問題解答中です\n投了しますか？", "注意", MB_YESNO | MB_ICONWARNING) != IDNO)
            EndGame(FIRST, reason_resign);
        return false;
    }
    if (mode == ViewMode::board_edit) {
        if (message_box("盤面編集中ですが終了してもよろしいですか？", "注意", MB_YESNO | MB_ICONWARNING) == IDNO)
            return false;
    } else if (mode == ViewMode::printing) {
        host_.ClosePrintPreview();
        return false;
    } else if (mode == ViewMode::game_running && human[0] != human[1]) {
        // A game against the computer: the user may resign and quit in one step (No, the safe answer, first).
        if (message_box(kResignAndQuitQuestion, kResignCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
        if (host_.Mode() != ViewMode::game_running) return false;
        kill_timer(view_, TIMER_GAME_CLOCK);
        controller_.AbortThink();
        host_.ClearDrag();
        EndGame(human[0] ? FIRST : SECOND, reason_resign);
        if (host_.Mode() != ViewMode::idle) return false;
    } else if (mode != ViewMode::idle && mode != ViewMode::story) {
        message_box(CloseRefusalText(mode), "注意", MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!host_.AskSaveKifu(4)) return false;
    if (!host_.AskCommitBook()) return false;
    host_.SetMode(ViewMode::closing);
    host_.PrepareClose();
    return true;
}
