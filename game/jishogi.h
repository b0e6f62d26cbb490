#pragma once
// The entering-king (jishogi) declaration judgement: points and pieces in the enemy camp for both sides.
#include <array>

class shogiban;

// Declaration points of a piece kind: 5 for rook, bishop and their promotions, 0 for the king, 1 otherwise.
int jishogi_points(int kind);

// What the judgement counts for one side.
struct jishogi_side {
    bool king_in_camp = false;  // the king stands on the enemy's three ranks
    bool in_check = false;      // the king's square is attacked directly
    int pieces = 0;             // pieces other than the king in the enemy camp (plus removed handicap pieces)
    int points = 0;             // points of those pieces and of the hand (plus removed handicap pieces)
    int removed = 0;            // pieces absent from the position, counted in pieces and points above
    // The side's score: its points when the king is in camp, not in check, and at least 10 pieces count;
    // else 0.
    int score() const;
};

// The count for both sides, indexed by side index. False (counts left partial) when a king is not on the
// board. Pieces absent from the position (a handicap) count for the second player.
bool count_jishogi(const shogiban& board, std::array<jishogi_side, 2>& out);

// Judges a declaration by the side to move: 1 when the first player is to move and scores at least 28,
// 2 when the second player is to move and scores at least 27, else 0 (also when a king is missing).
int judge_jishogi(const shogiban& board);
