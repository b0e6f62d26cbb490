#pragma once
// The engine's advice without a window: the snapshot a hint, an analysis step or a mate check keeps and puts
// back, the hint's set-up, the record analysis's results written into the record, the hint box's text and the
// mate check's result texts and solution. Qt-free: the board view and tools/analyse share it.
#include <array>
#include <string>
#include <vector>

#include "analysis/graph_row.h"
#include "core/types.h"
#include "game/game_clock.h"
#include "game/game_setup.h"
#include "game/view_mode.h"
#include "mate/dfpn.h"
#include "records/kifu_tree.h"

class ThinkController;

// What the view keeps while a hint, an analysis step or a mate check runs: the mode to go back to, the
// controller's players and clocks, and a copy of its record with the path of its current node.
struct HintSnapshot {
    ViewMode return_mode = ViewMode::idle;
    GameSetup players;
    std::array<GameClock, 2> clocks;  // first player, second player
    kifu_tree record;
    std::vector<int> path;  // child indexes from the root to the current node
};

// Takes the snapshot from the controller (players, both clocks, a deep copy of the record).
void TakeHintSnapshot(ThinkController& controller, ViewMode return_mode, HintSnapshot& snapshot);
// Puts the record copy back and makes its node the controller's current node (the board follows). False when
// the node's position does not set up (the record then stands as copied).
bool RestoreHintRecord(ThinkController& controller, const HintSnapshot& snapshot);
// Puts the players and both clocks back.
void RestoreHintPlayers(ThinkController& controller, const HintSnapshot& snapshot);

// The strength level of a think: an analysis step (return mode 8) thinks at kiryoku + 16, a hint at hint + 2,
// and at 38 when the hint setting is 35 (no limit).
int HintLevel(ViewMode return_mode, int hint_setting, int kiryoku);
// The set-up of a hint: the side to move (index) becomes an untimed computer at the strength; teaching is off;
// everything else stays as the controller had it.
GameSetup MakeHintSetup(const GameSetup& players, int side_to_move_index, double strength, int threads);

// The results of a record analysis so far: entry k belongs to the position after k moves of the current line.
struct AnalysisRun {
    std::vector<std::vector<std::string>> lines;  // the engine's line in that position
    std::vector<int> values;                      // its value, from the first player's side
    int size() const { return static_cast<int>(values.size()); }
    void clear() {
        lines.clear();
        values.clear();
    }
    void add(std::vector<std::string> line, int value) {
        lines.push_back(std::move(line));
        values.push_back(value);
    }
};

// Writes the run into the second evaluations of the current line's first nodes (result nodes skipped): the
// root gets value 0 and no line, the node of move k the value after move k and the line from before it.
// Returns the rows of the analysis graph: "初期盤面", then each move with that value and line.
std::vector<GraphRow> ApplyAnalysisRun(kifu_tree& record, const AnalysisRun& run);

// Whether the current line holds an evaluation: kind 0 a first evaluation of any node, kind 1 a second
// evaluation of a node after the root, any other kind a second evaluation of any node.
bool HasRecordEvaluations(const kifu_tree& record, int kind);

// The hint box's text for the engine's line and value; empty when the line is empty.
std::string HintBoxText(const std::vector<std::string>& line, int value);

// The mate check's dialog text and which of its buttons act.
struct MateResultText {
    std::string text;
    bool add_allowed = false;
    bool another_allowed = false;
};
// length: the mate length (below 1 for none); search_value: the finished search's value (-2 proven no mate);
// avoided_any: a search for another solution avoided a position; sequence: the two-column text with "\n" line
// ends; the solution may be added when the attacker is the side to move and no game runs;
// claim: what the answer says of its mate (claim_of): settled, at most (a proof's length, which the line may fall
// short of), or only a line; the text says so as the mate tool's status line does.
MateResultText BuildMateResult(int length, int search_value, bool avoided_any, const std::string& sequence,
                               bool attacker_to_move, ViewMode return_mode, mate_claim claim);

// Appends a mate sequence below a node of a record (a result node gives way to the sequence, which continues
// from its parent), each move with its notation, as the selected line. Returns the last node appended (the
// start node when the sequence is empty); null when a move does not fit the position.
kifu_node* AppendSolution(kifu_tree& record, kifu_node* node, const std::vector<move_word>& moves);
