#pragma once
// Unconstrained minimisers for the trainers: limited-memory BFGS for smooth objectives and its orthant-wise
// variant (OWL-QN) for objectives with an added L1 cost C * sum |x_i|. Both keep the last 7 correction pairs and
// use a backtracking line search that starts at step 1 and halves it.
#include <cstddef>
#include <functional>
#include <vector>

// Returns the value to minimise at x and writes the gradient at x into the second argument (same length).
using objective_function = std::function<double(const std::vector<double>& x, std::vector<double>& gradient)>;

// What a long optimisation reports to: its owner's progress bar and cancel button.
class optimizer_progress {
public:
    virtual ~optimizer_progress() = default;
    virtual void ReportProgress(int percent) = 0;
    virtual bool IsCancelled() const = 0;
};

// The last few (s, y) correction pairs, oldest first.
struct lbfgs_memory {
    static constexpr std::size_t capacity = 7;
    struct pair {
        std::vector<double> s, y;
        double z = 0;  // 1 / (y . s)
    };
    std::vector<pair> pairs;

    // Stores s = x_new - x and y = g_new - g, dropping the oldest pair when full. A pair whose curvature
    // y . s is not above 1e-12 is skipped (it would divide by zero or turn the direction uphill); returns
    // whether it was kept.
    bool push(const std::vector<double>& x, const std::vector<double>& x_new, const std::vector<double>& g,
              const std::vector<double>& g_new);
};

// The product of the inverse-Hessian approximation of `memory` with q0 (q0 itself when the memory is empty).
std::vector<double> lbfgs_direction(const std::vector<double>& q0, const lbfgs_memory& memory);

// Minimises f from x0: at most `max_iterations` iterations, stopping when the gradient norm is below 0.0001 or
// when a line search finds no acceptable step in 60 halvings. Writes "%4d logl = %f\n" (iteration, -f) to
// stdout each iteration. Returns the last point.
std::vector<double> lbfgs_minimize(const objective_function& f, const std::vector<double>& x0,
                                   int max_iterations = 1000);

// Sees iteration k's point and value before its step; returning false ends the minimisation at that point.
using iteration_visitor = std::function<bool(int k, const std::vector<double>& x, double f)>;

// The same with at most `max_iterations` iterations, reporting to `visit` in place of the log lines.
std::vector<double> lbfgs_minimize(const objective_function& f, const std::vector<double>& x0, int max_iterations,
                                   const iteration_visitor& visit);

// Minimises f(x) + C * sum |x_i| (C > 0) from x0: at most `max_iterations` iterations, same stopping rules on
// the pseudo-gradient. Writes "%4d logl = %f " (no line end) to stderr each iteration. When `progress` is
// given, reports (k mod 10) * 10 percent at iteration k and returns x0 as soon as the job is cancelled.
std::vector<double> owlqn_minimize(const objective_function& f, const std::vector<double>& x0, double C,
                                   optimizer_progress* progress = nullptr, int max_iterations = 300);

// The best iterate of a fit by its validation loss, and whether the fit goes on: it stops after iteration
// `max_iterations` or when the loss has not improved for `patience` iterations.
struct best_iterate {
    std::vector<double> x;
    double loss = 1e300;
    int since_best = 0;

    bool see(int k, const std::vector<double>& point, double validation_loss, int max_iterations, int patience);
};
