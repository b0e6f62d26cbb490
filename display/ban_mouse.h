#pragma once
// The board view's mouse handlers without the window: which modes take input, the drag states (idle, pressed
// on a piece, released on its origin so that a second click drops it, dropped), the promotion rule and what a
// legal drop means in each view mode. The view implements the host: drawing, the mouse grab, the clocks, the
// promotion question and the book, consideration and lesson operations; a game's move goes to its loop.
#include "display/ban_game_input.h"
#include "display/ban_input.h"
#include "game/view_mode.h"

// The view's two flags of a drag.
struct BanMouseState {
    bool dragging = false;     // a piece is held, or a move is being made in the game
    bool button_down = false;  // the button went down on the held piece and is not yet up
};

class BanMouseHost {
public:
    virtual ~BanMouseHost() = default;
    virtual ViewMode Mode() const = 0;
    virtual void SetMode(ViewMode mode) = 0;
    // In a game: whether the side to move is played by a person.
    virtual bool HumanToMove() const = 0;
    // Grabs or releases the mouse.
    virtual void Capture(bool on) = 0;
    // A piece left this place: redraw it.
    virtual void ShowPicked(BanHitCode origin) = 0;
    // The floating piece moved: restore `erase`, show the piece in `draw`, repaint `both` now.
    virtual void ShowDrag(const BanDragStep& step) = 0;
    // The whole board again (the painter's Redraw and an invalidation).
    virtual void Redraw() = 0;
    // Board edit changed these places.
    virtual void ShowEdit(const BanEditResult& result) = 0;
    // Clears the clock stamp and runs the clock timer's handler once (it may end the game: mode 0).
    virtual void RunClockOnce() = 0;
    virtual void KillClockTimer() = 0;
    // Stops the clock of the side to move.
    virtual void StopMoverClock() = 0;
    // "成りますか？": true for Yes.
    virtual bool AskPromotion() = 0;
    // Whether the move is a child of the record's current node (lessons accept only those).
    virtual bool IsChildMove(move_word m) = 0;
    // The running game's loop: in a game the drop goes straight to it.
    virtual BanGameInput& GameInput() = 0;
    // Mode 5: adds the move to the book.
    virtual void AddBookMove(move_word m) = 0;
    // Consideration, after the mode became consideration_paused: plays the move into the record (made at once)
    // or follows the existing child, setting the consideration mode again; either way the drag flag is cleared.
    virtual void ConsiderMove(move_word m, BanMouseState& state) = 0;
    // Mode 14: follows the lesson's child with this move.
    virtual void LessonMove(move_word m) = 0;
};

// The promotion question "成りますか？" captioned "選択" (Yes/No, question icon): true for Yes.
bool AskPromotionQuestion();

// Left button pressed (a double click counts as a press): picks up a piece the side to move may take.
void BanLButtonDown(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x,
                    int y);
// Mouse moved: the held piece follows.
void BanMouseMove(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x, int y);
// Left button released: on the origin right after the press the piece stays held (click, then click again);
// elsewhere the drop is edited, refused or handed on by the view mode.
void BanLButtonUp(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x, int y);
// Right button pressed (or double-clicked): cancels a drag; in board edit without a drag, changes the piece.
void BanRButtonDown(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x,
                    int y);
