#pragma once
// A position's piece list in 45 bytes, for trainers that keep millions of leaves in memory.
#include <array>
#include <cstdint>

#include "core/types.h"

// The 40 slots in their fixed order (core/types.h), 9 bits a slot or 8 for a king or gold: where the piece is
// (0 absent, 1 in hand, 2 + 9 x (rank - 1) + file - 1 on the board), its owner and, for a kind that promotes,
// whether it is promoted. The slot names the unpromoted kind, so the list reads back exactly; six bits stay
// free. An absent piece reads back with ABSENT_OWNER, as exported lists hold it.
struct packed_leaf {
    std::array<std::uint8_t, 45> bits{};

    void pack(const piece_list& list);
    void unpack(piece_list& list) const;
};
static_assert(sizeof(packed_leaf) == 45);
