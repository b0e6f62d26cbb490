#include "records/kaki_ki2_filter.h"

#include <algorithm>
#include <vector>

#include "records/kif_header.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "records/record_move_check.h"

namespace {

constexpr std::string_view first_mark = "▲";
constexpr std::string_view second_mark = "△";

bool starts_with(std::string_view s, std::string_view w) { return s.substr(0, w.size()) == w; }

void replace_first(std::string& s, std::string_view find, std::string_view replace) {
    const std::size_t p = s.find(find);
    if (p != std::string::npos) s.replace(p, find.size(), replace);
}

struct ki2_token {
    std::string text;
    int line;
};

// Whether a line may stand among the moves of a KI2 text without holding one.
bool quiet_line(const std::string& line) {
    const std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos) return true;
    return line[0] == '*' || line[0] == '#' || line[0] == '&' || line.find("まで") != std::string::npos;
}

// The tokens of the move lines; false with the line of a line that is neither moves nor a quiet line.
bool collect_tokens(const std::vector<std::string>& lines, int first_line, std::vector<ki2_token>& tokens,
                    int& bad_line, std::string& summary) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        if (!line.empty() && line[0] == '*') continue;
        // Variations follow the main line; they are not read.
        if (starts_with(line, "変化")) break;
        for (std::size_t p; (p = line.find("▽")) != std::string::npos;) line.replace(p, std::string_view("▽").size(), second_mark);
        for (std::size_t p; (p = line.find("▼")) != std::string::npos;) line.replace(p, std::string_view("▼").size(), first_mark);
        const bool has_mark = line.find(first_mark) != std::string::npos || line.find(second_mark) != std::string::npos;
        if (!has_mark) {
            if (summary.empty() && line.find("まで") != std::string::npos) summary = line;
            if (quiet_line(line)) continue;
            bad_line = first_line + static_cast<int>(n) + 1;
            return false;
        }
        int side = starts_with(line, second_mark) ? 1 : 0;
        for (std::size_t i = 0;;) {
            const std::string_view mark = side == 0 ? first_mark : second_mark;
            const std::string_view other = side == 0 ? second_mark : first_mark;
            const std::size_t p = line.find(mark, i);
            if (p == std::string::npos) break;
            const std::size_t e = line.find(other, p + mark.size());
            std::string token = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
            if (token.find("同　") != std::string::npos)
                replace_first(token, "同　", "同");
            else
                replace_first(token, "同 ", "同");
            if (const std::size_t space = token.find(' '); space != std::string::npos) token.resize(space);
            tokens.push_back({token, first_line + static_cast<int>(n) + 1});
            i = p + 1;
            side ^= 1;
        }
    }
    return true;
}

// The record-style notation of a move on a position.
std::string notation_of(std::uint32_t move, const kifu_position& position, int previous_to) {
    kifu_node node;
    static_cast<kifu_node_data&>(node) = kifu_node_data::from_move(move, position.side());
    node.make_notation(position, previous_to);
    return node.notation;
}

std::uint32_t board_move(int from, int to, int kind, bool promotes) {
    std::uint32_t m = static_cast<std::uint32_t>(from) | static_cast<std::uint32_t>(to) << 8;
    return m | static_cast<std::uint32_t>(promotes ? kind + 1 : kind) << 16 | (promotes ? 1u << 20 : 0u);
}

// Reads the tokens from a start position; false with the line and reason at the first that fits no move.
class ki2_reader {
public:
    ki2_reader(kifu_node* root, const kifu_position& start) : current_(root), position_(start) {}

    bool read(const std::vector<ki2_token>& tokens) {
        for (const ki2_token& t : tokens) {
            error_line = t.line;
            bool ended = false;
            if (!read_token(t.text, ended)) return false;
            if (ended) return true;
        }
        return true;
    }

    // Ends the line with a result concerning the side to move, unless it ended with one already.
    void add_result(int code) {
        if (code < 0 || current_->kind == node_result) return;
        kifu_node* node = current_->add_child(kifu_node_data::set_result_side(node_result, code, position_.side()), true);
        node->notation = result_name(code);
        current_ = node;
    }

    int error_line = 0;
    std::string error;

private:
    bool reject(const char* why) {
        error = why;
        return false;
    }

    bool read_token(const std::string& t, bool& ended) {
        const int s = position_.side();
        const std::string_view mark = s == 0 ? first_mark : second_mark;
        if (!starts_with(t, mark)) return reject("a move by the side not to move");
        const std::string_view body = std::string_view(t).substr(mark.size());
        if (starts_with(body, "投了") || is_kif_end_line(body.substr(0, 12))) {
            add_result(result_code_in(body.substr(0, 12)));
            ended = true;
            return true;
        }
        const std::string_view d = utf8_char_at(body, 0);
        const int f = kif_digit_value(d);
        std::size_t p = d.size();
        int to;
        if (f == 99) {
            to = previous_to_;
            if (to == 0) return reject("同 without a move before it");
        } else {
            const std::string_view r = utf8_char_at(body, p);
            const int rank = kif_numeral_value(r);
            if (f < 1 || f > 9 || rank < 1 || rank > 9) return reject("a move without a readable destination");
            to = 17 * rank + f;
            p += r.size();
        }
        const std::string_view pc = utf8_char_at(body, p);
        int k = kif_piece_value(pc);
        p += pc.size();
        if (k == 100) {
            const std::string_view next = utf8_char_at(body, p);
            const int base = kif_piece_value(next);
            if (base != 8 && base != 10 && base != 12) return reject("成 before a piece that does not promote");
            k = base + 1;
            p += next.size();
        }
        if (k < 1 || k > 15 || k == 6) return reject("a move without a readable piece");
        const std::string_view rest = body.substr(p);
        const bool promotes = rest.find("不成") == std::string_view::npos && rest.find("成") != std::string_view::npos;

        std::vector<int> candidates;
        for (int e = 0; e < 40; ++e) {
            const kifu_piece& piece = position_.piece(e);
            if (piece.kind == k && piece.owner == s && piece.square >= 18 &&
                position_.can_reach(e, to % 17, to / 17))
                candidates.push_back(piece.square);
        }
        std::uint32_t move = 0;
        if (candidates.empty() || t.find("打") != std::string::npos) {
            move = static_cast<std::uint32_t>(to) << 8 | static_cast<std::uint32_t>(k) << 16;
        } else if (candidates.size() == 1) {
            move = board_move(candidates[0], to, k, promotes);
        } else {
            const std::string d_norm = normalize_ki2_token(t);
            bool found = false;
            for (int from : candidates) {
                const std::uint32_t m = board_move(from, to, k, promotes);
                const std::string g = notation_of(m, position_, previous_to_);
                if (starts_with(d_norm, g) || ki2_prefix_with_substitution(g, d_norm, "上", "直") ||
                    ki2_prefix_with_substitution(g, d_norm, "上", "行") ||
                    ki2_prefix_with_substitution(g, d_norm, "同", "同　")) {
                    move = m;
                    found = true;
                    break;
                }
            }
            if (!found) return reject("a move that fits none of the pieces that reach its square");
        }
        if (!record_move_is_legal(position_, move)) return reject("an illegal move");
        kifu_node* node = current_->add_child(kifu_node_data::from_move(move, s), true);
        node->make_notation(position_, previous_to_);
        current_ = node;
        position_.make_move(kifu_node_data::from_move(move, s).move, true);
        previous_to_ = to;
        return true;
    }

    kifu_node* current_;
    kifu_position position_;
    int previous_to_ = 0;
};

}  // namespace

std::string normalize_ki2_token(std::string_view token) {
    std::string d(token);
    if (d.find("同　") == std::string::npos) replace_first(d, "同", "同　");
    replace_first(d, "王", "玉");
    replace_first(d, "竜", "龍");
    replace_first(d, "全", "成銀");
    replace_first(d, "圭", "成桂");
    replace_first(d, "杏", "成香");
    return d;
}

bool ki2_prefix_with_substitution(std::string_view generated, std::string_view token, std::string_view find,
                                  std::string_view replace) {
    std::string g(generated);
    const std::size_t p = g.find(find);
    if (p == std::string::npos) return false;
    g.replace(p, find.size(), replace);
    return starts_with(token, g);
}

bool kaki_ki2_filter::read(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) {
    begin_read(tree);
    std::vector<std::string> lines = split_record_lines(text);
    int header_lines = 0;
    kif_header_fault fault;
    int start_ply = 0;
    if (parse_kif_header(lines, tree, header_lines, &fault, &start_ply) == kif_header_status::broken)
        return fail(fault.line, fault.why);
    // KI2 moves carry no numbers: only "手数＝N" tells a record from the middle of a game.
    tree.start_ply = std::max(start_ply, 0);
    std::vector<ki2_token> tokens;
    int bad_line = 0;
    std::string summary;
    if (!collect_tokens(lines, header_lines, tokens, bad_line, summary)) return fail(bad_line, "a line of no KI2 form");
    if (!tokens.empty() || !summary.empty()) {
        tree.root().evals[1] = kifu_eval{0, {}};
        ki2_reader reader(&tree.root(), kifu_position(tree));
        if (!reader.read(tokens)) return fail(reader.error_line, reader.error);
        // "まで64手で後手の勝ち": the side to move lost, unless the line names another end.
        if (!summary.empty())
            reader.add_result(is_kif_end_line(summary) ? result_code_in(summary)
                              : summary.find("の勝ち") != std::string::npos ? result_resign
                                                                             : -1);
    }
    shown_out = tree.root().line_end();
    return true;
}

bool kaki_ki2_filter::write(std::string&, const kifu_tree&, const kifu_node*) { return true; }
bool kaki_ki2_filter::write_position(std::string&, const kifu_tree&, const kifu_node*) { return true; }

bool read_ki2_array(const std::string& text, kifu_array& array) {
    // Read as a tree and copied: the batch header grammar ends only at an empty or "手数--" line, so read
    // on its own it would take the moves of a KI2 text without either for header and lose them.
    kaki_ki2_filter filter;
    kifu_tree tree;
    kifu_node* shown = nullptr;
    const bool ok = filter.read(text, tree, shown);
    array.clear();
    if (!tree.first_name.empty()) array.set_player_name(0, tree.first_name);
    if (!tree.second_name.empty()) array.set_player_name(-1, tree.second_name);
    tree.to_array(array);
    // The result is the record's, not an entry: batch records hold moves only, as the other readers make them.
    if (array.result_code >= 0 && array.size() > 1 && array.last_move() == 0) array.truncate(array.size() - 2);
    array.set_value(1, 0);
    return ok;
}

bool load_ki2_array(const std::string& path, kifu_array& array, bool prefer_utf8) {
    std::string text;
    return read_record_text(path, text, prefer_utf8) && read_ki2_array(text, array);
}
