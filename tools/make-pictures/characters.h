#pragma once
// The pictures of the character games, the teaching games and the trophies (drawn by characters.cpp).
#include <QPointF>
#include <QString>

class QPainter;

// Per character bmp/<key>/{2,4,6}_<size>.bmp: the face picture of the board window at each size (4_1280.bmp is
// also the game dialog's picture). Per teacher bmp/<key>/shidou.bmp. bmp/trophy/1..10.bmp.
bool MakeCharacterPictures(const QString& folder);
bool MakeTeacherPictures(const QString& folder);
bool MakeTrophyPictures(const QString& folder);

// The mouth of a face of radius r centred on (cx, cy) for its expression digit (2 smiling, 4 plain, 6 sad with a
// tear at `tear`, in units of r from the centre), in the painter's current pen.
void DrawFaceMood(QPainter& p, double cx, double cy, double r, int mood, QPointF tear);
