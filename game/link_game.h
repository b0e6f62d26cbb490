#pragma once
// A game against the link without a window: the think controller plays one side (or none) and the link the
// other, the way the board view runs a link game. tools/selfplay --link plays with it, and the link's tests
// drive it line by line.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/link_referee.h"
#include "game/self_play.h"
#include "game/view_mode.h"

class HeadlessView;
class ThinkController;

// The game a LinkSession serves, on the controller's own board (it stands for the shown position).
class HeadlessLinkHost final : public link_game_host {
public:
    explicit HeadlessLinkHost(ThinkController& controller);
    ~HeadlessLinkHost() override;

    ViewMode LinkMode() override { return mode; }
    int LinkSideToMove() override;
    void LinkShownPieces(piece_list& out) override;
    bool LinkIsLegal(move_word move) override;
    // The opponent's move to the controller; the move is being applied until UM_MOVE_MADE is handled.
    void LinkMakeMove(move_word move) override;
    // Stops the turn; the game is over with that side losing (loser, reason 0).
    void LinkSideLoses(int side) override;
    // Stops the turn; the game is suspended (idle) and the text kept.
    void LinkRefuse(const char* text) override;

    ViewMode mode = ViewMode::game_running;
    bool over = false;      // the link side resigned
    int loser = 0;
    std::vector<std::string> refusals;

private:
    ThinkController& controller_;
};

struct LinkGameOptions {
    int engine_side = 0;        // side word of the controller's engine; the link plays the other side
    int level = 0;              // the engine's strength level 0..41
    int threads = 1;
    int move_ms = 1000;         // the engine's think-time limit per move
    int max_moves = 256;        // the game is suspended after this many moves
    // No line from the peer and no step of the game (a move thought, a move made) for this long ends the game
    // (suspended); the clock timer's ticks do not count.
    std::chrono::milliseconds stall{120000};
    std::chrono::milliseconds settle{5000};   // after a win on the board, how long the peer's "%TORYO" is awaited
    std::function<void()> pump;               // run at every clock tick (the channel's event processing)
};

// Plays one even game, the engine against the link, to its end: the engine's moves go out, the link's are
// polled every 100 ms; "%TORYO" goes out when the engine's side loses, and after a win on the board (mate) the
// peer's "%TORYO" is awaited and dropped. Appends the result node.
SelfPlayResult PlayLinkGame(ThinkController& controller, HeadlessView& view, LinkSession& link,
                            const LinkGameOptions& options);
