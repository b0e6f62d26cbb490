#pragma once
// What the training modes need of the board view: the view mode, the save question, a record on the board, a
// game started from a GameSetup, the board turned, and the parent of their dialogs. The view implements it.
#include "game/game_setup.h"
#include "game/view_mode.h"

#include <string>

class QWidget;
class kifu_node;
class kifu_tree;

// The modes whose state the view keeps while their game runs.
enum class training_mode { tsume_dojo, rokudan, hundred_levels };

class training_host {
public:
    virtual ~training_host() = default;

    virtual ViewMode Mode() = 0;
    // The save question before a problem replaces the shown record; false when the user cancelled.
    virtual bool AskSaveBeforeProblem() = 0;
    // Shows a copy of `record` with the copy's node matching `node` as the current one.
    virtual void SetRecord(const kifu_tree& record, const kifu_node* node) = 0;
    // Starts a game with `setup` (its handicap 10 keeps the shown position, 0 starts from the even setup) and the
    // training start message; the human's side is turned to the bottom first.
    virtual void StartProblemGame(const GameSetup& setup) = 0;
    // Records the mode's state in the view before its game starts: the problem row or level, and for 100 levels
    // the human's side word.
    virtual void RecordModeState(training_mode mode, int index, int side) = 0;
    // The per-user and program folders (ending with '/') and the display scale of the diagrams.
    virtual std::string UserFolder() = 0;
    virtual std::string ProgramFolder() = 0;
    virtual double DisplayScale() = 0;
    virtual QWidget* DialogParent() = 0;
    // The engine's ponder flag and thread count from the settings.
    virtual bool Ponder() = 0;
    virtual int SearchThreads() = 0;
};

// The start message of a training game: "“<first>（先手） vs <second>（後手）” \n\nの対局を始めます".
std::string TrainingStartText(const std::string& first, const std::string& second);
