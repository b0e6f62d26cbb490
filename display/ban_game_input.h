#pragma once
// Where a move made on the board in a running game goes: straight to the game loop, which makes it at once.
#include "core/types.h"

class BanGameInput {
public:
    virtual ~BanGameInput() = default;
    // The user's move in a running game or in consideration (the view has just entered the move-being-applied
    // mode): made at once, then the next turn starts. False when no turn was running (nothing changed).
    virtual bool PlayUserMove(move_word m) = 0;
};
