#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "platform/string_utils.h"
#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "records/kif_eval_line.h"
#include "records/kif_header.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "records/record_move_check.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool starts_with(std::string_view s, std::string_view w) { return s.substr(0, w.size()) == w; }

std::size_t skip_blanks(std::string_view s, std::size_t p) {
    while (p < s.size() && blank(s[p])) ++p;
    return p;
}
std::size_t skip_token(std::string_view s, std::size_t p) {
    while (p < s.size() && !blank(s[p])) ++p;
    return p;
}

// The text of a "#" directive line ("#% label A" gives "A" for "label"); false when it is not that directive.
bool directive(std::string_view line, std::string_view word, std::string& text) {
    std::size_t p = skip_blanks(line, 2);
    if (line.size() < 2 || line.substr(p, word.size()) != word) return false;
    p += word.size();
    if (p >= line.size() || !blank(line[p])) return false;
    p = skip_blanks(line, p);
    if (p >= line.size()) return false;
    text.assign(line.substr(p));
    return true;
}

constexpr int max_move_number = 999999;

// The move number of a variation header ("変化：12手", "変化:12手", "変化12手"); -1 without one.
int variation_number(std::string_view line) {
    std::string_view rest = line.substr(std::string_view("変化").size());
    if (starts_with(rest, "："))
        rest.remove_prefix(std::string_view("：").size());
    else if (starts_with(rest, ":"))
        rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 0 || n > 6 || !starts_with(rest.substr(n), "手")) return -1;
    return LeadingInt(rest.substr(0, n));
}

void append_comment(std::string& comment, const std::string& piece) {
    if (!comment.empty()) comment += "\r\n";
    comment += piece;
}

// Seconds of a time text " 1:15/01:02:05"; false without ":" and a "/" after it.
bool time_of(const std::string& text, int& seconds) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::size_t slash = text.find('/', colon);
    if (slash == std::string::npos) return false;
    const long long total = 60LL * LeadingInt(std::string_view(text).substr(0, colon)) +
                            LeadingInt(std::string_view(text).substr(colon + 1, slash - colon - 1));
    seconds = static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
    return true;
}

// A variation item's first move, past the comments; the index of that move, or the items' size.
std::size_t first_move_after(const std::vector<kif_body_item>& items, std::size_t i) {
    ++i;
    while (i < items.size() && items[i].kind == kif_body_item::comment) ++i;
    return i;
}

// When a variation starts with an end word it is dropped: the index of the next variation item, items.size()
// at the end, or -1 when a move comes first.
long long next_variation(const std::vector<kif_body_item>& items, std::size_t i) {
    for (++i; i < items.size(); ++i) {
        if (items[i].kind == kif_body_item::variation) return static_cast<long long>(i);
        if (items[i].kind == kif_body_item::move) return -1;
    }
    return static_cast<long long>(items.size());
}

}  // namespace

bool is_kif_end_line(std::string_view text) { return result_code_in(text) >= 0; }

bool parse_kif_body(const std::vector<std::string>& lines, std::vector<kif_body_item>& items, int first_line_number,
                    int& start_ply, int* error_line, std::string* error) {
    // Numbers in the file count from the game's start; items count from the record's start (the first move 1).
    int base = std::max(start_ply, 0);
    bool numbered = false;  // whether a numbered line has fixed the base
    const auto number_base = [&](int n) {
        if (numbered) return;
        numbered = true;
        // The old form numbers a record from a diagram from 1 whatever its ply; without "手数＝N" the first
        // number tells the ply.
        if (n == 1) base = 0;
        else if (start_ply < 0) base = n - 1;
    };
    int last = 0;
    int line_number = first_line_number;
    const auto failed = [&](const char* why) {
        if (error_line) *error_line = line_number;
        if (error) *error = why;
        return false;
    };
    for (const std::string& line : lines) {
        ++line_number;
        kif_body_item item;
        item.line_number = line_number;
        if (!line.empty() && line[0] == '*') {
            item.kind = kif_body_item::comment;
            item.text = line.substr(1);
            items.push_back(item);
            continue;
        }
        const std::size_t t0 = skip_blanks(line, 0);
        if (t0 == line.size()) continue;
        const std::size_t t1 = skip_token(line, t0);
        const std::string_view token = std::string_view(line).substr(t0, t1 - t0);
        if (token[0] == '#') {
            if (directive(line, "label", item.text))
                item.kind = kif_body_item::label;
            else if (directive(line, "goto", item.text))
                item.kind = kif_body_item::go_to;
            else
                continue;
            items.push_back(item);
            continue;
        }
        if (starts_with(token, "&読み込み時表示")) {
            item.kind = kif_body_item::show_at_load;
            items.push_back(item);
            continue;
        }
        if (token[0] == '&') continue;
        if (starts_with(token, "変化")) {
            const int number = variation_number(token);
            if (number < 1) return failed("a variation header without its move number");
            const int n = number - base;
            if (n < 1) return failed("a variation before the record's start");
            if (n - 1 > last) return failed("a variation after a move that was not read");
            item.kind = kif_body_item::variation;
            item.variation_move_number = item.move_number = n;
            items.push_back(item);
            last = n - 1;
            continue;
        }
        if (token.find("まで") != std::string_view::npos || token.find("投了") != std::string_view::npos) continue;
        const std::size_t t2 = skip_blanks(line, t1);
        if (token[0] >= '0' && token[0] <= '9' && t2 < line.size()) {
            // Numbers read from the file are bounded before any arithmetic on them (a variation header has at
            // most six digits too).
            const int number = LeadingInt(line);
            if (number > max_move_number) return failed("a move number out of range");
            number_base(number);
            const int n = number - base;
            if (n < 1) return failed("a move number before the record's start");
            if (n <= last) {
                item.kind = kif_body_item::variation;
                item.variation_move_number = item.move_number = n;
                items.push_back(item);
                last = n - 1;
            }
            if (n != last + 1) return failed("a move number that skips ahead");
            const std::size_t t3 = skip_token(line, t2);
            item.kind = kif_body_item::move;
            item.move_number = n;
            item.text = line.substr(t2, t3 - t2);
            items.push_back(item);
            last = n;
            if (t3 < line.size()) {
                const std::size_t open = line.find('(', t3 + 1);
                if (open != std::string::npos) {
                    const std::size_t close = line.find(')', open + 1);
                    if (close == std::string::npos) return failed("a time without its closing parenthesis");
                    item.kind = kif_body_item::time;
                    item.text = line.substr(open + 1, close - open - 1);
                    items.push_back(item);
                }
            }
            continue;
        }
        return failed("a line of no KIF form");
    }
    start_ply = base;
    return true;
}

bool parse_kif_move(std::string_view text, std::uint32_t& move_out, int previous_to, int& to_out) {
    if (sjis_width(text) < 6) return false;
    int to;
    std::size_t g;
    if (starts_with(text, "同")) {
        // "同歩" without the full-width space reads like "同　歩".
        to = previous_to;
        if (to == 0) return false;
        g = std::string_view("同").size();
        if (starts_with(text.substr(g), "　")) g += std::string_view("　").size();
    } else {
        const std::string_view d = utf8_char_at(text, 0);
        const std::string_view r = utf8_char_at(text, d.size());
        const int file = kif_digit_value(d), rank = kif_numeral_value(r);
        if (file < 1 || file > 9 || rank < 1 || rank > 9) return false;
        to = 17 * rank + file;
        g = d.size() + r.size();
    }
    int kind = 0;
    for (const kif_piece_name& p : kif_move_piece_names)
        if (starts_with(text.substr(g), p.name)) {
            kind = p.kind;
            g += p.name.size();
            break;
        }
    if (kind == 0) return false;
    if (starts_with(text.substr(g), "打")) {
        move_out = static_cast<std::uint32_t>(to) << 8 | static_cast<std::uint32_t>(kind) << 16;
        to_out = to;
        return true;
    }
    bool promotes = false;
    if (const std::size_t p = text.find("不成", g); p != std::string_view::npos) {
        g = p + std::string_view("不成").size();
    } else if (const std::size_t q = text.find("成", g); q != std::string_view::npos) {
        promotes = true;
        ++kind;
        g = q + std::string_view("成").size();
    }
    if (text.size() <= g + 3) return false;
    const std::size_t q = text.find('(', g);
    if (q == std::string_view::npos || q + 3 >= text.size() || text[q + 3] != ')') return false;
    const char f = text[q + 1], r = text[q + 2];
    std::uint32_t m = static_cast<std::uint32_t>(to) << 8 | static_cast<std::uint32_t>(kind) << 16;
    if (f == '0' && r == '0') {
        move_out = m;
    } else if (f >= '1' && f <= '9' && r >= '1' && r <= '9') {
        m |= static_cast<std::uint32_t>(17 * (r - '0') + (f - '0'));
        if (promotes) m |= 1u << 20;
        move_out = m;
    } else {
        return false;
    }
    to_out = to;
    return true;
}

namespace {

// The items of a body into a tree; false with the failing line and reason.
class kif_tree_builder {
public:
    explicit kif_tree_builder(kifu_tree& tree) : tree_(tree) {}

    bool build(const std::vector<kif_body_item>& items) {
        tree_.root().evals[1] = kifu_eval{0, {}};
        position_ = kifu_position(tree_);
        current_ = &tree_.root();
        line_nodes_.assign(1, current_);
        kept_.assign(1, position_);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const kif_body_item& item = items[i];
            line_ = item.line_number;
            switch (item.kind) {
            case kif_body_item::comment: add_comment(item.text); break;
            case kif_body_item::variation: {
                std::size_t m = first_move_after(items, i);
                while (m < items.size() && items[m].kind == kif_body_item::move && is_kif_end_line(items[m].text)) {
                    const long long next = next_variation(items, m);
                    if (next < 0) return fail("a move after a variation that ended");
                    if (static_cast<std::size_t>(next) == items.size()) return true;
                    m = first_move_after(items, static_cast<std::size_t>(next));
                    i = static_cast<std::size_t>(next);
                }
                if (m >= items.size() || items[m].kind != kif_body_item::move)
                    return fail("a variation without a move");
                if (!enter_variation(items[i].variation_move_number)) return false;
                i = m;
                line_ = items[m].line_number;
                if (!add_move(items[m].text)) return false;
                break;
            }
            case kif_body_item::move:
                if (is_kif_end_line(item.text)) {
                    add_result(result_code_in(item.text));
                    if (i + 1 < items.size() && items[i + 1].kind == kif_body_item::time) ++i;
                    break;
                }
                if (!add_move(item.text)) return false;
                break;
            case kif_body_item::time: {
                int seconds = 0;
                if (!time_of(item.text, seconds)) return fail("a time that does not read");
                current_->time = seconds;
                break;
            }
            case kif_body_item::label: tree_.set_label(item.text, current_); break;
            case kif_body_item::go_to:
                if (!go_to(item.text)) return false;
                break;
            case kif_body_item::show_at_load: shown_ = current_; break;
            }
        }
        return true;
    }

    kifu_node* shown() const { return shown_; }
    int error_line = 0;
    std::string error;

private:
    bool fail(const char* why) {
        error_line = line_;
        error = why;
        return false;
    }

    void add_comment(const std::string& text) {
        kifu_eval eval;
        const int which = kif_eval_of_comment(text, eval);
        if (which == 0 || which == 1)
            current_->evals[which] = eval;
        else if (which < 0)
            append_comment(current_->comment, text);
    }

    // The result ends the line: the side to move is the side it concerns; later items of the line (comments)
    // stay with the last move.
    void add_result(int code) {
        for (const kifu_node* c : current_->children())
            if (c->kind == node_result) return;  // a line ends once
        kifu_node* node =
            current_->add_child(kifu_node_data::set_result_side(node_result, code, position_.side()), false);
        node->notation = result_name(code);
    }

    // A variation of move n branches from the line last read at its ply n - 1: its position is the one kept
    // at the nearest ply before, with the few moves after it played again, never the whole line from the start.
    bool enter_variation(int n) {
        const std::size_t ply = static_cast<std::size_t>(n - 1);
        if (ply >= line_nodes_.size()) return fail("a variation from a move that is not there");
        line_nodes_.resize(ply + 1);
        kept_.resize(ply / kept_stride + 1);
        position_ = kept_.back();
        for (std::size_t k = ply / kept_stride * kept_stride + 1; k <= ply; ++k) play_kept(k);
        set_current(line_nodes_.back());
        return true;
    }

    // Plays the move of the line's node at ply k onto the position of ply k - 1; a node reached by a goto
    // link, whose own way differs, takes its position from that way.
    void play_kept(std::size_t k) {
        const kifu_node* node = line_nodes_[k];
        if (node->prev() == line_nodes_[k - 1]) position_.make_move(*node);
        else tree_.set_position_at(node, position_);
    }

    // Makes a node the current one with its move's destination; the position is the caller's.
    void set_current(kifu_node* node) {
        current_ = node;
        previous_to_ = node->kind == node_move ? node->move.to.engine_square() : 0;
    }

    // Adds the current node at the end of the line, keeping its position at every kept_stride-th ply.
    void extend_line() {
        line_nodes_.push_back(current_);
        if ((line_nodes_.size() - 1) % kept_stride == 0) kept_.push_back(position_);
    }

    bool add_move(const std::string& text) {
        std::uint32_t move = 0;
        int to = 0;
        if (!parse_kif_move(text, move, previous_to_, to)) return fail("a move text that does not read");
        if (!record_move_is_legal(position_, move)) return fail("an illegal move");
        kifu_node_data payload = kifu_node_data::from_move(move, position_.side());
        kifu_node* node = current_->add_child(payload, false);
        node->make_notation(position_, previous_to_);
        previous_to_ = to;
        position_.make_move(node->move, true);
        current_ = node;
        extend_line();
        return true;
    }

    bool go_to(const std::string& name) {
        std::string own;
        if (!tree_.label_of(current_, own)) tree_.make_goto_label(current_);
        kifu_node* target = tree_.find_label(name);
        if (!target) return fail("a goto to an unknown label");
        kifu_node* next = target->next();
        if (!next) return true;
        if (!current_->link_child(next, false, false)) return fail("a goto that makes a circle");
        // The moves that may follow continue from the linked node's position.
        set_current(next);
        tree_.set_position_at(next, position_);
        extend_line();
        return true;
    }

    // Positions are kept at every kept_stride-th ply of the line: a variation replays at most that many moves,
    // and a long line keeps a small part of its positions.
    static constexpr std::size_t kept_stride = 32;

    kifu_tree& tree_;
    kifu_position position_;
    kifu_node* current_ = nullptr;
    std::vector<kifu_node*> line_nodes_;  // the line last read, by ply: the branch points of its variations
    std::vector<kifu_position> kept_;     // the position of ply kept_stride * i of that line
    kifu_node* shown_ = nullptr;
    int previous_to_ = 0;
    int line_ = 0;
};

}  // namespace

bool kaki_kifu_filter::read(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) {
    begin_read(tree);
    std::vector<std::string> lines = split_record_lines(text);
    int header_lines = 0;
    kif_header_fault fault;
    int start_ply = 0;
    if (parse_kif_header(lines, tree, header_lines, &fault, &start_ply) == kif_header_status::broken)
        return fail(fault.line, fault.why);
    std::vector<kif_body_item> items;
    int error_line = 0;
    std::string error;
    if (!parse_kif_body(lines, items, header_lines, start_ply, &error_line, &error)) {
        shown_out = nullptr;
        return fail(error_line, error);
    }
    tree.start_ply = start_ply;
    kif_tree_builder builder(tree);
    if (!builder.build(items)) return fail(builder.error_line, builder.error);
    shown_out = builder.shown() ? builder.shown() : tree.root().line_end();
    return true;
}

bool kaki_kifu_filter::write_position(std::string&, const kifu_tree&, const kifu_node*) { return true; }

bool read_kif_array(const std::string& text, kifu_array& array) {
    array.clear();
    std::vector<std::string> lines = split_record_lines(text);
    int header_lines = 0;
    int start_ply = 0;
    parse_kif_header_array(lines, array, header_lines, &start_ply);
    array.set_value(1, 0);
    std::vector<kif_body_item> items;
    if (!parse_kif_body(lines, items, header_lines, start_ply)) return false;
    int previous_to = 0;
    // The position after the main line, for the legality of each move.
    kifu_position position;
    position.set(array.start_pieces(), array.start_side());
    const auto replay = [&] {
        position.set(array.start_pieces(), array.start_side());
        for (int i = 1; i < array.size(); ++i) {
            const std::uint32_t m = array.move_at(i);
            position.make_move(kifu_node_data::from_move(m, position.side()).move, true);
        }
    };
    bool in_variation = false;  // the main line comes first; what follows a variation header is no part of it
    for (std::size_t i = 0; i < items.size(); ++i) {
        const kif_body_item& item = items[i];
        switch (item.kind) {
        case kif_body_item::comment: {
            kifu_eval eval;
            const int which = kif_eval_of_comment(item.text, eval);
            if (which == 0 || which == 1) {
                array.set_value(which, eval.value);
                array.set_pv(which, eval.pv);
            } else if (which < 0) {
                std::string comment = array.last_comment();
                append_comment(comment, item.text);
                array.set_comment(comment);
            }
            break;
        }
        case kif_body_item::variation: {
            in_variation = true;
            std::size_t m = first_move_after(items, i);
            bool dropped_to_end = false;
            while (m < items.size() && items[m].kind == kif_body_item::move && is_kif_end_line(items[m].text)) {
                const long long next = next_variation(items, m);
                if (next < 0) return false;
                if (static_cast<std::size_t>(next) == items.size()) {
                    dropped_to_end = true;
                    break;
                }
                i = static_cast<std::size_t>(next);
                m = first_move_after(items, i);
            }
            if (dropped_to_end) {
                i = items.size();
                break;
            }
            if (m >= items.size() || items[m].kind != kif_body_item::move) return false;
            if (!array.save_line(items[i].variation_move_number)) return false;
            previous_to = array.last_move() >> 8 & 0xff;
            replay();
            i = m - 1;
            break;
        }
        case kif_body_item::move: {
            if (is_kif_end_line(item.text)) {
                // The main line's result; a variation's is not the game's.
                if (!in_variation && array.result_code < 0) {
                    array.result_code = result_code_in(item.text);
                    array.result_side = position.side();
                }
                if (i + 1 < items.size() && items[i + 1].kind == kif_body_item::time) ++i;
                break;
            }
            std::uint32_t move = 0;
            int to = 0;
            if (!parse_kif_move(item.text, move, previous_to, to) || !record_move_is_legal(position, move)) return false;
            position.make_move(kifu_node_data::from_move(move, position.side()).move, true);
            array.append_move(move);
            previous_to = to;
            break;
        }
        case kif_body_item::time: {
            int seconds = 0;
            if (!time_of(item.text, seconds)) return false;
            array.set_time(seconds);
            break;
        }
        default: break;
        }
    }
    if (array.has_saved_line()) array.restore_line();
    restore_alternative_order(array.entries(), 0);
    return true;
}

bool load_kif_array(const std::string& path, kifu_array& array, bool prefer_utf8) {
    std::string text;
    return read_record_text(path, text, prefer_utf8) && read_kif_array(text, array);
}

void restore_alternative_order(std::vector<kifu_entry>& entries, int first) {
    using line = std::vector<kifu_entry>;
    for (int i = static_cast<int>(entries.size()) - 1; i >= first; --i) {
        if (!entries[static_cast<std::size_t>(i)].alternatives) continue;
        std::vector<std::unique_ptr<line>> chain;
        for (std::unique_ptr<line> a = std::move(entries[static_cast<std::size_t>(i)].alternatives); a;) {
            std::unique_ptr<line> next = a->empty() ? nullptr : std::move((*a)[0].alternatives);
            chain.push_back(std::move(a));
            a = std::move(next);
        }
        for (auto& a : chain) restore_alternative_order(*a, 1);
        auto main = std::make_unique<line>(std::make_move_iterator(entries.begin() + i),
                                           std::make_move_iterator(entries.end()));
        entries.erase(entries.begin() + i, entries.end());
        std::unique_ptr<line> held = std::move(main);
        for (auto& a : chain) {
            if (!a->empty()) (*a)[0].alternatives = std::move(held);
            held = std::move(a);
        }
        entries.insert(entries.end(), std::make_move_iterator(held->begin()), std::make_move_iterator(held->end()));
    }
}
