#pragma once
// Our own toolbar pictures and program icon, drawn with QPainter (no picture files to ship).
#include <QIcon>

// The 20 x 20 picture of a toolbar command; a plain grey square for an unknown id.
QIcon toolbar_icon(int id);

// The program icon (icon 128) at the window's sizes: res/program_icon.h.
QIcon program_icon();
