#include "records/kif_header.h"

#include <algorithm>

#include "core/setup_rules.h"
#include "platform/text_encoding.h"
#include "records/kifu_array.h"
#include "records/kifu_filter.h"
#include "records/kifu_tree.h"
#include "records/setup_table.h"

namespace {

struct token_value {
    std::string_view token;
    int value;
};

constexpr token_value digit_map[] = {{"１", 1}, {"２", 2}, {"３", 3}, {"４", 4}, {"５", 5},
                                     {"６", 6}, {"７", 7}, {"８", 8}, {"９", 9}, {"同", 99}};
constexpr token_value numeral_map[] = {{"一", 1}, {"二", 2}, {"三", 3}, {"四", 4}, {"五", 5},
                                       {"六", 6}, {"七", 7}, {"八", 8}, {"九", 9}, {"十", 10}};
constexpr token_value piece_map[] = {{"・", 0}, {"玉", 1},  {"王", 1},  {"飛", 2},  {"龍", 3},  {"竜", 3},
                                     {"角", 4}, {"馬", 5},  {"な", 6},  {"金", 7},  {"銀", 8},  {"全", 9},
                                     {"桂", 10}, {"圭", 11}, {"香", 12}, {"杏", 13}, {"歩", 14}, {"と", 15},
                                     {"成", 100}};

template <std::size_t N>
int lookup(const token_value (&map)[N], std::string_view token) {
    for (const token_value& t : map)
        if (t.token == token) return t.value;
    return -1;
}

// Handicap names of the "手合割" line in the order they are tried: the system's code for the ten it knows,
// and for the others the standard-setup entries the giver leaves in the box (-1 ends a row).
struct handicap_entry {
    std::string_view name;
    int code;  // 0..9, 10 for "その他", -1 for a setup the codes do not name
    int boxed[11];
};
constexpr handicap_entry handicap_table[] = {
    {"平手", 0, {-1}},
    {"香落ち", 1, {-1}},
    {"右香落ち", -1, {21, -1}},
    {"角落ち", 2, {-1}},
    {"飛車落ち", 3, {-1}},
    {"飛香落ち", 4, {-1}},
    {"二枚落ち", 5, {-1}},
    {"三枚落ち", -1, {3, 5, 20, -1}},
    {"四枚落ち", 6, {-1}},
    {"五枚落ち", -1, {3, 5, 20, 21, 16, -1}},
    {"左五枚落ち", -1, {3, 5, 20, 21, 17, -1}},
    {"六枚落ち", 7, {-1}},
    {"左七枚落ち", -1, {3, 5, 20, 21, 16, 17, 12, -1}},
    {"右七枚落ち", -1, {3, 5, 20, 21, 16, 17, 13, -1}},
    {"八枚落ち", 8, {-1}},
    {"十枚落ち", 9, {-1}},
    {"その他", 10, {-1}},
};

const handicap_entry* find_handicap(std::string_view text) {
    for (const handicap_entry& h : handicap_table)
        if (text.substr(0, h.name.size()) == h.name) return &h;
    return nullptr;
}

kifu_piece_list setup_of(const handicap_entry& h) {
    if (h.code >= 0) return handicap_setup(h.code);
    kifu_piece_list pieces = handicap_setup(0);
    for (const int* e = h.boxed; *e >= 0; ++e) {
        pieces[*e].square = 0;
        pieces[*e].owner = 0;
    }
    return pieces;
}

bool starts_with(std::string_view s, std::string_view w) { return s.substr(0, w.size()) == w; }

// The rest of a line after a prefix and a full-width or ASCII colon; false when neither colon follows.
bool text_after_colon(std::string_view line, std::string_view prefix, std::string& out) {
    if (!starts_with(line, prefix)) return false;
    std::string_view rest = line.substr(prefix.size());
    if (starts_with(rest, "："))
        out.assign(rest.substr(std::string_view("：").size()));
    else if (starts_with(rest, ":"))
        out.assign(rest.substr(1));
    else
        return false;
    return true;
}

constexpr std::string_view border = "+---------------------------+";

// The header as read, before it is applied to a tree or a batch record.
struct header_state {
    bool name_set[2] = {false, false};
    std::string names[2];
    setup_table setup;
    bool diagram = false;
    const handicap_entry* handicap = nullptr;
    int side = 0;
    bool side_given = false;
    bool header_seen = false;
    int start_ply = 0;  // from "手数＝N"
    kif_header_fault fault;

    // Records why the header stops making sense at a 0-based line index; returns false.
    bool broken(std::size_t index, const char* why) {
        fault.line = static_cast<int>(index) + 1;
        fault.why = why;
        return false;
    }
};

// Why a piece could not be placed: the set has no more of its type, or the side has its king already.
const char* place_fault(int kind) {
    return kind == 1 ? "a second king of one side" : "more pieces of one kind than the set holds";
}

bool read_hands_line(const std::string& line, std::size_t index, header_state& h) {
    h.header_seen = true;
    constexpr const char* unreadable = "a hands line that does not read";
    int side;
    if (starts_with(line, "先") || starts_with(line, "下"))
        side = 0;
    else if (starts_with(line, "後") || starts_with(line, "上"))
        side = -1;
    else
        return h.broken(index, unreadable);
    const std::size_t after_side = utf8_char_at(line, 0).size();
    std::size_t start = 0;
    std::string rest;
    if (text_after_colon(std::string_view(line).substr(after_side), "手の持駒", rest)) start = line.size() - rest.size();
    const std::size_t first = start;
    while (start < line.size()) {
        const std::string_view ch = utf8_char_at(line, start);
        const int v = std::max(kif_piece_value(ch), 0);
        if (v == 6) {
            if (start == first && first != 0 && starts_with(std::string_view(line).substr(start), "なし")) return true;
            return h.broken(index, unreadable);
        }
        if (v == 0 || v == 100) return h.broken(index, "a hands line with a token that is no piece");
        std::size_t p = start + ch.size();
        int count;
        if (p == line.size()) {
            count = 1;
        } else if (line[p] == ' ') {
            count = 1;
            ++p;
        } else if (sjis_width(std::string_view(line).substr(p)) < 2) {
            return h.broken(index, unreadable);
        } else if (utf8_char_at(line, p) == "　") {
            count = 1;
            p += utf8_char_at(line, p).size();
        } else {
            const std::string_view n1 = utf8_char_at(line, p);
            count = std::max(kif_numeral_value(n1), 0);
            p += n1.size();
            if (count == 10 && p < line.size()) {
                const std::string_view n2 = utf8_char_at(line, p);
                count = 10 + std::max(kif_numeral_value(n2), 0);
                p += n2.size();
            }
            if (utf8_char_at(line, p) == "　") p += utf8_char_at(line, p).size();
        }
        for (int i = 0; i < count; ++i)
            if (!h.setup.place(v, 1, side)) return h.broken(index, v == 1 ? "a king in hand" : place_fault(v));
        start = p;
    }
    return true;
}

// Reads the diagram whose column line is lines[i]; on success i is the closing border line.
bool read_diagram(const std::vector<std::string>& lines, std::size_t& i, header_state& h) {
    h.header_seen = true;
    if (!starts_with(lines[i + 1], border)) return h.broken(i + 1, "a board diagram without its top border");
    for (int rank = 1; rank <= 9; ++rank) {
        const std::size_t at = i + 1 + rank;
        const std::string& line = lines[at];
        if (!starts_with(line, "|") || sjis_width(line) < 28) return h.broken(at, "a board diagram rank that does not read");
        std::size_t p = 1;
        for (int col = 0; col < 9; ++col) {
            const std::string_view mark = utf8_char_at(line, p);
            p += mark.size();
            const std::string_view token = utf8_char_at(line, p);
            p += token.size();
            // A token of no piece is refused, not taken for an empty square: a record read in the wrong
            // encoding would otherwise open as an empty board.
            const int v = kif_piece_value(token);
            if (v < 0 || v == 6 || v == 100 || mark.size() != 1)
                return h.broken(at, "a board diagram square that holds no piece");
            if (v == 0) continue;
            if (!h.setup.place(v, 17 * rank + (9 - col), mark == "v" ? -1 : 0)) return h.broken(at, place_fault(v));
        }
    }
    if (!starts_with(lines[i + 11], border)) return h.broken(i + 11, "a board diagram without its bottom border");
    h.diagram = true;
    i += 11;
    return true;
}

enum class header_mode { tree, array };

// Reads the header lines; body_start receives the first body line (lines.size() when the lines ran out).
// Returns false for a line that breaks the header; ended tells whether a header end was met.
bool read_header(const std::vector<std::string>& lines, header_mode mode, header_state& h, std::size_t& body_start,
                 bool& ended) {
    ended = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string text;
        if (starts_with(line, "先手") || starts_with(line, "下手")) {
            h.header_seen = true;
            if (text_after_colon(std::string_view(line).substr(6), "", text)) {
                h.names[0] = text;
                h.name_set[0] = true;
            }
        }
        if (starts_with(line, "後手") || starts_with(line, "上手")) {
            h.header_seen = true;
            if (text_after_colon(std::string_view(line).substr(6), "", text)) {
                h.names[1] = text;
                h.name_set[1] = true;
            }
        }
        if (starts_with(line, "後手番") || starts_with(line, "上手番")) {
            h.header_seen = h.side_given = true;
            h.side = -1;
        }
        if (starts_with(line, "先手番") || starts_with(line, "下手番")) {
            h.header_seen = h.side_given = true;
            h.side = 0;
        }
        // "手数＝30  ▲２四歩  まで" under a diagram: the moves played before it; the body numbers its moves on.
        if (starts_with(line, "手数＝") || starts_with(line, "手数=")) {
            h.header_seen = true;
            std::size_t p = std::string_view(starts_with(line, "手数=") ? "手数=" : "手数＝").size();
            while (p < line.size() && line[p] == ' ') ++p;
            std::size_t digits = 0;
            while (p + digits < line.size() && line[p + digits] >= '0' && line[p + digits] <= '9') ++digits;
            if (digits == 0 || digits > 6) return h.broken(i, "a move count (手数) that does not read");
            h.start_ply = std::stoi(line.substr(p, digits));
        }
        if (starts_with(line, "手合割")) {
            h.header_seen = true;
            std::string name;
            if (!text_after_colon(line, "手合割", name)) name = line;
            // An unknown name would silently give an even game; the record is unreadable instead.
            h.handicap = find_handicap(name);
            if (!h.handicap) return h.broken(i, "an unknown handicap");
            if (h.handicap->code != 0 && h.handicap->code != 10 && !h.side_given) h.side = -1;
        }
        if (line.size() > 3 && starts_with(std::string_view(line).substr(utf8_char_at(line, 0).size()), "手の持駒") &&
            !read_hands_line(line, i, h))
            return false;
        if (line.find("９ ８ ７ ６ ５ ４ ３ ２ １") != std::string::npos) {
            if (i + 11 >= lines.size()) return h.broken(i, "a board diagram cut short");
            const std::size_t column_line = i;
            if (!read_diagram(lines, i, h)) return false;
            if (const std::string rule = setup_rule_fault(h.setup.pieces()); !rule.empty()) {
                h.fault.line = static_cast<int>(column_line) + 1;
                h.fault.why = "a board diagram with " + rule;
                return false;
            }
            continue;
        }
        if (starts_with(line, "手数--") || (mode == header_mode::array && line.empty())) {
            ended = true;
            std::size_t b = i + 1;
            while (b < lines.size() && lines[b].empty()) ++b;
            if (mode == header_mode::array && line.empty() && b < lines.size() && starts_with(lines[b], "手数--")) ++b;
            body_start = b;
            return true;
        }
        // A KI2 body starts at its first move, or at its closing line when it has no move ("まで0手で中断").
        if (mode == header_mode::tree &&
            (starts_with(line, "▲") || starts_with(line, "△") || starts_with(line, "▼") || starts_with(line, "▽") ||
             starts_with(line, "まで"))) {
            ended = true;
            body_start = i;
            return true;
        }
    }
    body_start = lines.size();
    return true;
}

// The start setup the header gives; false when it gives none ("その他" without a diagram).
bool header_setup(const header_state& h, kifu_piece_list& pieces) {
    if (h.diagram) {
        pieces = h.setup.pieces();
        return true;
    }
    if (!h.handicap) {
        pieces = handicap_setup(0);
        return true;
    }
    if (h.handicap->code == 10) return false;
    pieces = setup_of(*h.handicap);
    return true;
}

}  // namespace

std::string_view utf8_char_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return {};
    const auto b = static_cast<unsigned char>(text[pos]);
    std::size_t n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    if (pos + n > text.size()) n = 1;
    return text.substr(pos, n);
}

int kif_digit_value(std::string_view token) { return lookup(digit_map, token); }
int kif_numeral_value(std::string_view token) { return lookup(numeral_map, token); }
int kif_piece_value(std::string_view token) { return lookup(piece_map, token); }

const std::array<kif_piece_name, 19> kif_move_piece_names = {{
    {"玉", 1}, {"飛", 2}, {"龍", 3}, {"角", 4}, {"馬", 5}, {"金", 7}, {"銀", 8}, {"成銀", 9}, {"桂", 10},
    {"成桂", 11}, {"香", 12}, {"成香", 13}, {"歩", 14}, {"と", 15}, {"竜", 3}, {"王", 1}, {"全", 9},
    {"圭", 11}, {"杏", 13},
}};

namespace {

// Reads the header and applies it: names through set_name(side index, name), the start through
// set_start(pieces, side). The tree form gives up without a header; both remove the header lines once it ended.
template <class SetName, class SetStart>
kif_header_status parse_header(std::vector<std::string>& lines, header_mode mode, int& header_line_count,
                               kif_header_fault* fault, int* start_ply, SetName set_name, SetStart set_start) {
    if (start_ply) *start_ply = 0;
    header_state h;
    std::size_t body = 0;
    bool ended = false;
    const bool sound = read_header(lines, mode, h, body, ended);
    for (int s = 0; s < 2; ++s)
        if (h.name_set[s]) set_name(s, h.names[s]);
    if (!sound) {
        if (fault) *fault = h.fault;
        return kif_header_status::broken;
    }
    if (mode == header_mode::tree && !ended && !h.header_seen) return kif_header_status::gave_up;
    if (ended || mode == header_mode::tree) {
        header_line_count = static_cast<int>(body);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(body));
    }
    if (start_ply) *start_ply = h.start_ply > 0 ? h.start_ply : h.diagram ? -1 : 0;
    kifu_piece_list pieces;
    if (!header_setup(h, pieces)) return kif_header_status::no_setup;
    kifu_position check;
    if (!check.set(pieces, h.side)) {
        if (fault) *fault = {0, "a start position that cannot stand"};
        return kif_header_status::broken;
    }
    set_start(pieces, h.side);
    return kif_header_status::read;
}

}  // namespace

kif_header_status parse_kif_header(std::vector<std::string>& lines, kifu_tree& tree, int& header_line_count,
                                   kif_header_fault* fault, int* start_ply) {
    return parse_header(
        lines, header_mode::tree, header_line_count, fault, start_ply,
        [&](int s, const std::string& name) { (s == 0 ? tree.first_name : tree.second_name) = name; },
        [&](const kifu_piece_list& pieces, int side) { tree.reset(pieces, side); });
}

kif_header_status parse_kif_header_array(std::vector<std::string>& lines, kifu_array& array,
                                         int& header_line_count, int* start_ply) {
    return parse_header(
        lines, header_mode::array, header_line_count, nullptr, start_ply,
        [&](int s, const std::string& name) { array.set_player_name(s == 0 ? 0 : -1, name); },
        [&](const kifu_piece_list& pieces, int side) { array.set_start(pieces, side); });
}

bool read_kif_names(const std::string& path, std::array<std::string, 2>& names_out, bool prefer_utf8) {
    std::string text;
    if (!read_record_text(path, text, prefer_utf8)) return false;
    bool met[2] = {false, false};
    for (const std::string& line : split_record_lines(text)) {
        for (int s = 0; s < 2; ++s) {
            if (!starts_with(line, s == 0 ? "先手" : "後手") && !starts_with(line, s == 0 ? "下手" : "上手")) continue;
            met[s] = true;
            std::string name;
            if (text_after_colon(std::string_view(line).substr(6), "", name)) names_out[s] = name;
        }
        if (met[0] && met[1]) return true;
    }
    return met[0] || met[1];
}

bool matches_handicap_setup(const kifu_piece_list& setup, int code) {
    const kifu_piece_list standard = handicap_setup(code);
    for (const kifu_piece& p : setup) {
        if (p.square == 0) continue;
        if (p.square == 1) return false;
        bool found = false;
        for (const kifu_piece& s : standard)
            if (s.square == p.square && s.kind == p.kind && s.owner == p.owner) found = true;
        if (!found) return false;
    }
    return true;
}

int handicap_first_side(int code) { return code == 0 || code == 10 || code == 11 ? 0 : -1; }

bool kif_handicap_setup(std::string_view name, kifu_piece_list& setup) {
    const handicap_entry* h = find_handicap(name);
    if (!h || h->code == 10 || h->name != name) return false;
    setup = setup_of(*h);
    return true;
}
