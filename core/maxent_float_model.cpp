#include "core/maxent_float_model.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace {

// Values outside [-1, 1] are clamped; a NaN (which would not pack) counts 0.
float clamp_value(float v, bool warn) {
    if (v >= -1 && v <= 1) return v;
    if (warn) std::cerr << "warning: value = " << v << std::endl;
    return v > 1 ? 1.0f : v < -1 ? -1.0f : 0.0f;
}

}  // namespace

std::uint32_t maxent_float_model::pack(std::uint32_t id, float value) {
    const auto q = static_cast<std::uint32_t>(static_cast<double>(value) * 511 + 0.5 + 512);
    return q << 22 | id;
}

void maxent_float_model::add_sample(const candidate_input& in) {
    if (in.label < 0 || static_cast<std::size_t>(in.label) >= in.candidates.size())
        throw std::invalid_argument("error: label " + std::to_string(in.label) + " is not a candidate");
    candidate_sample s;
    s.label = in.label;
    for (const auto& candidate : in.candidates) {
        auto& words = s.candidates.emplace_back();
        for (const auto& [id, value] : candidate) {
            if (id > max_feature_id) throw std::out_of_range("error: id = " + std::to_string(id));
            words.push_back(pack(id, clamp_value(value, true)));
        }
    }
    m_samples.push_back(std::move(s));
}

int maxent_float_model::candidate_probabilities(const candidate_sample& s, std::vector<double>& p) const {
    p.assign(s.candidates.size(), 0.0);
    if (p.empty()) return 0;
    for (std::size_t c = 0; c < p.size(); ++c)
        for (std::uint32_t word : s.candidates[c])
            if (packed_id(word) < w.size()) p[c] += packed_value(word) * w[packed_id(word)];
    const int best = static_cast<int>(std::max_element(p.begin(), p.end()) - p.begin());
    // Shifting by the top score (not only when it is positive) keeps the sum away from 0 when every score is
    // far below zero.
    const double top = p[static_cast<std::size_t>(best)];
    double sum = 0;
    for (double& v : p) sum += v = std::exp(v - top);
    for (double& v : p) v /= sum;
    return best;
}

std::vector<double> maxent_float_model::classify(candidate_input& in) const {
    candidate_sample s;
    for (const auto& candidate : in.candidates) {
        auto& words = s.candidates.emplace_back();
        for (const auto& [id, value] : candidate)
            if (id <= max_feature_id) words.push_back(pack(id, clamp_value(value, false)));
    }
    std::vector<double> p;
    in.label = candidate_probabilities(s, p);
    return p;
}

void maxent_float_model::move_heldout(int count) {
    move_last_samples(m_samples, m_heldout, count);
}

std::size_t maxent_float_model::feature_span() const {
    std::uint32_t top = 0;
    for (const auto& s : m_samples)
        for (const auto& candidate : s.candidates)
            for (std::uint32_t word : candidate) top = std::max(top, packed_id(word));
    return std::size_t{top} + 1;
}

void maxent_float_model::add_empirical(std::vector<double>& sum) const {
    for (const auto& s : m_samples)
        for (std::uint32_t word : s.candidates[static_cast<std::size_t>(s.label)])
            sum[packed_id(word)] += packed_value(word);
}

double maxent_float_model::add_expected(std::size_t i, std::vector<double>& sum, bool& correct) const {
    const candidate_sample& s = m_samples[i];
    std::vector<double> p;
    correct = candidate_probabilities(s, p) == s.label;
    for (std::size_t c = 0; c < p.size(); ++c)
        for (std::uint32_t word : s.candidates[c]) sum[packed_id(word)] += packed_value(word) * p[c];
    return std::log(p[static_cast<std::size_t>(s.label)]);
}

double maxent_float_model::heldout_likelihood(double& error) const {
    double sum = 0;
    int correct = 0;
    std::vector<double> p;
    for (const auto& s : m_heldout) {
        correct += candidate_probabilities(s, p) == s.label;
        sum += std::log(p[static_cast<std::size_t>(s.label)]);
    }
    const double n = static_cast<double>(m_heldout.size());
    error = 1 - correct / n;
    return sum / n;
}

double maxent_float_model::sgd_step(std::size_t i, double eta, bool& correct,
                                    const std::function<void(std::uint32_t)>& penalise) {
    const candidate_sample& s = m_samples[i];
    std::vector<double> p;
    correct = candidate_probabilities(s, p) == s.label;
    const double p_label = p[static_cast<std::size_t>(s.label)];
    // Only the correct candidate's features move.
    for (std::uint32_t word : s.candidates[static_cast<std::size_t>(s.label)]) {
        const std::uint32_t id = packed_id(word);
        w[id] -= packed_value(word) * (p_label - 1) * eta;
        penalise(id);
    }
    return std::log(p_label);
}
