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

void candidate_sample_store::push_back(const candidate_sample& sample) {
    for (const auto& candidate : sample.candidates) {
        words.insert(words.end(), candidate.begin(), candidate.end());
        candidate_end.push_back(words.size());
    }
    sample_end.push_back(candidate_end.size());
    labels.push_back(sample.label);
}

candidate_sample candidate_sample_store::operator[](std::size_t s) const {
    candidate_sample out;
    out.label = labels[s];
    for (std::size_t c = first_candidate(s); c < sample_end[s]; ++c)
        out.candidates.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(first_word(c)),
                                    words.begin() + static_cast<std::ptrdiff_t>(candidate_end[c]));
    return out;
}

void candidate_sample_store::move_tail(std::size_t count, candidate_sample_store& to) {
    count = std::min(count, size());
    const std::size_t keep = size() - count;
    for (std::size_t s = keep; s < size(); ++s) to.push_back((*this)[s]);
    const std::size_t candidates = first_candidate(keep);
    words.resize(first_word(candidates));
    candidate_end.resize(candidates);
    sample_end.resize(keep);
    labels.resize(keep);
}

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

int maxent_float_model::candidate_probabilities(const candidate_sample_store& store, std::size_t s,
                                                std::vector<double>& p) const {
    const std::size_t first = store.first_candidate(s);
    p.assign(store.sample_end[s] - first, 0.0);
    if (p.empty()) return 0;
    for (std::size_t c = 0; c < p.size(); ++c)
        for (std::size_t k = store.first_word(first + c); k < store.candidate_end[first + c]; ++k) {
            const std::uint32_t word = store.words[k];
            if (packed_id(word) < w.size()) p[c] += packed_value(word) * w[packed_id(word)];
        }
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
    candidate_sample_store one;
    one.push_back(s);
    std::vector<double> p;
    in.label = candidate_probabilities(one, 0, p);
    return p;
}

void maxent_float_model::move_heldout(int count) {
    m_samples.move_tail(static_cast<std::size_t>(std::max(count, 0)), m_heldout);
}

std::size_t maxent_float_model::feature_span() const {
    std::uint32_t top = 0;
    for (std::uint32_t word : m_samples.words) top = std::max(top, packed_id(word));
    return std::size_t{top} + 1;
}

void maxent_float_model::add_empirical(std::vector<double>& sum) const {
    for (std::size_t s = 0; s < m_samples.size(); ++s) {
        const std::size_t c = m_samples.first_candidate(s) + static_cast<std::size_t>(m_samples.labels[s]);
        for (std::size_t k = m_samples.first_word(c); k < m_samples.candidate_end[c]; ++k)
            sum[packed_id(m_samples.words[k])] += packed_value(m_samples.words[k]);
    }
}

double maxent_float_model::add_expected(std::size_t i, std::vector<double>& sum, bool& correct) const {
    std::vector<double> p;
    const int label = m_samples.labels[i];
    correct = candidate_probabilities(m_samples, i, p) == label;
    const std::size_t first = m_samples.first_candidate(i);
    for (std::size_t c = 0; c < p.size(); ++c)
        for (std::size_t k = m_samples.first_word(first + c); k < m_samples.candidate_end[first + c]; ++k)
            sum[packed_id(m_samples.words[k])] += packed_value(m_samples.words[k]) * p[c];
    return std::log(p[static_cast<std::size_t>(label)]);
}

double maxent_float_model::heldout_likelihood(double& error) const {
    double sum = 0;
    int correct = 0;
    std::vector<double> p;
    for (std::size_t s = 0; s < m_heldout.size(); ++s) {
        correct += candidate_probabilities(m_heldout, s, p) == m_heldout.labels[s];
        sum += std::log(p[static_cast<std::size_t>(m_heldout.labels[s])]);
    }
    const double n = static_cast<double>(m_heldout.size());
    error = 1 - correct / n;
    return sum / n;
}

double maxent_float_model::sgd_step(std::size_t i, double eta, bool& correct,
                                    const std::function<void(std::uint32_t)>& penalise) {
    std::vector<double> p;
    const int label = m_samples.labels[i];
    correct = candidate_probabilities(m_samples, i, p) == label;
    const double p_label = p[static_cast<std::size_t>(label)];
    // Only the correct candidate's features move.
    const std::size_t c = m_samples.first_candidate(i) + static_cast<std::size_t>(label);
    for (std::size_t k = m_samples.first_word(c); k < m_samples.candidate_end[c]; ++k) {
        const std::uint32_t word = m_samples.words[k];
        const std::uint32_t id = packed_id(word);
        w[id] -= packed_value(word) * (p_label - 1) * eta;
        penalise(id);
    }
    return std::log(p_label);
}
