/*
 * Paints into an in-memory QImage with QPainter and writes the result out as a BMP. A portrait
 * turns its key into one hue and offsets every other background colour from it, while a season
 * title has a fixed size and palette. The two functions share no state, and each returns false
 * when the save fails.
 */
#include "viewing_pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// A stable hue from the key, so a player keeps her colours from build to build.
int hue_of(const std::string& key) {
    unsigned h = 2166136261u;
    for (unsigned char c : key)
        h = (h ^ c) * 16777619u;
    // The remainder is taken while the value is unsigned, so the hue stays within 0 to 359;
    // casting first could make it negative.
    return static_cast<int>(h % 360);
}

}  // namespace

bool MakePortrait(const std::string& path, const std::string& key, const std::string& initials, int width,
                  int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const int hue = hue_of(key);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv(hue, 60, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 120, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), sky);
    // Rings around a centre above the middle, like a head and shoulders seen from far away.
    const QPointF centre(width / 2.0, height * 0.42);
    // Largest ring first, radius 0.45 of the width down to 0.09, or the big ones would cover the
    // small.
    for (int i = 5; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((hue + 25 * i) % 360, 90 + 20 * i, 240 - 12 * i, 170));
        p.drawEllipse(centre, width * 0.09 * i, width * 0.09 * i);
    }
    QPainterPath shoulders;
    shoulders.moveTo(0, height);
    // With both control points at 0.72 the curve peaks at about 0.79 of the height.
    shoulders.cubicTo(width * 0.1, height * 0.72, width * 0.9, height * 0.72, width, height);
    p.fillPath(shoulders, QColor::fromHsv((hue + 180) % 360, 110, 120));
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(height / 4);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    // Centring in the top 84% puts the initials at 0.42 of the height, the rings' centre.
    p.drawText(QRect(0, 0, width, static_cast<int>(height * 0.84)), Qt::AlignCenter, QString::fromStdString(initials));
    p.end();
    return image.save(QString::fromStdString(path), "BMP");
}

bool MakeSeasonTitle(const std::string& path, const std::string& line1, const std::string& line2) {
    QImage image(360, 100, QImage::Format_RGB32);
    QLinearGradient band(0, 0, 360, 0);
    band.setColorAt(0, QColor(120, 30, 60));
    band.setColorAt(1, QColor(230, 140, 170));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), band);
    p.setPen(QPen(QColor(255, 240, 200), 2));
    p.drawRect(4, 4, 351, 91);
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 10, 360, 44), Qt::AlignCenter, QString::fromStdString(line1));
    // The painter holds its own copy of the font, so the new size needs another setFont.
    font.setPixelSize(20);
    p.setFont(font);
    p.drawText(QRect(0, 54, 360, 34), Qt::AlignCenter, QString::fromStdString(line2));
    p.end();
    return image.save(QString::fromStdString(path), "BMP");
}
