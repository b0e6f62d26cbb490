// The characters' and teachers' portraits and the trophy cups: simple figures in each one's own colours, the
// mood drawn in the eyes and mouth, the name written underneath.
#include "tools/make-pictures/characters.h"

#include "display/ban_layout.h"
#include "display/ban_pictures.h"
#include "play/characters.h"
#include "play/teaching.h"
#include "play/trophies.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>

namespace {

// How a figure looks: background, hair, clothes, skin, the hair's cut and an ornament colour.
struct figure_look {
    QColor sky, hair, clothes, skin, ornament;
    int cut;      // 0 long, 1 short, 2 bob, 3 tied up, 4 bald with a beard
    bool glasses;
};

// One look per character, in the table's order.
const figure_look kLooks[] = {
    {{214, 236, 250}, {40, 60, 120}, {90, 150, 220}, {250, 226, 204}, {255, 255, 255}, 0, false},  // 葵
    {{250, 222, 226}, {150, 30, 50}, {220, 80, 110}, {250, 224, 200}, {255, 210, 60}, 3, false},   // 凛花
    {{232, 246, 222}, {120, 80, 40}, {110, 180, 90}, {252, 228, 206}, {255, 160, 190}, 2, false},  // 結衣
    {{236, 232, 250}, {20, 20, 30}, {50, 50, 110}, {248, 222, 200}, {200, 40, 40}, 0, true},       // 生徒会長
    {{240, 236, 226}, {60, 50, 40}, {80, 80, 80}, {240, 210, 180}, {180, 150, 60}, 1, true},       // 辻本
    {{226, 244, 248}, {30, 30, 30}, {40, 120, 200}, {245, 214, 180}, {250, 250, 250}, 1, false},   // 翔太
    {{244, 238, 220}, {200, 200, 200}, {110, 80, 50}, {236, 204, 170}, {230, 230, 230}, 4, false}, // 徳じい
    {{160, 180, 210}, {236, 236, 242}, {250, 250, 250}, {252, 232, 216}, {90, 130, 200}, 0, false},  // 白石
};
const figure_look kTeacherLooks[] = {
    {{214, 232, 244}, {30, 25, 30}, {190, 200, 220}, {250, 224, 200}, {255, 255, 250}, 0, false},  // 清瀬沙耶
    {{230, 220, 240}, {120, 70, 40}, {170, 150, 210}, {250, 224, 200}, {150, 110, 200}, 2, false}, // 北岡里緒
};

bool SavePicture(const QImage& image, const QString& path) {
    QDir().mkpath(path.section('/', 0, -2));
    if (image.save(path, "BMP")) return true;
    std::fprintf(stderr, "make-pictures: cannot write %s\n", path.toUtf8().constData());
    return false;
}

// A figure from the shoulders up in a w x h picture with its name at the bottom; mood 2 pleased, 4 calm,
// 6 troubled.
QImage DrawFigure(int w, int h, const figure_look& look, int mood, const QString& name) {
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(img.rect(), look.sky);
    const int name_h = std::max(12, h / 9);
    const double cx = w / 2.0, cy = (h - name_h) * 0.42, r = std::min(w, h - name_h) * 0.26;
    p.setPen(Qt::NoPen);
    // Hair behind the head.
    p.setBrush(look.hair);
    if (look.cut == 0)
        p.drawRoundedRect(QRectF(cx - r * 1.25, cy - r * 1.2, r * 2.5, r * 2.8), r * 0.8, r * 0.8);
    else if (look.cut == 2)
        p.drawRoundedRect(QRectF(cx - r * 1.2, cy - r * 1.2, r * 2.4, r * 2.0), r * 0.7, r * 0.7);
    else if (look.cut == 3)
        p.drawEllipse(QPointF(cx, cy - r * 1.25), r * 0.45, r * 0.4);
    // Shoulders and clothes.
    p.setBrush(look.clothes);
    p.drawRoundedRect(QRectF(cx - r * 1.5, cy + r * 1.05, r * 3.0, h), r * 0.6, r * 0.6);
    p.setBrush(look.ornament);
    p.drawPolygon(QPolygonF({QPointF(cx - r * 0.35, cy + r * 1.05), QPointF(cx + r * 0.35, cy + r * 1.05),
                             QPointF(cx, cy + r * 1.6)}));
    // Head and the hair over the forehead.
    p.setBrush(look.skin);
    p.drawEllipse(QPointF(cx, cy), r * 0.95, r * 1.05);
    p.setBrush(look.hair);
    if (look.cut == 4) {
        p.drawChord(QRectF(cx - r * 0.8, cy + r * 0.3, r * 1.6, r * 1.0), 180 * 16, 180 * 16);  // beard
    } else {
        p.drawChord(QRectF(cx - r, cy - r * 1.15, r * 2, r * (look.cut == 1 ? 1.1 : 1.3)), 0, 180 * 16);
    }
    if (look.cut != 4 && look.cut != 1) {
        p.setBrush(look.ornament);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(cx + r * (0.55 + 0.18 * i), cy - r * (0.85 - 0.12 * i)), r * 0.12, r * 0.12);
    }
    // Eyes, brows and mouth by mood.
    p.setBrush(QColor(40, 30, 30));
    for (int s : {-1, 1})
        p.drawEllipse(QPointF(cx + s * r * 0.38, cy + r * 0.02), r * 0.1, mood == 2 ? r * 0.05 : r * 0.13);
    QPen line(QColor(60, 30, 30), std::max(1.0, r * 0.06));
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    for (int s : {-1, 1}) {
        const double tilt = mood == 6 ? 0.14 : mood == 2 ? 0.05 : 0.0;
        p.drawLine(QPointF(cx + s * r * 0.22, cy - r * (0.3 + tilt)), QPointF(cx + s * r * 0.55, cy - r * (0.3 - tilt)));
    }
    if (look.glasses) {
        p.setPen(QPen(QColor(30, 30, 30), std::max(1.0, r * 0.04)));
        for (int s : {-1, 1}) p.drawEllipse(QPointF(cx + s * r * 0.38, cy + r * 0.02), r * 0.24, r * 0.2);
        p.setPen(line);
    }
    DrawFaceMood(p, cx, cy, r, mood, QPointF(0.75, -0.2));
    // The name on a band at the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRect(QRectF(0, h - name_h, w, name_h));
    QFont font("IPAGothic");
    font.setPixelSize(std::max(9, name_h * 3 / 4));
    p.setFont(font);
    p.setPen(QColor(30, 30, 40));
    p.drawText(QRectF(0, h - name_h, w, name_h), Qt::AlignCenter, name);
    p.end();
    return img;
}

// The colour of a trophy level 1..9 (the tenth is a rainbow).
QColor TrophyColour(int level) {
    static const QColor colours[] = {{150, 150, 150}, {130, 60, 170}, {40, 90, 200}, {200, 40, 40}, {40, 160, 70},
                                     {176, 110, 50},  {200, 200, 210}, {230, 185, 40}, {225, 228, 235}};
    return colours[std::clamp(level, 1, 9) - 1];
}

QImage DrawTrophy(int level) {
    const int w = 300, h = 280;
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(250, 248, 240));
    sky.setColorAt(1, QColor(220, 214, 200));
    p.fillRect(img.rect(), sky);
    QBrush metal;
    if (level >= 10) {
        QLinearGradient rainbow(60, 0, 240, 0);
        const QColor bands[] = {{230, 40, 40}, {240, 150, 30}, {240, 220, 40}, {50, 180, 70}, {40, 120, 220}, {140, 60, 190}};
        for (int i = 0; i < 6; ++i) rainbow.setColorAt(i / 5.0, bands[i]);
        metal = QBrush(rainbow);
    } else {
        const QColor c = TrophyColour(level);
        QLinearGradient shine(60, 0, 240, 0);
        shine.setColorAt(0, c.darker(130));
        shine.setColorAt(0.35, c.lighter(135));
        shine.setColorAt(1, c.darker(150));
        metal = QBrush(shine);
    }
    p.setPen(QPen(QColor(60, 50, 40), 2));
    p.setBrush(metal);
    // Handles, cup, stem and foot.
    p.setBrush(Qt::NoBrush);
    QPen handle(metal, 12);
    p.setPen(handle);
    p.drawArc(QRectF(58, 50, 70, 80), 90 * 16, 180 * 16);
    p.drawArc(QRectF(172, 50, 70, 80), -90 * 16, 180 * 16);
    p.setPen(QPen(QColor(60, 50, 40), 2));
    p.setBrush(metal);
    QPainterPath cup;
    cup.moveTo(85, 40);
    cup.lineTo(215, 40);
    cup.cubicTo(215, 120, 190, 160, 150, 165);
    cup.cubicTo(110, 160, 85, 120, 85, 40);
    p.drawPath(cup);
    p.drawRect(QRectF(140, 165, 20, 35));
    p.drawRoundedRect(QRectF(100, 200, 100, 22), 6, 6);
    p.setBrush(QColor(70, 45, 30));
    p.drawRect(QRectF(85, 222, 130, 30));
    QFont font("IPAGothic");
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(QColor(240, 220, 160));
    p.drawText(QRectF(85, 222, 130, 30), Qt::AlignCenter, QString::number(level * 100) + QString::fromUtf8("問"));
    p.end();
    return img;
}

}  // namespace

bool MakeCharacterPictures(const QString& folder) {
    for (int i = 0; i < static_cast<int>(kCharacters.size()); ++i) {
        const std::string key = kCharacters[i].key;
        for (int size = 0; size < 4; ++size) {
            const BanLayout& l = g_ban_layouts[size];
            const int w = l.window.right - l.face_origin.x - 6;
            const int h = l.name_points[0].y - l.face_origin.y - 6;
            for (int mood : {2, 4, 6}) {
                const QImage img = DrawFigure(w, h, kLooks[i], mood, QString::fromUtf8(kCharacters[i].display));
                const std::string file = BanFaceFile(size, key + "/" + std::to_string(mood));
                if (!SavePicture(img, folder + "/" + QString::fromStdString(file))) return false;
            }
        }
    }
    return true;
}

bool MakeTeacherPictures(const QString& folder) {
    for (int i = 0; i < static_cast<int>(kTeachers.size()); ++i) {
        const QImage img = DrawFigure(260, 320, kTeacherLooks[i], 2, QString::fromUtf8(kTeachers[i].name));
        if (!SavePicture(img, folder + "/" + kTeachers[i].key + "/shidou.bmp")) return false;
    }
    return true;
}

bool MakeTrophyPictures(const QString& folder) {
    for (int level = 1; level <= static_cast<int>(kTrophyNames.size()); ++level)
        if (!SavePicture(DrawTrophy(level), folder + "/trophy/" + QString::number(level) + ".bmp")) return false;
    return true;
}

void DrawFaceMood(QPainter& p, double cx, double cy, double r, int mood, QPointF tear) {
    const QRectF mouth(cx - r * 0.3, cy + r * 0.35, r * 0.6, r * 0.3);
    if (mood == 2)
        p.drawArc(mouth, 200 * 16, 140 * 16);
    else if (mood == 4)
        p.drawLine(QPointF(cx - r * 0.2, cy + r * 0.5), QPointF(cx + r * 0.2, cy + r * 0.5));
    else
        p.drawArc(mouth.translated(0, r * 0.15), 20 * 16, 140 * 16);
    if (mood == 6) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 180, 240));
        p.drawEllipse(QPointF(cx + r * tear.x(), cy + r * tear.y()), r * 0.065, r * 0.11);
    }
}
