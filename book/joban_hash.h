#pragma once
// The opening hash: opening positions and their moves gathered in memory while game collections are
// analysed, each move with a weight, a mark word and statistics that the collector fills; prepared and
// exported as an opening book file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "book/joseki_file.h"

// A move of the opening hash: the move word (bits 21-31 the book weight once prepared), the mark word as in
// a book, the count that becomes the weight, eight statistics words s1..s8, the next move of the position.
struct joban_move {
    uint32_t move = 0;
    uint32_t mark = 0;
    uint32_t count = 0;
    uint32_t stats[8] = {};
    joban_move* next = nullptr;
};

struct joban_position {
    uint32_t key_low = 0;
    uint32_t key_high = 0;
    uint32_t hand = 0;
    joban_position* next = nullptr;
    joban_move* first = nullptr;
};

// Fixed-size nodes in blocks of 128, returned to a free list and released only with the pool.
template <typename T>
class joban_pool {
public:
    T* take() {
        if (free_.empty()) {
            blocks_.push_back(std::make_unique<T[]>(block_size));
            for (size_t i = block_size; i-- > 0;) free_.push_back(&blocks_.back()[i]);
        }
        T* node = free_.back();
        free_.pop_back();
        *node = T{};
        return node;
    }
    void give_back(T* node) { free_.push_back(node); }

private:
    static constexpr size_t block_size = 128;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::vector<T*> free_;
};

class joban_hash {
public:
    // An empty hash of N buckets (N of 0 counts as 1).
    explicit joban_hash(uint32_t buckets = 1);
    joban_hash(const joban_hash& other);
    joban_hash& operator=(const joban_hash& other);
    ~joban_hash() = default;

    // Empties the hash and sets its bucket count.
    void init(uint32_t buckets);
    // Removes every position and releases all node memory.
    void clear();
    // Adds the move to the position (creating the position at the front of its bucket), or replaces the move
    // and mark words of the move already there, keeping its count, statistics and place. Always true.
    bool add(const position_key& key, const joseki_move_pair& pair);
    // The move's node (the collector fills its count and statistics); nullptr when absent.
    joban_move* find_move(const position_key& key, uint32_t move);
    // Removes the move, and the position with its last move. False when the move is absent.
    bool remove_move(const position_key& key, uint32_t move);
    // Appends {move word, mark word} of every move of the position. False when the position is absent.
    bool list_moves(const position_key& key, move_value_list& out) const;
    // Appends a copy of every move node of the position (links cleared). False when the position is absent.
    bool collect_moves(const position_key& key, std::vector<joban_move>& out) const;
    // Turns counts into book weights: optionally marks moves whose first-side share (s1 + s3 of s1 + s3 +
    // s5 + s7) is lopsided with mark 2, then normalises the counts of unmarked moves to weights summing to 512.
    void prepare_export(bool high_share, bool low_share);
    // Writes every position and move to a new book of N buckets at the path, logging the counts. False when
    // the book cannot be written; the path is then left as it was.
    bool export_book(const std::string& path) const;

    uint32_t bucket_count() const { return static_cast<uint32_t>(buckets_.size()); }
    uint32_t position_count() const { return positions_; }

private:
    joban_position* find_position(const position_key& key) const;
    void copy_content(const joban_hash& other);

    std::vector<joban_position*> buckets_;
    uint32_t positions_ = 0;
    std::unique_ptr<joban_pool<joban_position>> position_pool_;
    std::unique_ptr<joban_pool<joban_move>> move_pool_;
};
