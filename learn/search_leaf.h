#pragma once
// The leaf at the end of a short search's line (Bonanza's leaf): a move valued by the engine's shortest search
// beyond the frontier (budget 200: every answer of the position after the move valued by the quiescence) run on
// the position after it. The line ends at the position after the move and the best answer, which that answer's
// quiescence values; its evaluation plus the exchange gain found there is the search's value, so the leaf is
// linear in the weights as the frontier leaf is (a mate the search finds: a constant alone). Found once with one
// set of weights, it gives the value of the line that search chose under any other.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "learn/frontier_leaf.h"

class shogiban;

// Finds search leaves on tables of its own, cleared before each search so that no search reads another's
// results. One a thread.
class search_leaf_finder {
public:
    search_leaf_finder();
    ~search_leaf_finder();
    search_leaf_finder(const search_leaf_finder&) = delete;
    search_leaf_finder& operator=(const search_leaf_finder&) = delete;

    // The short search's value of the legal `move` of `board`'s position, from the mover's view (minus the
    // search's value of the position after it, searched as a root: no game before it). `leaf` gets the
    // position at the end of the search's line, whose value under the weights in use is this value. Returns
    // false where the line's end does not give the search's value: `leaf` is then the move's frontier leaf
    // and `value` its value.
    bool find(const shogiban& board, move_word move, frontier_leaf& leaf, int& value);

private:
    struct tables;
    std::unique_ptr<tables> tables_;
};

// The search leaves of a position file's teacher positions, kept beside it in a cache file named by the
// file's contents and holding the weights' digest it was found with: a file whose games or weights differ
// finds its leaves again.
struct search_leaf_entry {
    move_word move = 0;    // the move's body
    bool matched = false;  // the line's end gives the search's value (else the frontier leaf)
    packed_frontier_leaf leaf{};
};

class search_leaf_cache {
public:
    // The entries of the game `game` (its index in the file) at `ply`, or null.
    const std::vector<search_leaf_entry>* find(std::uint32_t game, std::uint32_t ply) const;
    void add(std::uint32_t game, std::uint32_t ply, std::vector<search_leaf_entry> entries);
    std::size_t positions() const { return entries_.size(); }
    bool changed() const { return changed_; }

    // The cache file of a position file with bytes `contents` in `folder`.
    static std::string path_for(const std::string& folder, const std::string& contents);
    // Reads the cache at `path` found with weights of digest `weights`: an absent file, or one for other
    // weights, gives an empty cache; false with `error` for a file that does not read whole.
    bool load(const std::string& path, std::uint64_t weights, std::string& error);
    // Writes the cache whole (through a temporary file renamed over it); false with `error`.
    bool save(const std::string& path, std::string& error);

private:
    std::uint64_t weights_ = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<search_leaf_entry>> entries_;
    bool changed_ = false;
};

// A digest of n doubles (of the weights the leaves are found with).
std::uint64_t weights_digest(const double* w, std::size_t n);
