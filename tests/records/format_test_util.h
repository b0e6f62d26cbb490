#pragma once
// Helpers of the record-format tests: reading texts and fixtures, the main line, and deep tree comparison.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "records/kifu_filter.h"
#include "records/kifu_tree.h"

// The path of a fixture under tests/data/records/.
inline std::string fixture_path(const std::string& name) { return std::string(HAYATEBAN_TEST_DATA) + "records/" + name; }

// A fixture's text as the readers see it (CP932 decoded, CR LF turned into LF).
inline std::string fixture_text(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(read_whole_file(fixture_path(name), bytes)) << name;
    return decode_record_bytes(bytes);
}

// Reads a text with a filter; the error of a failure is kept in the filter.
template <class Filter>
bool read_text(Filter& filter, const std::string& text, kifu_tree& tree, kifu_node** shown = nullptr) {
    kifu_node* s = nullptr;
    const bool ok = filter.read(text, tree, s);
    if (shown) *shown = s;
    return ok;
}

// The notations of the main line (selected children), results included.
inline std::vector<std::string> main_line(const kifu_tree& tree) {
    std::vector<std::string> line;
    for (const kifu_node* n = tree.root().next(); n; n = n->next()) line.push_back(n->notation);
    return line;
}

// The engine moves of the main line.
inline std::vector<std::uint32_t> main_moves(const kifu_tree& tree) {
    std::vector<std::uint32_t> moves;
    for (const kifu_node* n = tree.root().next(); n; n = n->next())
        if (n->kind == node_move) moves.push_back(n->engine_move());
    return moves;
}

// Compares two trees node by node in child order: kind, move, notation, time, comment, evaluations, result,
// the number of parents (goto links) and the labels. Root evaluations are compared only when with_root_evals.
inline void expect_same_tree(const kifu_tree& a, const kifu_tree& b, bool with_root_evals = true) {
    EXPECT_TRUE(a.start() == b.start());
    EXPECT_EQ(a.start_ply, b.start_ply);
    EXPECT_EQ(a.first_name, b.first_name);
    EXPECT_EQ(a.second_name, b.second_name);
    std::map<const kifu_node*, const kifu_node*> pairs;
    std::vector<std::pair<const kifu_node*, const kifu_node*>> stack{{&a.root(), &b.root()}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (pairs.count(x)) {
            EXPECT_EQ(pairs[x], y) << "a shared node pairs with two nodes";
            continue;
        }
        pairs[x] = y;
        EXPECT_EQ(x->kind, y->kind);
        if (x->kind == node_move) {
            EXPECT_EQ(x->engine_move(), y->engine_move()) << x->notation;
        }
        EXPECT_EQ(x->notation, y->notation);
        EXPECT_EQ(x->time, y->time) << x->notation;
        EXPECT_EQ(x->comment, y->comment) << x->notation;
        if (x != &a.root() || with_root_evals) {
            EXPECT_EQ(x->evals[0], y->evals[0]) << x->notation;
            EXPECT_EQ(x->evals[1], y->evals[1]) << x->notation;
        }
        EXPECT_EQ(x->parents().size(), y->parents().size()) << x->notation;
        ASSERT_EQ(x->children().size(), y->children().size()) << x->notation;
        for (std::size_t i = 0; i < x->children().size(); ++i) stack.push_back({x->children()[i], y->children()[i]});
    }
    ASSERT_EQ(a.labels().size(), b.labels().size());
    for (const auto& [name, node] : a.labels()) {
        const kifu_node* other = b.find_label(name);
        ASSERT_NE(other, nullptr) << name;
        EXPECT_EQ(pairs[node], other) << name;
    }
}
