#pragma once
// The two-class twin of maxent_float_model: P(1) = 1 / (1 + exp(-sum value * weight[id])), with the same
// trainers, messages and weight file. Samples are kept unpacked.
#include "core/log_linear_weights.h"

#include <cstdint>
#include <utility>
#include <vector>

struct logistic_sample {
    int label = 0;  // 0 or 1
    std::vector<std::pair<std::uint32_t, float>> features;
};

class maxent_logistic_model : public log_linear_weights {
public:
    // Replaces the training samples with `samples`, then trains as log_linear_weights::train does. Throws
    // std::invalid_argument, training nothing, when a label is neither 0 nor 1.
    int train(const std::vector<logistic_sample>& samples, int cutoff, double sigma, double width_factor);
    // P(1) of the sample's features (ids without a weight count 0).
    double probability(const std::vector<std::pair<std::uint32_t, float>>& features) const;
    // [P(0), P(1)]; the best label is 1 only when P(1) > P(0).
    std::vector<double> classify(logistic_sample& sample) const;

protected:
    std::size_t training_size() const override { return m_samples.size(); }
    void move_heldout(int count) override;
    std::size_t feature_span() const override;
    void add_empirical(std::vector<double>& sum) const override;
    double add_expected(std::size_t i, std::vector<double>& sum, bool& correct) const override;
    double heldout_likelihood(double& error) const override;
    double sgd_step(std::size_t i, double eta, bool& correct,
                    const std::function<void(std::uint32_t)>& penalise) override;

private:
    std::vector<logistic_sample> m_samples, m_heldout;
};
