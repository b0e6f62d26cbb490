#pragma once
// Positions and moves described by feature names, for the text-model trainer (maxent_model): samples of
// "which side just moved" positions, and named features of a candidate move with the board pictures they use.
// Coordinates are seen from the side to move: for the second player offsets are negated and a file or rank c
// becomes 10 - c.
#include <functional>
#include <random>
#include <string>

#include "analysis/maxent_model.h"
#include "core/shogiban.h"

struct move_context;

// Two-letter piece names by kind ("DM" for the kinds no piece has).
extern const char* const move_piece_names[16];
// The piece letter of a piece of `owner` for a picture seen by the side to move: lower case for its own
// pieces, upper case for the opponent's.
char move_piece_letter(int kind, int owner, int side_to_move);

// The (2r + 1) x (2r + 1) squares around `square`, row by row: '#' off the board, '.' empty, else the piece
// letter; then "M" when the side to move attacks the square and "E" when the opponent does.
std::string movepred_local_pattern(const shogiban& board, int square, int radius);
// "U" + position 1..9 around the destination + the letter of the piece there + prefix (+ "d" for a drop), for
// each occupied neighbour other than the move's origin.
void movepred_neighbour_pattern(const shogiban& board, move_word move, const std::string& prefix,
                                maxent_text_sample& out);
// For each piece within `radius` files and ranks of the destination, and both kings: "%cM%c%d" (own piece) or
// "%cE%c%d" (opponent's) with the mover's letter, the piece's letter and 17 x rank difference + file difference.
void movepred_relative_pieces(const shogiban& board, move_word move, int radius, maxent_text_sample& out);

// The sample of a position: label "-" when `second_moved`, else "+", and for each piece of both sides (second
// player first) "#####_P", "SffOU_P" and "GffOU_P" with P = side letter, file, rank and piece name.
maxent_text_sample position_sample_features(const shogiban& board, bool second_moved);
// In an opening position (phase < 20) whose recorded move loses no material by exchange, adds the position
// after the recorded move with its mover's label and, when the first of the shuffled other moves differs,
// the position after that move with the other label. Returns the samples added.
int position_sample_generator(shogiban& board, move_word recorded, maxent_model& model, std::mt19937& random);
// The same, handing each sample to `add`.
int position_sample_generator(shogiban& board, move_word recorded, std::mt19937& random,
                              const std::function<void(const maxent_text_sample&)>& add);

// The named features of a candidate move (the side to move's, the board before it); `prev` the move before
// (null: none). `clamp` limits the exchange value feature to +-800.
void score_move_named(maxent_text_sample& out, bool clamp, int thread, shogiban& board, const move_context& context,
                      move_word move, move_word prev);

// The older named set of a candidate move: most features come as a "j"/"s" pair weighted by the phase share
// phase / 127 and its rest (exchange and destination values, king-relative codes, the eight neighbours of the
// destination), the attack and capture indicators unweighted. `prev` the move before (null: none).
void movepred_feature_names(maxent_text_sample& out, shogiban& board, move_word move, move_word prev);
