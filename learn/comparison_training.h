#pragma once
// Comparison training: the evaluation weights moved so that a strong player's move out-searches the others.
// For each teacher position every legal move is valued as the search's frontier values it (a leaf:
// learn/frontier_leaf.h); the loss is the sum over the other moves of sigmoid((value(other) - value(teacher) +
// margin) / width), the values from the mover's view, so a move the evaluation rates near or above the
// teacher's costs and one far below costs nothing. The leaves stay fixed during a fit (found with the starting
// weights); the gradient is taken at their features. An L2 pull towards the starting weights keeps the rest of
// what they know, and a value term (cross-entropy of the teacher's leaf against the teacher's score) can be
// mixed in.
#include <cstddef>
#include <functional>
#include <vector>

#include "core/evaluate.h"

// One teacher position: its leaves are `count` consecutive leaves from `first`, the teacher's move first.
struct comparison_position {
    std::size_t first = 0;
    int count = 0;
    int sign = 1;              // +1 when the first player moves, -1 when the second does
    float value_target = -1;   // the teacher's score as a probability (0..1) for the value term; < 0: none
};

struct comparison_options {
    double margin = 10;  // centipawns by which the teacher's move should lead
    double width = 50;   // centipawns: the sigmoid's scale
    double step = 0;     // centipawns: the minimiser's unit of the weights (0: the width); its first step moves
                         // the weights by step^2 times the gradient, so a smaller one starts more gently
    double l2 = 1e-6;    // penalty l2 / 2 x (w - w0)^2 added to the mean loss, w0 the starting weights
    // Weights [begin, end) with their own L2 strength in place of `l2`.
    struct weight_range {
        std::size_t begin, end;
        double l2;
    };
    std::vector<weight_range> ranges;
    std::vector<bool> frozen;   // weights kept as they are (by index; empty: none)
    bool factorised = false;    // w holds eval_factors::END weights; the pair blocks read their factors too
    double value_weight = 0;    // weight of the value term in the loss
    double value_scale = 1418;  // S of the value term: sigmoid(leaf value / S) against the target
    int threads = 1;
    // The weights the pull draws towards (w's size); empty: the starting weights. Fits that go on from an
    // earlier fit's weights keep the pull towards the file they began with.
    std::vector<double> anchor;
    int max_passes = 50;  // quasi-Newton iterations
    int patience = 3;     // iterations without a better validation measure before the fit stops
    // The validation measure that picks the iterate kept and stops the fit: the agreement in place of the loss
    // (the loss can fall while fewer teacher's moves come out best).
    bool keep_by_agreement = false;
};

// Writes the features of leaf `leaf` to `out` (cleared by the caller) and returns the part of its value that no
// weight moves (an exchange gain, a mate), from the first player's view. Called from several threads at once.
using leaf_feature_source = std::function<double(std::size_t leaf, std::vector<eval_feature>& out)>;

struct comparison_pass {
    int pass = 0;              // 0 for the starting weights
    double train_loss = 0;     // mean over the training positions, without the penalty
    double valid_loss = 0;     // mean over the validation positions
    double valid_agreement = 0;  // the share of validation positions whose teacher's leaf is valued best
    double seconds = 0;
};

// The mean loss of `positions` at weights w and, when `gradient` is given (w's size), its gradient added in
// (the penalty left out); `agreement` (when given) gets the share of positions whose teacher's leaf is valued
// at least as high as every other leaf.
double comparison_loss(const std::vector<double>& w, const leaf_feature_source& features,
                       const std::vector<comparison_position>& positions, const comparison_options& options,
                       std::vector<double>* gradient, double* agreement = nullptr);

// Fits w by L-BFGS on the training positions, measuring the validation positions at the start and after every
// iteration; stops after max_passes iterations or when the validation measure (the loss, or the agreement with
// keep_by_agreement) has not improved for `patience` of them, and leaves w at the iterate that measured best
// (lowest training loss without validation positions). Returns the passes; `on_pass` sees each as it comes.
std::vector<comparison_pass> fit_comparison(std::vector<double>& w, const leaf_feature_source& features,
                                            const std::vector<comparison_position>& train,
                                            const std::vector<comparison_position>& valid,
                                            const comparison_options& options,
                                            const std::function<void(const comparison_pass&)>& on_pass = {});
