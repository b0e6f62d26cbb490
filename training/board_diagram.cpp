#include "training/board_diagram.h"

#include "platform/text_encoding.h"
#include "records/kifu_position.h"
#include "records/kifu_tree.h"
#include "training/diagram_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Point sizes at the scale's own dots per inch (the scale is the mean of 1 and dpi / 96).
QFont diagram_font(const char* family, int points, double scale, bool heavy = false) {
    QFont font(QString::fromUtf8(family));
    const double dpi = (2.0 * scale - 1.0) * 96.0;
    font.setPixelSize(std::max(1, static_cast<int>(points * dpi / 72.0 + 0.5)));
    if (heavy)
        font.setWeight(QFont::Black);
    return font;
}

// Draws text turned by 180 degrees with (x, y) as the top-left corner of the unturned text's box, as a
// rotated Windows font places it.
void draw_turned(QPainter& p, int x, int y, const QString& text) {
    p.save();
    p.translate(x, y);
    p.rotate(180);
    p.drawText(0, p.fontMetrics().ascent(), text);
    p.restore();
}

void draw_upright(QPainter& p, int x, int y, const QString& text) { p.drawText(x, y + p.fontMetrics().ascent(), text); }

} // namespace

double DiagramDisplayScale(double dots_per_inch) { return (dots_per_inch / 96.0 + 1.0) * 0.5; }

QImage DrawBoardDiagram(double scale, const kifu_position& position, const kifu_node* node,
                        const std::array<std::string, 2>* names, bool handicap) {
    QImage image(static_cast<int>(316 * scale), static_cast<int>(308 * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::black);

    const QFont caption_font = diagram_font("IPAGothic", 12, scale);
    const QFont piece_font = diagram_font("IPAMincho", 15, scale);
    const QFont heavy_font = diagram_font("IPAGothic", 15, scale, true);
    const QFont hand_font = diagram_font("IPAMincho", 12, scale);

    const int W = static_cast<int>(26 * scale), H = static_cast<int>(28 * scale);
    const int L = static_cast<int>(7 * scale) + static_cast<int>(35 * scale), T = static_cast<int>(12 * scale);

    const std::string caption = DiagramCaption(position, node);
    if (!caption.empty()) {
        p.setFont(caption_font);
        const int width = sjis_width(caption) * QFontMetrics(caption_font).averageCharWidth();
        draw_upright(p, L + (9 * W - width) / 2, T + 9 * H + 15, QString::fromStdString(caption));
    }

    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(L, T, 9 * W + 2, 9 * H + 2);
    p.setPen(QPen(Qt::black, 1));
    for (int x = L; x < L + 9 * W; x += W)
        p.drawLine(x, T, x, T + 9 * H);
    for (int y = T; y < T + 9 * H; y += H)
        p.drawLine(L, y, L + 9 * W, y);

    int heavy_file = 0, heavy_rank = 0;
    if (node && node->kind == node_move && node->move.to.on_board()) {
        heavy_file = node->move.to.file();
        heavy_rank = node->move.to.rank();
    }
    const int nudge = scale > 1.1 ? 2 : 0;
    for (int f = 1; f <= 9; ++f) {
        for (int r = 1; r <= 9; ++r) {
            const int entry = position.at(f, r);
            if (entry < 0)
                continue;
            const kifu_piece& piece = position.piece(entry);
            const int c = 9 - f;
            p.setFont(f == heavy_file && r == heavy_rank ? heavy_font : piece_font);
            const QString ch = QString::fromUtf8(DiagramPieceChar(piece.kind));
            if (piece.owner == 0)
                draw_upright(p, L + c * W + 4 - nudge, T + (r - 1) * H + 5, ch);
            else
                draw_turned(p, L + c * W + W - 3 + nudge, T + (r - 1) * H + H - 4, ch);
        }
    }

    for (int side : {0, -1}) {
        const std::string* name = names ? &(*names)[side == 0 ? 0 : 1] : nullptr;
        const std::vector<std::string> units = DiagramUnits(DiagramHandText(position, side, name, handicap));
        const int n = static_cast<int>(units.size());
        // A column longer than the board and its top margin gets a smaller font, so a full hand stays readable
        // inside the picture.
        QFont column_font = hand_font;
        const int room = T + 9 * H;
        if (n * QFontMetrics(column_font).height() > room)
            column_font.setPixelSize(std::max(1, hand_font.pixelSize() * room / (n * QFontMetrics(hand_font).height())));
        p.setFont(column_font);
        const int line = QFontMetrics(column_font).height();
        if (side == 0) {
            const int x = static_cast<int>(L + 9 * W + 10 * scale);
            int y = T + 9 * H - n * line;
            for (const std::string& u : units) {
                draw_upright(p, x, y, QString::fromStdString(u));
                y += line;
            }
        } else {
            const int x = static_cast<int>(L - 10 * scale);
            int y = T + n * line;
            for (const std::string& u : units) {
                draw_turned(p, x, y, QString::fromStdString(u));
                y -= line;
            }
        }
    }
    p.end();
    return image.copy(0, 0, static_cast<int>(314 * scale), static_cast<int>(306 * scale));
}
