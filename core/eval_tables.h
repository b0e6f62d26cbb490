#pragma once
// Constant tables of the evaluation and the per-piece terms that depend only on squares: piece values, the
// progress weights, and the piece-king distance term (eval_delta_by_kind).
#include <array>

// Board value by kind (king 99999; kind 6 does not occur).
constexpr int board_value[16] = {0, 99999, 950, 1300, 770, 1120, 0, 600, 550, 600, 300, 600, 280, 600, 100, 600};

// Hand value by hand index 0..7 (king, rook, bishop, gold, silver, knight, lance, pawn).
constexpr int hand_value[8] = {109998, 1150, 970, 660, 605, 400, 370, 110};

// What a piece gains by being dropped rather than moved: hand value - board value of its kind.
constexpr int drop_premium[8] = {9999, 200, 200, 60, 55, 100, 90, 10};

// Progress weight by kind.
constexpr int progress_weight[16] = {0, 10, 13, 18, 4, 11, 11, 11, 10, 11, 7, 13, 7, 13, 3, 15};

// Score change per pawn in hand, by the number of pawns in hand 0..18 (kept with the tables; nothing reads it).
constexpr int hand_pawn_adjust[19] = {0,    5,    5,    -15,  -51,   -106,  -176,  -256,  -341, -431,
                                      -524, -619, -714, -809, -904, -999, -1094, -1189, -1284};

// +1 for the first player's side word 0, -1 for the second player's -1.
constexpr int sgn(int side) { return (side ^ 1) - side; }

// The step towards the enemy camp for side word s.
constexpr int forward(int side) { return side == 0 ? -17 : 17; }

// Rank of q relative to the middle, seen from side s: -4 the rank farthest from s's home, +4 s's back rank.
constexpr int rel(int square, int side) { return side == 0 ? square / 17 - 5 : 5 - square / 17; }

// The progress a piece of kind k owned by side s adds while standing on q.
int progress_on_board(int kind, int square, int side);

// The progress a piece adds while in hand (kind may be promoted: its unpromoted kind counts).
int progress_in_hand(int kind);

// The piece-king distance term of one piece: kind k of side s on square q, with its own king on ko and the
// enemy king on ke (90 for an absent king). Signed from the first player's side; 0 for the king and the
// major pieces.
int eval_delta_by_kind(int kind, int square, int side, int own_king, int enemy_king);
