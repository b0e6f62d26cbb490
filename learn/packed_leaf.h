#pragma once
// A position's piece list in 80 bytes, for trainers that keep many quiet leaves in memory.
#include <array>
#include <cstdint>

#include "core/types.h"

// A piece list in two bytes a piece: the square, and the kind with the owner (0 first, 1 second, 2 absent).
struct packed_leaf {
    std::array<std::uint8_t, 40> square;
    std::array<std::uint8_t, 40> kind_owner;

    void pack(const piece_list& list) {
        for (std::size_t i = 0; i < 40; ++i) {
            const piece_entry& p = list[i];
            square[i] = static_cast<std::uint8_t>(p.square);
            const int owner = p.owner == FIRST ? 0 : p.owner == SECOND ? 1 : 2;
            kind_owner[i] = static_cast<std::uint8_t>(p.kind | owner << 4);
        }
    }
    void unpack(piece_list& list) const {
        for (std::size_t i = 0; i < 40; ++i) {
            const int owner = kind_owner[i] >> 4;
            list[i] = {kind_owner[i] & 15, square[i], owner == 0 ? FIRST : owner == 1 ? SECOND : ABSENT_OWNER};
        }
    }
};
