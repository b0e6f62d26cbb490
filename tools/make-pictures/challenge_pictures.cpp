/*
 * Draws the challenge's pictures with QPainter: small score cards saved as bitmaps, and large
 * wallpapers saved as scrambled JPEGs. MakeChallengePictures goes through the professionals, makes
 * the folders first and then calls score_picture for each score key and wallpaper for each
 * handicap. Both take their colours from kLooks and share draw_face, which scales one face to
 * either size. The score key decides the card's mood, text and file name. The first failure ends
 * the run, leaving the pictures already written.
 */
#include "challenge_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/scramble.h"
#include "play/challenge_match.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 260;

// One professional's colours. kLooks is indexed with the same number as kChallengeProfessionals,
// so the two tables must keep the same order, and a further professional needs an entry here too.
struct look {
    QColor sky_top, sky_bottom, hair, kimono, flower;
};
// 清瀬沙耶: lily of the valley on spring green; 北岡里緒: hydrangea on rainy blue.
const look kLooks[] = {
    {QColor(214, 236, 206), QColor(150, 196, 140), QColor(30, 25, 30), QColor(60, 110, 80), QColor(255, 255, 248)},
    {QColor(214, 218, 244), QColor(130, 140, 200), QColor(110, 65, 40), QColor(90, 70, 140), QColor(160, 120, 210)}};

// The professional's mood from the score: 1 pleased (ahead or won), 0 calm, -1 worried (behind or lost).
int mood_of(const std::string& key) {
    // Keys with 'n' must be caught before the subtraction, as 'n' - '0' is 62: "n-4" would come
    // out as far ahead and "4-n" as far behind. The other keys have one digit on either side of
    // the hyphen, so "3-1" gives 3 and 1, hence pleased.
    if (key == "4-0" || key == "4-n") return 1;
    if (key == "n-4") return -1;
    const int w = key[0] - '0', l = key[2] - '0';
    return w > l ? 1 : w < l ? -1 : 0;
}

// Measures are multiples of the radius r around (cx, cy), so the same code serves the card (r =
// 52) and the wallpaper (r = 150). The shapes are painted back to front: the hair behind the head,
// the kimono, the face over both, then the fringe, flowers and features. Changing that order would
// hide parts.
void draw_face(QPainter& p, const look& c, double cx, double cy, double r, int mood) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.hair);
    p.drawEllipse(QPointF(cx, cy - r * 0.05), r * 1.25, r * 1.3);
    p.setBrush(c.kimono);
    p.drawRoundedRect(QRectF(cx - r * 1.3, cy + r * 1.05, r * 2.6, r * 2), r * 0.5, r * 0.5);
    p.setBrush(QColor(250, 226, 204));
    p.drawEllipse(QPointF(cx, cy), r * 0.95, r * 1.05);
    p.setBrush(c.hair);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so a span of
    // 180 * 16 from 0 is the upper half of the ellipse, which makes the fringe.
    p.drawChord(QRectF(cx - r, cy - r * 1.15, r * 2, r * 1.2), 0, 180 * 16);
    p.setBrush(c.flower);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(cx - r * (0.6 + 0.16 * i), cy - r * (0.9 - 0.14 * i)), r * 0.12, r * 0.12);
    p.setBrush(QColor(40, 30, 30));
    for (int s : {-1, 1})
        p.drawEllipse(QPointF(cx + s * r * 0.36, cy + r * 0.05), r * 0.1, mood > 0 ? r * 0.05 : r * 0.12);
    // The line grows with the face, 3.12 pixels at r = 52 and 9 at r = 150; the floor of 1.5
    // matters only below r = 25.
    p.setPen(QPen(QColor(70, 30, 30), std::max(1.5, r * 0.06)));
    p.setBrush(Qt::NoBrush);
    for (int s : {-1, 1}) {
        // A worried brow has its inner end raised and its outer end lowered: 0.37 r and 0.13 r
        // above the centre, against 0.25 r for both when level.
        const double tilt = mood < 0 ? 0.12 : 0.0;
        p.drawLine(QPointF(cx + s * r * 0.22, cy - r * (0.25 + tilt)),
                   QPointF(cx + s * r * 0.52, cy - r * (0.25 - tilt)));
    }
    // The smile runs from 200 to 340 degrees, the lower part of this ellipse. The worried mouth
    // runs from 20 to 160 degrees, the upper part, so its box is moved down by 0.18 r to keep the
    // mouth at about the same height.
    const QRectF mouth(cx - r * 0.3, cy + r * 0.32, r * 0.6, r * 0.32);
    if (mood > 0)
        p.drawArc(mouth, 200 * 16, 140 * 16);
    else if (mood == 0)
        p.drawLine(QPointF(cx - r * 0.18, cy + r * 0.5), QPointF(cx + r * 0.18, cy + r * 0.5));
    else
        p.drawArc(mouth.translated(0, r * 0.18), 20 * 16, 140 * 16);
}

QString score_text(const std::string& key) {
    // The finished matches are named in words first, since their keys may hold an 'n' that is no
    // count. A running score such as "3-1" becomes "3 勝 1 敗".
    if (key == "n-4") return QString::fromUtf8("挑戦者の勝ち");
    if (key == "4-0" || key == "4-n") return QString::fromUtf8("防衛");
    return QString::fromStdString(key.substr(0, 1)) + QString::fromUtf8(" 勝 ") +
           QString::fromStdString(key.substr(2, 1)) + QString::fromUtf8(" 敗");
}

bool score_picture(const QString& folder, int pro, const std::string& key) {
    const look& c = kLooks[pro];
    QImage img(kWidth, kHeight, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, c.sky_top);
    sky.setColorAt(1, c.sky_bottom);
    p.fillRect(img.rect(), sky);
    draw_face(p, c, kWidth / 2.0, 100, 52, mood_of(key));
    // The kimono reaches down to about y = 259, so this translucent band is laid over it before
    // the name and score are written, to keep them legible.
    p.fillRect(QRect(0, 206, kWidth, 54), QColor(255, 255, 255, 200));
    QFont font("IPAGothic");
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRect(0, 208, kWidth, 18), Qt::AlignCenter, QString::fromUtf8(kChallengeProfessionals[pro].name));
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 228, kWidth, 28), Qt::AlignCenter, score_text(key));
    p.setPen(QPen(QColor(80, 60, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(img.rect().adjusted(1, 1, -1, -1));
    p.end();
    std::string name = key;
    // Replaces the hyphen at index 1, so "4-n" is saved as "4_n.bmp". This relies on one character
    // standing before the hyphen.
    name[1] = '_';
    const QString path = folder + "/" + QString::fromStdString(name) + ".bmp";
    if (img.save(path, "BMP")) return true;
    std::fprintf(stderr, "make-pictures: cannot write %s\n", path.toUtf8().constData());
    return false;
}

// A wallpaper: the professional's colours, her flower scattered, her name and the handicap of the match won.
bool wallpaper(const QString& folder, int pro, int handicap) {
    const look& c = kLooks[pro];
    QImage img(1280, 800, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, img.width(), img.height());
    sky.setColorAt(0, c.sky_top);
    sky.setColorAt(1, c.sky_bottom);
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    // The scatter uses no random numbers, so a rebuild places the flowers alike: for handicap 0,
    // flower 7 has x = 1477 - 1280 = 197. Another handicap shifts the pattern by 97 across and 53
    // down, wrapping at the edges. The alpha stays between 90 and 209 and the radius between 10
    // and 23.
    for (int i = 0; i < 60; ++i) {
        const double x = std::fmod(i * 211.0 + handicap * 97.0, img.width());
        const double y = std::fmod(i * 137.0 + handicap * 53.0, img.height());
        QColor petal = c.flower;
        petal.setAlpha(90 + (i * 37) % 120);
        p.setBrush(petal);
        p.drawEllipse(QPointF(x, y), 10 + i % 14, 10 + i % 14);
    }
    draw_face(p, c, 900, 380, 150, 1);
    QFont font("IPAMincho");
    font.setPixelSize(72);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.drawText(QRect(80, 220, 600, 100), Qt::AlignLeft, QString::fromUtf8(kChallengeProfessionals[pro].name));
    font.setPixelSize(36);
    p.setFont(font);
    p.drawText(QRect(80, 330, 600, 60), Qt::AlignLeft,
               QString::fromUtf8(kChallengeHandicaps[handicap].text) + QString::fromUtf8("　七番勝負"));
    p.end();
    // The JPEG is encoded into memory because its bytes have to be scrambled before they reach the
    // disk.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    const QString path = folder + "/wp" + QString::number(handicap) + ".dat";
    if (img.save(&buffer, "JPG", 88) &&
        WriteScrambledFile(path.toStdString(), std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size()))))
        return true;
    std::fprintf(stderr, "make-pictures: cannot write %s\n", path.toUtf8().constData());
    return false;
}

}  // namespace

bool MakeChallengePictures(const QString& folder) {
    for (int pro = 0; pro < kChallengeProfessionalCount; ++pro) {
        const QString base = folder + "/" + kChallengeProfessionals[pro].key;
        // mkpath also creates the parent folders, so base exists by the time the wallpapers are
        // written into it.
        if (!QDir().mkpath(base + "/challenge")) return false;
        for (const char* key : kChallengeScoreKeys)
            if (!score_picture(base + "/challenge", pro, key)) return false;
        for (int h = 0; h < kChallengeHandicapCount; ++h)
            if (!wallpaper(base, pro, h)) return false;
    }
    return true;
}
