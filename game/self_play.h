#pragma once
// One engine-vs-engine game run the way the board view runs a game: the controller starts each turn, the view
// window receives UM_THINK_DONE, UM_MOVE_MADE, UM_GAME_OVER and the think-time timer, and the loop answers
// them. Used by tools/selfplay and by the end-to-end test of the controller.
#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include "core/types.h"
#include "game/headless_view.h"
#include "records/kifu_tree.h"

class ThinkController;
class shogiban;

// An outside player: given the position and the game's moves from the start position, returns false when it
// fails to answer; else the move to play, or resign set.
using OutsidePlayer =
    std::function<bool(const shogiban& board, const std::vector<move_word>& moves, move_word& move, bool& resign)>;

struct SelfPlayOptions {
    std::array<int, 2> level{0, 0};  // strength level 0..41 of each side
    int threads = 1;                  // search threads (1..8; other values: the processor count)
    int move_ms = 1000;               // the think-time limit of one move
    int max_moves = 256;              // the game is suspended ("中断") after this many moves
    std::chrono::milliseconds stall{120000};  // a turn that posts nothing for this long is aborted
    std::vector<move_word> opening;   // legal moves made from the start position before the first turn
    OutsidePlayer outside;            // when set, plays the side `outside_side` (0 first, 1 second) in place
    int outside_side = 1;             // of the engine
    int opening_mask = 0;             // the book's style mask for the engine (1 static rook, 2 ranging rook)
};

struct SelfPlayResult {
    int moves = 0;          // moves made
    int result_code = 0;    // the result node's code: 投了, 千日手 or 中断 (move limit or a stalled turn)
    int loser = 0;          // UM_GAME_OVER's wparam: the losing side word, 999 for a draw
    int reason = 0;         // UM_GAME_OVER's lparam: 0 resignation, 1 mate, 3 repetition, 5 perpetual check
    bool game_over = false; // the game ended with UM_GAME_OVER
    bool outside_failed = false;  // the outside player gave no answer; the game was abandoned
    bool link_lost = false;       // the link's peer went before the game ended
};

// The game loop's four-fold repetition test on the record's current line after a move: false while the last
// position has occurred fewer than four times (the start position not counted); else true with the loser
// and reason of UM_GAME_OVER: the side that gave check with every move of the cycle (reason 5), else a draw
// (999, 3).
bool FourfoldRepetition(const kifu_tree& record, int& loser, int& reason);

// The headless loops' share of the game loop. After UM_MOVE_MADE (its lparam set on a mate): sends
// UM_GAME_OVER to the view on a mate or a four-fold repetition and says whether it did. On UM_GAME_OVER: takes
// its loser and reason into the result.
bool EndGameAfterMove(ThinkController& controller, HeadlessView& view, lparam_t mate);
void TakeGameOver(const view_message& m, SelfPlayResult& result);

// Ends a game run without a window: the result code from UM_GAME_OVER's loser (a draw is 千日手, a loss 投了)
// when the game ended so, and the result node appended to the controller's record as the game end does.
void FinishHeadlessGame(ThinkController& controller, SelfPlayResult& result);

// Sets up an even game between two engines, plays it to its end and appends the result node to the
// controller's record. The controller must be idle; the view must be the one the controller posts to.
SelfPlayResult PlayEngineGame(ThinkController& controller, HeadlessView& view, const SelfPlayOptions& options);

// The Elo difference of a score of wins, draws and losses, and the half-width of its 95 % interval (from the
// games' spread); both 0 without games; a score of 0 or 100 % is taken as half a game from it.
void EloEstimate(int wins, int draws, int losses, double& elo, double& margin);
