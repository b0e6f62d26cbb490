#include "learn/packed_leaf.h"

namespace {

// The unpromoted kind each slot holds.
int slot_kind(int slot) {
    if (slot < SLOT_ROOK) return KING;
    if (slot < SLOT_BISHOP) return ROOK;
    if (slot < SLOT_GOLD) return BISHOP;
    if (slot < SLOT_SILVER) return GOLD;
    if (slot < SLOT_KNIGHT) return SILVER;
    if (slot < SLOT_LANCE) return KNIGHT;
    if (slot < SLOT_PAWN) return LANCE;
    return PAWN;
}

constexpr int kAbsent = 0, kInHand = 1, kBoard = 2;

struct bit_cursor {
    std::size_t at = 0;
};

void put(std::array<std::uint8_t, 45>& bits, bit_cursor& c, unsigned value, int width) {
    for (int i = 0; i < width; ++i, ++c.at)
        if (value >> i & 1u) bits[c.at / 8] |= static_cast<std::uint8_t>(1u << (c.at % 8));
}

unsigned get(const std::array<std::uint8_t, 45>& bits, bit_cursor& c, int width) {
    unsigned value = 0;
    for (int i = 0; i < width; ++i, ++c.at) value |= (bits[c.at / 8] >> (c.at % 8) & 1u) << i;
    return value;
}

}  // namespace

void packed_leaf::pack(const piece_list& list) {
    bits.fill(0);
    bit_cursor c;
    for (int slot = 0; slot < 40; ++slot) {
        const piece_entry& p = list[static_cast<std::size_t>(slot)];
        const bool present = p.owner == FIRST || p.owner == SECOND;
        const int place = !present ? kAbsent
                          : p.square == 1 ? kInHand
                                          : kBoard + 9 * (rank_of(p.square) - 1) + file_of(p.square) - 1;
        put(bits, c, static_cast<unsigned>(place), 7);
        put(bits, c, present && p.owner == SECOND ? 1u : 0u, 1);
        if (can_promote_kind(slot_kind(slot))) put(bits, c, is_promoted_kind(p.kind) ? 1u : 0u, 1);
    }
}

void packed_leaf::unpack(piece_list& list) const {
    bit_cursor c;
    for (int slot = 0; slot < 40; ++slot) {
        const int place = static_cast<int>(get(bits, c, 7));
        const bool second = get(bits, c, 1) != 0;
        const int kind = slot_kind(slot);
        const bool promoted = can_promote_kind(kind) && get(bits, c, 1) != 0;
        piece_entry& p = list[static_cast<std::size_t>(slot)];
        p.kind = promoted ? kind + 1 : kind;
        p.square = place == kAbsent ? 0 : place == kInHand ? 1 : make_square((place - kBoard) % 9 + 1, (place - kBoard) / 9 + 1);
        p.owner = place == kAbsent ? ABSENT_OWNER : second ? SECOND : FIRST;
    }
}
