#pragma once
// Merges two opening books into a new one, mixing the weights of positions found in both by a share, one
// slice of buckets per call so that a background job can report progress and stop between slices.
// The new book is written beside its destination and takes its name only when the merge is complete.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "book/joseki_file.h"

// Scales the weights to a sum of exactly 512: proportionally with rounding (each at least 1), then single
// units moved to or from the largest weights. All zero weights become 512 / n each; an empty list stays empty.
void normalize_book_weights(std::vector<uint32_t>& weights);

class joseki_merger {
public:
    static constexpr uint32_t output_buckets = 100000;
    static constexpr uint32_t slice = 500;

    joseki_merger();
    ~joseki_merger();
    joseki_merger(const joseki_merger&) = delete;
    joseki_merger& operator=(const joseki_merger&) = delete;

    // Opens books A and B read-only and starts the output; A gets `share` percent (0..100) of the weight of
    // positions in both. False when the output exists, an input is not a book, or the output cannot be made.
    bool open(const std::string& path_a, const std::string& path_b, const std::string& path_out, int share);
    // Merges the next slice: 1 while work remains, 0 when done, -1 when writing the output failed.
    int merge();
    // 0..96: merged positions x 76 / (positions of A + B) + B's bucket cursor x 20 / B's buckets.
    int progress() const;
    // Closes the books and puts the output in place. False when the merge had not finished or failed; the
    // output is then deleted.
    bool close();
    // Closes the books and deletes the output.
    void abort();

private:
    void merge_position(const position_key& key);
    bool add_all(const position_key& key, const std::vector<joseki_move_pair>& moves);

    int share_ = 100;
    joseki_file a_;
    joseki_file b_;
    joseki_file out_;
    std::unique_ptr<joseki_temp> temp_;
    uint32_t cursor_a_ = 0;
    uint32_t cursor_b_ = 0;
    uint32_t merged_ = 0;
    bool done_ = false;
    bool failed_ = false;
};
