#include "app/replay_controller.h"

#include "analysis/graph_frame.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/voice_player.h"
#include "display/ban_input.h"
#include "display/kifu_frame.h"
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

ReplayTicks* g_ticks_for_test = nullptr;

// The commands a run greys and gives back, beside the common set.
constexpr int replay_commands[] = {40086, 40087, 40089, 40091, 40092, 40093};
constexpr int analysis_commands[] = {40058, 40059, 40060, 40061, 40106, 40105, 40114, 40116, 40117, 40110};

} // namespace

ReplayController::ReplayController(CHayaView& view) : v(view) {}

ReplayController::~ReplayController() = default;

void ReplayController::SetTicksForTest(ReplayTicks* ticks) {
    g_ticks_for_test = ticks;
}

ReplayRun& ReplayController::Run() {
    if (!m_ticks) m_ticks = std::make_unique<timer_ticks>(&v);
    ReplayTicks& ticks = g_ticks_for_test ? *g_ticks_for_test : *m_ticks;
    if (!m_run) m_run = std::make_unique<ReplayRun>(ticks);
    if (!m_run->Running()) m_run->SetTicks(ticks);
    return *m_run;
}

bool ReplayController::Running() const {
    return m_run && m_run->Running();
}

void ReplayController::OnReplayFirst() {
    if (ReplayStepAllowed(v.Mode())) v.OnGotoPly(0, 3);
}

void ReplayController::OnReplayLast() {
    if (ReplayStepAllowed(v.Mode())) v.OnGotoPly(v.Painter().LastPly(), 3);
}

void ReplayController::OnReplayForward() {
    if (!ReplayStepAllowed(v.Mode()) || !v.KifuFrame()) return;
    const int row = v.KifuFrame()->CurrentRow();
    if (row < v.Painter().LastPly()) v.OnGotoPly(row + 1, 3);
}

void ReplayController::OnReplayBack() {
    if (!ReplayStepAllowed(v.Mode()) || !v.KifuFrame()) return;
    const int row = v.KifuFrame()->CurrentRow();
    if (row > 0) v.OnGotoPly(row - 1, 3);
}

void ReplayController::ShowPly(int ply) {
    CBanPainter& painter = v.Painter();
    if (ply > painter.LastPly()) return;
    painter.GotoPly(ply);
    if (v.PainterReady()) painter.Redraw();
    v.update();
    v.UpdateTurnPane();
    if (v.Mode() == ViewMode::game_viewing) {
        if (v.KansyoDialog()) v.KansyoDialog()->ShowComment();
        if (v.KansyoJuniDialog()) v.KansyoJuniDialog()->ShowComment();
    }
    if (v.KifuFrame()) v.KifuFrame()->SelectPly(ply);
    if (v.EvalGraph()) v.EvalGraph()->SetCurrentPly(ply);
    if (v.AnalysisGraph()) v.AnalysisGraph()->SetCurrentPly(ply);
}

void ReplayController::PlayPieceSound() {
    if (!v.Settings().sound.komaoto) return;
    const std::string_view name = PieceSoundName(v.Painter().MoveSoundKind());
    if (name.empty()) return;
    v.Sound().Play(GetProgramFolder() + v.Voices().VoiceFolder() + std::string(name), SoundMode::when_idle);
    // The sound starts before the board moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

bool ReplayController::StepForward() {
    if (!v.Controller()) return false;
    CBanPainter& painter = v.Painter();
    kifu_tree& record = v.Controller()->record();
    const kifu_node* at = record.step(&record.root(), painter.Ply());
    const kifu_node* n = at ? at->next() : nullptr;
    if (!n || (n->kind != node_move && n->kind != node_initial)) return false;
    painter.ShowMove(n->engine_move(), painter.Side(), v.Settings().graphic.animation != 0, !v.PainterReady());
    ShowPly(painter.Ply());
    PlayPieceSound();
    if (v.Settings().sound.yomiage2) {
        const bool first_moved = painter.Side() == -1;
        const char* word = ReplaySideWord(CheckPosition(painter.Position(), false), record.handicap, first_moved);
        v.Sound().Play(GetProgramFolder() + v.Voices().VoiceFolder() + word, SoundMode::queue);
        v.Voices().QueueMoveVoice(n->notation);
    }
    return true;
}

bool ReplayController::StepBack() {
    const int ply = v.Painter().Ply();
    if (ply <= 0) return false;
    ShowPly(ply - 1);
    PlayPieceSound();
    return true;
}

bool ReplayController::StartRun(bool forward) {
    if (!ReplayRunAllowed(v.Mode()) || Running() || !v.Controller()) return false;
    if (v.Mode() != ViewMode::lesson && v.Mode() != ViewMode::game_viewing) {
        v.SetMode(ViewMode::replay);
        v.Painter().SetMode(ViewMode::replay);
    }
    m_stop = false;
    v.EnableMenuSet(false);
    if (CMainFrame* frame = v.Frame()) {
        for (int id : replay_commands) frame->EnableCommand(id, false);
        for (int id : analysis_commands) frame->EnableCommand(id, false);
        frame->EnableCommand(40090, true);
    }
    v.SetToolbarIndeterminate(true);
    ToolBarSetIndeterminate(40090, false);
    ToolBarSetIndeterminate(40040, true);
    ToolBarSetIndeterminate(40039, true);
    ReplayRun::Steps steps;
    steps.step = [this, forward] { return forward ? StepForward() : StepBack(); };
    steps.may_continue = [this] { return !m_stop && ReplayStopAllowed(v.Mode()); };
    steps.finish = [this, forward] { EndRun(forward); };
    return Run().Start(forward, v.Settings().saigen.speed, std::move(steps));
}

void ReplayController::EndRun(bool forward) {
    if (forward) v.Painter().GotoPly(v.Painter().Ply());
    OnReplayStop();
    v.EnableMenuSet(true);
    if (CMainFrame* frame = v.Frame()) {
        for (int id : replay_commands) frame->EnableCommand(id, true);
        frame->EnableCommand(40090, false);
    }
    v.SetToolbarIndeterminate(false);
    ToolBarSetIndeterminate(40090, true);
}

void ReplayController::OnReplayStop() {
    if (!ReplayStopAllowed(v.Mode())) return;
    if (v.Mode() == ViewMode::replay) {
        v.SetMode(ViewMode::idle);
        v.Painter().SetMode(ViewMode::idle);
    }
    m_stop = true;
    if (m_run) m_run->Stop();
    ToolBarSetIndeterminate(40040, false);
    ToolBarSetIndeterminate(40039, false);
    if (CMainFrame* frame = v.Frame())
        for (int id : analysis_commands) frame->EnableCommand(id, true);
}
