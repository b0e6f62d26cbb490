#pragma once
// What the training modes need of the board view: the view mode, the save question, a record on the board, a
// game started from a GameSetup, the board turned, and the parent of their dialogs. The view implements it.
#include "game/game_setup.h"
#include "game/view_mode.h"

#include <functional>
#include <string>

class QWidget;
class kifu_node;
class kifu_tree;

// The modes whose state the view keeps while their game runs.
enum class training_mode { tsume_dojo, rokudan, hundred_levels };

struct training_host {
    std::function<ViewMode()> mode;
    // The save question before a problem replaces the shown record; false when the user cancelled.
    std::function<bool()> ask_save_before_problem;
    // Shows a copy of `record` with the copy's node matching `node` as the current one.
    std::function<void(const kifu_tree& record, const kifu_node* node)> set_record;
    // Starts a game with `setup` (its handicap 10 keeps the shown position, 0 starts from the even setup) and the
    // training start message; the human's side is turned to the bottom first.
    std::function<void(const GameSetup& setup)> start_problem_game;
    // Records the mode's state in the view before its game starts: the problem row or level, and for 100 levels
    // the human's side word.
    std::function<void(training_mode mode, int index, int side)> record_mode_state;
    // The per-user and program folders (ending with '/') and the display scale of the diagrams.
    std::function<std::string()> user_folder;
    std::function<std::string()> program_folder;
    std::function<double()> display_scale;
    std::function<QWidget*()> dialog_parent;
    // The engine's ponder flag and thread count from the settings.
    std::function<bool()> ponder;
    std::function<int()> search_threads;
};

// The start message of a training game: "「<first>（先手） vs <second>（後手）」\n\nの対局を始めます".
std::string TrainingStartText(const std::string& first, const std::string& second);
