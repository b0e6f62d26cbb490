#pragma once
// The steps every log-linear trainer shares (the models built on core/log_linear_weights.h
// and the tools' own models): the argument checks, the options report and setting held-out samples aside. The
// trainers of log_linear_weights itself are defined in log_linear_training.cpp.
#include "core/log_linear_weights.h"

#include <cstddef>
#include <utility>
#include <vector>

// The checks every log-linear trainer makes before it starts: writes "error: ..." to stderr and returns false
// when sigma and width_factor are both positive, there are no samples, or heldout_count leaves none.
bool check_training_arguments(std::size_t samples, int heldout_count, double sigma, double width_factor);
// Writes the options in use (cutoff, Gaussian prior, width factor) to stderr, one line each when positive.
void report_training_options(int cutoff, double sigma, double width_factor);

// Moves the last `count` samples of `from`, from the end backwards, onto `to`.
template <class T>
void move_last_samples(std::vector<T>& from, std::vector<T>& to, int count) {
    for (int i = 0; i < count; ++i) {
        to.push_back(std::move(from.back()));
        from.pop_back();
    }
}
