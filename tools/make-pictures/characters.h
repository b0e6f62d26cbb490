#pragma once
// The pictures of the character games, the teaching games and the trophies (drawn by characters.cpp).
#include <QString>

// Per character bmp/<key>/{2,4,6}_<size>.bmp: the face picture of the board window at each size (4_1280.bmp is
// also the game dialog's picture). Per teacher bmp/<key>/shidou.bmp. bmp/trophy/1..10.bmp.
bool MakeCharacterPictures(const QString& folder);
bool MakeTeacherPictures(const QString& folder);
bool MakeTrophyPictures(const QString& folder);
