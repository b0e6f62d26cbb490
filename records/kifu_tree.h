#pragma once
// The interactive game record: a start setup and a tree of nodes with variations, goto links (several parents),
// a selected line, labels and the markup of problem and lesson comments.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/kifu_eval.h"
#include "records/kifu_position.h"

class kifu_array;
class kifu_tree;

// Node kinds.
enum kifu_node_kind : std::int32_t { node_move = 0, node_initial = 1, node_result = 2, node_empty = 3 };

// Result codes 0..8 of result nodes, indexing the result names.
enum kifu_result_code : std::int32_t {
    result_suspended = 0,  // 中断
    result_resign = 1,     // 投了
    result_jishogi = 2,    // 持将棋
    result_repetition = 3, // 千日手
    result_mate = 4,       // 詰み
    result_time_loss = 5,  // 切れ負け
    result_foul_win = 6,   // 反則勝ち
    result_foul_loss = 7,  // 反則負け
    result_unknown = 8,    // 不明
    result_entering_win = 9,  // 入玉勝ち: the side that declares wins
};
constexpr int result_code_count = 10;

// The winner a result of a code records, given the side it concerns (the side to move when it was reached):
// 1 first player, 2 second player, 3 repetition, 4 impasse, 0 otherwise (suspended, unknown).
int result_winner_of(int code, int side);
// The code as a record file's result word says it: the word concerns the side to move where the line ended, so
// a foul of the other side is the win it gives the side to move. An out-of-range code gives result_unknown.
int result_code_for_side_to_move(int code, int result_side, int side_to_move);

// Markup kinds of problem and lesson comments.
enum kifu_markup_kind : std::int32_t { markup_good = 0, markup_open = 1, markup_bad = 2, markup_none = 3, markup_unparsed = 4 };

// The payload of a record node, copied as a unit.
struct kifu_node_data : kifu_move_info {
    // The pass and book markers: place codes no real move uses, so kifu_position::make_move ignores them. The
    // to-word's owner bit is the mover's.
    static constexpr kifu_move pass_pair = {kifu_square::with_place(5, 0), kifu_square::with_place(5, 0)};
    static constexpr kifu_move book_pair = {kifu_square::with_place(6, 0), kifu_square::with_place(6, 0)};

    kifu_move pass_marker = pass_pair;
    kifu_move book_marker = book_pair;
    std::int32_t kind = node_empty;
    std::int32_t result_code = 0;
    std::int32_t result_side = 0;
    kifu_move move;
    std::string markup_text;
    std::int32_t markup_kind = markup_unparsed;

    // A move payload from an engine move and the mover's side word; the null move gives a pass, the all-ones
    // marker a book move.
    static kifu_node_data from_move(move_word move, int mover_side);
    // The same with the side to move of a position as the mover.
    static kifu_node_data from_move(move_word move, const kifu_position& before) {
        return from_move(move, before.side());
    }
    // A result (or other non-move) payload of a kind and result code; the second form also sets the result side.
    static kifu_node_data set_result(int kind, int code);
    static kifu_node_data set_result_side(int kind, int code, int side);

    bool is_pass() const { return move == pass_marker; }
    bool is_book_move() const { return move == book_marker; }
};

// A record node: the payload plus its links. Nodes are owned by the tree of their root.
class kifu_node : public kifu_node_data {
public:
    kifu_node() = default;
    kifu_node(const kifu_node&) = delete;
    kifu_node& operator=(const kifu_node&) = delete;
    // Frees the subtree of a node that still has children (a root held outside a tree).
    ~kifu_node();

    // Appends a new child holding a copy of the payload; it becomes the selected child when make_next is set or
    // when there is none yet. Returns the new node.
    kifu_node* add_child(const kifu_node_data& payload, bool make_next);
    // Adds an existing node of the same tree as a further child (a goto link). Refused, returning false, when
    // the node is this one, already a child, of another tree, or when the link would make a circle.
    bool link_child(kifu_node* node, bool make_next, bool set_prev);
    // Deletes every child with its subtree; no selected child remains.
    void clear_children();
    // Deletes the subtree, drops all links and makes the payload a bare initial position (markers kept).
    void reset_as_root();
    // Replaces this node's payload (markers kept) and subtree by a copy of another node's.
    void assign(const kifu_node& other);

    // The last node of the selected line from here.
    kifu_node* line_end();
    // The i-th child from 0, nullptr when out of range.
    kifu_node* child_at(int i) const;
    kifu_node* child_at_index(int i) const { return child_at(i); }
    // The index of a child, -1 when it is not a child.
    int index_of_child(const kifu_node* node) const;
    // Membership of the child and parent lists.
    bool has_child(const kifu_node* node) const { return index_of_child(node) >= 0; }
    bool has_parent(const kifu_node* node) const;
    // The first child whose move equals an engine move in bits 0-20, nullptr when none.
    kifu_node* find_child(move_word move) const;
    // The child indexes leading from this node down to a node along the prev links (-1 where a node is not
    // among its prev's children).
    std::vector<int> path_to(const kifu_node* node) const;
    // The node reached from here by a path of child indexes, nullptr when an index is out of range.
    kifu_node* follow_path(const std::vector<int>& path);

    // result_winner_of the node's result; 0 for a node that is no result.
    int result_winner() const;
    // A result node's name as a record file writes it (result_code_for_side_to_move, the side to move being the
    // one after the move before it); empty for a node that is no result.
    std::string result_text() const;
    // The node's move as an engine move: 0 for a non-move or a pass, all ones for a book move.
    move_word engine_move() const;
    // Writes the Japanese notation of the node, given the position before the move and the engine to-square of
    // the previous move (0 when there is none).
    void make_notation(const kifu_position& before, int previous_to);
    // Parses the comment's problem markup into the markup kind and text (only while the kind is unparsed).
    void parse_markup();

    // Every node that lists this one as a child; the children in order; the parent through which the node was
    // created (the way back to the root); the selected child (nullptr at the end of the line).
    const std::vector<kifu_node*>& parents() const { return parents_; }
    const std::vector<kifu_node*>& children() const { return children_; }
    kifu_node* prev() const { return prev_; }
    kifu_node* next() const { return next_; }
    // Makes a child (or nothing) the selected child; returns false when the node is not a child.
    bool set_next(kifu_node* child);

private:
    friend class kifu_tree;
    friend void destroy_nodes(kifu_node* top, bool include_top);

    std::vector<kifu_node*> parents_;
    std::vector<kifu_node*> children_;
    kifu_node* prev_ = nullptr;
    kifu_node* next_ = nullptr;
    kifu_tree* tree_ = nullptr;  // the tree whose labels may name this node
};

// The interactive game record.
class kifu_tree {
public:
    // The standard setup, first player to move, a bare root, no names, handicap 0, no labels.
    kifu_tree();
    // A deep copy: setup, nodes (a node with several parents copied once), names, handicap code and labels.
    kifu_tree(const kifu_tree& other);
    kifu_tree& operator=(const kifu_tree& other) {
        assign(other);
        return *this;
    }
    ~kifu_tree();

    // Replaces everything by a copy of another tree: setup, nodes, names, handicap code and labels.
    void assign(const kifu_tree& other);
    // Makes the list and side the start setup, leaves a bare root, recomputes the handicap code and makes the
    // start ply 0; the labels go with the old nodes.
    void reset(const kifu_piece_list& pieces, int side);

    // Deletes everything after the node.
    void cut_after(kifu_node* node);
    // Deletes a node with its subtree; the parent's selected child becomes its first remaining child. Does
    // nothing for the root or a node without prev.
    void delete_node(kifu_node* node);
    // Makes the path from the root to the node the selected line.
    void select_line(kifu_node* node);

    // n steps along the selected line (n < 0: back along prev); nullptr past either end.
    kifu_node* step(kifu_node* node, int n) const;
    // Steps from the root along the selected line to the node, -1 when the line does not meet it.
    int ply_of(const kifu_node* node) const;
    static int ply_of_line(const kifu_tree& tree, const kifu_node* node) { return tree.ply_of(node); }
    // Prev-steps from the node back to the root, -1 when a node without prev is met first.
    int depth_of(const kifu_node* node) const;
    // The node of this tree with the same path of child indexes as a node of another tree; nullptr when the path
    // leaves this tree.
    kifu_node* node_at_path(const kifu_tree& other, const kifu_node* other_node);
    // True when a node of the selected line has more than one child.
    bool has_variations() const;

    // Sets an engine board to the start setup with a full evaluation; false when the setup is not the standard
    // set of 40 pieces.
    bool set_up_board(shogiban& board) const { return set_up_engine_board(board, start_.pieces(), start_.side()); }
    // The position key of the start setup.
    position_key start_key() const { return start_.key(); }
    // The position after the node's move: the start setup with every move of the path from the root made.
    void set_position_at(const kifu_node* node, kifu_position& position) const;
    // The first node, depth first, whose position equals the given one; nullptr when none.
    kifu_node* find_node_at_position(const kifu_position& position);
    kifu_node* extend_from_source(const kifu_position& position) { return find_node_at_position(position); }
    // Appends every node whose position equals the given one, in the same order.
    void find_nodes_at_position(const kifu_position& position, std::vector<kifu_node*>& out);
    void prepare_lesson(const kifu_position& position, std::vector<kifu_node*>& out) {
        find_nodes_at_position(position, out);
    }
    // Copies the selected line into a batch record fresh from construction or clearing; a result node becomes an
    // entry without a move (its notation the result's name) and the record's result.
    void to_array(kifu_array& array) const;

    // Labels name nodes; a label never outlives its node.
    // Sets a label; returns false (and sets nothing) for a node of another tree.
    bool set_label(const std::string& name, kifu_node* node);
    // The node of a label, nullptr when there is none.
    kifu_node* find_label(const std::string& name) const;
    // The first label in name order that names the node; false when none does.
    bool label_of(const kifu_node* node, std::string& name) const;
    // Gives the node the first free name "haya_goto_%d" and returns that name.
    std::string make_goto_label(kifu_node* node);
    // Copies another tree's labels onto the nodes at the same paths here.
    void copy_labels(const kifu_tree& other);
    static void copy_labels(kifu_tree& destination, const kifu_tree& source) { destination.copy_labels(source); }
    const std::map<std::string, kifu_node*>& labels() const { return labels_; }

    // Parses the markup of every node reachable from the root.
    void parse_problem_markup();

    // The handicap code 0..10 of a start setup.
    static int handicap_code(const kifu_piece_list& pieces) { return ::handicap_code(pieces); }
    static int handicap_code(const kifu_position& position) { return ::handicap_code(position.pieces()); }

    // The start setup and side; the initial-position node.
    const kifu_position& start() const { return start_; }
    kifu_node& root() { return root_; }
    const kifu_node& root() const { return root_; }

    std::string first_name;
    std::string second_name;
    int handicap = 0;  // 0..10, 10 other
    // The moves a game had played before the start setup (a record saved from the middle of a game numbers its
    // moves on from there); 0 for a record from the start.
    int start_ply = 0;

private:
    friend void destroy_nodes(kifu_node* top, bool include_top);
    void forget_labels_of(const std::vector<kifu_node*>& doomed);

    kifu_position start_;
    kifu_node root_;
    std::map<std::string, kifu_node*> labels_;
};
