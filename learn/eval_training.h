#pragma once
// Fitting the evaluation weights to scored positions: the logistic scale of a
// score, and a multi-threaded quasi-Newton (L-BFGS) fit of the weights by cross-entropy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "core/evaluate.h"
#include "learn/on_threads.h"
#include "core/types.h"

class shogiban;

// The value the fit gives a position: the sum of its features (`list_eval_features` of a fresh board set to
// it) times w, from the first player's view.
double feature_value(const piece_list& position, int side, const double* w);

// The scale S for which sigmoid(value / S) best predicts outcomes (1 won, 0.5 drawn, 0 lost) by
// cross-entropy; searched between 10 and 100000. Returns 0 when there is nothing to fit.
double fit_sigmoid_scale(const std::vector<double>& values, const std::vector<double>& outcomes);

// The fit's target of a position: lambda x sigmoid(score / teacher_scale) + (1 - lambda) x outcome, the
// teacher's score and the game's outcome (1 won, 0.5 drawn, 0 lost) from the same side's view.
double mixed_target(double score, double teacher_scale, double outcome, double lambda);

// Cross-entropy of a target probability t against sigmoid(value / scale), clamped away from log 0.
double logistic_loss(double value, double scale, double t);

// How well evaluations agree with a teacher: their correlation with its scores, the scores' least-squares
// slope on them through 0 (the teacher's unit in the evaluation's), and their cross-entropy against the
// results at their own best scale (fit_sigmoid_scale). All 0 where there is nothing to measure.
struct value_agreement {
    double correlation = 0;
    double slope = 0;
    double scale = 0;
    double result_loss = 0;
};
value_agreement measure_agreement(const std::vector<double>& values, const std::vector<double>& scores,
                                  const std::vector<double>& outcomes);

// A position's piece-pair features in compact form: every two of its 40 piece-pair keys (each key with itself
// too) use their pair's early and late weights (piece_pair_index) with sign x factor x the phase's early and
// late factors, exactly as list_eval_features lists them. The fit computes them afresh in every iteration
// from these 80 bytes in place of keeping about 1,600 features a position.
struct pair_keys {
    std::array<std::uint16_t, 40> key{};
    int phase = 0;         // 0..127: early factor 1 - phase / 128, late phase / 128
    bool present = false;  // false: the sample lists its piece-pair features itself, if it has any
};

// The features of a board's position as the fit keeps them: those of list_eval_features outside the piece-pair
// block appended to `out`, the piece-pair features as `pairs`.
void compact_features(const shogiban& board, std::vector<eval_feature>& out, pair_keys& pairs);

struct fit_options {
    double scale = 600;  // the evaluation's S
    double l2 = 0;       // penalty l2 / 2 x (w - w0)^2 added to the mean loss, w0 the starting weights
    int threads = 1;
    int max_passes = 20;  // quasi-Newton iterations
    int patience = 3;     // iterations without a better validation loss before the fit stops
    std::vector<bool> frozen;  // weights kept as they are (by index; empty: none)
    // Weights [begin, end) with their own L2 strength in place of `l2`.
    struct weight_range {
        std::size_t begin, end;
        double l2;
    };
    std::vector<weight_range> ranges;
    // w holds eval_factors::END weights, and each pair-block weight is read as itself plus its factors
    // (learn/eval_factors.h); eval_factors::bake folds them afterwards.
    bool factorised = false;
    // The samples' features made afresh in every pass, a batch at a time, in place of kept: memory a few bytes
    // a sample, each pass a little dearer.
    bool stream = false;
};

struct fit_pass {
    int pass = 0;           // 0 for the starting weights
    double train_loss = 0;  // mean over the training samples, without the penalty
    double valid_loss = 0;  // mean over the validation samples
    double seconds = 0;
};

// The features of a sample: appended to `out` (cleared by the caller), the piece-pair features either among
// them or compactly in `pairs` (which the caller resets); returns the part of its value no weight moves (the
// frontier's exchange gain: learn/frontier_leaf.h), from the first player's view. Called from several threads
// at once.
using feature_source = std::function<double(std::size_t sample, std::vector<eval_feature>& out, pair_keys& pairs)>;

// Fits w (the weights the features index) so that sigmoid(sum coefficient x w / scale) predicts each
// sample's target, over the `train` samples, by L-BFGS on the whole training set. The features are read once
// and kept: 8 bytes a listed feature of a weight that trains (frozen weights fold into one number a sample)
// and the 80 bytes of pair keys, whose pair features are computed in every iteration unless the pair blocks
// are frozen (then they fold too). Measures `valid` at the start and after every iteration, stops after
// max_passes iterations or when the validation loss has not improved for `patience` of them, and leaves w at
// the iterate with the lowest validation loss (the lowest training loss when `valid` is empty). `on_pass`
// sees every pass, pass 0 being the starting weights. Returns the passes.
std::vector<fit_pass> fit_weights(std::vector<double>& w, const feature_source& features,
                                  const std::vector<float>& targets, const std::vector<std::size_t>& train,
                                  const std::vector<std::size_t>& valid, const fit_options& options,
                                  const std::function<void(const fit_pass&)>& on_pass = {});
