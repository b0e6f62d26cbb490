#pragma once
// Fitting the evaluation weights to scored positions: the quiet leaf of a position, the logistic scale of a
// score, and a multi-threaded mini-batch fit of the weights by cross-entropy.
#include <cstddef>
#include <functional>
#include <vector>

#include "core/evaluate.h"
#include "core/types.h"

class shogiban;

// The position at the end of the quiescence line of `board`'s position: the captures the quiescence finds
// best, played in turn (at most 8) until it stands pat or a side is in check. Uses search thread index 0 (one
// a calling thread) and needs a Searcher.
void quiet_leaf(const shogiban& board, piece_list& leaf, int& side);

// The scale S for which sigmoid(value / S) best predicts outcomes (1 won, 0.5 drawn, 0 lost) by
// cross-entropy; searched between 10 and 100000. Returns 0 when there is nothing to fit.
double fit_sigmoid_scale(const std::vector<double>& values, const std::vector<double>& outcomes);

// Cross-entropy of a target probability t against sigmoid(value / scale), clamped away from log 0.
double logistic_loss(double value, double scale, double t);

struct fit_options {
    double scale = 600;           // the evaluation's S
    double l2 = 0;                // penalty l2 / 2 x (w - w0)^2 per sample, w0 the starting weights
    double learning_rate = 1;     // Adam step
    int batch = 4096;             // samples per update
    int threads = 1;
    int max_passes = 20;
    unsigned seed = 1;            // order of the samples in each pass
    std::vector<bool> frozen;     // weights kept as they are (by index; empty: none)
    // Weights [begin, end) with their own L2 strength in place of `l2` and their step scaled by `rate` (a
    // weight that many features of a position share moves the value by many times its step).
    struct weight_range {
        std::size_t begin, end;
        double l2;
        double rate = 1;
    };
    std::vector<weight_range> ranges;
};

struct fit_pass {
    int pass = 0;
    double train_loss = 0;  // mean over the pass, as the batches saw it
    double valid_loss = 0;  // mean over the validation samples after the pass
    double seconds = 0;
};

// The features of a sample (appended to `out`, which is cleared first by the caller); called from several
// threads at once.
using feature_source = std::function<void(std::size_t sample, std::vector<eval_feature>& out)>;

// Fits w (the weights the features index) so that sigmoid(sum coefficient x w / scale) predicts each
// sample's target, over the `train` samples, measuring `valid` after every pass. Stops after max_passes or
// when the validation loss rises, leaving w at the pass with the lowest validation loss (the whole training
// set when `valid` is empty). `on_pass` sees every pass. Returns the passes made.
std::vector<fit_pass> fit_weights(std::vector<double>& w, const feature_source& features,
                                  const std::vector<float>& targets, const std::vector<std::size_t>& train,
                                  const std::vector<std::size_t>& valid, const fit_options& options,
                                  const std::function<void(const fit_pass&)>& on_pass = {});
