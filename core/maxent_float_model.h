#pragma once
// The candidate-list log-linear model: it picks one item (for the engine, one move) among candidates, each a
// list of numbered features with values in [-1, 1]; p(candidate) is proportional to exp(sum weight * value).
// The engine uses it as the container of the move-prediction weights ("kifuu/default.pm"), read by index.
#include "core/log_linear_weights.h"

#include <cstdint>
#include <utility>
#include <vector>

// One sample as the caller builds it: the candidates' (feature id, value) lists and the correct one's index.
struct candidate_input {
    int label = 0;
    std::vector<std::vector<std::pair<std::uint32_t, float>>> candidates;
};

// A stored sample: every feature packed into one word, id in bits 0-21 and the quantised value in bits 22-31.
struct candidate_sample {
    int label = 0;
    std::vector<std::vector<std::uint32_t>> candidates;
};

// Samples kept flat, about 4 bytes a feature and 8 a candidate: a candidate's words are
// words[candidate_end[c - 1] .. candidate_end[c]), a sample's candidates [sample_end[s - 1] .. sample_end[s]).
struct candidate_sample_store {
    std::vector<std::uint32_t> words;
    std::vector<std::uint64_t> candidate_end;
    std::vector<std::uint64_t> sample_end;
    std::vector<int> labels;

    std::size_t size() const { return labels.size(); }
    std::size_t first_candidate(std::size_t s) const { return s == 0 ? 0 : sample_end[s - 1]; }
    std::size_t first_word(std::size_t c) const { return c == 0 ? 0 : candidate_end[c - 1]; }
    void push_back(const candidate_sample& sample);
    candidate_sample operator[](std::size_t s) const;
    // Moves the last `count` samples, in order, to the end of `to`.
    void move_tail(std::size_t count, candidate_sample_store& to);
};

class maxent_float_model : public log_linear_weights {
public:
    static constexpr std::uint32_t max_feature_id = 4194303;  // 22 bits

    // The word for (id, v): q = trunc(v * 511 + 0.5 + 512) in bits 22-31, so 0 -> 512, 1 -> 1023, -1 -> 1.
    static std::uint32_t pack(std::uint32_t id, float value);
    static std::uint32_t packed_id(std::uint32_t word) { return word & max_feature_id; }
    static double packed_value(std::uint32_t word) { return (static_cast<double>(word >> 22) - 512) / 511; }

    // Packs and appends one training sample; a value outside [-1, 1] is clamped with "warning: value = v" on
    // stderr. Throws std::out_of_range ("error: id = N") for an id above max_feature_id and
    // std::invalid_argument when the label is not a candidate's index, adding nothing.
    void add_sample(const candidate_input& sample);
    // The probability of every candidate; writes the best (the first of the highest scores) into sample.label.
    // Values are clamped silently; ids without a weight count 0.
    std::vector<double> classify(candidate_input& sample) const;

    std::size_t sample_count() const { return m_samples.size(); }
    candidate_sample sample(std::size_t i) const { return m_samples[i]; }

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
    int candidate_probabilities(const candidate_sample_store& store, std::size_t s, std::vector<double>& p) const;

    candidate_sample_store m_samples, m_heldout;
};
