#pragma once
// Words shared by the whole engine: squares, piece kinds, sides, move and hand words, the 40-piece list.
#include <array>
#include <cstdint>

// A move: bits 0-7 from-square (below 2 = drop), 8-15 to-square, 16-19 kind after the move,
// bit 20 promotion, bits 21-31 search cost or book weight. Moves compare on their low 21 bits.
using move_word = std::uint32_t;
// The first player's hand: unary codes 0,1,3,7,15 for rook..lance in 4-bit fields, bits 24-31 pawns.
using hand_word = std::uint32_t;

enum piece_kind : int {
    KING = 1, ROOK = 2, DRAGON = 3, BISHOP = 4, HORSE = 5, GOLD = 7, SILVER = 8, PRO_SILVER = 9,
    KNIGHT = 10, PRO_KNIGHT = 11, LANCE = 12, PRO_LANCE = 13, PAWN = 14, TOKIN = 15
};

// Hand indexes (kind / 2).
enum hand_index : int { H_ROOK = 1, H_BISHOP = 2, H_GOLD = 3, H_SILVER = 4, H_KNIGHT = 5, H_LANCE = 6, H_PAWN = 7 };

constexpr int FIRST = 0;    // side word of the first player (sente)
constexpr int SECOND = -1;  // side word of the second player (gote)

// Side word (0 / -1) or side index (0 / 1) to side index.
constexpr int side_index(int side) { return side & 1; }
constexpr int side_word(int index) { return -index; }

constexpr int make_square(int file, int rank) { return 17 * rank + file; }
constexpr int file_of(int sq) { return sq % 17; }
constexpr int rank_of(int sq) { return sq / 17; }
// True for the 81 playing squares.
constexpr bool is_playing_square(int sq) {
    return sq >= 0 && sq <= 180 && file_of(sq) >= 1 && file_of(sq) <= 9 && rank_of(sq) >= 1 && rank_of(sq) <= 9;
}
constexpr int mirror_square(int sq) { return 180 - sq; }

// Board steps by direction index; index (d + 4) & 7 is the opposite step.
constexpr std::array<int, 8> direction_step = {-16, -17, -18, -1, 16, 17, 18, 1};

constexpr int hand_index_of(int kind) { return kind / 2; }
constexpr int unpromoted_kind(int kind) { return (kind == KING || kind == GOLD) ? kind : (kind & ~1); }
constexpr bool is_promoted_kind(int kind) { return kind != KING && kind != GOLD && (kind & 1); }
constexpr bool can_promote_kind(int kind) { return kind == ROOK || kind == BISHOP || kind == SILVER || kind == KNIGHT || kind == LANCE || kind == PAWN; }
// Kind masks: bit k-1 for kind k.
constexpr std::uint32_t kind_bit(int kind) { return 1u << (kind - 1); }
constexpr std::uint32_t ALL_KINDS = 0xffff;
constexpr std::uint32_t ALL_BUT_KING = 0xfffe;

constexpr int move_from(move_word m) { return m & 0xff; }
constexpr int move_to(move_word m) { return (m >> 8) & 0xff; }
constexpr int move_kind(move_word m) { return (m >> 16) & 0xf; }
constexpr bool move_promotes(move_word m) { return (m >> 20) & 1; }
constexpr int move_cost(move_word m) { return m >> 21; }
constexpr bool is_drop(move_word m) { return move_from(m) < 2; }
constexpr bool is_null_move(move_word m) { return (m & 0x1fffff) == 0; }
constexpr move_word move_body(move_word m) { return m & 0x1fffff; }
constexpr move_word make_move(int from, int to, int kind_after, bool promotion) {
    return move_word(from) | move_word(to) << 8 | move_word(kind_after) << 16 | move_word(promotion) << 20;
}
constexpr move_word make_drop(int to, int kind) { return move_word(to) << 8 | move_word(kind) << 16; }
constexpr move_word with_cost(move_word m, int cost) { return move_body(m) | move_word(cost) << 21; }

// One entry of the 40-piece list: square 0 absent, 1 in hand, else a board square;
// owner 0 first player, -1 second player (999 for an absent piece in exported lists).
struct piece_entry {
    int kind = 0;
    int square = 0;
    int owner = 0;
    bool operator==(const piece_entry&) const = default;
};
using piece_list = std::array<piece_entry, 40>;

constexpr int ABSENT_OWNER = 999;

// First slot of each group in the fixed slot order of piece lists.
constexpr int SLOT_ROOK = 2, SLOT_BISHOP = 4, SLOT_GOLD = 6, SLOT_SILVER = 10, SLOT_KNIGHT = 14, SLOT_LANCE = 18,
              SLOT_PAWN = 22, SLOT_END = 40;

// The standard start position with the slots in their fixed order.
const piece_list& start_position();
