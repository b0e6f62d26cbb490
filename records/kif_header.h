#pragma once
// The header of KIF and KI2 records (names, handicap, side to move, hands and the board diagram), the token maps
// both formats read moves with, and the handicap tests the KIF writer uses.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "records/kifu_position.h"

class kifu_array;
class kifu_tree;

// The UTF-8 character that starts at pos (empty at the end of the text).
std::string_view utf8_char_at(std::string_view text, std::size_t pos);

// Token lookups of one character; -1 when the map does not hold it. Digits "１".."９" give 1..9 and "同" 99;
// numerals "一".."九" 1..9 and "十" 10; pieces "・" 0, "玉"/"王" 1 ... "と" 15, "な" 6 (of "なし"), "成" 100.
int kif_digit_value(std::string_view token);
int kif_numeral_value(std::string_view token);
int kif_piece_value(std::string_view token);

// Piece names of move texts in the order they are tried ("成銀" before "銀" would never be reached, so the
// order is the format's own).
struct kif_piece_name {
    std::string_view name;
    int kind;
};
extern const std::array<kif_piece_name, 19> kif_move_piece_names;

// How a header reading ended.
enum class kif_header_status {
    read,      // the header was read and the start position set
    no_setup,  // read, but "その他" without a diagram leaves the start as it was
    gave_up,   // no header: the lines stay for the body
    broken,    // a header line that does not read (unknown handicap, bad hands line or diagram)
};

// Where and why a header stops making sense: a 1-based line (0: the header as a whole) and a phrase.
struct kif_header_fault {
    int line = 0;
    std::string why;
};

// Reads the header at the front of the lines into the tree (names, start setup and side) and removes its
// lines; header_line_count receives their number. With gave_up or broken the lines stay; with broken, fault
// (when given) says where and why. start_ply (when given) receives the moves played before the start as
// "手数＝N" gives them, -1 for a diagram without that line (the body's first move number then tells), else 0.
kif_header_status parse_kif_header(std::vector<std::string>& lines, kifu_tree& tree, int& header_line_count,
                                   kif_header_fault* fault = nullptr, int* start_ply = nullptr);
// The same for a batch record: the header ends at the first "手数--" or empty line.
kif_header_status parse_kif_header_array(std::vector<std::string>& lines, kifu_array& array,
                                         int& header_line_count, int* start_ply = nullptr);

// The player names of a KIF or KI2 file; false when it does not open or no name line of either side is met.
bool read_kif_names(const std::string& path, std::array<std::string, 2>& names_out, bool prefer_utf8 = false);

// Whether every placed piece of the setup stands, same kind and owner, on a square of the standard setup of the
// handicap code 0..9, with nothing in hand. Pieces in the box are not looked at.
bool matches_handicap_setup(const kifu_piece_list& setup, int code);
// The side word that moves first under a handicap code: 0 for 0, 10 and 11, -1 for the others.
int handicap_first_side(int code);

// The start setup of a KIF handicap name ("平手", "香落ち", "右香落ち" ... "十枚落ち"); false for other names
// and for "その他", which has no setup of its own.
bool kif_handicap_setup(std::string_view name, kifu_piece_list& setup);
