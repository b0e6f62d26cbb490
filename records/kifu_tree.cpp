#include "records/kifu_tree.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "records/kifu_array.h"
#include "records/notation.h"

namespace {

constexpr std::uint32_t low21 = 0x1fffff;

// Removes the first occurrence of a child; a parent whose selected child it was selects its first remaining child.
void unlink_child(kifu_node* child, std::vector<kifu_node*>& children, kifu_node*& next) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it != children.end()) children.erase(it);
    if (next == child) next = children.empty() ? nullptr : children.front();
}

}  // namespace

// Deletes the nodes reachable from top through children (top too when include_top), without recursion. Every
// parent that survives loses them from its children, and the labels of the tree stop naming them.
void destroy_nodes(kifu_node* top, bool include_top) {
    std::vector<kifu_node*> doomed;
    std::unordered_set<kifu_node*> seen;
    if (include_top) {
        doomed.push_back(top);
        seen.insert(top);
    }
    std::vector<kifu_node*> stack(top->children_.rbegin(), top->children_.rend());
    while (!stack.empty()) {
        kifu_node* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        doomed.push_back(n);
        stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
    }
    for (kifu_node* n : doomed)
        for (kifu_node* p : n->parents_)
            if (!seen.count(p)) unlink_child(n, p->children_, p->next_);
    if (top->tree_) top->tree_->forget_labels_of(doomed);
    for (kifu_node* n : doomed) {
        n->children_.clear();
        n->parents_.clear();
    }
    for (kifu_node* n : doomed) delete n;
}

kifu_node_data kifu_node_data::from_move(move_word m, int mover_side) {
    kifu_node_data d;
    d.kind = node_move;
    const int owner_bit = mover_side != 0;
    if ((m & low21) == 0 || (m & low21) == low21) {
        d.pass_marker.to = kifu_square::with_place(d.pass_marker.to.place(), owner_bit);
        d.book_marker.to = kifu_square::with_place(d.book_marker.to.place(), owner_bit);
        d.move = (m & low21) == 0 ? d.pass_marker : d.book_marker;
        return d;
    }
    const int from = m & 0xff, to = m >> 8 & 0xff, kind = m >> 16 & 15;
    const bool promotes = m >> 20 & 1;
    if (from < 2)
        d.move.from = kifu_square::hand(unpromoted_kind(kind), owner_bit);
    else
        d.move.from = kifu_square::board(from % 17, from / 17, promotes ? kind - 1 : kind, owner_bit);
    d.move.to = kifu_square::board(to % 17, to / 17, kind, owner_bit);
    return d;
}

kifu_node_data kifu_node_data::set_result(int kind, int code) {
    kifu_node_data d;
    d.kind = kind;
    d.result_code = code;
    return d;
}

kifu_node_data kifu_node_data::set_result_side(int kind, int code, int side) {
    kifu_node_data d = set_result(kind, code);
    d.result_side = side;
    return d;
}

kifu_node::~kifu_node() {
    if (!children_.empty()) clear_children();
}

namespace {

// Whether a node lies below another (reachable through children), found by walking up its parents.
bool lies_below(const kifu_node* node, const kifu_node* top) {
    std::vector<const kifu_node*> stack{node};
    std::unordered_set<const kifu_node*> seen;
    while (!stack.empty()) {
        const kifu_node* n = stack.back();
        stack.pop_back();
        if (n == top) return true;
        if (seen.insert(n).second) stack.insert(stack.end(), n->parents().begin(), n->parents().end());
    }
    return false;
}

}  // namespace

kifu_node* kifu_node::add_child(const kifu_node_data& payload, bool make_next) {
    kifu_node* child = new kifu_node;
    static_cast<kifu_node_data&>(*child) = payload;
    child->tree_ = tree_;
    children_.push_back(child);
    if (make_next || !next_) next_ = child;
    child->parents_.push_back(this);
    child->prev_ = this;
    return child;
}

bool kifu_node::link_child(kifu_node* node, bool make_next, bool set_prev) {
    if (!node || node == this || node->tree_ != tree_ || has_child(node)) return false;
    // A circle would make the selected line endless and a deletion delete its own ancestors.
    if (lies_below(this, node)) return false;
    children_.push_back(node);
    if (make_next || !next_) next_ = node;
    node->parents_.push_back(this);
    if (set_prev) node->prev_ = this;
    return true;
}

void kifu_node::clear_children() { destroy_nodes(this, false); }

void kifu_node::reset_as_root() {
    clear_children();
    parents_.clear();
    prev_ = next_ = nullptr;
    kifu_node_data fresh;
    fresh.kind = node_initial;
    fresh.pass_marker = pass_marker;
    fresh.book_marker = book_marker;
    static_cast<kifu_node_data&>(*this) = std::move(fresh);
}

void kifu_node::assign(const kifu_node& other) {
    if (&other == this) return;
    if (lies_below(&other, this)) {
        // Resetting this node would free the source first: copy it aside.
        kifu_node aside;
        aside.assign(other);
        assign(aside);
        return;
    }
    reset_as_root();
    const kifu_move pass = pass_marker, book = book_marker;
    static_cast<kifu_node_data&>(*this) = other;
    pass_marker = pass;
    book_marker = book;

    // Depth first in child order, as a recursion would go, with an explicit stack of frames.
    struct frame {
        const kifu_node* source;
        kifu_node* copy;
        std::size_t index;
    };
    std::vector<frame> frames{{&other, this, 0}};
    std::unordered_map<const kifu_node*, kifu_node*> copies;
    while (!frames.empty()) {
        frame& f = frames.back();
        if (f.index == f.source->children_.size()) {
            frames.pop_back();
            continue;
        }
        const kifu_node* s = f.source;
        kifu_node* d = f.copy;
        const kifu_node* c = s->children_[f.index++];
        const bool make_next = s->next_ == c;
        if (c->parents_.size() < 2) {
            frames.push_back({c, d->add_child(*c, make_next), 0});
            continue;
        }
        auto found = copies.find(c);
        if (found == copies.end()) {
            kifu_node* copy = d->add_child(*c, make_next);
            copies.emplace(c, copy);
            frames.push_back({c, copy, 0});
            continue;
        }
        kifu_node* copy = found->second;
        d->children_.push_back(copy);
        if (make_next || !d->next_) d->next_ = copy;
        copy->parents_.push_back(d);
        if (c->prev_ == s) copy->prev_ = d;
    }
}

kifu_node* kifu_node::line_end() {
    kifu_node* n = this;
    while (n->next_) n = n->next_;
    return n;
}

kifu_node* kifu_node::child_at(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
    return children_[i];
}

int kifu_node::index_of_child(const kifu_node* node) const {
    auto it = std::find(children_.begin(), children_.end(), node);
    return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

bool kifu_node::has_parent(const kifu_node* node) const {
    return std::find(parents_.begin(), parents_.end(), node) != parents_.end();
}

kifu_node* kifu_node::find_child(move_word m) const {
    for (kifu_node* c : children_)
        if (((c->engine_move() ^ m) & low21) == 0) return c;
    return nullptr;
}

std::vector<int> kifu_node::path_to(const kifu_node* node) const {
    std::vector<int> path;
    for (const kifu_node* n = node; n && n != this; n = n->prev_) path.push_back(n->prev_ ? n->prev_->index_of_child(n) : -1);
    std::reverse(path.begin(), path.end());
    return path;
}

kifu_node* kifu_node::follow_path(const std::vector<int>& path) {
    kifu_node* n = this;
    for (int i : path)
        if (!(n = n->child_at(i))) return nullptr;
    return n;
}

bool kifu_node::set_next(kifu_node* child) {
    if (child && !has_child(child)) return false;
    next_ = child;
    return true;
}

int result_winner_of(int code, int side) {
    const int side_player = side == 0 ? 1 : 2;
    const int other_player = 3 - side_player;
    switch (code) {
    case result_resign:
    case result_mate:
    case result_time_loss:
    case result_foul_loss: return other_player;
    case result_foul_win:
    case result_entering_win: return side_player;
    case result_jishogi: return 4;
    case result_repetition: return 3;
    default: return 0;
    }
}

int kifu_node::result_winner() const { return kind == node_result ? result_winner_of(result_code, result_side) : 0; }

int result_code_for_side_to_move(int code, int result_side, int side_to_move) {
    if (code < 0 || code >= result_code_count) return result_unknown;
    if (result_side == side_to_move) return code;
    if (code == result_foul_loss) return result_foul_win;
    if (code == result_foul_win) return result_foul_loss;
    return code;
}

std::string kifu_node::result_text() const {
    if (kind != node_result) return {};
    const int side_to_move = prev_ && prev_->kind == node_move ? ~prev_->move.to.owner()
                             : tree_                           ? tree_->start().side()
                                                               : result_side;
    return result_name(result_code_for_side_to_move(result_code, result_side, side_to_move));
}

move_word kifu_node::engine_move() const {
    if (kind != node_move || is_pass()) return 0;
    if (is_book_move()) return 0xffffffffu;
    std::uint32_t m = static_cast<std::uint32_t>(move.to.engine_square()) << 8 | static_cast<std::uint32_t>(move.to.kind()) << 16;
    if (move.from.place() == place_board) {
        m |= static_cast<std::uint32_t>(move.from.engine_square());
        if (move.to.kind() != move.from.kind()) m |= 1u << 20;
    }
    return m;
}

namespace {

// Marks tested at the start of a comment: digits 1..9 (full-width first, then ASCII) and the kind each gives.
constexpr const char* markup_digits[18] = {"１", "２", "３", "４", "５", "６", "７", "８", "９",
                                           "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9"};
constexpr int markup_digit_kind[9] = {0, 1, 2, 2, 1, 1, 1, 1, 1};

bool starts_with_at(const std::string& s, std::size_t pos, const char* prefix) {
    return s.compare(pos, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The markup digit at a position: its kind and byte length, or false.
bool markup_digit_at(const std::string& s, std::size_t pos, int& kind, std::size_t& length) {
    for (int i = 0; i < 18; ++i)
        if (starts_with_at(s, pos, markup_digits[i])) {
            kind = markup_digit_kind[i % 9];
            length = std::char_traits<char>::length(markup_digits[i]);
            return true;
        }
    return false;
}

void erase_after_newline(std::string& s, char mark) {
    for (std::size_t pos = s.find('\n'); pos != std::string::npos; pos = s.find('\n', pos + 1))
        if (pos + 1 < s.size() && s[pos + 1] == mark) s.erase(pos + 1, 1);
}

}  // namespace

void kifu_node::parse_markup() {
    if (markup_kind != markup_unparsed) return;
    if (comment.empty()) {
        markup_kind = markup_none;
        return;
    }
    std::string t = comment;
    if (t[0] == '*') t.erase(0, 1);
    erase_after_newline(t, '*');
    erase_after_newline(t, '@');

    int k = markup_none;
    std::size_t skip = 0;
    int digit_kind = 0;
    std::size_t digit_length = 0;
    if (starts_with_at(t, 0, "#") || starts_with_at(t, 0, "＃")) {
        skip = t[0] == '#' ? 1 : std::char_traits<char>::length("＃");
        if (markup_digit_at(t, skip, digit_kind, digit_length)) {
            k = digit_kind;
            skip += digit_length;
        }
    } else if (starts_with_at(t, 0, "○") || starts_with_at(t, 0, "◇") || starts_with_at(t, 0, "×")) {
        k = starts_with_at(t, 0, "○") ? markup_good : starts_with_at(t, 0, "◇") ? markup_open : markup_bad;
        // The marks differ in length: × is two bytes, ○ and ◇ three.
        skip = std::char_traits<char>::length(k == markup_good ? "○" : k == markup_open ? "◇" : "×");
    } else if (markup_digit_at(t, 0, digit_kind, digit_length) &&
               (starts_with_at(t, digit_length, "　") || starts_with_at(t, digit_length, " "))) {
        k = digit_kind;
        skip = digit_length;
    }
    if (skip > 0) {
        for (;;) {
            if (starts_with_at(t, skip, "　"))
                skip += std::char_traits<char>::length("　");
            else if (starts_with_at(t, skip, " "))
                skip += 1;
            else
                break;
        }
        t.erase(0, skip);
    }
    markup_kind = k;
    markup_text = std::move(t);
    comment.clear();
}

kifu_tree::kifu_tree() {
    root_.tree_ = this;
    root_.kind = node_initial;
}

kifu_tree::kifu_tree(const kifu_tree& other) : kifu_tree() { assign(other); }

kifu_tree::~kifu_tree() { root_.reset_as_root(); }

void kifu_tree::assign(const kifu_tree& other) {
    if (&other == this) return;
    start_.set(other.start_.pieces(), other.start_.side());
    root_.assign(other.root_);
    first_name = other.first_name;
    second_name = other.second_name;
    handicap = other.handicap;
    start_ply = other.start_ply;
    copy_labels(other);
}

void kifu_tree::reset(const kifu_piece_list& pieces, int side) {
    start_.set(pieces, side);
    root_.reset_as_root();
    labels_.clear();
    handicap = handicap_code(start_.pieces());
    start_ply = 0;
}

void kifu_tree::cut_after(kifu_node* node) {
    if (node) node->clear_children();
}

void kifu_tree::delete_node(kifu_node* node) {
    if (!node || node == &root_ || !node->prev_ || node->tree_ != this) return;
    destroy_nodes(node, true);
}

void kifu_tree::select_line(kifu_node* node) {
    for (kifu_node* n = node; n && n->prev_; n = n->prev_) n->prev_->next_ = n;
}

kifu_node* kifu_tree::step(kifu_node* node, int n) const {
    for (; node && n < 0; ++n) node = node->prev_;
    for (; node && n > 0; --n) node = node->next_;
    return node;
}

int kifu_tree::ply_of(const kifu_node* node) const {
    int ply = 0;
    for (const kifu_node* n = &root_; n; n = n->next_, ++ply)
        if (n == node) return ply;
    return -1;
}

int kifu_tree::depth_of(const kifu_node* node) const {
    int depth = 0;
    for (const kifu_node* n = node; n; n = n->prev_, ++depth)
        if (n == &root_) return depth;
    return -1;
}

kifu_node* kifu_tree::node_at_path(const kifu_tree& other, const kifu_node* other_node) {
    if (!other_node) return nullptr;
    return root_.follow_path(other.root_.path_to(other_node));
}

bool kifu_tree::has_variations() const {
    for (const kifu_node* n = &root_; n; n = n->next_)
        if (n->children_.size() > 1) return true;
    return false;
}

void kifu_tree::set_position_at(const kifu_node* node, kifu_position& position) const {
    position.set(start_.pieces(), start_.side());
    std::vector<const kifu_node*> path;
    for (const kifu_node* n = node; n; n = n->prev_) path.push_back(n);
    for (auto it = path.rbegin(); it != path.rend(); ++it) position.make_move(**it);
}

namespace {

// Depth-first walk over the nodes, each with its position: a node's first child continues the walk when the
// node is its prev; the other children are stacked and entered later from their own path.
template <class Visit>
void walk_positions(kifu_tree& tree, Visit visit) {
    std::vector<kifu_node*> stack{&tree.root()};
    kifu_position scratch;
    while (!stack.empty()) {
        kifu_node* n = stack.back();
        stack.pop_back();
        tree.set_position_at(n, scratch);
        for (;;) {
            if (visit(n, scratch)) return;
            const auto& children = n->children();
            if (children.empty()) break;
            for (std::size_t i = 1; i < children.size(); ++i) stack.push_back(children[i]);
            kifu_node* first = children.front();
            if (first->prev() != n) break;
            scratch.make_move(*first);
            n = first;
        }
    }
}

}  // namespace

kifu_node* kifu_tree::find_node_at_position(const kifu_position& position) {
    kifu_node* found = nullptr;
    const position_signature target = position.signature();
    walk_positions(*this, [&](kifu_node* n, const kifu_position& p) {
        if (p.signature() != target) return false;
        found = n;
        return true;
    });
    return found;
}

void kifu_tree::find_nodes_at_position(const kifu_position& position, std::vector<kifu_node*>& out) {
    const position_signature target = position.signature();
    walk_positions(*this, [&](kifu_node* n, const kifu_position& p) {
        if (p.signature() == target) out.push_back(n);
        return false;
    });
}

void kifu_tree::to_array(kifu_array& array) const {
    array.set_start(start_.pieces(), start_.side());
    array.set_value(1, root_.evals[1].value);
    for (const kifu_node* n = root_.next_; n; n = n->next_) {
        if (n->kind == node_result) {
            array.result_code = n->result_code;
            array.result_side = n->result_side;
        }
        array.append_move(n->engine_move());
        array.set_info(*n);
    }
}

bool kifu_tree::set_label(const std::string& name, kifu_node* node) {
    if (!node || node->tree_ != this) return false;
    labels_[name] = node;
    return true;
}

kifu_node* kifu_tree::find_label(const std::string& name) const {
    auto it = labels_.find(name);
    return it == labels_.end() ? nullptr : it->second;
}

bool kifu_tree::label_of(const kifu_node* node, std::string& name) const {
    for (const auto& [label, n] : labels_)
        if (n == node) {
            name = label;
            return true;
        }
    return false;
}

std::string kifu_tree::make_goto_label(kifu_node* node) {
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "haya_goto_%d", i);
        if (!labels_.count(name)) {
            set_label(name, node);
            return name;
        }
    }
}

void kifu_tree::copy_labels(const kifu_tree& other) {
    labels_.clear();
    for (const auto& [name, node] : other.labels_)
        if (kifu_node* found = node_at_path(other, node)) labels_[name] = found;
}

void kifu_tree::forget_labels_of(const std::vector<kifu_node*>& doomed) {
    if (labels_.empty()) return;
    const std::unordered_set<kifu_node*> gone(doomed.begin(), doomed.end());
    std::erase_if(labels_, [&](const auto& label) { return gone.count(label.second) != 0; });
}

void kifu_tree::parse_problem_markup() {
    std::vector<kifu_node*> stack{&root_};
    while (!stack.empty()) {
        kifu_node* n = stack.back();
        stack.pop_back();
        for (;;) {
            n->parse_markup();
            if (n->children_.empty()) break;
            for (std::size_t i = 1; i < n->children_.size(); ++i) stack.push_back(n->children_[i]);
            kifu_node* first = n->children_.front();
            if (first->prev_ != n) break;
            n = first;
        }
    }
}
