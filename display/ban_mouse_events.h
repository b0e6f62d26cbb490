#pragma once
// Qt's mouse events for the board's handlers: a double click counts as a press, the implicit grab of a pressed
// button stands for the capture, and positions are in the widget's pixels.
#include "display/ban_mouse.h"

class QMouseEvent;

// Hands a press, double click, release or move to the board's handler; false for other buttons and events.
bool RouteBanMouseEvent(QMouseEvent* event, BanMouseHost& host, BanPosition& pos, const BanLayout& layout,
                        BanMouseState& state);
