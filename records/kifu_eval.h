#pragma once
// What a record keeps with a move besides the move itself: evaluations, time, notation, key, comment.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A value from the first player's side that means "no value".
constexpr std::int32_t kifu_no_value = 99999999;

// The value (from the first player's side) and the principal variation as move texts.
struct kifu_eval {
    std::int32_t value = kifu_no_value;
    std::vector<std::string> pv;
    friend bool operator==(const kifu_eval&, const kifu_eval&) = default;
};

// The annotations a tree node and a batch-record entry share, copied as a unit between them.
struct kifu_move_info {
    std::uint32_t carried_word = 0;  // a word the record only carries
    std::int32_t time = 0;           // seconds spent on the move
    std::string notation;
    std::array<kifu_eval, 2> evals;  // [0] the engine's line in a game, [1] record analysis
    std::array<std::uint32_t, 3> key{};  // position key after the move: low, high, hand word
    std::uint8_t check = 0;          // the move gives check
    std::string comment;
};
