#pragma once
// A maximum-entropy classifier over named labels and named features, its trainer and its text model file
// (".mdl": one "label TAB feature TAB weight" line per feature). One weight per (feature name, label) pair seen
// in training; at most 256 labels.
#include "analysis/string_bag.h"
#include "learn/quasi_newton.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A training or classification sample as the caller builds it.
struct maxent_text_sample {
    std::string label;
    std::vector<std::string> indicator_features;
    std::vector<std::pair<std::string, double>> real_features;
};

// A sample with its names replaced by ids.
struct maxent_sample {
    int label = 0;
    std::vector<int> indicator_features;
    std::vector<std::pair<int, double>> real_features;
};

class maxent_model {
public:
    // Converts and appends one training sample. Throws std::length_error ("error: too many types of labels.")
    // for a 257th label, before changing anything.
    void add_sample(const maxent_text_sample& sample);

    // Builds the features (a (name, label) pair seen no more than `cutoff` times is dropped when cutoff > 0)
    // and learns the weights from the samples added so far: L-BFGS, with a Gaussian prior when sigma > 0, or
    // OWL-QN with an L1 cost of width_factor / samples when width_factor > 0 (progress and cancel go to
    // `progress`; a cancelled run leaves every weight 0). Writes its diagnostics to stderr. Always returns 0;
    // bad arguments or no data write an "error: ..." line and train nothing.
    int train(optimizer_progress* progress, int cutoff, double sigma, double width_factor);

    // Writes every non-zero weight whose magnitude is at least `threshold`, in the name bag's order, through a
    // temporary file. Writes "error: cannot open <path>!" and returns false when the file cannot be written,
    // or an error and false, leaving any old file, when a label holds a TAB or a name a line break.
    bool save(const std::string& path, double threshold) const;
    // Reads a text model, replacing the labels, names and weights (the training samples stay). Writes
    // "error: cannot open <path>!" or "error: <path>:<line>: ..." and returns false, with the model unchanged,
    // when the file cannot be read or a line is not "label TAB feature TAB weight".
    bool load(const std::string& path);

    // The probability of every label id; writes the most probable label's name into sample.label (the lower id
    // on a tie). Unknown names are ignored; a model without labels returns an empty list.
    std::vector<double> classify(maxent_text_sample& sample) const;

    // The training objective at x: minus the mean log-likelihood (plus the prior), its gradient into `gradient`.
    double function_gradient(const std::vector<double>& x, std::vector<double>& gradient);

    // Every feature as ((label name, feature name), weight), in the name bag's order and ascending label id.
    std::vector<std::pair<std::pair<std::string, std::string>, double>> list_features() const;

    // Empties the samples, labels, names, features and weights.
    void clear();

    // The label names by id (a loaded model numbers its labels in the file's order).
    const string_bag& labels() const { return _label_bag; }
    int num_classes() const { return _num_class; }
    int num_features() const { return static_cast<int>(m_words.size()); }
    const std::vector<double>& weights() const { return m_weights; }
    double training_error() const { return m_train_error; }
    double heldout_error() const { return m_heldout_error; }

    // How many of the last added samples training keeps aside to measure the held-out likelihood.
    int heldout_count = 0;

private:
    int best_label(const maxent_sample& s, std::vector<double>& p) const;
    void make_feature_bag(int cutoff);
    void index_features();
    double update_model_expectation();
    double heldout_likelihood();
    int label_of(int feature) const { return static_cast<int>(m_words[static_cast<std::size_t>(feature)] & 0xff); }

    std::string m_model_file;
    std::vector<maxent_sample> m_samples;
    string_bag _label_bag;
    string_hash_bag m_names;
    double m_sigma = 0;
    double m_l1_cost = 0;
    std::vector<double> m_weights;
    std::unordered_map<std::uint32_t, int> m_feature_index;  // feature word (name id * 256 + label) -> index
    std::vector<std::uint32_t> m_words;                        // feature words by index
    int _num_class = 0;
    std::vector<double> m_empirical, m_model;
    std::vector<std::vector<int>> m_name_index;  // name id -> its features, ascending label
    std::vector<maxent_sample> m_heldout;
    double m_train_error = 0, m_heldout_error = 0;
};
