// CBanPainter: the clock panels, showing moves with their slide, and walking, loading and saving the record.
#include "display/ban_painter.h"

#include "display/ban_clock_text.h"

#include "core/shogiban.h"
#include "game/game_clock.h"
#include "game/think_controller.h"
#include "platform/scramble.h"
#include "records/csa_filter.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_filter.h"
#include "records/kifu_position.h"
#include "records/kifu_tree.h"

#include <QPainter>



// Plies count from the record's root, so ply 0 is the root itself. Null means no controller, a
// negative ply or a failed step, and callers test for it before using the node.
kifu_node* CBanPainter::NodeAtPly(int ply) const {
    if (!m_controller || ply < 0)
        return nullptr;
    kifu_tree& record = m_controller->record();
    return record.step(&record.root(), ply);
}

// Ply of the end of the selected line; with parent_unless_move, a result or other non-move end counts its parent.
int CBanPainter::LineEndPly(bool parent_unless_move) const {
    // Without a controller there is no record to measure, so the stored end stands.
    if (!m_controller)
        return m_pos.last_ply;
    kifu_tree& record = m_controller->record();
    kifu_node* end = record.root().line_end();
    int ply = record.ply_of(end);
    // With the flag, a line whose end is a result at ply 6 gives 5. The root is exempt, so a
    // record without moves keeps ply 0.
    if (parent_unless_move && end != &record.root() && end->kind != node_move)
        --ply;
    return ply < 0 ? 0 : ply;
}

// Composes in m_tmpBanDC2: copying the area from m_tmpBanDC first wipes the previous clock text,
// then the new text goes on top and the result is copied to the destination. The returned
// rectangle covers both panels and whatever lies between them, and it is returned on failure too.
QRect CBanPainter::DrawClock() {
    const BanLayout& l = *m_layout;
    const BanRect& a = l.clock_panels[0];
    const BanRect& b = l.clock_panels[1];
    // BanRect's right and bottom are exclusive, while a QRect built from two corners includes
    // both, hence the - 1: left 10 and right 110 give columns 10 to 109, a width of 100.
    const QRect rect = QRect(QPoint(a.left, a.top), QPoint(a.right - 1, a.bottom - 1))
                           .united(QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)));
    if (!Copy(m_tmpBanDC2, m_tmpBanDC, rect)) {
        ReportFailure("m_tmpBanDC2.BitBlt(invalid_rc.left, ...)");
        return rect;
    }
    const ViewMode mode = m_pos.mode;
    if ((mode == ViewMode::idle || mode == ViewMode::game_running) && m_controller) {
        QPainter p(&m_tmpBanDC2);
        // The text boxes below are 4000 by 400, far larger than a line needs, so this clip is what
        // keeps long text inside the area restored above.
        p.setClipRect(rect);
        p.setFont(m_font);
        p.setPen(Qt::black);
        // d is a panel position on the screen, not a side; ClockLines turns it into a side.
        for (int d = 0; d < 2; ++d) {
            const std::array<std::string, 2> lines = ClockLines(d);
            const QString texts[2] = {QString::fromStdString(lines[0]), QString::fromStdString(lines[1])};
            const BanPoint points[2] = {l.clock_line1[d], l.clock_line2[d]};
            for (int i = 0; i < 2; ++i)
                if (!texts[i].isEmpty())
                    p.drawText(QRect(points[i].x, points[i].y, 4000, 400), Qt::AlignLeft | Qt::AlignTop, texts[i]);
        }
    }
    if (m_destination && !Copy(*m_destination, m_tmpBanDC2, rect))
        ReportFailure("Error: pdestdc->BitBlt()");
    UpdateWindow(rect, false);
    return rect;
}

// The position changes first, through ApplyMove, and the drawing then follows its result. With
// no_draw only the state advances; a move that was not applied draws nothing.
void CBanPainter::ShowMove(move_word move, int side, bool animate, bool no_draw) {
    // Only consideration mode takes its line end from the record; -1 tells ApplyMove that no line
    // end is given.
    const int line_end = m_pos.mode == ViewMode::consideration ? LineEndPly(true) : -1;
    const BanMoveResult r = m_pos.ApplyMove(move, side, line_end);
    if (!r.applied)
        return;
    const BanLayout& l = *m_layout;
    const int to = move_to(move);
    if (!no_draw) {
        // The moving piece is off the board until it lands: hidden like a held piece.
        m_pos.held = r.moved;
        QPoint start;
        if (!r.drop) {
            // ApplyMove has already emptied the from-square, so this repaint removes the piece
            // from its old cell before the slide starts there.
            RefreshSquareArea(file_of(r.from_square), rank_of(r.from_square));
            start = Cell(file_of(r.from_square), rank_of(r.from_square));
        } else {
            const int q = PositionOf(side);
            ShowArea(DrawHand(q));
            const BanRect& slot = l.hand_slots[q][hand_index_of(r.drop_kind)];
            // The slot's left and top mark the piece's top-left corner for position 0 but its
            // bottom-right corner for position 1. With a slot left of 300 and a piece width of 40,
            // the slide starts at x 260.
            start = q == 0 ? QPoint(slot.left, slot.top) : QPoint(slot.left - l.piece_width, slot.top - l.piece_height);
        }
        // Zero steps must not get past this test, because k divides both the distance and the time
        // below.
        if (animate && m_pos.anim_steps > 0) {
            const QPoint dest = Cell(file_of(to), rank_of(to));
            const int k = m_pos.anim_steps;
            // Fractional steps make the slide end exactly on the cell: 105 pixels in 10 steps move
            // 10.5 each, so step 1 is at 10 and step 10 at 105, where whole-number steps would
            // stop at 100.
            const double dx = double(dest.x() - start.x()) / k, dy = double(dest.y() - start.y()) / k;
            const QSize piece(l.piece_width, l.piece_height);
            // The image that slides is the piece before promotion.
            m_floating = {true, start, r.moved, r.before.kind, OwnerDrawn(r.before.owner)};
            for (int i = 1; i <= k; ++i) {
                const std::int64_t began = m_ticks();
                // Spins until the step's share of the time has passed: 250 / 10 = 25 ticks with
                // the default settings.
                while (m_ticks() - began < m_pos.anim_ms / k) {
                }
                const QRect previous(start + QPoint(int((i - 1) * dx), int((i - 1) * dy)), piece);
                const QRect next(start + QPoint(int(i * dx), int(i * dy)), piece);
                // Puts the picture without the sliding piece back over its last place. Old and new
                // places are then updated together, so no trail stays behind.
                if (m_destination && !Copy(*m_destination, m_tmpBanDC2, previous))
                    ReportFailure("Error: pdestdc->BitBlt()");
                m_floating.at = next.topLeft();
                UpdateWindow(previous.united(next), true);
            }
            m_floating = BanFloatingPiece{};
        }
        // From here on the entry counts as landed. This must come before the final repaint of the
        // destination, or the piece would still be hidden there.
        m_pos.held = BAN_NONE;
        if (r.captured != BAN_NONE)
            ShowArea(DrawHand(PositionOf(side)));
        // ApplyMove has shifted the earlier move into prev_last_move. Its destination is repainted
        // because it is no longer the last move.
        if (!is_null_move(m_pos.prev_last_move) && is_playing_square(move_to(m_pos.prev_last_move))) {
            const int prev_to = move_to(m_pos.prev_last_move);
            RefreshSquareArea(file_of(prev_to), rank_of(prev_to));
        }
        RefreshSquareArea(file_of(to), rank_of(to));
    }
}

// Clamps the ply to 0..last_ply, so last_ply must be up to date before the call. Without a
// controller only the ply number changes.
void CBanPainter::GotoPly(int n) {
    m_pos.ply = std::min(std::max(n, 0), m_pos.last_ply);
    if (!m_controller) {
        return;
    }
    kifu_tree& record = m_controller->record();
    kifu_node* node = record.step(&record.root(), m_pos.ply);
    // The record's line can be shorter than last_ply says; the line's end is shown then, and ply
    // is corrected to match it.
    if (!node) {
        node = record.root().line_end();
        m_pos.ply = std::max(0, record.ply_of(node));
    }
    m_pos.last_move = m_pos.ply == 0 ? 0 : node->engine_move();
    // When the controller accepts the node, its board supplies the position. Otherwise the
    // position is rebuilt from the record, and the shown pieces stay as they are if they can't be
    // put in slot order.
    if (m_controller->GotoNode(node)) {
        piece_list list;
        m_controller->board().get_position(list);
        m_pos.SetPosition(m_controller->board().side(), list);
    } else {
        kifu_position position;
        record.set_position_at(node, position);
        piece_list list;
        if (to_slot_order(position.pieces(), list))
            m_pos.SetPosition(position.side(), list);
    }
}

std::array<std::string, 2> CBanPainter::ClockLines(int position) const {
    std::array<std::string, 2> lines;
    if (!m_controller || (m_pos.mode != ViewMode::idle && m_pos.mode != ViewMode::game_running))
        return lines;
    const int side = SideAt(position);
    const bool wide = m_size >= 1;
    // A running or suspended game shows the live clock. Otherwise only the second line is filled,
    // from the record, and DrawClock skips the empty first one.
    if (m_pos.mode == ViewMode::game_running || m_suspended_game)
        lines = BanGameClockLines(m_controller->GetClock(side), wide);
    else
        lines[1] = BanRecordClockLine(m_controller->record(), m_pos.ply, side == m_pos.side, wide);
    return lines;
}

// Accepts either another record, which is copied into the controller's, or the controller's own,
// which is kept and only repositioned. A missing or unmatched node shows the root.
bool CBanPainter::SetKifu(const kifu_tree& record, const kifu_node* node) {
    if (!m_controller)
        return false;
    m_suspended_game = false;
    kifu_tree& own = m_controller->record();
    kifu_node* shown = &own.root();
    if (&record != &own) {
        own.assign(record);
        // The node belongs to the source tree, so its counterpart in the copy is looked up by
        // path. The loaders depend on this, as their tree ends with their call.
        if (node)
            shown = own.node_at_path(record, node);
    } else if (node) {
        shown = const_cast<kifu_node*>(node);
    }
    if (!shown)
        shown = &own.root();
    m_pos.held = BAN_NONE;
    m_pos.drag_x = m_pos.drag_y = m_pos.prev_drag_x = m_pos.prev_drag_y = BAN_NO_DRAG;
    m_pos.names = {own.first_name, own.second_name};
    // Must precede GotoPly, which clamps to last_ply: after a record of 30 plies, a node at ply 80
    // would otherwise be cut to 30.
    m_pos.last_ply = LineEndPly(false);
    GotoPly(own.ply_of(shown));
    return true;
}

// Changes only the line after the shown ply, so the position on display stays valid: at ply 10, a
// = 11 is accepted and a = 10 refused.
bool CBanPainter::SpliceLine(int a, kifu_node* node) {
    if (!m_controller || a <= m_pos.ply || a <= 0 || !NodeAtPly(a) || !node)
        return false;
    kifu_node* parent = NodeAtPly(a - 1);
    if (!parent || !parent->set_next(node))
        return false;
    m_pos.last_ply = LineEndPly(true);
    return true;
}

bool CBanPainter::SelectVariation(int a, int b) {
    if (!m_controller || a <= m_pos.ply || a <= 0 || !NodeAtPly(a))
        return false;
    kifu_node* parent = NodeAtPly(a - 1);
    // The variations at ply a are the children of the node one ply earlier; SpliceLine refuses a
    // null child.
    return parent && SpliceLine(a, parent->child_at(b));
}

// Ply 0 is refused, so the root always survives. With ply 12 shown and a = 10, the view goes back
// to ply 9 before the node is deleted.
bool CBanPainter::DeleteFromPly(int a) {
    if (!m_controller || a <= 0)
        return false;
    kifu_node* node = NodeAtPly(a);
    if (!node)
        return false;
    // The shown node must not be deleted under the controller: show the ply before first.
    if (m_pos.ply >= a)
        GotoPly(a - 1);
    m_controller->record().delete_node(node);
    m_pos.last_ply = LineEndPly(true);
    if (m_pos.ply > m_pos.last_ply)
        m_pos.ply = m_pos.last_ply;
    return true;
}

bool CBanPainter::LoadKifuText(const std::string& text) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    // An unrecognised text returns here, before the current record has been touched.
    if (read_kifu_text(text, tree, shown) == kifu_format::none)
        return false;
    return SetKifu(tree, shown);
}

namespace {

// Reads a record file with one filter into a fresh record and shows it; false, changing nothing, when it fails.
bool LoadWith(CBanPainter& painter, kifu_filter&& filter, const std::string& path) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    return filter.read_file(path, tree, shown) && painter.SetKifu(tree, shown);
}

}  // namespace

bool CBanPainter::LoadCsa(const std::string& path) { return LoadWith(*this, csa_filter{}, path); }
bool CBanPainter::LoadKif(const std::string& path) { return LoadWith(*this, kaki_kifu_filter{}, path); }
bool CBanPainter::LoadKi2(const std::string& path) { return LoadWith(*this, kaki_ki2_filter{}, path); }

bool CBanPainter::LoadKifuFile(const std::string& path) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    // Only a first ".dat" that ends the path names stored-scrambled data.
    const std::size_t dat = path.find(".dat");
    // "a.dat" matches, since 1 + 4 is its length of 5. "my.data.dat" does not: the first hit is at
    // 2, and 2 + 4 is not 11, so it is read as an ordinary file.
    if (dat != std::string::npos && dat + 4 == path.size()) {
        std::string bytes;
        if (!ReadScrambledFile(path, bytes))
            return false;
        kaki_kifu_filter filter;
        if (!filter.read(decode_record_bytes(bytes), tree, shown))
            return false;
        return SetKifu(tree, shown);
    }
    return LoadWith(*this, kaki_kifu_filter{}, path);
}

bool CBanPainter::SaveCsa(const std::string& path) {
    if (!m_controller)
        return false;
    csa_filter filter;
    return filter.write_file(path, m_controller->record(), m_controller->current_node());
}

bool CBanPainter::SaveKif(const std::string& path) {
    if (!m_controller)
        return false;
    kaki_kifu_filter filter;
    return filter.write_file(path, m_controller->record(), m_controller->current_node());
}

bool CBanPainter::SavePosition(const std::string& path) {
    if (!m_controller)
        return false;
    csa_filter filter;
    return filter.write_position_file(path, m_controller->record(), m_controller->current_node());
}

// Takes over only the pieces and the side to move; ply, last ply and last moves keep their values.
void CBanPainter::ShowEngineBoard() {
    if (!m_controller)
        return;
    piece_list list;
    m_controller->board().get_position(list);
    m_pos.SetPosition(m_controller->board().side(), list);
}
