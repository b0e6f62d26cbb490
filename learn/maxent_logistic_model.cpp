#include "learn/maxent_logistic_model.h"

#include "learn/log_linear_training.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// log P(label) from P(1), and whether the best label (1 only when P(1) > P(0)) is the sample's.
double label_log(double p1, int label, bool& correct) {
    correct = (p1 > 1 - p1 ? 1 : 0) == label;
    return std::log(label == 1 ? p1 : 1 - p1);
}

}  // namespace

int maxent_logistic_model::train(const std::vector<logistic_sample>& samples, int cutoff, double sigma,
                                 double width_factor) {
    for (const auto& s : samples)
        if (s.label != 0 && s.label != 1) throw std::invalid_argument("error: label " + std::to_string(s.label));
    m_samples = samples;
    return log_linear_weights::train(cutoff, sigma, width_factor);
}

double maxent_logistic_model::probability(const std::vector<std::pair<std::uint32_t, float>>& features) const {
    double score = 0;
    for (const auto& [id, value] : features)
        if (id < w.size()) score += value * w[id];
    return 1 / (1 + std::exp(-score));
}

std::vector<double> maxent_logistic_model::classify(logistic_sample& sample) const {
    const double p1 = probability(sample.features);
    sample.label = p1 > 1 - p1 ? 1 : 0;
    return {1 - p1, p1};
}

void maxent_logistic_model::move_heldout(int count) {
    move_last_samples(m_samples, m_heldout, count);
}

std::size_t maxent_logistic_model::feature_span() const {
    std::uint32_t top = 0;
    for (const auto& s : m_samples)
        for (const auto& f : s.features) top = std::max(top, f.first);
    return std::size_t{top} + 1;
}

void maxent_logistic_model::add_empirical(std::vector<double>& sum) const {
    for (const auto& s : m_samples)
        if (s.label == 1)
            for (const auto& [id, value] : s.features) sum[id] += value;
}

double maxent_logistic_model::add_expected(std::size_t i, std::vector<double>& sum, bool& correct) const {
    const logistic_sample& s = m_samples[i];
    const double p1 = probability(s.features);
    for (const auto& [id, value] : s.features) sum[id] += value * p1;
    return label_log(p1, s.label, correct);
}

double maxent_logistic_model::heldout_likelihood(double& error) const {
    double sum = 0;
    int correct = 0;
    for (const auto& s : m_heldout) {
        bool ok = false;
        sum += label_log(probability(s.features), s.label, ok);
        correct += ok;
    }
    const double n = static_cast<double>(m_heldout.size());
    error = 1 - correct / n;
    return sum / n;
}

double maxent_logistic_model::sgd_step(std::size_t i, double eta, bool& correct,
                                       const std::function<void(std::uint32_t)>& penalise) {
    const logistic_sample& s = m_samples[i];
    const double p1 = probability(s.features);
    const double logp = label_log(p1, s.label, correct);
    for (const auto& [id, value] : s.features) {
        w[id] -= (p1 - (s.label == 1 ? 1 : 0)) * value * eta;
        penalise(id);
    }
    return logp;
}
