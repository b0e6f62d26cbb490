#pragma once
// Position keys: a 64-bit Zobrist key over the board (two halves, complemented when the second player
// is to move) plus the first player's hand word. The random numbers come from a fixed generator, so
// keys are the same in every run and in every stored file (books, databases).
#include <array>
#include <cstdint>

#include "core/types.h"

class shogiban;

struct zobrist_entry {
    std::uint32_t low;
    std::uint32_t high;
};

constexpr int ZOBRIST_ENTRIES = 2592;
using zobrist_table = std::array<zobrist_entry, ZOBRIST_ENTRIES>;

// One step of the key generator: x = (x * 5821 + 1) mod 65536; returns the new x.
constexpr std::uint32_t zobrist_lcg_next(std::uint32_t& x) {
    x = (x * 5821u + 1u) & 0x8000ffffu;
    return x;
}

// Fills the random key table from the generator seeded with 12345; entry i takes four steps a, b, c, d
// as low = a | b << 16, high = c | d << 16.
constexpr zobrist_table init_zobrist() {
    zobrist_table table{};
    std::uint32_t x = 12345;
    for (auto& e : table) {
        const std::uint32_t a = zobrist_lcg_next(x), b = zobrist_lcg_next(x);
        const std::uint32_t c = zobrist_lcg_next(x), d = zobrist_lcg_next(x);
        e.low = a | b << 16;
        e.high = c | d << 16;
    }
    return table;
}

extern const zobrist_table zobrist;

// 9 (rank - 1) + file - 1 by square 0..180, read instead of dividing by 17 at every key update.
inline constexpr std::array<std::int16_t, 181> zobrist_square_offset = [] {
    std::array<std::int16_t, 181> a{};
    for (int sq = 0; sq <= 180; ++sq) a[sq] = static_cast<std::int16_t>(9 * (rank_of(sq) - 1) + (file_of(sq) - 1));
    return a;
}();

// The random key of a piece of `kind` owned by side `side` (word or index) on board square `sq`.
inline const zobrist_entry& zobrist_key(int side, int kind, int sq) {
    const int base = side_index(side) ? 0 : 1215;
    return zobrist[base + 81 * (kind - 1) + zobrist_square_offset[sq]];
}

// Hand field codes by count 0..4, and counts by code (-1 for a code that is not a count).
constexpr std::array<std::uint32_t, 5> hand_code = {0, 1, 3, 7, 15};
constexpr int hand_count_of_code(std::uint32_t code) {
    switch (code) {
        case 0: return 0;
        case 1: return 1;
        case 3: return 2;
        case 7: return 3;
        case 15: return 4;
        default: return -1;
    }
}

struct position_key {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    hand_word hand = 0;

    // The key of a board.
    static position_key from_board(const shogiban& board);
    // The key of a position given as a 40-entry piece list and side word (owners 0 / -1).
    static position_key from_piece_list(const piece_list& list, int side);

    // Recomputes all three words from the board.
    void compute(const shogiban& board);
    // Turns this key (of the board's position) into the key after `move`; call before the move is made.
    // Defined inline in shogiban.h, after the board it reads.
    void update(const shogiban& board, move_word move);
    // Hand comparison: 100 equal, 0 this hand dominates the other, -1 the other dominates this, 99 neither.
    // Inline: the mate table compares hands at every probe.
    int compare_hand(const position_key& other) const {
        const hand_word a = hand, b = other.hand;
        if (a == b) return 100;
        const hand_word c = (a | b) & 0xffffff;
        if ((a & 0xffffff) == c && (a >> 24) >= (b >> 24)) return 0;
        if ((b & 0xffffff) == c && (b >> 24) >= (a >> 24)) return -1;
        return 99;
    }

    bool operator==(const position_key&) const = default;

    // The index every hash table uses: (low + high) mod size.
    std::uint32_t table_index(std::uint32_t size) const { return (low + high) % size; }
};

// Bit position of the 4-bit field of hand index `h` (rook .. lance).
constexpr int hand_field_shift(int h) { return 4 * (h - 1); }

// The count of hand index `h` in a hand word (-1 for a broken field).
constexpr int hand_count(hand_word hand, int h) {
    if (h == H_PAWN) return static_cast<int>(hand >> 24);
    return hand_count_of_code((hand >> hand_field_shift(h)) & 15);
}

// The unary codes step by one bit: a field f below 15 with f & (f + 1) == 0 gains bit f + 1, a nonzero one loses
// its top bit (f + 1) / 2. A broken field stays as it is. Inline: the mate solvers build hands piece by piece.

// Adds one piece of hand index `h` to a hand word (pawns stop at 18, others at 4); returns the new word.
constexpr hand_word hand_add(hand_word hand, int h) {
    if (h == H_PAWN) return (hand >> 24) < 18 ? hand + (1u << 24) : hand;
    const std::uint32_t f = (hand >> hand_field_shift(h)) & 15;
    if (f == 15 || (f & (f + 1)) != 0) return hand;
    return hand | (f + 1) << hand_field_shift(h);
}
// Takes one piece of hand index `h` from a hand word (unchanged when there is none); returns the new word.
constexpr hand_word hand_remove(hand_word hand, int h) {
    if (h == H_PAWN) return (hand >> 24) > 0 ? hand - (1u << 24) : hand;
    const std::uint32_t f = (hand >> hand_field_shift(h)) & 15;
    if (f == 0 || (f & (f + 1)) != 0) return hand;
    return hand ^ ((f + 1) >> 1) << hand_field_shift(h);
}

// The published xorshift128 generator with its standard seeds (offered for tools; keys do not use it).
struct xorshift128 {
    std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
    std::uint32_t next() {
        const std::uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
