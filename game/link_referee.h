#pragma once
// The remote link's rules: which side the link plays, what a received line does to the game, which moves and
// words go out. LinkSession joins them to a channel for the game it serves (the board view, or a game without
// a window); the game provides a link_game_host.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/types.h"
#include "game/link_lines.h"
#include "game/view_mode.h"

class HayaSio;

// Set when the setting "serialio" configures a link; every link send and poll of the view tests it.
extern bool g_link_enabled;

// No side plays over the link (two engines).
constexpr int kNoLinkSide = 1;

inline constexpr const char* kLinkCaption = "通信";
inline constexpr const char* kLinkIllegalText = "違法手を受信しました";
inline constexpr const char* kLinkOutOfTurnText = "手番ではない指し手を受信しました";

// The side word the link plays, given the play settings' kinds per side index (1 human, 0 computer): the
// human-kind side facing an engine; with two human kinds the side shown at the bottom (the second player when
// the board is flipped), since the user's moves go out from the top side; kNoLinkSide with two engines.
int LinkSide(const std::array<int, 2>& play_kinds, bool flipped);

enum class LinkAction {
    none,                // nothing to do (no line, or a line that changes nothing)
    make_move,           // make the received move for the link side
    refuse_out_of_turn,  // "手番ではない指し手を受信しました", then suspend the game
    refuse_illegal,      // "違法手を受信しました", then suspend the game
    link_side_resigns,   // "%TORYO": the link side loses, whoever is to move
};

// What a received event does. mode is the view's mode (a game waits for a move while it runs); a move is made
// only while the game runs, on the link side's turn, with the link side's sign, and when `legal` (legal on the shown position).
// "%TORYO" ends a running game with the link side losing; every other event changes nothing.
LinkAction JudgeLinkEvent(ViewMode mode, int side_to_move, int link_side, LinkEvent event, int sign_side, bool legal);

// Whether the move that the mover (side word) just made goes out as the user's move: a link is configured, both
// kinds are human, the mover is shown at the top (the first player when flipped) and is not the link side.
bool SendsUserMove(bool configured, const std::array<int, 2>& play_kinds, bool flipped, int mover, int link_side);
// Whether the engine's move of the mover goes out: a link is configured and the mover is not the link side.
bool SendsEngineMove(bool configured, int mover, int link_side);
// Whether "%TORYO" goes out at a game's end: a link is configured and a local side lost (loser 0 / -1, not the
// link side). A draw, or the link side's loss, sends nothing.
bool SendsToryo(bool configured, int loser, int link_side);
// Whether the board takes a move or a resignation from the user: not on the link side's turn.
bool LocalMayMove(int side_to_move, int link_side);
// Whether 待った may be used: never while a link is open, since no peer honours "%MATTA".
bool TakeBackAllowed(bool link_open);
// Whether a line waiting when a game starts is a result word of an earlier game (it is dropped then).
bool IsStaleResultWord(const std::string& line);

// Whether a move is legal for `side` on a shown position (40-entry list; box pieces on square 0): pseudo-legal,
// the mover's king not left attacked, not a pawn drop that mates. False for a list that is no position.
bool LinkMoveIsLegal(const piece_list& shown, int side, move_word move);

// What the link needs of the game it serves.
class link_game_host {
public:
    virtual ~link_game_host() = default;
    // The view's mode (1 a game waits for a move, 2 a move is being applied, 0 idle).
    virtual ViewMode LinkMode() = 0;
    // The side word to move and the pieces of the shown position.
    virtual int LinkSideToMove() = 0;
    virtual void LinkShownPieces(piece_list& out) = 0;
    // Whether the move is legal for the side to move on the shown position.
    virtual bool LinkIsLegal(move_word move) = 0;
    // Makes the link side's move (the opponent's move to the controller; the view enters mode 2).
    virtual void LinkMakeMove(move_word move) = 0;
    // Ends the game with the side word losing by resignation.
    virtual void LinkSideLoses(int side) = 0;
    // Shows the refusal (captioned kLinkCaption) and suspends the game.
    virtual void LinkRefuse(const char* text) = 0;
};

// Counts of received moves, for the log and the tools.
struct LinkCounts {
    int lines = 0;     // lines taken from the channel
    int made = 0;      // moves made
    int refused = 0;   // moves refused (out of turn or illegal)
    int ignored = 0;   // lines that changed nothing
};

// One channel and the rules of the game it serves.
class LinkSession {
public:
    explicit LinkSession(std::unique_ptr<HayaSio> channel);
    ~LinkSession();

    HayaSio& channel() { return *channel_; }
    int link_side() const { return link_side_; }
    const LinkCounts& counts() const { return counts_; }

    // A game starts: the link side from the kinds and the board's turn; result words that waited are dropped
    // (logged), waiting moves stay.
    void StartGame(const std::array<int, 2>& play_kinds, bool flipped);
    // The clock timer's poll, while the game waits for a move (mode 1; else nothing is read): takes the lines
    // that have arrived up to the first that does something (a move made, a refusal, a resignation) and does
    // what it asks through the host. Lines that change nothing go at once, so a flood of them does not hold
    // up a move behind it; a refusal suspends the game, so a flood of bad lines brings one refusal.
    LinkAction Poll(link_game_host& host);
    // A move was made by a local side (mover side word, side index of the controller): sent when it is the
    // user's move that goes out, or the engine's.
    void SendUserMove(const std::array<int, 2>& play_kinds, bool flipped, int mover, move_word move, bool legal);
    void SendEngineMove(int mover, move_word move, bool legal);
    // The game ended with `loser` (0, -1, or 999 for a draw): "%TORYO" when a local side lost.
    void GameOver(int loser);

    // The most lines one poll takes.
    static constexpr int kLinesPerPoll = 4096;

private:
    // Takes one line and does what it asks; nothing when no line was there.
    std::optional<LinkAction> TakeLine(link_game_host& host);

    std::unique_ptr<HayaSio> channel_;
    int link_side_ = kNoLinkSide;
    LinkCounts counts_;
};
