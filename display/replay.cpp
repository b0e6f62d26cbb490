#include "display/replay.h"

#include <utility>

bool ReplayStepAllowed(ViewMode mode) {
    return mode != ViewMode::game_running && mode != ViewMode::replay && mode != ViewMode::board_edit && mode != ViewMode::collection_analysis;
}

bool ReplayRunAllowed(ViewMode mode) {
    return mode == ViewMode::idle || mode == ViewMode::lesson || mode == ViewMode::game_viewing;
}

bool ReplayStopAllowed(ViewMode mode) {
    return mode == ViewMode::replay || mode == ViewMode::lesson || mode == ViewMode::game_viewing;
}

int ReplayPace(int speed, bool forward) {
    return forward ? 50 * speed + 100 : 20 * speed + 500;
}

const char* ReplaySideWord(bool both_kings, int handicap, bool first_moved) {
    if (!both_kings) return first_moved ? "semekata.wav" : "gyokukata.wav";
    if (handicap == 0) return first_moved ? "sente.wav" : "gote.wav";
    return first_moved ? "shitate.wav" : "uwate.wav";
}

bool ReplayRun::Start(bool forward, int speed, Steps steps) {
    if (m_running) return false;
    m_running = true;
    m_stop = false;
    m_forward = forward;
    m_pace = ReplayPace(speed, forward);
    m_steps = std::move(steps);
    Tick(++m_generation);
    return true;
}

void ReplayRun::Tick(unsigned generation) {
    // A tick left over from a run that has ended does nothing.
    if (generation != m_generation || !m_running) return;
    if (m_stop || !m_steps.may_continue() || !m_steps.step()) {
        m_running = false;
        ++m_generation;
        Steps ended = std::move(m_steps);
        m_steps = {};
        if (ended.finish) ended.finish();
        return;
    }
    m_ticks->After(m_pace, [this, generation] { Tick(generation); });
}

void ReplayRun::Stop() {
    if (!m_running) return;
    m_stop = true;
    Tick(m_generation);
}
