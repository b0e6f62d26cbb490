#pragma once
// The start setup a record header builds piece by piece: the standard set of 40 pieces, every one in the box at
// first, each piece type handing out its fixed run of entries of the 40-entry list.
#include "records/kifu_position.h"

class setup_table {
public:
    // Every piece of the standard set in the box, with the standard setup's kinds and owners.
    setup_table();

    // Places a piece of a kind for a side on a square (1 in hand, else a board square). False when no piece of
    // that type is left, for a second king of one side, or for a king in hand.
    bool place(int kind, int square, int side);
    // Takes the piece on a board square back to the box; false when no placed piece stands there.
    bool remove(int square);
    // Gives every piece still in the box but the kings to the side's hand.
    void give_rest_to_hand(int side);
    // Makes the setup the standard setup with every piece placed.
    void set_standard();
    // Whether any piece stands on the board square.
    bool occupied(int square) const;

    const kifu_piece_list& pieces() const { return pieces_; }

private:
    kifu_piece_list pieces_;
};
