#include "game/link_lines.h"

#include <cstdio>

#include "game/haya_sio.h"
#include "platform/debug_log.h"
#include "records/csa_filter.h"

const csa_special_move csa_special_moves[10] = {
    {"%TORYO", 2},  {"%MATTA", 3},  {"%CHUDAN", 4}, {"%SENNICHITE", 5}, {"%JISHOGI", 6},
    {"%TSUMI", 7},  {"%FUZUMI", 8}, {"%ERROR", 9},  {"%KACHI", 10},     {"%HIKIWAKE", 11},
};

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

bool control_byte(char c) { return (static_cast<unsigned char>(c) < 0x20 && !blank(c)) || c == 0x7f; }

// A digit character's value, -1 for any other character.
int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

bool on_board(int file, int rank) { return file >= 1 && file <= 9 && rank >= 1 && rank <= 9; }

// The kind of the piece on a board square of the list, 0 when none stands there.
int kind_on(const piece_list& shown, int square) {
    for (const piece_entry& e : shown)
        if (e.square == square && e.kind >= 1 && e.kind <= 15) return e.kind;
    return 0;
}

// The length of the UTF-8 sequence starting at text[i], 0 when it is not one.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b >= 0xf0 && b <= 0xf4 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 && b < 0xe0 ? 2 : 0;
    if (b >= 0xf5) n = 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 0;
    return n;
}

}  // namespace

int ParseLinkLine(std::string_view line, const piece_list& shown, move_word& move, int& sign_side) {
    std::size_t p = 0;
    bool framed = false;  // control bytes (a NUL) before the sign
    for (; p < line.size() && (blank(line[p]) || control_byte(line[p])); ++p) framed = framed || !blank(line[p]);
    // A move framed with control bytes is garbled: refused as one that does not read, never passed over.
    if (framed && p < line.size() && (line[p] == '+' || line[p] == '-')) return kLinkLineUnreadable;
    if (p == line.size() || (line[p] != '+' && line[p] != '-')) {
        if (line.find('%') == std::string_view::npos) return kLinkLineNoWord;
        for (const csa_special_move& s : csa_special_moves)
            if (line.find(s.word) != std::string_view::npos) return s.code;
        return kLinkLineNoWord;
    }
    const int sign = line[p] == '+' ? FIRST : SECOND;
    std::string_view rest = line.substr(p);
    if (rest.size() < 7) return kLinkLineUnreadable;
    std::size_t q = 1;
    while (q < rest.size() && blank(rest[q])) ++q;
    if (q + 6 > rest.size()) return kLinkLineUnreadable;
    const int from_file = digit(rest[q]), from_rank = digit(rest[q + 1]);
    const int to_file = digit(rest[q + 2]), to_rank = digit(rest[q + 3]);
    // A CSA server's time suffix (",T<seconds>") and blanks may end the line, nothing else: "-3334FU -" is no
    // move.
    std::size_t t = q + 6;
    if (rest.substr(t).starts_with(",T") && t + 2 < rest.size() && digit(rest[t + 2]) >= 0)
        for (t += 2; t < rest.size() && digit(rest[t]) >= 0;) ++t;
    for (; t < rest.size(); ++t)
        if (!blank(rest[t])) return kLinkLineUnreadable;
    const int kind = csa_piece_kind(rest.substr(q + 4, 2));
    // Kinds 0 (also "DM") and 6 name no piece; "AL" is -1.
    if (kind < 1 || kind == 6 || !on_board(to_file, to_rank)) return kLinkLineUnreadable;
    const int to = make_square(to_file, to_rank);
    if (from_file == 0 && from_rank == 0) {
        move = make_drop(to, kind);
    } else {
        if (!on_board(from_file, from_rank)) return kLinkLineUnreadable;
        const int from = make_square(from_file, from_rank);
        const int piece = kind_on(shown, from);
        if (piece == 0) return kLinkLineUnreadable;
        const bool promotes = kind != piece;
        if (promotes && !(can_promote_kind(piece) && kind == piece + 1)) return kLinkLineUnreadable;
        move = make_move(from, to, kind, promotes);
    }
    sign_side = sign;
    return kLinkLineMove;
}

LinkEvent ReceiveLinkMessage(const piece_list& shown, HayaSio& link, move_word& move, int& sign_side) {
    if (link.poll() == 0) return link_nothing;
    std::string line;
    if (link.take_line(line) == 0) return link_nothing;
    DebugLog() << "receive[" << EscapeLinkText(line) << "]" << std::endl;
    move_word m = 0;
    int sign = 0;
    switch (ParseLinkLine(line, shown, m, sign)) {
    case kLinkLineMove:
        move = m;
        sign_side = sign;
        return link_move;
    case 2: return link_toryo;
    case 3: return link_matta;
    case 4: return link_chudan;
    case 10: return link_kachi;
    case kLinkLineNoWord: return link_other_line;
    case kLinkLineUnreadable: return link_bad_move;
    default: return link_unreadable;
    }
}

int SendLinkMove(int side_index, HayaSio& link, move_word move) {
    const std::string text = move_to_csa(move, side_index == 0 ? FIRST : SECOND);
    DebugLog() << "send[" << text << "]" << std::endl;
    link.send_line(text);
    return 1;
}

int SendLinkCommand(HayaSio& link, const std::string& text) {
    if (link.send_line(text) != 0) return 1;
    DebugLog() << "コマンドは送信できませんでした。" << std::endl;
    return 0;
}

std::string EscapeLinkText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7f) {
            out += text[i++];
            continue;
        }
        const std::size_t n = b >= 0x80 ? utf8_length(text, i) : 0;
        if (n > 0) {
            out += text.substr(i, n);
            i += n;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
        ++i;
    }
    return out;
}
