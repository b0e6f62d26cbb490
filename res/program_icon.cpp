#include "res/program_icon.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

QImage program_icon_image(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // A shogi piece: a pentagon pointing up, light wood with a dark edge.
    QPolygonF piece({QPointF(32, 3), QPointF(52, 14), QPointF(58, 61), QPointF(6, 61), QPointF(12, 14)});
    p.setPen(QPen(QColor(0x6e, 0x4b, 0x1f), 3));
    p.setBrush(QColor(0xf0, 0xd0, 0x90));
    p.drawPolygon(piece);
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x10, 0x00));
    p.drawText(QRectF(0, 14, 64, 46), Qt::AlignCenter, QString::fromUtf8("疾"));
    p.end();
    return image;
}
