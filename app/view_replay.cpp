// CHayaView: replay along the current line of the record: single steps, and continuous runs forwards and
// backwards at the replay speed with piece sounds and, forwards, the moves read aloud. A run is a state machine
// on a single-shot timer, so the window stays alive between moves without a nested message loop.
#include "app/haya_view.h"

#include "analysis/graph_frame.h"
#include "app/main_frame.h"
#include "display/ban_input.h"
#include "display/kifu_frame.h"
#include "display/replay.h"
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
// Greyed by StartReplayRun but given back in OnReplayStop, unlike replay_commands, which
// EndReplayRun gives back.
constexpr int analysis_commands[] = {40058, 40059, 40060, 40061, 40106, 40105, 40114, 40116, 40117, 40110};

} // namespace

void CHayaView::SetReplayTicksForTest(ReplayTicks* ticks) {
    g_ticks_for_test = ticks;
}

// Builds the timer and the run on first use. The ticks are exchanged only between runs, so a run
// that has begun keeps its source of pauses to the end.
ReplayRun& CHayaView::Replay() {
    if (!m_replay_ticks) m_replay_ticks = std::make_unique<timer_ticks>(this);
    ReplayTicks& ticks = g_ticks_for_test ? *g_ticks_for_test : *m_replay_ticks;
    if (!m_replay) m_replay = std::make_unique<ReplayRun>(ticks);
    if (!m_replay->Running()) m_replay->SetTicks(ticks);
    return *m_replay;
}

bool CHayaView::ReplayRunning() const {
    return m_replay && m_replay->Running();
}

void CHayaView::OnReplayFirst(int) {
    if (ReplayStepAllowed(m_mode)) OnGotoPly(0, 3);
}

void CHayaView::OnReplayLast(int) {
    if (ReplayStepAllowed(m_mode)) OnGotoPly(m_painter.LastPly(), 3);
}

void CHayaView::OnReplayForward(int) {
    if (!ReplayStepAllowed(m_mode) || !m_kifu_frame) return;
    // Counts from the selected row of the list, not from the painter's ply. With a last ply of 80,
    // row 79 goes to 80; row 80, or a result row 81 below it, goes nowhere.
    const int row = m_kifu_frame->CurrentRow();
    if (row < m_painter.LastPly()) OnGotoPly(row + 1, 3);
}

void CHayaView::OnReplayBack(int) {
    if (!ReplayStepAllowed(m_mode) || !m_kifu_frame) return;
    const int row = m_kifu_frame->CurrentRow();
    if (row > 0) OnGotoPly(row - 1, 3);
}

// The run's own way to show a ply. Unlike OnGotoPly it makes no plan and leaves the analysis
// alone, and it always moves the list and both graphs along when they exist.
void CHayaView::ShowReplayPly(int ply) {
    if (ply > m_painter.LastPly()) return;
    m_painter.GotoPly(ply);
    if (m_painter_ready) m_painter.Redraw();
    update();
    UpdateTurnPane();
    if (m_mode == ViewMode::game_viewing) {
        if (m_kansyo_dialog) m_kansyo_dialog->ShowComment();
        if (m_kansyo_juni_dialog) m_kansyo_juni_dialog->ShowComment();
    }
    if (m_kifu_frame) m_kifu_frame->SelectPly(ply);
    if (m_eval_graph) m_eval_graph->SetCurrentPly(ply);
    if (m_analysis_graph) m_analysis_graph->SetCurrentPly(ply);
}

// The wait blocks the GUI thread, so each step with a piece sound takes 60 ms more; with the sound
// off or no name for the move it is skipped.
void CHayaView::PlayReplayPieceSound() {
    if (!Settings().sound.komaoto) return;
    const std::string_view name = PieceSoundName(m_painter.MoveSoundKind());
    if (name.empty()) return;
    m_sound.Play(GetProgramFolder() + VoiceFolder() + std::string(name), SoundMode::when_idle);
    // The sound starts before the board moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

bool CHayaView::ReplayStepForward() {
    if (!m_think) return false;
    kifu_tree& record = m_think->record();
    const kifu_node* at = record.step(&record.root(), m_painter.Ply());
    const kifu_node* n = at ? at->next() : nullptr;
    // With the painter at ply 12, at is node 12 and n node 13. The end of the line, or a node of
    // another kind such as a result, returns false and plays nothing.
    if (!n || (n->kind != node_move && n->kind != node_initial)) return false;
    m_painter.ShowMove(n->engine_move(), m_painter.Side(), Settings().graphic.animation != 0, !m_painter_ready);
    ShowReplayPly(m_painter.Ply());
    PlayReplayPieceSound();
    if (Settings().sound.yomiage2) {
        // Read after the move, so the side is the one now to move: -1 means the first player has
        // just moved.
        const bool first_moved = m_painter.Side() == -1;
        const char* word = ReplaySideWord(CheckPosition(m_painter.Position(), false), record.handicap, first_moved);
        m_sound.Play(GetProgramFolder() + VoiceFolder() + word, SoundMode::queue);
        QueueMoveVoice(n->notation);
    }
    return true;
}

bool CHayaView::ReplayStepBack() {
    const int ply = m_painter.Ply();
    if (ply <= 0) return false;
    ShowReplayPly(ply - 1);
    PlayReplayPieceSound();
    return true;
}

bool CHayaView::StartReplayRun(bool forward) {
    if (!ReplayRunAllowed(m_mode) || ReplayRunning() || !m_think) return false;
    // A lesson and a viewed game keep their mode during the run; OnReplayStop returns only the
    // replay mode to idle, so they are still in it afterwards.
    if (m_mode != ViewMode::lesson && m_mode != ViewMode::game_viewing) {
        SetMode(ViewMode::replay);
        m_painter.SetMode(ViewMode::replay);
    }
    // Cleared before Start, or the stop of an earlier run would make may_continue refuse this one.
    m_replay_stop = false;
    EnableMenuSet(false);
    if (m_frame) {
        for (int id : replay_commands) m_frame->EnableCommand(id, false);
        for (int id : analysis_commands) m_frame->EnableCommand(id, false);
        // 40090 is enabled after the others are greyed, since it is the command that stays usable
        // while the run goes on.
        m_frame->EnableCommand(40090, true);
    }
    SetToolbarIndeterminate(true);
    ToolBarSetIndeterminate(40090, false);
    ToolBarSetIndeterminate(40040, true);
    ToolBarSetIndeterminate(40039, true);
    ReplayRun::Steps steps;
    // forward is captured by value: the steps can run from the timer after this function has
    // returned.
    steps.step = [this, forward] { return forward ? ReplayStepForward() : ReplayStepBack(); };
    steps.may_continue = [this] { return !m_replay_stop && ReplayStopAllowed(m_mode); };
    steps.finish = [this, forward] { EndReplayRun(forward); };
    return Replay().Start(forward, Settings().saigen.speed, std::move(steps));
}

void CHayaView::EndReplayRun(bool forward) {
    if (forward) m_painter.GotoPly(m_painter.Ply());
    // Puts the mode back and gives back the analysis commands, so only the menu, replay_commands
    // and the toolbar are left to restore here.
    OnReplayStop(40090);
    EnableMenuSet(true);
    if (m_frame) {
        for (int id : replay_commands) m_frame->EnableCommand(id, true);
        m_frame->EnableCommand(40090, false);
    }
    SetToolbarIndeterminate(false);
    ToolBarSetIndeterminate(40090, true);
}

void CHayaView::OnReplayPlay(int) {
    StartReplayRun(true);
}

void CHayaView::OnReplayReverse(int) {
    StartReplayRun(false);
}

void CHayaView::OnReplayStop(int) {
    if (!ReplayStopAllowed(m_mode)) return;
    if (m_mode == ViewMode::replay) {
        SetMode(ViewMode::idle);
        m_painter.SetMode(ViewMode::idle);
    }
    m_replay_stop = true;
    if (m_replay) m_replay->Stop();
    ToolBarSetIndeterminate(40040, false);
    ToolBarSetIndeterminate(40039, false);
    if (m_frame)
        for (int id : analysis_commands) m_frame->EnableCommand(id, true);
}
