#pragma once
// The program icon (icon 128): a shogi piece with "疾", drawn with QPainter at any size. The window shows it, and
// make-pictures draws it at the icon theme's sizes for the installed menu entry.
#include <QImage>

// The icon as a size x size picture on a transparent background.
QImage program_icon_image(int size);
