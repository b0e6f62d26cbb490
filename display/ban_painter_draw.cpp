// CBanPainter: turning the display state into pixels (full and partial repaints, hands, box, labels, shadows,
// lesson arrows).
#include "display/ban_painter.h"

#include "game/think_controller.h"
#include "platform/text_encoding.h"
#include "records/kifu_tree.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Lesson arrow colours by the move's mark kind 0..3 (kind 4 draws none).
const QColor kArrowColours[4] = {QColor(0, 0, 255), QColor(200, 200, 100), QColor(255, 0, 0), QColor(255, 255, 255)};

// Text drawn with its top-left at the point, as the layouts place every text.
void TextAt(QPainter& p, int x, int y, const QString& text) {
    // The rectangle form of drawText puts the top of the text at y, where the point form would put
    // its baseline there. The 4000 by 400 box is only room enough not to limit the text; nothing
    // is aligned to its far edges.
    p.drawText(QRect(x, y, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// Factor of a shadow darkness: 256 leaves a pixel as it is.
inline int ShadeFactor(int darkness) { return 256 - ((darkness * 150) >> 8); }

}  // namespace

// The sheet holds 20 entries side by side in two bands of four rows, and SheetRow picks the row
// inside the band. Entry 27, for example, is column 7 in the band that starts at row 4. The guards
// on kind and entry keep the source rectangle on a real cell of the sheet.
void CBanPainter::DrawPiece(int x, int y, int kind, int owner_drawn, int entry, bool top_strip, QImage* target) {
    if (kind < KING || kind > TOKIN || entry < 0 || entry >= 40 || m_pieceSheet.isNull())
        return;
    QImage* to = target ? target : &m_tmpBanDC;
    if (to->isNull())
        return;
    const BanLayout& l = *m_layout;
    // A shadow image is piece_height + 10 rows tall, so it reaches this many rows into the square
    // below its own. With pieces and squares of equal height that is 10 rows. SquareRect and
    // ComposeShadows use the same figure, and the three must stay equal.
    const int h = top_strip ? l.piece_height - l.square_height + 10 : l.piece_height;
    const QRect from((entry % 20) * l.piece_width, (4 * (entry / 20) + SheetRow(kind, owner_drawn)) * l.piece_height,
                     l.piece_width, h);
    QPainter p(to);
    p.drawImage(QPoint(x, y), m_pieceSheet, from);
}

// Partial repaint of one square: the background copy wipes the old piece, highlight and shadow,
// then whatever stands there now is drawn again. The result carries no shadows yet; ComposeShadows
// adds them afterwards. An empty rectangle means nothing was touched.
QRect CBanPainter::SquareRect(int file, int rank, bool strip) {
    const BanLayout& l = *m_layout;
    const int strip_h = l.piece_height - l.square_height + 10;
    if (file < 1 || file > 9)
        return {};
    // Ranks 0 and 10 are not squares, but SquareArea asks for them when it steps one below the
    // bottom row: 10 upright, 0 when flipped. The opposite edge has nothing to clear and returns
    // empty.
    if (rank == 0 || rank == 10) {
        // Below the board's bottom edge only a shadow can fall: the strip there is cleared.
        const bool below_bottom = m_pos.flipped ? rank == 0 : rank == 10;
        if (!strip || !below_bottom)
            return {};
        const QPoint c = Cell(file, m_pos.flipped ? 1 : 9);
        const QRect r(c.x(), c.y() + l.square_height, l.piece_width, 10);
        if (!Copy(m_tmpBanDC, m_background, r))
            ReportFailure("Error: m_tmpBanDC.BitBlt()");
        return r;
    }
    if (rank < 0 || rank > 10)
        return {};
    const QPoint c = Cell(file, rank);
    const QRect r(c.x(), c.y(), l.square_width, strip ? strip_h : l.square_height);
    if (!Copy(m_tmpBanDC, m_background, r)) {
        ReportFailure("Error: m_tmpBanDC.BitBlt()");
        return r;
    }
    // The held piece is not reported here, so its square comes out as bare background while it
    // floats.
    const int e = ShownEntryAt(file, rank);
    if (e == BAN_NONE)
        return r;
    const piece_entry& piece = m_pos.pieces[e];
    if (!is_null_move(m_pos.last_move) && move_to(m_pos.last_move) == make_square(file, rank)) {
        // Inside the square's own rectangle, as the whole board draws it: the grid lines stay theirs, and a
        // later redraw of the square clears all of it.
        QPainter p(&m_tmpBanDC);
        p.fillRect(HighlightRect(c).intersected(r), QColor::fromRgb(kHighlight));
    }
    // The highlight's painter has gone out of scope by now. DrawPiece opens its own painter on the
    // same image, and Qt allows only one active painter per image.
    DrawPiece(c.x(), c.y(), piece.kind, OwnerDrawn(piece.owner), e, strip);
    return r;
}

QRect CBanPainter::HighlightRect(const QPoint& cell) const {
    const BanLayout& l = *m_layout;
    // Size 3 gives up one more row than the other sizes. For a square 54 high the highlight is 51
    // rows at size 3 and 52 otherwise, starting one row below the cell's top.
    const int h = m_size == 3 ? l.square_height - 3 : l.square_height - 2;
    return QRect(cell.x(), cell.y() + 1, l.square_width - 2, h);
}

// The strip below is repainted as well because the shadow of this square's piece falls on it. Left
// alone, it would keep the old shadow and be darkened a second time by the next ComposeShadows.
// "Below" is meant on screen, hence rank - 1 when flipped.
QRect CBanPainter::SquareArea(int file, int rank) {
    const QRect own = SquareRect(file, rank, false);
    const QRect below = SquareRect(file, m_pos.flipped ? rank - 1 : rank + 1, true);
    return own.united(below);
}

QRect CBanPainter::DrawHand(int position) {
    const BanLayout& l = *m_layout;
    // The lower area is stored by its top-left corner and the upper one by its bottom-right
    // corner, so the upper one subtracts its size.
    const QRect area = position == 0
                           ? QRect(l.hand_origin.x, l.hand_origin.y, l.hand_width, l.hand_height)
                           : QRect(l.upper_hand_corner.x - l.hand_width, l.upper_hand_corner.y - l.hand_height,
                                   l.hand_width, l.hand_height);
    if (!Copy(m_tmpBanDC, m_background, area)) {
        ReportFailure("Error: m_tmpBanDC.BitBlt()");
        return area;
    }
    const int side = SideAt(position);
    // The direction of the pieces follows the place in the window, not the owner: the lower hand
    // is drawn as the first player's even when flipping puts the second player there.
    const int owner_drawn = position == 0 ? FIRST : SECOND;
    for (int m = 1; m <= 7; ++m) {
        // The upper hand is walked from kind 7 down to 1, the reverse of the lower one. The order
        // decides which piece lies on top where images overlap.
        const int k = position == 0 ? m : 8 - m;
        const std::vector<int>& list = m_pos.hands[k - side * 8];
        const int n = static_cast<int>(list.size());
        // Hand indexes and piece kinds are numbered differently. Rook, bishop and gold are mapped
        // by name; for the remaining indexes the kind is twice the index.
        const int kind = k == H_ROOK ? ROOK : k == H_BISHOP ? BISHOP : k == H_GOLD ? GOLD : k * 2;
        for (int j = 0; j < n; ++j) {
            const QPoint at = HandPiecePoint(position, k, j, n);
            DrawPiece(at.x(), at.y(), kind, owner_drawn, list[static_cast<std::size_t>(j)], false);
        }
    }
    return area;
}

QPoint CBanPainter::HandPiecePoint(int position, int k, int j, int n) const {
    const BanLayout& l = *m_layout;
    const int pw = l.piece_width, ph = l.piece_height;
    const BanRect& slot = l.hand_slots[position][k];
    // Spreads n pieces so that the outer two touch the ends of the slot: a slot 100 wide with
    // pieces 40 wide and n = 4 gives a step of 20. A single piece has no gap to divide by, so its
    // step is 0. The width is taken as an absolute value because the upper slot runs from right to
    // left.
    int step = n >= 2 ? (std::abs(slot.right - slot.left) - pw) / (n - 1) : 0;
    // Two or three pawns lie edge to edge instead of being spread over the whole slot.
    if (k == H_PAWN && (n == 2 || n == 3))
        step = pw;
    int left = slot.left, top = slot.top;
    // The upper hand's slot is stored turned: its (left, top) is the far corner.
    if (position == 1) {
        step = -step;
        left -= pw;
        top -= ph;
    }
    // Piece 0 is farthest from the slot's start and the last piece sits on it. With left = 10,
    // step = 20 and n = 4 the pieces land at 70, 50, 30 and 10, and each later one covers part of
    // the one before. In the upper hand the negative step mirrors this.
    return {left + (n - 1) * step - j * step, top};
}

QRect CBanPainter::DrawPieceBox() {
    const BanLayout& l = *m_layout;
    // Without a box picture there is no area to report, and the pieces in the box are not drawn
    // either.
    if (m_boxImage.isNull())
        return {};
    const QRect area(l.box_origin.x, l.box_origin.y, m_boxImage.width(), m_boxImage.height());
    {
        QPainter p(&m_tmpBanDC);
        p.drawImage(area.topLeft(), m_boxImage);
    }
    for (int k = 0; k < 8; ++k) {
        const std::vector<int>& list = m_pos.box[static_cast<std::size_t>(k)];
        const int n = static_cast<int>(list.size());
        const BanRect& cell = l.box_cells[static_cast<std::size_t>(k)];
        // Same spreading as in HandPiecePoint, but box cells are stored left to right at any flip,
        // so no sign change is needed.
        const int step = n >= 2 ? (cell.right - l.piece_width - cell.left) / (n - 1) : 0;
        for (int j = 0; j < n; ++j) {
            const int e = list[static_cast<std::size_t>(j)];
            // Box pieces are shown unpromoted and facing as the first player's, whatever kind and
            // owner the entry still records.
            DrawPiece(cell.left + (n - 1) * step - j * step, cell.top, unpromoted_kind(m_pos.pieces[e].kind), FIRST, e,
                      false);
        }
    }
    return area;
}

// The labels become part of m_background, so each later copy from it brings them back without
// drawing text. They cannot be erased on their own: after a flip the board picture has to be
// loaded again before this runs.
void CBanPainter::DrawCoordinates() {
    if (!m_settings->dansuji || m_background.isNull())
        return;
    static const char* const digits[9] = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};
    static const char* const kanji[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    // Offsets by size that the layouts were drawn for: digits (dx, dy), kanji (dx, dy); upright, then flipped.
    static constexpr int upright[4][4] = {{3, 3, 0, 0}, {2, 3, 0, 0}, {0, 0, 0, 0}, {-2, -4, 0, -4}};
    static constexpr int turned[4][4] = {{1, 0, 7, 0}, {2, 0, 5, -1}, {0, 0, 2, 0}, {0, 0, -2, -4}};
    const BanLayout& l = *m_layout;
    const int ox = l.board_origin.x, oy = l.board_origin.y, sw = l.square_width, sh = l.square_height;
    // m_size indexes these tables directly and must stay within 0..3.
    const int* d = m_pos.flipped ? turned[m_size] : upright[m_size];
    QPainter p(&m_background);
    p.setFont(m_label_font);
    p.setPen(Qt::black);
    for (int k = 1; k <= 9; ++k) {
        int dx, dy, kx, ky;
        if (!m_pos.flipped) {
            // Files run from right to left, each label starting 6 pixels left of its column's
            // centre before the size offset. With squares 40 wide, file 1 is at ox + 334 and file
            // 9 at ox + 14.
            dx = ox + (19 * sw) / 2 - 6 - k * sw + d[0];
            dy = oy - 13 + d[1];
            kx = ox + 9 * sw + 1 + d[2];
            ky = oy - sh / 2 - 5 + k * sh + d[3];
        } else {
            // Flipped, file 1 is leftmost and the digits go under the board; the rank labels move
            // to the left edge with rank 1 at the bottom.
            dx = ox - sw / 2 - 6 + k * sw + d[0];
            dy = oy + 9 * sh + 2 + d[1];
            kx = ox - 13 + d[2];
            ky = oy + (19 * sh) / 2 - 5 - k * sh + d[3];
        }
        TextAt(p, dx, dy, QString::fromUtf8(digits[k - 1]));
        TextAt(p, kx, ky, QString::fromUtf8(kanji[k - 1]));
    }
}

// Returning 0 for no entry or a point outside the cell lets ComposeShadows ask about empty
// neighbours without checks of its own.
int CBanPainter::ShadowAt(int entry, int x, int y) const {
    const BanLayout& l = *m_layout;
    if (entry == BAN_NONE || x < 0 || x >= l.piece_width || y < 0 || y >= l.piece_height + 10 ||
        m_shadowSheet.isNull())
        return 0;
    const piece_entry& p = m_pos.pieces[entry];
    const int row = 4 * (entry / 20) + SheetRow(p.kind, OwnerDrawn(p.owner));
    // Shadow cells are 10 rows taller than piece cells, so the row offset differs from InPieceBody
    // although the column and row numbers match.
    return m_shadowSheet.constScanLine(row * (l.piece_height + 10) + y)[(entry % 20) * l.piece_width + x];
}

bool CBanPainter::InPieceBody(int entry, int x, int y) const {
    const BanLayout& l = *m_layout;
    if (entry == BAN_NONE || x < 0 || x >= l.piece_width || y < 0 || y >= l.piece_height || m_pieceSheet.isNull())
        return false;
    const piece_entry& p = m_pos.pieces[entry];
    const int row = 4 * (entry / 20) + SheetRow(p.kind, OwnerDrawn(p.owner));
    const QRgb px = reinterpret_cast<const QRgb*>(m_pieceSheet.constScanLine(row * l.piece_height + y))
        [(entry % 20) * l.piece_width + x];
    // Partly transparent edge pixels count as body too, so they are not darkened.
    return qAlpha(px) != 0;
}

// Darkens the pixels already in m_tmpBanDC, so the region must have been freshly drawn and must be
// passed over just once. At full darkness the factor is 107: a channel of 200 becomes 83, and a
// second pass would make it 34.
void CBanPainter::ComposeShadows(int file, int rank, bool strip) {
    if (!m_settings->komakage || m_tmpBanDC.isNull() || file < 1 || file > 9 || rank < 1 || rank > 9)
        return;
    const BanLayout& l = *m_layout;
    const int pw = l.piece_width, ph = l.piece_height, sh = l.square_height;
    const int strip_h = ph - sh + 10;
    const QPoint c = Cell(file, rank);
    const int own = ShownEntryAt(file, rank);
    const int above = ShownEntryAt(file, m_pos.flipped ? rank + 1 : rank - 1);
    const int below = ShownEntryAt(file, m_pos.flipped ? rank - 1 : rank + 1);
    // With strip the work ends at the cell's lower edge, and the band below is left to the square
    // under it. Without strip it goes on to the end of the own shadow, which covers the rows
    // SquareArea has just cleared.
    const int bottom = strip ? sh : ph + 10;
    for (int y = 0; y < bottom; ++y) {
        const int py = c.y() + y;
        // The pixels are written through raw row pointers, so rows and columns outside the image
        // have to be skipped here.
        if (py < 0 || py >= m_tmpBanDC.height())
            continue;
        QRgb* line = reinterpret_cast<QRgb*>(m_tmpBanDC.scanLine(py));
        for (int x = 0; x < pw; ++x) {
            const int px = c.x() + x;
            if (px < 0 || px >= m_tmpBanDC.width())
                continue;
            int g;
            if (y < strip_h) {
                // The top of the own shadow and the lower end of the shadow from the square above; the own
                // piece's body stays as it is.
                if (InPieceBody(own, x, y))
                    continue;
                // The shadow cell of the piece above starts one square higher, so its row here is
                // sh + y. Where two shadows overlap the darker one wins instead of both
                // multiplying: factors 200 and 180 give 180.
                g = std::min(ShadeFactor(ShadowAt(own, x, y)), ShadeFactor(ShadowAt(above, x, sh + y)));
            } else if (y < sh) {
                g = ShadeFactor(ShadowAt(own, x, y));
            } else {
                // The band below the cell: the shadow of the piece below and the lower end of the own shadow.
                if (InPieceBody(below, x, y - sh))
                    continue;
                g = std::min(ShadeFactor(ShadowAt(below, x, y - sh)), ShadeFactor(ShadowAt(own, x, y)));
            }
            // Darkness 0 and 1 both round to a factor of 256, so those pixels need no write.
            if (g >= 256)
                continue;
            const QRgb v = line[px];
            line[px] = qRgb((qRed(v) * g) >> 8, (qGreen(v) * g) >> 8, (qBlue(v) * g) >> 8);
        }
    }
}

// Draws one arrow per continuation of the current node, over whatever m_tmpBanDC holds, so it has
// to come after the pieces and shadows.
void CBanPainter::DrawLessonArrows() {
    if (m_pos.mode != ViewMode::lesson || !m_settings->kouzaarrow || !m_controller || !m_controller->current_node() ||
        m_tmpBanDC.isNull())
        return;
    const BanLayout& l = *m_layout;
    const int sw = l.square_width, sh = l.square_height;
    QPainter p(&m_tmpBanDC);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    for (const kifu_node* child : m_controller->current_node()->children()) {
        const int mark = child->markup_kind;
        // Besides leaving out unmarked moves, this keeps the index inside kArrowColours.
        if (mark < 0 || mark > 3)
            continue;
        const move_word m = child->engine_move();
        if (is_null_move(m) || !is_playing_square(move_to(m)))
            continue;
        p.setPen(QPen(kArrowColours[mark], 10, Qt::SolidLine));
        const QPoint to_cell = Cell(file_of(move_to(m)), rank_of(move_to(m)));
        const QPointF to(to_cell.x() + sw / 2 + 1, to_cell.y() + sh / 2 + 1);
        QPointF from;
        // From-values below 2 are not board squares; they mean a drop.
        if (move_from(m) >= 2) {
            const QPoint c = Cell(file_of(move_from(m)), rank_of(move_from(m)));
            from = QPointF(c.x() + sw / 2 + 1, c.y() + sh / 2 + 1);
        } else {
            // A drop starts at the slot of its kind in the mover's hand.
            const int mover = m_pos.side;
            const int q = PositionOf(mover);
            const BanRect& slot = l.hand_slots[q][hand_index_of(move_kind(m))];
            // The upper slot is stored by its far corner, so the piece size is taken off as in
            // HandPiecePoint.
            const int left = q == 1 ? slot.left - l.piece_width : slot.left;
            const int top = q == 1 ? slot.top - l.piece_height : slot.top;
            from = QPointF(left + sw / 2, top + sh / 2);
        }
        const double radius = sh / 2;
        p.drawEllipse(from, radius, radius);
        const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
        // The shaft starts on the circle's edge, so the ring around the origin stays open.
        const QPointF start(from.x() + radius * std::cos(angle), from.y() + radius * std::sin(angle));
        p.drawLine(start, to);
        // Turning 150 degrees from the direction of travel points each barb back at 30 degrees to
        // the shaft. For an arrow pointing right with its tip at (100, 100), the barbs end near
        // (83, 90) and (83, 110).
        for (double turn : {-150.0, 150.0}) {
            const double a = angle + turn * M_PI / 180.0;
            p.drawLine(to, QPointF(to.x() + 20 * std::cos(a), to.y() + 20 * std::sin(a)));
        }
    }
}

void CBanPainter::DrawNames(QPainter& p) {
    const BanLayout& l = *m_layout;
    const std::string first = "▲" + sjis_truncate(m_pos.names[0], 21);
    const std::string second = "△" + sjis_truncate(m_pos.names[1], 21);
    // The marks ▲ and △ stay with their players; a flip only swaps the places where the two names
    // are drawn.
    const int q_first = m_pos.flipped ? 1 : 0;
    p.setFont(m_font);
    p.setPen(Qt::black);
    TextAt(p, l.name_points[q_first].x, l.name_points[q_first].y, QString::fromStdString(first));
    TextAt(p, l.name_points[1 - q_first].x, l.name_points[1 - q_first].y, QString::fromStdString(second));
}

void CBanPainter::DrawFace(QPainter& p) {
    // A loaded picture is not enough: the setting must be on and the controller must have a style
    // key.
    if (m_faceImage.isNull() || !m_settings->kao || !m_controller || m_controller->GetStyleKey().empty())
        return;
    p.drawImage(QPoint(m_layout->face_origin.x, m_layout->face_origin.y), m_faceImage);
}

// Builds the picture from the bottom up. Shadows follow the pieces because they skip piece bodies
// and darken what lies around them, and arrows come last so that no shadow falls on them. If the
// first copy fails, nothing is shown and the old picture stays.
void CBanPainter::Redraw() {
    const QRect screen = m_tmpBanDC.rect();
    if (!Copy(m_tmpBanDC, m_background, screen)) {
        ReportFailure("Error: m_tmpBanDC.BitBlt()");
        return;
    }
    if (!is_null_move(m_pos.last_move) && is_playing_square(move_to(m_pos.last_move))) {
        const QPoint c = Cell(file_of(move_to(m_pos.last_move)), rank_of(move_to(m_pos.last_move)));
        QPainter p(&m_tmpBanDC);
        p.fillRect(HighlightRect(c), QColor::fromRgb(kHighlight));
    }
    for (int file = 1; file <= 9; ++file)
        for (int rank = 1; rank <= 9; ++rank) {
            const int e = ShownEntryAt(file, rank);
            if (e == BAN_NONE)
                continue;
            const QPoint c = Cell(file, rank);
            DrawPiece(c.x(), c.y(), m_pos.pieces[e].kind, OwnerDrawn(m_pos.pieces[e].owner), e, false);
        }
    DrawHand(0);
    DrawHand(1);
    {
        // This painter is confined to its block because DrawPieceBox and DrawLessonArrows open
        // their own on the same image.
        QPainter p(&m_tmpBanDC);
        DrawFace(p);
        if (m_pos.mode != ViewMode::board_edit)
            DrawNames(p);
    }
    if (m_pos.mode == ViewMode::board_edit)
        DrawPieceBox();
    // Every square's shadows; only the bottom row on screen also darkens the band below the board, so that no
    // band is darkened twice (also when flipped).
    const int bottom_rank = m_pos.flipped ? 1 : 9;
    for (int file = 1; file <= 9; ++file)
        for (int rank = 1; rank <= 9; ++rank)
            ComposeShadows(file, rank, rank != bottom_rank);
    DrawLessonArrows();
    // The clocks go only into the second image, so this copy has to come before DrawClock or it
    // would wipe them. m_tmpBanDC stays free of clocks for later partial repaints.
    if (!Copy(m_tmpBanDC2, m_tmpBanDC, screen))
        ReportFailure("Error: m_tmpBanDC2.BitBlt()");
    DrawClock();
    if (m_destination && !Copy(*m_destination, m_tmpBanDC2, screen))
        ReportFailure("Error: pdestdc->BitBlt()");
    UpdateWindow(screen, false);
}

void CBanPainter::BlitToWindow(const QRect& rect) {
    // Having no destination is accepted silently; only a copy that fails with one present is
    // reported.
    if (!m_destination || !Copy(*m_destination, m_tmpBanDC2, rect)) {
        if (m_destination)
            ReportFailure("Error: pdestdc->BitBlt()");
        return;
    }
    UpdateWindow(rect, false);
}

// The source has no clock panels, so a rectangle that reached into one would blank that part until
// the next DrawClock.
void CBanPainter::ShowArea(const QRect& rect) {
    if (rect.isEmpty())
        return;
    if (!Copy(m_tmpBanDC2, m_tmpBanDC, rect))
        ReportFailure("Error: m_tmpBanDC2.BitBlt()");
    if (m_destination && !Copy(*m_destination, m_tmpBanDC2, rect))
        ReportFailure("Error: pdestdc->BitBlt()");
    const int ph = m_layout->piece_height;
    // Only the repaint request grows, not the copied area. A rectangle at (100, 30) with pieces 50
    // high asks from (50, 0): setLeft and setTop move just that edge, so the right and bottom stay
    // put.
    QRect grown = rect.adjusted(-ph, -ph, ph, ph);
    grown.setLeft(std::max(0, grown.left()));
    grown.setTop(std::max(0, grown.top()));
    UpdateWindow(grown, false);
}

// The order matters: SquareArea clears the pixels, ComposeShadows darkens them once, and the
// arrows are drawn again because clearing cut away any part that crossed the square.
QRect CBanPainter::RefreshSquareArea(int file, int rank) {
    const QRect area = SquareArea(file, rank);
    ComposeShadows(file, rank, false);
    DrawLessonArrows();
    ShowArea(area);
    return area;
}
