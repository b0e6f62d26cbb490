#include "display/ban_mouse.h"

#include "platform/gui/message_box.h"

namespace {

// The modes in which the left button moves pieces.
bool takes_left_button(const BanMouseHost& host) {
    const ViewMode mode = host.Mode();
    return (mode == ViewMode::game_running && host.HumanToMove()) || mode == ViewMode::board_edit || mode == ViewMode::book_edit ||
           mode == ViewMode::consideration || mode == ViewMode::lesson;
}

bool takes_right_button(const BanMouseHost& host) {
    const ViewMode mode = host.Mode();
    return (mode == ViewMode::game_running && host.HumanToMove()) || mode == ViewMode::board_edit || mode == ViewMode::book_edit ||
           mode == ViewMode::consideration;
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
    if (host.Mode() == ViewMode::board_edit) {
        state.dragging = false;
        host.ShowEdit(EditDrop(pos, layout, x, y));
        return;
    }
    // Clocks first: a time-out ends the game before the move counts.
    host.RunClockOnce();
    if (host.Mode() == ViewMode::idle) {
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
    const ViewMode mode = host.Mode();
    if (mode == ViewMode::game_running) host.StopMoverClock();
    if (need == 1 && host.AskPromotion()) m = promoted(m);
    if (mode == ViewMode::lesson && !host.IsChildMove(m)) {
        give_up(host, pos, state);
        return;
    }
    switch (mode) {
    case ViewMode::game_running:
        host.SetMode(ViewMode::move_being_applied);
        host.GameInput().PlayUserMove(m);
        state.dragging = false;  // the move is made and the next turn has begun
        break;
    case ViewMode::book_edit:
        state.dragging = false;
        host.AddBookMove(m);
        break;
    case ViewMode::consideration:
        host.SetMode(ViewMode::consideration_paused);
        host.ConsiderMove(m, state);
        break;
    case ViewMode::lesson:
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
    if (state.dragging || host.Mode() != ViewMode::board_edit) {
        host.Capture(false);
        give_up(host, pos, state);
        return;
    }
    host.ShowEdit(EditTogglePiece(pos, layout, x, y));
}
