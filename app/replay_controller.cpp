/*
 * Moves the shown ply along the record, either by one jump per command or as a timed run. StartRun
 * greys the commands and hands ReplayRun three callbacks: a step (StepForward or StepBack), a test
 * of whether to go on, and EndRun, which gives the commands back. Jumps go through the view's
 * goto_ply, while the steps of a run go through ShowPly, which brings the record window and the
 * graphs along. OnReplayStop ends a run from outside through m_stop, the view's mode and the run's
 * own Stop.
 */
#include "app/replay_controller.h"

#include "analysis/graph_frame.h"
#include "app/frame_bars.h"
#include "app/sound_player.h"
#include "app/view_host.h"
#include "app/voice_player.h"
#include "display/ban_input.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/folders.h"
#include "play/game_loop_rules.h"
#include "viewing/kifu_kansyo_dialog.h"

#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// The run's pauses on the GUI thread's timer; the view is the timer's context, so a pause never outlives it.
class timer_ticks final : public ReplayTicks {
public:
    explicit timer_ticks(QObject* context) : m_context(context) {}
    void After(int ms, std::function<void()> fn) override { QTimer::singleShot(ms, m_context, std::move(fn)); }

private:
    QObject* m_context;
};

// Shared by all controllers and not owned: whoever sets it keeps it alive for as long as a run
// uses it.
ReplayTicks* g_ticks_for_test = nullptr;

// The commands a run greys and gives back, beside the common set.
constexpr int replay_commands[] = {40086, 40087, 40089, 40091, 40092, 40093};
// OnReplayStop gives this set back, whereas replay_commands come back in EndRun.
constexpr int analysis_commands[] = {40058, 40059, 40060, 40061, 40106, 40105, 40114, 40116, 40117, 40110};

} // namespace

ReplayController::ReplayController(view_host& view) : v(view) {}

ReplayController::~ReplayController() = default;

void ReplayController::SetTicksForTest(ReplayTicks* ticks) {
    g_ticks_for_test = ticks;
}

// The timer and the run are made on first use, so m_run is null until then and the other methods
// test for it.
ReplayRun& ReplayController::Run() {
    if (!m_ticks) m_ticks = std::make_unique<timer_ticks>(&v.widget);
    ReplayTicks& ticks = g_ticks_for_test ? *g_ticks_for_test : *m_ticks;
    if (!m_run) m_run = std::make_unique<ReplayRun>(ticks);
    // A run under way keeps the tick source it started with; a new source takes effect between
    // runs.
    if (!m_run->Running()) m_run->SetTicks(ticks);
    return *m_run;
}

bool ReplayController::Running() const {
    return m_run && m_run->Running();
}

void ReplayController::OnReplayFirst() {
    if (ReplayStepAllowed(v.modes.Mode())) v.goto_ply(0, 3);
}

void ReplayController::OnReplayLast() {
    if (ReplayStepAllowed(v.modes.Mode())) v.goto_ply(v.painter.LastPly(), 3);
}

// Counts from the row selected in the record window, not from the painter's ply. With 50 plies,
// row 49 leads to ply 50 and row 50 does nothing.
void ReplayController::OnReplayForward() {
    if (!ReplayStepAllowed(v.modes.Mode()) || !v.side.kifu_frame) return;
    const int row = v.side.kifu_frame->CurrentRow();
    if (row < v.painter.LastPly()) v.goto_ply(row + 1, 3);
}

void ReplayController::OnReplayBack() {
    if (!ReplayStepAllowed(v.modes.Mode()) || !v.side.kifu_frame) return;
    const int row = v.side.kifu_frame->CurrentRow();
    if (row > 0) v.goto_ply(row - 1, 3);
}

// A ply past the end is ignored, but a negative one is not checked here; StepBack stops at 0
// before calling.
void ReplayController::ShowPly(int ply) {
    CBanPainter& painter = v.painter;
    if (ply > painter.LastPly()) return;
    painter.GotoPly(ply);
    if (v.painter_ready) painter.Redraw();
    v.widget.update();
    v.update_turn_pane();
    if (v.modes.Mode() == ViewMode::game_viewing) {
        if (v.side.kansyo_dialog) v.side.kansyo_dialog->ShowComment();
        if (v.side.kansyo_juni_dialog) v.side.kansyo_juni_dialog->ShowComment();
    }
    if (v.side.kifu_frame) v.side.kifu_frame->SelectPly(ply);
    if (v.side.eval_graph) v.side.eval_graph->SetCurrentPly(ply);
    if (v.side.analysis_graph) v.side.analysis_graph->SetCurrentPly(ply);
}

// With the sound off, or no sound name for the move, it returns before the pause below, so silent
// steps are not slowed.
void ReplayController::PlayPieceSound() {
    if (!v.settings().sound.komaoto) return;
    const std::string_view name = PieceSoundName(v.painter.MoveSoundKind());
    if (name.empty()) return;
    v.sound.Play(GetProgramFolder() + v.voices->VoiceFolder() + std::string(name), SoundMode::when_idle);
    // The sound starts before the board moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

bool ReplayController::StepForward() {
    if (!v.think) return false;
    CBanPainter& painter = v.painter;
    kifu_tree& record = v.think->record();
    // Walks from the root to the shown ply; the node after it is the move to play. A missing node,
    // or one of another kind, ends the step before anything is drawn.
    const kifu_node* at = record.step(&record.root(), painter.Ply());
    const kifu_node* n = at ? at->next() : nullptr;
    if (!n || (n->kind != node_move && n->kind != node_initial)) return false;
    painter.ShowMove(n->engine_move(), painter.Side(), v.settings().graphic.animation != 0, !v.painter_ready);
    ShowPly(painter.Ply());
    PlayPieceSound();
    if (v.settings().sound.yomiage2) {
        // The side is read after the move has been shown, so -1 here stands for the first side
        // having just moved.
        const bool first_moved = painter.Side() == -1;
        const char* word = ReplaySideWord(CheckPosition(painter.Position(), false), record.handicap, first_moved);
        v.sound.Play(GetProgramFolder() + v.voices->VoiceFolder() + word, SoundMode::queue);
        v.voices->QueueMoveVoice(n->notation);
    }
    return true;
}

bool ReplayController::StepBack() {
    const int ply = v.painter.Ply();
    if (ply <= 0) return false;
    ShowPly(ply - 1);
    PlayPieceSound();
    return true;
}

bool ReplayController::StartRun(bool forward) {
    if (!ReplayRunAllowed(v.modes.Mode()) || Running() || !v.think) return false;
    if (v.modes.Mode() != ViewMode::lesson && v.modes.Mode() != ViewMode::game_viewing) {
        v.modes.SetMode(ViewMode::replay);
        v.painter.SetMode(ViewMode::replay);
    }
    // The previous run's OnReplayStop left this true, and may_continue would refuse at once.
    m_stop = false;
    v.enable_menu_set(false);
    if (FrameBars* bars = v.bars) {
        for (int id : replay_commands) bars->EnableCommand(id, false);
        for (int id : analysis_commands) bars->EnableCommand(id, false);
        bars->EnableCommand(40090, true);
    }
    v.set_toolbar_indeterminate(true);
    // These follow the toolbar-wide call because they are exceptions to its state.
    if (v.bars) {
        v.bars->SetButtonIndeterminate(40090, false);
        v.bars->SetButtonIndeterminate(40040, true);
        v.bars->SetButtonIndeterminate(40039, true);
    }
    ReplayRun::Steps steps;
    steps.step = [this, forward] { return forward ? StepForward() : StepBack(); };
    // The mode is tested as well as m_stop, so a switch to a mode that ReplayStopAllowed refuses
    // also ends the run.
    steps.may_continue = [this] { return !m_stop && ReplayStopAllowed(v.modes.Mode()); };
    steps.finish = [this, forward] { EndRun(forward); };
    return Run().Start(forward, v.settings().saigen.speed, std::move(steps));
}

void ReplayController::EndRun(bool forward) {
    if (forward) v.painter.GotoPly(v.painter.Ply());
    // Runs before the menus are given back, so the mode has left replay by then. It calls Stop on
    // the run whose finish callback led here.
    OnReplayStop();
    v.enable_menu_set(true);
    if (FrameBars* bars = v.bars) {
        for (int id : replay_commands) bars->EnableCommand(id, true);
        bars->EnableCommand(40090, false);
    }
    v.set_toolbar_indeterminate(false);
    if (v.bars) v.bars->SetButtonIndeterminate(40090, true);
}

void ReplayController::OnReplayStop() {
    if (!ReplayStopAllowed(v.modes.Mode())) return;
    if (v.modes.Mode() == ViewMode::replay) {
        v.modes.SetMode(ViewMode::idle);
        v.painter.SetMode(ViewMode::idle);
    }
    m_stop = true;
    if (m_run) m_run->Stop();
    if (v.bars) {
        v.bars->SetButtonIndeterminate(40040, false);
        v.bars->SetButtonIndeterminate(40039, false);
    }
    if (FrameBars* bars = v.bars)
        for (int id : analysis_commands) bars->EnableCommand(id, true);
}
