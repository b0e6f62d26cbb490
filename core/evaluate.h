#pragma once
// Static evaluation of a position from the first player's side: the terms read afresh from the board's
// attack lists plus the sums the evaluation state keeps incrementally.
#include <array>
#include <vector>

class shogiban;

// Sets the four style scales of the searches that follow (the evaluation reads the last three as factors
// scale / 64); nullptr sets 64, 64, 64, 64.
void set_style_scales(const int* scales);

// Adds the position's terms to out: out[0] the first player's (F), out[1] the second player's (G); the value is
// out[0] - out[1], and the caller zeroes both first. On a hit in the cache of thread index `thread` (0..8),
// out[0] is set to the cached value and out[1] is left alone. Writes "warning: evalmodel is empty" to stderr,
// once per process, when it computes a value while the weights look unloaded.
void evaluate(const shogiban& board, std::array<double, 2>& out, int thread);

// One weight use of the evaluation: its index in evalmodel::w and the factor that multiplies it.
struct eval_feature {
    int index;
    double coefficient;
};

// Appends the position's features (no cache, the vector is not cleared): the sum of coefficient x weight over
// them equals the value evaluate computes.
void list_eval_features(const shogiban& board, std::vector<eval_feature>& features);
