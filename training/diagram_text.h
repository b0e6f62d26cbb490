#pragma once
// The texts of a problem diagram: caption, piece characters and the hand columns with their units. Qt-free.
#include <string>
#include <vector>

class kifu_node;
class kifu_position;

// The caption: "%sまで" with the node's move text (nothing for an empty text); without a node "先手番" or "後手番"
// by the side to move.
std::string DiagramCaption(const kifu_position& position, const kifu_node* node);
// The piece character of a kind 1..15 ("" for kinds without one).
const char* DiagramPieceChar(int kind);
// The hand column of a side (0 first, -1 second): mark, label, "　", then 飛 角 金 銀 桂 香 歩 with their counts
// in kanji from 2 on, or "なし". The label is the name when given, else 下手/上手 with a handicap, else 先手/後手;
// "杉か" and "堀道" are shortened, blanks removed.
std::string DiagramHandText(const kifu_position& position, int side, const std::string* name, bool handicap);
// A count 2..18 in kanji (十, 十一 .. 十八); "" for 0 and 1.
std::string KanjiCount(int count);
// The units of a column, one a line: every non-ASCII character alone, a run of ASCII characters together.
std::vector<std::string> DiagramUnits(const std::string& text);
