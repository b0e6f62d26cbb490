// CHayaView: the board's mouse and the painter's attachment. The drag states and the meaning of a drop live in
// display/ban_mouse (Qt-free); the view supplies the host: drawing through the painter, the floating piece, the
// clocks, the promotion question and the consideration and lesson steps; a game's move goes to the game loop.
#include "app/haya_view.h"
#include "app/consideration_controller.h"
#include "app/game_host.h"
#include "app/remote_link_controller.h"

#include "analysis/joseki_dialog.h"

#include "app/haya_app.h"
#include "display/ban_mouse_events.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/kifu_rows.h"
#include "records/kifu_tree.h"

#include <QMouseEvent>

namespace {

constexpr unsigned timer_game_clock = 1001;

// The floating piece's rectangle in the window (empty when none is shown).
QRect floating_rect(const CBanPainter& painter) {
    const BanFloatingPiece& f = painter.Floating();
    if (!f.shown) return {};
    return QRect(f.at, QSize(painter.Layout().piece_width, painter.Layout().piece_height));
}

}  // namespace

class ViewMouseHost final : public BanMouseHost {
public:
    explicit ViewMouseHost(CHayaView& view) : v(view) {}

    ViewMode Mode() const override { return v.m_mode; }
    void SetMode(ViewMode mode) override {
        v.SetMode(mode);
        v.m_painter.SetMode(mode);
    }
    // A human-kind side that the remote link plays takes no move from the mouse.
    bool HumanToMove() const override {
        return v.m_think && v.m_think->player_kind(side_index(v.m_painter.Side())) == GameSetup::kHuman &&
               v.RemoteLink().AllowsLocalMove();
    }
    // The pressed button's implicit grab stands for the capture.
    void Capture(bool) override {}
    void ShowPicked(BanHitCode origin) override {
        CBanPainter& p = v.m_painter;
        if (IsBoardCode(origin)) {
            p.RefreshSquareArea(origin % 16, origin / 16);
        } else if (IsHandCode(origin)) {
            const int side = CodeSide(origin);
            const int position = (side == FIRST) != p.Position().flipped ? 0 : 1;
            p.ShowArea(p.DrawHand(position));
        } else if (IsBoxCode(origin)) {
            p.ShowArea(p.DrawPieceBox());
        }
    }
    void ShowDrag(const BanDragStep& step) override {
        v.update(QRect(step.both.left, step.both.top, step.both.Width(), step.both.Height()));
    }
    void Redraw() override {
        v.m_painter.Redraw();
        v.update();
    }
    void ShowEdit(const BanEditResult&) override { Redraw(); }
    void RunClockOnce() override {
        v.Games().RunClockOnce();
    }
    void KillClockTimer() override { kill_timer(v.handle(), timer_game_clock); }
    void StopMoverClock() override { v.m_think->StopClock(v.m_painter.Side()); }
    bool AskPromotion() override { return AskPromotionQuestion(); }
    bool IsChildMove(move_word m) override { return ::IsChildMove(v.m_think->current_node(), m); }
    BanGameInput& GameInput() override { return v.Game(); }
    // The book window stores the move and hands it back to be played.
    void AddBookMove(move_word m) override {
        if (v.m_joseki_dialog) v.m_joseki_dialog->AddBookMove(m, v.m_think->board());
    }
    void ConsiderMove(move_word m, BanMouseState& state) override {
        kifu_node* node = v.m_think->current_node();
        kifu_node* child = node ? node->find_child(m) : nullptr;
        if (!child) {
            if (v.m_kifu_frame) v.m_kifu_frame->TruncateAfter(v.m_painter.Ply());
            v.Consideration().ConsiderationMove(m);
            state.dragging = false;  // the move is made and the analysis goes on from it
            return;
        }
        state.dragging = false;
        SetMode(ViewMode::consideration);
        FollowChild(node, child);
        RunClockOnce();
    }
    void LessonMove(move_word m) override {
        kifu_node* node = v.m_think->current_node();
        kifu_node* child = node ? node->find_child(m) : nullptr;
        if (child) FollowChild(node, child);
    }

private:
    // The existing child becomes the shown line and its ply is shown.
    void FollowChild(kifu_node* node, kifu_node* child) {
        const int d = (v.m_kifu_frame ? v.m_kifu_frame->CurrentRow() : v.m_painter.Ply()) + 1;
        if (node->next() != child) {
            v.m_painter.SpliceLine(d, child);
            if (v.m_kifu_frame) v.m_kifu_frame->RefillFrom(d);
        }
        if (d <= v.m_painter.LastPly() && d != v.m_painter.Ply()) v.OnGotoPly(d, 3);
    }

    CHayaView& v;
};

BanMouseHost& CHayaView::MouseHost() {
    if (!m_mouse_host) {
        m_mouse_host = std::make_unique<ViewMouseHost>(*this);
        // A held piece follows the pointer between the two clicks of a click-and-click move.
        setMouseTracking(true);
    }
    return *m_mouse_host;
}

void CHayaView::ConnectKifuFrame() {
    if (!m_kifu_frame) return;
    CKifuFrame::Hooks hooks;
    hooks.record = [this]() -> kifu_tree* { return m_think ? &m_think->record() : nullptr; };
    hooks.current_node = [this]() -> kifu_node* { return m_think ? m_think->current_node() : nullptr; };
    hooks.view_mode = [this] { return m_mode; };
    hooks.delete_from_ply = [this](int ply) { return m_painter.DeleteFromPly(ply); };
    hooks.select_variation = [this](int ply, int child) { return m_painter.SelectVariation(ply, child); };
    hooks.update_graphs = [this] {
        UpdateGraph(false);
        UpdateGraph(true);
    };
    hooks.record_changed = [] {
        if (CHayaApp* app = CHayaApp::Instance()) app->ask_to_save = true;
    };
    m_kifu_frame->SetHooks(hooks);
    m_kifu_frame->SetFontPointSize(Settings().graphic.RecordFontPointSize());
    m_kifu_frame->SetLayout(m_board_size);
    m_kifu_frame->Rebuild();
}

namespace {

// Runs a mouse event through the board's handlers and keeps the floating piece in step with the held one.
void route(QMouseEvent* event, CHayaView& view, BanMouseHost& host, CBanPainter& painter, bool& dragging,
           bool& button_down) {
    BanMouseState state{dragging, button_down};
    const QRect before = floating_rect(painter);
    RouteBanMouseEvent(event, host, painter.Position(), painter.Layout(), state);
    dragging = state.dragging;
    button_down = state.button_down;
    const BanPosition& pos = painter.Position();
    BanFloatingPiece f;
    if (pos.held != BAN_NONE) {
        const piece_entry& e = pos.pieces[pos.held];
        f.shown = true;
        f.entry = pos.held;
        f.kind = e.kind;
        f.owner_drawn = pos.flipped ? ~e.owner : e.owner;
        f.at = QPoint(pos.drag_x - painter.Layout().piece_width / 2, pos.drag_y - painter.Layout().piece_height / 2);
    }
    painter.SetFloating(f);
    view.update(before.united(floating_rect(painter)));
}

}  // namespace

void CHayaView::mousePressEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}

void CHayaView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}

void CHayaView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}

void CHayaView::mouseMoveEvent(QMouseEvent* event) {
    if (m_painter_ready) route(event, *this, MouseHost(), m_painter, m_dragging, m_button_down);
}
