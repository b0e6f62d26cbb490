#pragma once
// The problem diagram of the training dialogs: a 314 x 306 (times the scale) picture of a position with its
// hands, the caption of the last move and that move's piece in a heavy font.
#include <QImage>

#include <array>
#include <string>

class kifu_node;
class kifu_position;

// The display scale of a screen: (dots per inch / 96 + 1) x 0.5 (1.0 at 96, 1.25 at 144).
double DiagramDisplayScale(double dots_per_inch);

// Draws the diagram of `position` on a white picture of trunc(314 x scale) by trunc(306 x scale). `node` (may be
// null) gives the caption and the highlighted piece; `names` (may be null) label the hands. `handicap` chooses
// the labels 下手/上手 without names.
QImage DrawBoardDiagram(double scale, const kifu_position& position, const kifu_node* node,
                        const std::array<std::string, 2>* names, bool handicap);
