// The mate-problem battle's level pictures: a landscape per level whose colours turn with the level, with the
// level's number, drawn with QPainter and saved as Windows bitmaps under the ".dat" names the battle reads.
#include "pictures.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Qt needs a GUI application before fonts and text can be drawn, so both picture makers call this
// first. It is built on the first call, reused afterwards and never deleted. argc and argv are
// static because Qt keeps using them for as long as the application lives.
QGuiApplication& gui() {
    static int argc = 1;
    static char name[] = "make-mode-data";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

} // namespace

bool MakeCoverPicture(const std::string& path, const std::string& title, std::string& error) {
    gui();
    QImage image(240, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient paper(0, 0, 240, 320);
    paper.setColorAt(0, QColor(250, 244, 228));
    paper.setColorAt(1, QColor(226, 206, 160));
    p.fillRect(image.rect(), paper);
    p.setPen(QPen(QColor(120, 60, 30), 6));
    p.drawRect(image.rect().adjusted(10, 10, -10, -10));
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(QColor(60, 30, 10));
    p.drawText(QRect(20, 40, 200, 240), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(title));
    // Ends painting before the save, so the image is no longer held by the painter.
    p.end();
    if (image.save(QString::fromStdString(path), "BMP"))
        return true;
    error = "cannot write " + path;
    return false;
}

bool MakeBattlePictures(const std::string& folder, int levels, std::string& error) {
    gui();
    for (int level = 1; level <= levels; ++level) {
        QImage image(330, 300, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // 37 shares no factor with 360, so levels repeat a hue only after 360 levels: level 1
        // gives 37, level 10 gives 370 % 360 = 10.
        const int hue = (level * 37) % 360;
        QLinearGradient sky(0, 0, 0, 300);
        sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
        sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 140, 200));
        p.fillRect(image.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 240, 180));
        // The disc moves 9 pixels right per level. At level 34 its centre is at 366 and its left
        // edge at 338, outside the 330-pixel picture.
        p.drawEllipse(QPointF(60 + 9 * level, 70), 28, 28);
        // Painted back to front: the ridges' middle height goes 170, 210, 250 and their brightness
        // 170, 130, 90, so the nearer hills are lower, darker and cover the farther ones.
        for (int layer = 0; layer < 3; ++layer) {
            QPainterPath hills;
            hills.moveTo(0, 300);
            for (int x = 0; x <= 330; x += 10)
                hills.lineTo(x, 170 + 40 * layer - 35 * std::sin((x + 60 * layer + 23 * level) / (45.0 + 10 * layer)));
            hills.lineTo(330, 300);
            hills.closeSubpath();
            p.setBrush(QColor::fromHsv((hue + 120 + 25 * layer) % 360, 120 + 30 * layer, 170 - 40 * layer));
            p.drawPath(hills);
        }
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(64);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 220));
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Lv %1").arg(level));
        p.end();
        const QString path = QString::fromStdString(folder + std::to_string(level) + ".dat");
        // The first failed save ends the run; pictures of lower levels stay on disk.
        if (!image.save(path, "BMP")) {
            error = "cannot write " + path.toStdString();
            return false;
        }
    }
    return true;
}
