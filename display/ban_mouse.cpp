#include "display/ban_mouse.h"

#include "platform/gui/message_box.h"

namespace {

// The modes in which the left button moves pieces.
bool takes_left_button(const BanMouseHost& host) {
    const int mode = host.Mode();
    return (mode == VIEW_MODE_GAME && host.HumanToMove()) || mode == VIEW_MODE_EDIT || mode == VIEW_MODE_BOOK_EDIT ||
           mode == VIEW_MODE_CONSIDER || mode == VIEW_MODE_LESSON;
}

bool takes_right_button(const BanMouseHost& host) {
    const int mode = host.Mode();
    return (mode == VIEW_MODE_GAME && host.HumanToMove()) || mode == VIEW_MODE_EDIT || mode == VIEW_MODE_BOOK_EDIT ||
           mode == VIEW_MODE_CONSIDER;
}

// The piece goes home and the board shows it there.
void give_up(BanMouseHost& host, BanPosition& pos, BanMouseState& state) {
    state.dragging = false;
    pos.ReturnHeldPiece();
    host.Redraw();
}

}  // namespace

bool AskPromotionQuestion() { return message_box("成りますか？", "選択", MB_YESNO | MB_ICONQUESTION) == IDYES; }

void BanLButtonDown(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x,
                    int y) {
    if (!takes_left_button(host) || state.dragging || !CanPick(pos, layout, x, y, BAN_SIDE_TO_MOVE)) return;
    state.dragging = true;
    SetDragPoint(pos, x, y);
    const BanHitCode origin = PickUp(pos, layout, x, y);
    if (origin != BAN_HIT_NONE) host.ShowPicked(origin);
    host.Capture(true);
    state.button_down = true;
}

void BanMouseMove(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x, int y) {
    if (!state.dragging) return;
    SetDragPoint(pos, x, y);
    host.ShowDrag(DragTo(pos, layout));
}

void BanLButtonUp(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x, int y) {
    if (!takes_left_button(host) || !state.dragging) return;
    if (IsHeldOrigin(pos, layout, x, y) && state.button_down) {
        state.button_down = false;
        return;
    }
    host.Capture(false);
    if (host.Mode() == VIEW_MODE_EDIT) {
        state.dragging = false;
        host.ShowEdit(EditDrop(pos, layout, x, y));
        return;
    }
    // Clocks first: a time-out ends the game before the move counts.
    host.RunClockOnce();
    if (host.Mode() == VIEW_MODE_IDLE) {
        give_up(host, pos, state);
        return;
    }
    move_word m = DropMove(pos, layout, x, y);
    host.ShowDrag(DragTo(pos, layout));
    pos.ReturnHeldPiece();
    const int need = PromotionNeed(pos, m);
    if (need == 2) m = promoted(m);
    if (!IsLegalMove(pos, m)) {
        give_up(host, pos, state);
        return;
    }
    host.KillClockTimer();
    const int mode = host.Mode();
    if (mode == VIEW_MODE_GAME) host.StopMoverClock();
    if (need == 1 && host.AskPromotion()) m = promoted(m);
    if (mode == VIEW_MODE_LESSON && !host.IsChildMove(m)) {
        give_up(host, pos, state);
        return;
    }
    switch (mode) {
    case VIEW_MODE_GAME:
        host.SetMode(VIEW_MODE_APPLYING);
        host.PlayMove(m);
        break;
    case VIEW_MODE_BOOK_EDIT:
        state.dragging = false;
        host.AddBookMove(m);
        break;
    case VIEW_MODE_CONSIDER:
        host.SetMode(VIEW_MODE_CONSIDER_APPLYING);
        host.ConsiderMove(m, state);
        break;
    case VIEW_MODE_LESSON:
        state.dragging = false;
        host.LessonMove(m);
        break;
    default:
        state.dragging = false;
        break;
    }
}

void BanRButtonDown(BanMouseHost& host, BanPosition& pos, const BanLayout& layout, BanMouseState& state, int x,
                    int y) {
    if (!takes_right_button(host)) return;
    if (state.dragging || host.Mode() != VIEW_MODE_EDIT) {
        host.Capture(false);
        give_up(host, pos, state);
        return;
    }
    host.ShowEdit(EditTogglePiece(pos, layout, x, y));
}
