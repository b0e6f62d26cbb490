#pragma once
// The remote link's text layer: one CSA line per move ("+7776FU") or result word ("%TORYO"). Moves are read
// against the shown position (the 40-entry piece list the board shows); every line sent or received is
// logged, with control bytes escaped.
#include <string>
#include <string_view>

#include "core/types.h"

class HayaSio;

// What one received line is, for the view's clock timer.
enum LinkEvent : int {
    link_nothing = 0,     // no line
    link_unreadable = 1,  // another result word
    link_bad_move = 2,    // a line that starts like a move (with a sign) and cannot be read
    link_toryo = 3,       // "%TORYO"
    link_matta = 4,       // "%MATTA"
    link_chudan = 5,      // "%CHUDAN"
    link_kachi = 6,       // "%KACHI"
    link_other_line = 7,  // a line without a sign and without any result word
    link_move = 8,        // a move (the move word is filled in)
};

// ParseLinkLine's results besides the result words' codes 2..11.
constexpr int kLinkLineMove = 0;
constexpr int kLinkLineUnreadable = 1;
constexpr int kLinkLineNoWord = 12;

// The result words and their codes, in the order they are searched: "%TORYO" 2 ... "%HIKIWAKE" 11.
struct csa_special_move {
    const char* word;
    int code;
};
extern const csa_special_move csa_special_moves[10];

// Reads one line. A move needs its sign ("+" first player, "-" second) as the first non-blank character (a
// sign after control bytes such as NUL makes the line unreadable), then
// (after blanks) four digits and a piece name, then nothing but a time suffix (",T12") and blanks: "00" and a kind that a piece can have for a drop; else a from-
// square in 1..9 holding a piece (on `shown`) and the name of that piece's kind or its promoted kind (promotion
// bit set then); the to-square in 1..9. Returns kLinkLineMove with `move` and `sign_side` (0 / -1) filled in,
// kLinkLineUnreadable for a signed line that does not read, else the code of the first result word the line
// holds (when it holds a "%"), else kLinkLineNoWord.
int ParseLinkLine(std::string_view line, const piece_list& shown, move_word& move, int& sign_side);

// Takes one line from the channel, logs it ("receive[...]") and classifies it. A move fills in `move` and
// `sign_side`; every other event leaves them alone. link_nothing when no line is there.
LinkEvent ReceiveLinkMessage(const piece_list& shown, HayaSio& link, move_word& move, int& sign_side);

// Sends a move of the side index (0 "+", 1 "-") as a CSA line and logs it ("send[...]"). Returns 1.
int SendLinkMove(int side_index, HayaSio& link, move_word move);
// Sends a command line ("%TORYO"). Returns 1 when the channel took it, else 0 (logged).
int SendLinkCommand(HayaSio& link, const std::string& text);

// The text with control bytes, DEL and bytes that are not UTF-8 written as "\xNN", for the log.
std::string EscapeLinkText(std::string_view text);
