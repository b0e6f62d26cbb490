#include "res/toolbar_icons.h"

#include "res/program_icon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

constexpr int icon_size = 20;

enum class shape { glyph, first, back_play, back, stop, forward, play, last };

struct icon_spec {
    int id;
    shape kind;
    const char* glyph;
    QRgb colour;
};

constexpr icon_spec specs[] = {
    {57601, shape::glyph, "開", 0xffc89a1e}, // open record
    {57603, shape::glyph, "保", 0xff2f6db5}, // save record as
    {40051, shape::glyph, "印", 0xff707070}, // print
    {40034, shape::glyph, "新", 0xff2e8b57}, // new game
    {40035, shape::glyph, "途", 0xff2e8b57}, // game from the shown position
    {40036, shape::glyph, "投", 0xffc0392b}, // resign
    {40037, shape::glyph, "中", 0xffd35400}, // suspend
    {40038, shape::glyph, "待", 0xffd35400}, // take back
    {40040, shape::glyph, "手", 0xff7d3c98}, // next-move hint
    {40039, shape::glyph, "詰", 0xff7d3c98}, // mate check
    {40086, shape::first, nullptr, 0xff34495e},
    {40087, shape::back_play, nullptr, 0xff34495e},
    {40089, shape::back, nullptr, 0xff34495e},
    {40090, shape::stop, nullptr, 0xff34495e},
    {40091, shape::forward, nullptr, 0xff34495e},
    {40092, shape::play, nullptr, 0xff34495e},
    {40093, shape::last, nullptr, 0xff34495e},
    {40075, shape::glyph, "設", 0xff5d6d7e}, // settings
    {40076, shape::glyph, "？", 0xff2f6db5}, // help
};

QPolygonF triangle(double x, bool right) {
    // A 7-pixel-wide triangle starting at x, pointing right or left.
    if (right)
        return QPolygonF({QPointF(x, 4), QPointF(x + 7, 10), QPointF(x, 16)});
    return QPolygonF({QPointF(x + 7, 4), QPointF(x, 10), QPointF(x + 7, 16)});
}

void draw(QPainter& p, const icon_spec& spec) {
    QColor colour = QColor::fromRgba(spec.colour);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (spec.kind) {
    case shape::glyph: {
        p.drawRoundedRect(QRectF(1, 1, 18, 18), 4, 4);
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, icon_size, icon_size), Qt::AlignCenter, QString::fromUtf8(spec.glyph));
        break;
    }
    case shape::first:
        p.drawRect(QRectF(4, 4, 2, 12));
        p.drawPolygon(triangle(7, false));
        break;
    case shape::back_play:
        p.drawPolygon(triangle(3, false));
        p.drawPolygon(triangle(10, false));
        break;
    case shape::back:
        p.drawPolygon(triangle(6, false));
        break;
    case shape::stop:
        p.drawRect(QRectF(5, 5, 10, 10));
        break;
    case shape::forward:
        p.drawPolygon(triangle(7, true));
        break;
    case shape::play:
        p.drawPolygon(triangle(3, true));
        p.drawPolygon(triangle(10, true));
        break;
    case shape::last:
        p.drawPolygon(triangle(6, true));
        p.drawRect(QRectF(14, 4, 2, 12));
        break;
    }
}

} // namespace

QIcon toolbar_icon(int id) {
    QPixmap pixmap(icon_size, icon_size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const icon_spec* found = nullptr;
    for (const icon_spec& s : specs)
        if (s.id == id)
            found = &s;
    if (found) {
        draw(p, *found);
    } else {
        p.setBrush(Qt::gray);
        p.drawRect(QRectF(2, 2, 16, 16));
    }
    p.end();
    return QIcon(pixmap);
}

QIcon program_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(program_icon_image(size)));
    return icon;
}
