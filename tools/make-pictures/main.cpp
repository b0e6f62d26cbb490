// make-pictures <folder>: draws every picture the board window loads, with QPainter, into <folder>: the boards
// and piece boxes of the four sizes in two styles, five piece sets (pieces, masks, shadows, red promoted
// variants), the faces of the play styles' opponents and of the characters, the teachers' portraits and the
// trophies. Needs the IPA fonts; exits 1 with a message without them. make-pictures --icons <folder> <name> draws
// the program icon into an icon theme folder.
#include "display/ban_layout.h"
#include "display/ban_pictures.h"
#include "challenge_pictures.h"
#include "tools/make-pictures/characters.h"
#include "res/program_icon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>
#include <cstdio>
#include <string>

namespace {

const QString kGothic = "IPAGothic";
const QString kMincho = "IPAMincho";

struct PieceStyle {
    QString font;
    bool bold;
    QColor wood;
    QColor edge;
    int grain;       // strength of the grain lines, 0 none
    bool one_char;   // one character a piece ("一文字")
};

// Five looks: calligraphy on boxwood, bold on honey wood, gothic with a dark rim, burl wood, one character.
const PieceStyle kPieceStyles[kBanPieceStyles] = {
    {kMincho, false, QColor(242, 210, 146), QColor(150, 110, 50), 10, false},
    {kMincho, true, QColor(226, 182, 108), QColor(120, 80, 30), 14, false},
    {kGothic, false, QColor(246, 222, 170), QColor(70, 40, 10), 6, false},
    {kMincho, false, QColor(214, 160, 92), QColor(110, 60, 20), 40, false},
    {kGothic, true, QColor(250, 232, 190), QColor(140, 100, 50), 8, true},
};

// Face text by kind (1..15). The set's two kings differ: entry 0 (the first player's at the start) is 玉, entry 1
// 王, and each keeps its face on both sides of a flipped board.
QString PieceText(int kind, int entry, bool one_char) {
    switch (kind) {
    case 1: return one_char ? (entry == 1 ? "王" : "玉") : (entry == 1 ? "王将" : "玉将");
    case 2: return one_char ? "飛" : "飛車";
    case 3: return one_char ? "龍" : "龍王";
    case 4: return one_char ? "角" : "角行";
    case 5: return one_char ? "馬" : "龍馬";
    case 7: return one_char ? "金" : "金将";
    case 8: return one_char ? "銀" : "銀将";
    case 9: return "全";
    case 10: return one_char ? "桂" : "桂馬";
    case 11: return "圭";
    case 12: return one_char ? "香" : "香車";
    case 13: return "杏";
    case 14: return one_char ? "歩" : "歩兵";
    case 15: return "と";
    default: return {};
    }
}

int EntryKind(int entry) {
    static constexpr int groups[][2] = {{2, 1}, {4, 2}, {6, 4}, {10, 7}, {14, 8}, {18, 10}, {22, 12}, {40, 14}};
    for (const auto& g : groups)
        if (entry < g[0])
            return g[1];
    return 14;
}

// Larger pieces for the stronger kinds, as on a real set.
double KindScale(int kind) {
    switch (kind) {
    case 1: return 1.0;
    case 2: case 3: case 4: case 5: return 0.97;
    case 7: case 8: case 9: return 0.93;
    case 10: case 11: return 0.90;
    case 12: case 13: return 0.87;
    default: return 0.84;
    }
}

QPainterPath Pentagon(double w, double h) {
    QPainterPath p;
    p.moveTo(w / 2, 0);
    p.lineTo(w * 0.84, h * 0.2);
    p.lineTo(w - 1, h - 1);
    p.lineTo(0, h - 1);
    p.lineTo(w * 0.16, h * 0.2);
    p.closeSubpath();
    return p;
}

// One piece standing upright in a pw x ph cell, transparent around it. Every entry gets its own wood.
QImage DrawPiece(const PieceStyle& style, int pw, int ph, int kind, int entry, bool red) {
    QImage img(pw, ph, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const double s = KindScale(kind);
    const double w = std::round(pw * s), h = std::round(ph * s);
    const QPointF at((pw - w) / 2.0, ph - h);
    QPainter p(&img);
    p.translate(at);
    const QPainterPath shape = Pentagon(w, h);
    QRandomGenerator rng(1000u + static_cast<unsigned>(entry) * 7u + static_cast<unsigned>(kind));
    const int tone = static_cast<int>(rng.bounded(13)) - 6;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(shape, style.wood.lighter(100 + tone));
    p.setClipPath(shape);
    if (style.grain > 0) {
        QColor line = style.wood.darker(110 + style.grain / 2);
        line.setAlpha(60 + style.grain * 3);
        p.setPen(QPen(line, 1));
        const double phase = rng.generateDouble() * 6.28;
        for (double x = -w; x < 2 * w; x += 3 + rng.bounded(3)) {
            QPainterPath g;
            g.moveTo(x, 0);
            for (double y = 0; y <= h; y += 2)
                g.lineTo(x + std::sin(y / h * 3.0 + phase + x * 0.05) * (style.grain > 20 ? 4 : 1.5), y);
            p.drawPath(g);
        }
    }
    p.setClipping(false);
    p.setPen(QPen(style.edge, 1));
    p.drawPath(shape);
    // The face text below the shoulders, one or two characters stacked.
    const QString text = PieceText(kind, entry, style.one_char);
    const bool promoted = kind != 1 && kind != 7 && (kind & 1);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(promoted && red ? QColor(200, 20, 20) : QColor(20, 15, 10));
    const QRectF area(w * 0.14, h * 0.2, w * 0.72, h * 0.76);
    QFont font(style.font);
    font.setBold(style.bold);
    if (text.size() == 1) {
        font.setPixelSize(std::max(8, static_cast<int>(std::min(area.width() * 1.05, area.height() * 0.78))));
        p.setFont(font);
        p.drawText(area, Qt::AlignCenter, text);
    } else {
        const double ch = area.height() / 2;
        font.setPixelSize(std::max(7, static_cast<int>(std::min(area.width() * 0.95, ch * 1.02))));
        p.setFont(font);
        p.drawText(QRectF(area.left(), area.top(), area.width(), ch), Qt::AlignHCenter | Qt::AlignBottom, text.left(1));
        p.drawText(QRectF(area.left(), area.top() + ch, area.width(), ch), Qt::AlignHCenter | Qt::AlignTop, text.mid(1));
    }
    return img;
}

// The shadow of a piece as shown (already turned for the second player): darkness 0..255 in a pw x (ph + 10)
// cell, falling down and to the right, zero under the piece itself.
QImage DrawShadow(const QImage& piece) {
    const int w = piece.width(), h = piece.height() + 10;
    std::vector<int> v(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < w; ++x)
            if (qAlpha(piece.pixel(x, y)) >= 128) {
                const int sx = x + 2, sy = y + 5;
                if (sx < w && sy < h)
                    v[static_cast<std::size_t>(sy * w + sx)] = 255;
            }
    // Two box blurs of radius 2 soften the edge.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> o(v.size(), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0, n = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && xx < w && yy >= 0 && yy < h) {
                            sum += v[static_cast<std::size_t>(yy * w + xx)];
                            ++n;
                        }
                    }
                o[static_cast<std::size_t>(y * w + x)] = sum / n;
            }
        v.swap(o);
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool body = y < piece.height() && qAlpha(piece.pixel(x, y)) >= 128;
            line[x] = body ? 0 : static_cast<uchar>(v[static_cast<std::size_t>(y * w + x)] * 190 / 255);
        }
    }
    return out;
}

QImage ToIndexedGrey(const QImage& grey) {
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(qRgb(i, i, i));
    QImage indexed(grey.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(indexed.scanLine(y), grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
    return indexed;
}

bool Save(const QImage& image, const QString& path) {
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "make-pictures: cannot write %s\n", path.toUtf8().constData());
        return false;
    }
    return true;
}

// One piece set at one size: the twelve files and the six red variants.
bool MakePieceSet(const QString& folder, int size, int style_index) {
    const BanLayout& l = g_ban_layouts[size];
    const PieceStyle& style = kPieceStyles[style_index];
    const QString dir = folder + "/" + QString::fromStdString(BanPieceFolder(size, style_index));
    QDir().mkpath(dir);
    const int fw = BanPieceFileWidth(size);
    for (int red = 0; red < 2; ++red) {
        for (int row = red ? 2 : 0; row < 4; ++row) {
            const bool second = row & 1;
            const bool promoted = row >= 2;
            QImage pieces(fw, BanPieceFileHeight(size, BanSheet::Pieces), QImage::Format_RGB888);
            QImage masks(fw, BanPieceFileHeight(size, BanSheet::Masks), QImage::Format_RGB888);
            QImage shadows(fw, BanPieceFileHeight(size, BanSheet::Shadows), QImage::Format_Grayscale8);
            pieces.fill(Qt::black);
            masks.fill(Qt::black);
            shadows.fill(0);
            QPainter pp(&pieces), pm(&masks), ps(&shadows);
            std::map<int, QImage> shadow_of_kind;  // the outline, and so the shadow, depends on the kind only
            for (int e = 0; e < 40; ++e) {
                const int base = EntryKind(e);
                const int kind = promoted && base != 1 && base != 7 ? base + 1 : base;
                QImage img = DrawPiece(style, l.piece_width, l.piece_height, kind, e, red);
                if (second)
                    img = img.mirrored(true, true);
                const BanCell c = BanEntryCell(e);
                const int x = l.grid_origin.x + c.column * l.piece_width;
                QImage mask(img.size(), QImage::Format_RGB888);
                for (int y = 0; y < img.height(); ++y)
                    for (int xx = 0; xx < img.width(); ++xx)
                        mask.setPixel(xx, y, qAlpha(img.pixel(xx, y)) >= 128 ? 0xffffffu : 0u);
                // On black, so that drawing a piece is "AND mask, OR piece".
                QImage on_black(img.size(), QImage::Format_RGB888);
                on_black.fill(Qt::black);
                {
                    QPainter b(&on_black);
                    b.drawImage(0, 0, img);
                }
                for (int y = 0; y < img.height(); ++y)
                    for (int xx = 0; xx < img.width(); ++xx)
                        if (mask.pixel(xx, y) == 0xff000000u)
                            on_black.setPixel(xx, y, 0u);
                pp.drawImage(x, l.grid_origin.y + c.row * l.piece_height, on_black);
                pm.drawImage(x, l.grid_origin.y + c.row * l.piece_height, mask);
                auto shadow = shadow_of_kind.find(kind);
                if (shadow == shadow_of_kind.end())
                    shadow = shadow_of_kind.emplace(kind, DrawShadow(img)).first;
                ps.drawImage(x, l.grid_origin.y + c.row * (l.piece_height + 10), shadow->second);
            }
            pp.end();
            pm.end();
            ps.end();
            for (const BanPieceFile& f : kBanPieceFiles) {
                if (f.row != row)
                    continue;
                const QString name = dir + QString::fromStdString(BanPieceFileName(f, red));
                const QImage& img = f.sheet == BanSheet::Pieces ? pieces : f.sheet == BanSheet::Masks ? masks : shadows;
                // Masks are two-coloured (1 bit), shadows 8-bit grey, pieces 24-bit.
                const QImage out = f.sheet == BanSheet::Shadows ? ToIndexedGrey(img)
                                   : f.sheet == BanSheet::Masks ? img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                                                                : img;
                if (!Save(out, name))
                    return false;
            }
        }
    }
    return true;
}

void WoodGrain(QPainter& p, const QRect& r, QColor base, unsigned seed, int strength) {
    p.fillRect(r, base);
    QRandomGenerator rng(seed);
    p.save();
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int y = r.top(); y < r.bottom(); y += 2 + static_cast<int>(rng.bounded(4))) {
        QColor c = base.darker(104 + static_cast<int>(rng.bounded(strength)));
        c.setAlpha(90);
        p.setPen(QPen(c, 1));
        QPainterPath g;
        g.moveTo(r.left(), y);
        const double amp = 1.0 + rng.generateDouble() * 2.0, phase = rng.generateDouble() * 6.28;
        for (int x = r.left(); x <= r.right(); x += 6)
            g.lineTo(x, y + amp * std::sin(x * 0.015 + phase));
        p.drawPath(g);
    }
    p.restore();
}

void Background(QPainter& p, const QRect& r, int board_style, int size) {
    if (board_style == 0) {
        // Tatami: woven rush in rows, a dark green border cloth across the middle.
        p.fillRect(r, QColor(196, 198, 132));
        QRandomGenerator rng(7);
        const int step = 3 + size;
        for (int y = r.top(); y < r.bottom(); y += step) {
            p.setPen(QColor(172, 176, 108));
            p.drawLine(r.left(), y, r.right(), y);
            for (int x = r.left() + static_cast<int>(rng.bounded(step)); x < r.right(); x += step * 4) {
                p.setPen(QColor(210, 210, 150));
                p.drawLine(x, y + 1, x + step * 2, y + 1);
            }
        }
        const int band = 6 + 2 * size;
        const int y = r.height() * 3 / 4;
        p.fillRect(QRect(r.left(), y, r.width(), band), QColor(40, 70, 45));
        p.fillRect(QRect(r.left(), y + band / 3, r.width(), 1), QColor(90, 120, 80));
    } else {
        // Carpet: deep red with a small repeating diamond pattern.
        p.fillRect(r, QColor(128, 28, 36));
        const int step = 10 + 4 * size;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(160, 60, 60), 1));
        for (int y = r.top(); y < r.bottom() + step; y += step)
            for (int x = r.left() + ((y / step) % 2) * step / 2; x < r.right() + step; x += step) {
                QPolygon d;
                d << QPoint(x, y - step / 3) << QPoint(x + step / 3, y) << QPoint(x, y + step / 3) << QPoint(x - step / 3, y);
                p.drawPolygon(d);
            }
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}

// A wooden stand with a rim, for the hands and the piece box.
void Stand(QPainter& p, const QRect& r, unsigned seed) {
    p.fillRect(r.adjusted(3, 3, 3, 3), QColor(0, 0, 0, 70));
    WoodGrain(p, r, QColor(200, 150, 80), seed, 20);
    p.setPen(QPen(QColor(110, 70, 30), 2));
    p.drawRect(r.adjusted(1, 1, -1, -1));
}

bool MakeBoard(const QString& folder, int size, int board_style) {
    const BanLayout& l = g_ban_layouts[size];
    QImage img(l.window.right, l.window.bottom, QImage::Format_RGB888);
    QPainter p(&img);
    Background(p, QRect(0, 0, img.width(), img.height()), board_style, size);
    const int ox = l.board_origin.x, oy = l.board_origin.y, sw = l.square_width, sh = l.square_height;
    // The wooden board reaches past the squares far enough for the labels, short of the hand stands.
    const int left = std::min(sw * 35 / 100, ox - l.upper_hand_corner.x - 1);
    const int right = std::min(sw * 35 / 100, l.hand_origin.x - (ox + 9 * sw) - 1);
    const int top = std::min(sh * 35 / 100, oy - 1);
    const QRect wood(ox - left, oy - top, 9 * sw + left + right, 9 * sh + top + sh * 35 / 100);
    p.fillRect(wood.adjusted(4, 4, 4, 4), QColor(0, 0, 0, 90));
    WoodGrain(p, wood, QColor(226, 184, 104), 11u + static_cast<unsigned>(size), 16);
    p.setPen(QPen(QColor(120, 80, 30), 1));
    p.drawRect(wood.adjusted(0, 0, -1, -1));
    // Grid lines one pixel left of and above every cell, so a piece drawn at the cell corner leaves them visible.
    p.setPen(QPen(QColor(30, 20, 10), 1));
    for (int i = 0; i <= 9; ++i) {
        p.drawLine(ox - 1 + i * sw, oy - 1, ox - 1 + i * sw, oy - 1 + 9 * sh);
        p.drawLine(ox - 1, oy - 1 + i * sh, ox - 1 + 9 * sw, oy - 1 + i * sh);
    }
    p.drawRect(ox - 2, oy - 2, 9 * sw + 2, 9 * sh + 2);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(30, 20, 10));
    const double star = std::max(1.8, sw / 16.0);
    for (int i : {3, 6})
        for (int j : {3, 6})
            p.drawEllipse(QPointF(ox - 0.5 + i * sw, oy - 0.5 + j * sh), star, star);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // Hand stands.
    Stand(p, QRect(l.hand_origin.x, l.hand_origin.y, l.hand_width, l.hand_height).adjusted(-3, -3, 3, 3), 21);
    Stand(p, QRect(l.upper_hand_corner.x - l.hand_width, l.upper_hand_corner.y - l.hand_height, l.hand_width,
                   l.hand_height).adjusted(-3, -3, 3, 3), 22);
    // Name plates and clock panels: light, for the dark text drawn over them.
    const int text_px = static_cast<int>(16 * BanScale(size));
    for (int q = 0; q < 2; ++q) {
        const BanRect& c = l.clock_panels[q];
        const QRect plate(l.name_points[q].x - 3, l.name_points[q].y - 2, c.right - c.left + 3, text_px + 5);
        p.fillRect(plate, QColor(248, 242, 222));
        p.setPen(QColor(120, 90, 50));
        p.drawRect(plate.adjusted(0, 0, -1, -1));
        const QRect panel(c.left - 3, c.top - 1, c.right - c.left + 3, c.bottom - c.top + 1);
        p.fillRect(panel, QColor(236, 240, 232));
        p.setPen(QPen(QColor(60, 70, 60), 2));
        p.drawRect(panel.adjusted(1, 1, -1, -1));
    }
    p.end();
    return Save(img, folder + "/" + QString::fromStdString(BanBoardFile(size, board_style)));
}

bool MakeBox(const QString& folder, int size, int board_style) {
    const BanLayout& l = g_ban_layouts[size];
    int w = 0, h = 0;
    for (const BanRect& c : l.rel_box_cells) {
        w = std::max(w, c.right);
        h = std::max(h, c.bottom);
    }
    QImage img(w + 4, h + 4, QImage::Format_RGB888);
    QPainter p(&img);
    WoodGrain(p, img.rect(), board_style ? QColor(150, 90, 50) : QColor(196, 146, 78), 31, 20);
    p.setPen(QPen(QColor(90, 50, 20), 3));
    p.drawRect(img.rect().adjusted(1, 1, -2, -2));
    // The floor of the box, darker, and the lid's name at its top edge.
    const QRect floor(3, l.rel_box_cells[0].top - 2, w - 2, h - l.rel_box_cells[0].top + 3);
    p.fillRect(floor, board_style ? QColor(110, 60, 35) : QColor(160, 110, 55));
    QFont font(kGothic);
    font.setPixelSize(std::max(7, l.rel_box_cells[0].top - 3));
    p.setFont(font);
    p.setPen(QColor(250, 240, 210));
    p.drawText(QRect(0, 1, img.width(), l.rel_box_cells[0].top - 2), Qt::AlignCenter, "駒箱");
    p.end();
    return Save(img, folder + "/" + QString::fromStdString(BanBoxFile(size, board_style)));
}

// The opponent's face for one mood: 2 pleased, 4 calm, 5 worried, 6 troubled.
bool MakeFace(const QString& folder, int size, int key, const char* digit) {
    const BanLayout& l = g_ban_layouts[size];
    const int w = l.window.right - l.face_origin.x - 6;
    const int h = l.name_points[0].y - l.face_origin.y - 6;
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor sky = key == 0 ? QColor(214, 232, 244) : QColor(230, 220, 240);
    p.fillRect(img.rect(), sky);
    const double cx = w / 2.0, cy = h * 0.48, r = std::min(w, h) * 0.3;
    const QColor hair = key == 0 ? QColor(30, 25, 30) : QColor(120, 70, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(hair);
    if (key == 0)
        p.drawRoundedRect(QRectF(cx - r * 1.25, cy - r * 1.2, r * 2.5, r * 2.6), r * 0.8, r * 0.8);
    else
        p.drawEllipse(QPointF(cx, cy - r * 0.1), r * 1.2, r * 1.2);
    p.setBrush(QColor(190, 200, 220));
    p.drawRect(QRectF(cx - r * 1.1, cy + r * 1.05, r * 2.2, h));
    p.setBrush(QColor(250, 224, 200));
    p.drawEllipse(QPointF(cx, cy), r * 0.95, r * 1.05);
    p.setBrush(hair);
    p.drawChord(QRectF(cx - r, cy - r * 1.15, r * 2, r * 1.3), 0, 180 * 16);
    // Flower in the hair: lily of the valley (white) or hydrangea (violet).
    p.setBrush(key == 0 ? QColor(255, 255, 250) : QColor(150, 110, 200));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(cx + r * (0.55 + 0.18 * i), cy - r * (0.85 - 0.12 * i)), r * 0.13, r * 0.13);
    // Eyes and brows, mouth by mood.
    const int mood = digit[0] - '0';
    p.setBrush(QColor(40, 30, 30));
    for (int s : {-1, 1})
        p.drawEllipse(QPointF(cx + s * r * 0.38, cy + r * 0.05), r * 0.1, mood == 2 ? r * 0.06 : r * 0.13);
    QPen line(QColor(60, 30, 30), std::max(1.0, r * 0.06));
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    for (int s : {-1, 1}) {
        const double tilt = mood >= 5 ? 0.12 : mood == 2 ? 0.04 : 0.0;
        p.drawLine(QPointF(cx + s * r * 0.25, cy - r * (0.25 + tilt)), QPointF(cx + s * r * 0.55, cy - r * (0.25 - tilt)));
    }
    DrawFaceMood(p, cx, cy, r, mood, QPointF(0.42, 0.3));
    p.end();
    const QString dir = folder + "/" + kBanFaceStyleKeys[key];
    QDir().mkpath(dir);
    return Save(img, folder + "/" + QString::fromStdString(BanFaceFile(size, std::string(kBanFaceStyleKeys[key]) + "/" + digit)));
}

// The program icon at the icon theme's sizes: folder/NxN/apps/name.png (the installed menu entry's icon).
bool MakeThemeIcons(const QString& folder, const QString& name) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QString("%1/%2x%2/apps").arg(folder).arg(size);
        const QString path = dir + "/" + name + ".png";
        if (!QDir().mkpath(dir) || !program_icon_image(size).save(path, "PNG")) {
            std::fprintf(stderr, "make-pictures: cannot write %s\n", path.toUtf8().constData());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bool icons = argc == 4 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: make-pictures <bmp folder>\n"
                             "       make-pictures --icons <icon theme folder> <icon name>\n");
        return 2;
    }
    const QStringList families = QFontDatabase::families();
    for (const QString& f : {kGothic, kMincho})
        if (!families.contains(f)) {
            std::fprintf(stderr, "make-pictures: the font %s is missing (Debian: fonts-ipafont-gothic, "
                                 "fonts-ipafont-mincho)\n", f.toUtf8().constData());
            return 1;
        }
    if (icons)
        return MakeThemeIcons(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make-pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    for (int size = 0; size < 4; ++size) {
        for (int b = 0; b < kBanBoardStyles; ++b)
            if (!MakeBoard(folder, size, b) || !MakeBox(folder, size, b))
                return 1;
        for (int s = 0; s < kBanPieceStyles; ++s)
            if (!MakePieceSet(folder, size, s))
                return 1;
        for (int key = 0; key < 2; ++key)
            for (const char* digit : kBanFaceDigits)
                if (!MakeFace(folder, size, key, digit))
                    return 1;
    }
    if (!MakeChallengePictures(folder) || !MakeCharacterPictures(folder) || !MakeTeacherPictures(folder) ||
        !MakeTrophyPictures(folder))
        return 1;
    std::printf("make-pictures: %s in %lld ms\n", argv[1], static_cast<long long>(clock.elapsed()));
    return 0;
}
