#pragma once
// Shared factors of the pair blocks for training. Millions of piece-pair and king-pair weights each see only a
// few positions, so a fit of them alone learns noise. During training each pair weight is read as its own
// weight plus a few factors that many pairs share; afterwards the factors are added into the pair weights, so
// the stored file and the evaluation keep exactly the weights they define.
//
// The factors, each with an early and a late weight like the pairs they serve:
//   piece   one per piece-pair key, shared by every pair that holds the key;
//   offset  one per owner and kind of both pieces and their file and rank offset, for two pieces on the board;
//   the king-pair block [other camp][own camp][slot and kind] gets its marginals: per own camp, per other camp
//   and per slot and kind alone.
// A factor is shared across the same symmetries as the pair weights (left-right mirror; a colour flip uses it
// negated), so tying them keeps the baked weights consistent.
#include <cstddef>
#include <string>
#include <vector>

#include "core/evaluate.h"
#include "core/evalmodel.h"

namespace eval_factors {

// Where the factors sit when appended to the weight vector.
constexpr int PIECE_BASE = evalmodel::NUM_FEATURES;
constexpr int OFFSET_BASE = PIECE_BASE + 2 * NUM_PP_KEYS;
constexpr int OFFSET_COUNT = 20 * 20 * 17 * 17;  // owner and kind of both pieces x rank offset x file offset
constexpr int KING_OWN_BASE = OFFSET_BASE + 2 * OFFSET_COUNT;
constexpr int KING_OTHER_BASE = KING_OWN_BASE + 28 * 830;
constexpr int KING_SLOT_BASE = KING_OTHER_BASE + 28 * 830;
constexpr int END = KING_SLOT_BASE + 830;

// One factor of a weight: its index (PIECE_BASE..END-1) and the sign it is added with.
struct factor_use {
    int index;
    int sign;
};

// The factors of weight `index` (none for a weight outside the pair blocks): writes them to out and returns
// how many (0..3). The late weight of a pair uses the factors of its early weight, each one index on.
int factor_uses(int index, factor_use (&out)[3]);

// Appends the factors of weight `index` to out (nothing for a weight outside the pair blocks).
void factors_of(int index, std::vector<factor_use>& out);

// Appends to `features` the factor features of every pair-block feature already in it, with the same
// coefficient times the factor's sign.
void add_factor_features(std::vector<eval_feature>& features);

// Marks frozen the factors of the groups whose letters `groups` leaves out: p (piece), o (offset), k (the
// king-pair marginals). `frozen` holds END flags.
void freeze_groups_but(const std::string& groups, std::vector<bool>& frozen);

// Adds every factor into the pair weights that use it and cuts w back to NUM_FEATURES weights. w holds END
// weights.
void bake(std::vector<double>& w);

}  // namespace eval_factors
