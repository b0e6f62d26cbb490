#pragma once
// What the candidate-list and two-class log-linear models share: a weight per feature id, the raw weight file
// (".pm": little-endian 32-bit floats, no header), and the trainers (quasi-Newton over the negated mean
// log-likelihood, or stochastic gradient with a cumulative L1 penalty). Diagnostics go to stderr.
// The engine only loads the weights and reads them; the trainers (train, train_sgd, function_gradient) are
// defined with the optimisers in learn/log_linear_training.cpp, so a program that trains links hb_learn.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class log_linear_weights {
public:
    virtual ~log_linear_weights() = default;

    std::vector<double> w;        // the weights, widened from the file's 32-bit floats
    std::size_t num_weights = 0;  // features: 1 + the largest trained id, or the weights loaded
    std::string path;             // the file the weights came from
    // How many of the last training samples are kept aside to measure the held-out likelihood.
    int heldout_count = 0;
    // Threads the training gradient is computed on (at most gradient_blocks are busy). The samples are summed
    // in gradient_blocks fixed blocks added in order, so every thread count gives the same weights.
    int threads = 1;
    static constexpr int gradient_blocks = 12;
    // The quasi-Newton trainers' iteration limit; 0 keeps the optimisers' own (L-BFGS 1000, OWL-QN 300).
    int max_iterations = 0;
    // When true, train() starts from the weights in w (padded with zeros or cut to the features) instead of 0.
    bool warm_start = false;

    // Empties w, then reads every little-endian 32-bit float of the file in order (a trailing partial float
    // is ignored). Returns true and records the count and path; when the file does not open, writes
    // "error: cannot open <path>" to stderr and returns false with w empty.
    bool load(const std::string& file_path);
    // Writes every weight as a little-endian 32-bit float through a temporary file, then "vl.size = N" to
    // stderr. Writes "error: cannot open <path>" and returns false when the file cannot be written.
    bool save(const std::string& file_path) const;

    // Learns the weights from the training samples: L-BFGS, with a Gaussian prior when sigma > 0, or OWL-QN
    // with an L1 cost of width_factor / samples when width_factor > 0. `cutoff` is only reported. Always
    // returns 0; bad arguments or no data write an "error: ..." line and train nothing.
    int train(int cutoff, double sigma, double width_factor);
    // 30 shuffled passes of stochastic gradient steps (step 0.85^(samples seen / N)) from the current weights,
    // with the L1 cost of the last train(); writes one line per pass. Always returns 0.
    int train_sgd();
    // The training objective at x: minus the mean log-likelihood (plus the prior), its gradient into `gradient`.
    double function_gradient(const std::vector<double>& x, std::vector<double>& gradient);

    double training_error() const { return m_train_error; }
    double heldout_error() const { return m_heldout_error; }

protected:
    // The model's samples, seen through these hooks.
    virtual std::size_t training_size() const = 0;
    virtual void move_heldout(int count) = 0;
    // 1 + the largest feature id among the training samples (1 when there is none).
    virtual std::size_t feature_span() const = 0;
    // Adds each sample's observed feature values into `sum`.
    virtual void add_empirical(std::vector<double>& sum) const = 0;
    // Adds the expected feature values of sample i into `sum`; returns log p(label) and sets `correct`. Called
    // from several threads at once, each with its own `sum`.
    virtual double add_expected(std::size_t i, std::vector<double>& sum, bool& correct) const = 0;
    // Mean log p(label) over the held-out samples; sets `error` to the fraction misclassified.
    virtual double heldout_likelihood(double& error) const = 0;
    // One stochastic step on sample i with step eta: calls penalise(id) after moving weight id. Returns
    // log p(label) and sets `correct`, both from before the step.
    virtual double sgd_step(std::size_t i, double eta, bool& correct, const std::function<void(std::uint32_t)>& penalise) = 0;

private:
    double update_model_expectation();

    double m_sigma = 0;
    double m_l1_cost = 0;
    std::vector<double> m_empirical, m_model;
    std::vector<std::vector<double>> m_block_model;  // the blocks' expected values
    double m_train_error = 0, m_heldout_error = 0;
};
