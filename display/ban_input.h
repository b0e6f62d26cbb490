#pragma once
// The mouse's operations on the painter's position state, without drawing: where a window point lies, what may
// be picked up, the held piece and its drag areas, the move a drop makes, the legality test with its trial
// move, and the piece moves of board editing. The painter calls these and redraws what they report.
#include "display/ban_layout.h"
#include "display/ban_position.h"
#include "display/ban_rules.h"

class kifu_node;

// The place under a window point: rank * 16 + file on the board (17..153), 256 + 16 * side index + hand index
// for a hand slot (257..263, 273..279), 4096 + box index for a piece-box cell (4096..4103), -1 for nothing.
using BanHitCode = int;
constexpr BanHitCode BAN_HIT_NONE = -1;
constexpr BanHitCode BAN_HIT_HAND = 256;
constexpr BanHitCode BAN_HIT_BOX = 4096;
constexpr bool IsBoardCode(BanHitCode c) { return c >= 17 && c <= 153 && c % 16 >= 1 && c % 16 <= 9; }
constexpr bool IsHandCode(BanHitCode c) { return c >= 257 && c <= 279 && c % 16 >= 1 && c % 16 <= 7; }
constexpr bool IsBoxCode(BanHitCode c) { return c >= 4096 && c <= 4103; }
// The engine square of a board code.
constexpr int CodeSquare(BanHitCode c) { return make_square(c % 16, c / 16); }
// The side word of a hand code.
constexpr int CodeSide(BanHitCode c) { return -((c - BAN_HIT_HAND) / 16); }

// Side argument of CanPick meaning "the side to move".
constexpr int BAN_SIDE_TO_MOVE = -99;

// The code of a window point. Flipped, the board and hands are tested with the point mirrored through the
// board (so a hand code names the real side); the piece box with the raw point.
BanHitCode HitTest(const BanLayout& layout, bool flipped, int x, int y);
// Whether the piece under the point may be picked up by `side` (BAN_SIDE_TO_MOVE: the side to move): an own
// piece on the board or in hand (any in board edit), a piece-box cell only in board edit.
bool CanPick(const BanPosition& pos, const BanLayout& layout, int x, int y, int side);
// Picks up the piece under the point: the board piece, or the first of that hand or box list, leaves its place
// and becomes the held piece. Returns the code it came from; BAN_HIT_NONE (nothing changed) while a piece is
// already held or when nothing is there.
BanHitCode PickUp(BanPosition& pos, const BanLayout& layout, int x, int y);
// The code of the place the held piece came from; BAN_HIT_NONE without one.
BanHitCode HeldOrigin(const BanPosition& pos);
// True when a piece is held and the point's code is its origin's.
bool IsHeldOrigin(const BanPosition& pos, const BanLayout& layout, int x, int y);
// The move of dropping the held piece at the point; the null word when none is held, the point is not a board
// square or the piece came from the box.
move_word DropMove(const BanPosition& pos, const BanLayout& layout, int x, int y);

// One step of the floating piece: the area to restore from the composed board (around the previous drag
// point), the area where the piece is drawn now, and their union. All empty without a held piece.
struct BanDragStep {
    BanRect erase;
    BanRect draw;
    BanRect both;
};
// Sets the current drag point.
void SetDragPoint(BanPosition& pos, int x, int y);
// Computes the step and makes the current drag point the previous one.
BanDragStep DragTo(BanPosition& pos, const BanLayout& layout);

// Whether the move of the side to move must (2), may (1) or cannot (0) promote.
int PromotionNeed(const BanPosition& pos, move_word m);
// The geometry test of a move on the shown position.
bool IsReachable(const BanPosition& pos, move_word m);
// Full legality on the shown position: reachable, then a trial of the move (ApplyMove) that must leave a legal
// setup for the opponent and no pawn-drop mate, then UndoTrialMove; the position is exactly as before.
bool IsLegalMove(BanPosition& pos, move_word m);
// The legal moves of the side to move by IsLegalMove, over board_input_candidates (the perft tool's moves).
std::vector<move_word> BoardInputMoves(BanPosition& pos);
// The validity of the shown position for the side to move (one king enough with `one_king`).
bool CheckPosition(const BanPosition& pos, bool one_king);
// Whether the move (on its low 21 bits) is a child of the node.
bool IsChildMove(const kifu_node* node, move_word m);

// What a board-edit operation changed, for the redraw.
struct BanEditResult {
    bool changed = false;  // false: nothing moved (the piece shows at its origin again)
    int square = 0;        // a board square to redraw (0 none)
    bool hands[2] = {false, false};
    bool box = false;
};
// Board edit: puts the held piece back, then moves it from its origin to the point's place.
BanEditResult EditDrop(BanPosition& pos, const BanLayout& layout, int x, int y);
// Board edit: moves the piece of place `from` (the first of a hand or box list) to place `to`. A piece on the
// target square goes to the box (a king) or unpromoted to the mover's owner's hand; a piece put in a hand takes
// the slot's side and is unpromoted; a piece put in the box is unpromoted with owner 0. A king cannot go into a
// hand.
BanEditResult EditMovePiece(BanPosition& pos, BanHitCode from, BanHitCode to);
// Board edit, right button: a king or gold changes owner, a promoted piece is unpromoted and changes owner, an
// unpromoted piece is promoted.
BanEditResult EditTogglePiece(BanPosition& pos, const BanLayout& layout, int x, int y);
