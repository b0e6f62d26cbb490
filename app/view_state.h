#pragma once
// The board view's state records: the flags and numbers of the game modes (one record each, all cleared by
// the game end), the printing state, and the saved game while a hint, a mate check or a record analysis runs.
// Qt-free; the modes that use a record fill in its details when they come.
#include "game/game_clock.h"
#include "game/game_setup.h"
#include "game/think_controller.h"
#include "play/mode_flags.h"
#include "records/kifu_tree.h"

#include <functional>
#include <string>
#include <vector>

// What the think controller reads of the view: the view mode, the mode flags and the record settings.
ThinkViewState MakeThinkViewState(ViewMode view_mode, const ViewModeFlags& flags, bool branching,
                                  const std::string& user_book);

// Printing: the figure plies and column starts of the job, the page count (-1 before the first count) and the
// side windows the job hid (record window, evaluation graph, analysis graph, thinking window).
struct PrintState {
    std::vector<int> figure_plies;
    std::vector<int> column_starts;
    int page_count = -1;
    bool hidden[4] = {false, false, false, false};
};


// The view mode and the mode flags, with the copy of them that the think controller's threads read.
class ViewModes {
public:
    ViewMode Mode() const { return m_mode; }
    // Sets the mode; the think controller sees the change at once.
    void SetMode(ViewMode mode);
    ViewModeFlags& ModeFlags() { return m_flags; }
    // Copies the mode flags and the record page's branching switch into what the think controller reads (call
    // after changing them, while no worker runs).
    void SyncThinkViewState();
    // What the think controller reads; it keeps a pointer to it.
    ThinkViewState& ThinkState() { return m_think_state; }
    // The record page's branching switch, asked at each copy (set by the view).
    std::function<bool()> branching;

private:
    ViewMode m_mode = ViewMode::idle;
    ViewModeFlags m_flags;
    ThinkViewState m_think_state;
};
