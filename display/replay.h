#pragma once
// Replay's rules without a window: which modes take the commands, the pace between moves, the side word and
// the piece sound of a step, and a continuous run as a state machine driven by a replaceable tick source, so
// the pause between moves is a timer on the GUI thread and never a nested message loop.
#include <functional>

#include "game/view_mode.h"

// The single steps (first, back, forward, last) act in every mode but game (1), replay (3), edit (4) and 11.
bool ReplayStepAllowed(ViewMode mode);
// A continuous run starts only from idle (0), a lesson (14) or game viewing (15); a run never nests.
bool ReplayRunAllowed(ViewMode mode);
// The stop command acts in replay (3), a lesson (14) and game viewing (15).
bool ReplayStopAllowed(ViewMode mode);

// The pause after a move, in milliseconds: 50 * speed + 100 forwards, 20 * speed + 500 backwards.
int ReplayPace(int speed, bool forward);
// The side word read before a move: "semekata.wav"/"gyokukata.wav" when the position lacks a king (a mate
// problem), else "sente.wav"/"gote.wav" in an even game, "shitate.wav"/"uwate.wav" with a handicap.
const char* ReplaySideWord(bool both_kings, int handicap, bool first_moved);

// Where the pauses come from: the GUI's single-shot timer, or a test's hand-driven clock.
class ReplayTicks {
public:
    virtual ~ReplayTicks() = default;
    // Calls `fn` once, `ms` milliseconds from now.
    virtual void After(int ms, std::function<void()> fn) = 0;
};

// One continuous run: a step at once, then a step after every pause until a step finds nothing to show, the
// mode no longer allows it or a stop was asked (seen after the pause in progress); then `finish` once.
// The callbacks must not start or stop the run themselves but for `finish`.
class ReplayRun {
public:
    struct Steps {
        std::function<bool()> step;          // shows the next ply; false when there is none
        std::function<bool()> may_continue;  // the mode still allows the run
        std::function<void()> finish;        // the run has ended
    };
    explicit ReplayRun(ReplayTicks& ticks) : m_ticks(&ticks) {}
    ReplayRun(const ReplayRun&) = delete;
    ReplayRun& operator=(const ReplayRun&) = delete;

    void SetTicks(ReplayTicks& ticks) { m_ticks = &ticks; }
    // Starts a run; false, changing nothing, while one runs.
    bool Start(bool forward, int speed, Steps steps);
    // Ends the run now (its pause is dropped); `finish` runs before this returns.
    void Stop();
    bool Running() const { return m_running; }
    bool Forward() const { return m_forward; }

private:
    void Tick(unsigned generation);
    ReplayTicks* m_ticks;
    Steps m_steps;
    bool m_running = false;
    bool m_stop = false;
    bool m_forward = true;
    int m_pace = 0;
    unsigned m_generation = 0;
};
