#pragma once
// Replay along the current line of the record: single steps, and continuous runs forwards and backwards at the
// replay speed with piece sounds and, forwards, the moves read aloud. A run is a state machine on a single-shot
// timer, so the window stays alive between moves without a nested message loop. The view is its host: its mode,
// the painter, the record window, the graphs, the menus and the sound player.
#include "display/replay.h"

#include <memory>

struct view_host;

class ReplayController {
public:
    explicit ReplayController(view_host& view);
    ~ReplayController();

    // 40086 first, 40089 back, 40091 forward, 40093 last: a ply through OnGotoPly, not in modes game, replay,
    // edit and game setup.
    void OnReplayFirst();
    void OnReplayBack();
    void OnReplayForward();
    void OnReplayLast();
    // 40090: ends a run (replay goes back to idle; a lesson and game viewing stay).
    void OnReplayStop();
    bool Running() const;
    // A continuous run forward or back from the shown ply (40092, 40087): from idle (replay mode while it runs),
    // a lesson or game viewing; one at a time. False when none could start.
    bool StartRun(bool forward);
    // The piece sound of the move shown, when the sound page has it on.
    void PlayPieceSound();
    // Tests: the pauses come from `ticks` (nullptr: the GUI timer) for runs started afterwards.
    static void SetTicksForTest(ReplayTicks* ticks);

private:
    ReplayRun& Run();
    void EndRun(bool forward);
    bool StepForward();
    bool StepBack();
    void ShowPly(int ply);

    view_host& v;
    std::unique_ptr<ReplayTicks> m_ticks;
    std::unique_ptr<ReplayRun> m_run;
    bool m_stop = false;
};
