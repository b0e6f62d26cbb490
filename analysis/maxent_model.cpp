/*
 * Trains and applies a maximum entropy classifier, which gives each label a probability from the
 * weighted features of a sample. Label and feature names are turned into numbers on entry, and a
 * feature is a pair of name and label with its own number j. That j indexes m_words, m_weights,
 * m_empirical and m_model alike, and m_name_index leads from a name to its features. Training
 * numbers the features, measures their averages in the samples, then lets a minimiser call
 * function_gradient until the weights fit; loading fills the same tables from text, so classify
 * works after either.
 */
#include "analysis/maxent_model.h"

#include "learn/log_linear_training.h"
#include "platform/file_io.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace {

// The label takes the low 8 bits of a feature word, name * 256 + label, so its number must stay
// within 0..255: name 3 with label 2 is 770. A larger label would run into the next name's words.
constexpr int max_labels = 256;

// Probabilities from label scores; the largest exponent is kept at or below 700 so exp never overflows.
int normalise(std::vector<double>& score) {
    if (score.empty()) return 0;
    int best = 0;
    double top = score[0];
    for (std::size_t l = 1; l < score.size(); ++l) top = std::max(top, score[l]);
    // Subtracting one amount from every score leaves the probabilities unchanged. Scores 710 and
    // 705 become 700 and 695, while a top score of 700 or less is not shifted.
    const double shift = std::max(0.0, top - 700);
    double sum = 0;
    for (double& s : score) sum += s = std::exp(s - shift);
    for (double& s : score) s /= sum;
    // On equal probabilities the lowest label number wins, because only a strictly larger one
    // replaces it.
    for (std::size_t l = 1; l < score.size(); ++l)
        if (score[l] > score[static_cast<std::size_t>(best)]) best = static_cast<int>(l);
    return best;
}

}  // namespace

// The label is checked before anything is stored, so a refused sample leaves the model unchanged.
// With 256 labels present, samples of known labels are still accepted and only a new label throws.
void maxent_model::add_sample(const maxent_text_sample& text) {
    if (_label_bag.Id(text.label) < 0 && _label_bag.Size() >= max_labels)
        throw std::length_error("error: too many types of labels.");
    maxent_sample s;
    s.label = _label_bag.Put(text.label);
    for (const auto& name : text.indicator_features) s.indicator_features.push_back(m_names.Put(name));
    for (const auto& [name, value] : text.real_features) s.real_features.emplace_back(m_names.Put(name), value);
    m_samples.push_back(std::move(s));
}

// Each feature adds its weight times its value to the score of its own label, an indicator
// counting as 1. p comes back with one probability per label, and the return value is the most
// probable label's number.
int maxent_model::best_label(const maxent_sample& s, std::vector<double>& p) const {
    p.assign(static_cast<std::size_t>(_num_class), 0.0);
    const auto add = [&](int name, double value) {
        // Names numbered after the index was last built lie past its end and add nothing.
        if (name < 0 || static_cast<std::size_t>(name) >= m_name_index.size()) return;
        for (int j : m_name_index[static_cast<std::size_t>(name)])
            p[static_cast<std::size_t>(label_of(j))] += m_weights[static_cast<std::size_t>(j)] * value;
    };
    for (int n : s.indicator_features) add(n, 1.0);
    for (const auto& [n, v] : s.real_features) add(n, v);
    return normalise(p);
}

// Looks names up with Id instead of Put, so unknown ones are skipped and the model does not grow.
// The result is indexed by label number and the best label is written into text; a model without
// labels returns an empty vector and leaves the label alone.
std::vector<double> maxent_model::classify(maxent_text_sample& text) const {
    maxent_sample s;
    for (const auto& name : text.indicator_features)
        if (const int id = m_names.Id(name); id >= 0) s.indicator_features.push_back(id);
    for (const auto& [name, value] : text.real_features)
        if (const int id = m_names.Id(name); id >= 0) s.real_features.emplace_back(id, value);
    std::vector<double> p;
    const int best = best_label(s, p);
    if (!p.empty()) text.label = _label_bag.Str(best);
    return p;
}

int maxent_model::train(optimizer_progress* progress, int cutoff, double sigma, double width_factor) {
    if (!check_training_arguments(m_samples.size(), heldout_count, sigma, width_factor)) return 0;
    _num_class = 0;
    // Counted before the held-out samples are moved away, so a label that occurs only among them
    // still has a place in the probabilities.
    for (const auto& s : m_samples) _num_class = std::max(_num_class, s.label + 1);
    if (_num_class != _label_bag.Size()) std::cerr << "warning: _num_class != _label_bag.Size()" << std::endl;

    // Taken before the sort, while the samples are still in the order they were added; afterwards
    // the last ones would be chosen by their feature numbers.
    move_last_samples(m_samples, m_heldout, heldout_count);
    std::stable_sort(m_samples.begin(), m_samples.end(), [](const maxent_sample& a, const maxent_sample& b) {
        const auto& x = a.indicator_features;
        const auto& y = b.indicator_features;
        for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
            if (x[i] != y[i]) return x[i] < y[i];
        return false;
    });
    // Counts only the samples left for training. The objective is an average per sample, so the L1
    // cost is divided by n as well: a width factor of 1 with 1000 samples gives 0.001.
    const double n = static_cast<double>(m_samples.size());
    m_sigma = sigma;
    m_l1_cost = width_factor / n;
    report_training_options(cutoff, sigma, width_factor);

    std::cerr << "preparing for estimation...";
    // Needs _num_class and the final training samples, since it numbers the features in sample
    // order and held-out samples contribute none.
    make_feature_bag(cutoff);
    std::cerr << "done" << std::endl;
    std::cerr << "number of samples = " << m_samples.size() << std::endl;
    std::cerr << "number of features = " << m_words.size() << std::endl;

    std::cerr << "calculating empirical expectation...";
    // The average value of each feature over the samples that carry its label: an indicator seen
    // with its label in 3 of 4 samples gets 0.75. It stays fixed while the weights are fitted.
    m_empirical.assign(m_words.size(), 0.0);
    for (const auto& s : m_samples) {
        const auto add = [&](int name, double value) {
            for (int j : m_name_index[static_cast<std::size_t>(name)])
                if (label_of(j) == s.label) m_empirical[static_cast<std::size_t>(j)] += value;
        };
        for (int name : s.indicator_features) add(name, 1.0);
        for (const auto& [name, v] : s.real_features) add(name, v);
    }
    for (double& e : m_empirical) e /= n;
    std::cerr << "done" << std::endl;

    m_weights.assign(m_words.size(), 0.0);
    std::cerr << "performing BFGS" << std::endl;
    const objective_function objective = [this](const std::vector<double>& x, std::vector<double>& g) {
        return function_gradient(x, g);
    };
    // The L1 cost is handed to the OWL-QN minimiser and is not part of function_gradient. The
    // result must be stored, because function_gradient overwrites m_weights with each point it is
    // asked about.
    m_weights = m_l1_cost > 0 ? owlqn_minimize(objective, m_weights, m_l1_cost, progress)
                              : lbfgs_minimize(objective, m_weights);
    // L1 minimising leaves many weights at exactly 0, and save leaves those features out.
    if (m_l1_cost > 0)
        std::cerr << "number of active features = "
                  << std::count_if(m_weights.begin(), m_weights.end(), [](double w) { return w != 0; }) << std::endl;
    return 0;
}

// Numbers the pairs of name and label found in the training samples, in order of first appearance.
// Real features are counted by occurrence, not by value.
void maxent_model::make_feature_bag(int cutoff) {
    std::unordered_map<std::uint32_t, int> counts;
    const auto word = [](int name, int label) { return static_cast<std::uint32_t>(name) * 256u + static_cast<std::uint32_t>(label); };
    if (cutoff > 0) {
        for (const auto& s : m_samples) {
            for (int name : s.indicator_features) ++counts[word(name, s.label)];
            for (const auto& rf : s.real_features) ++counts[word(rf.first, s.label)];
        }
    }
    m_feature_index.clear();
    m_words.clear();
    const auto enter = [&](std::uint32_t w) {
        // The cutoff itself is excluded: with 1, a pair must occur at least twice. At 0 nothing
        // was counted and each pair is kept.
        if (cutoff > 0 && counts[w] <= cutoff) return;
        // Only the first sight of a word gets a number, which keeps m_words[j] and m_feature_index
        // exact inverses.
        if (m_feature_index.emplace(w, static_cast<int>(m_words.size())).second) m_words.push_back(w);
    };
    for (const auto& s : m_samples) {
        for (int name : s.indicator_features) enter(word(name, s.label));
        for (const auto& rf : s.real_features) enter(word(rf.first, s.label));
    }
    index_features();
}

// Lists the features of each name so that scoring need not try every label. It reads m_names,
// _num_class and m_feature_index, so all three must be up to date before the call.
void maxent_model::index_features() {
    m_name_index.assign(static_cast<std::size_t>(m_names.Size()), {});
    for (int name = 0; name < m_names.Size(); ++name)
        for (int l = 0; l < _num_class; ++l) {
            const auto it = m_feature_index.find(static_cast<std::uint32_t>(name) * 256u + static_cast<std::uint32_t>(l));
            if (it != m_feature_index.end()) m_name_index[static_cast<std::size_t>(name)].push_back(it->second);
        }
}

// The value and gradient are those of the negated likelihood, because the minimisers look for the
// lowest value. gradient must already have as many entries as x.
double maxent_model::function_gradient(const std::vector<double>& x, std::vector<double>& gradient) {
    m_weights = x;
    // Must run before the loop, which reads the m_model it fills for the weights just set.
    const double L = update_model_expectation();
    for (std::size_t j = 0; j < x.size(); ++j) {
        // An observed 0.75 against an expected 0.5 gives -0.25, so descending raises the weight.
        // With sigma 2 and a weight of 1 the prior adds 0.25 and the two balance.
        gradient[j] = -(m_empirical[j] - m_model[j]);
        if (m_sigma > 0) gradient[j] += m_weights[j] / (m_sigma * m_sigma);
    }
    // The held-out figures are only printed; they influence neither the value nor the gradient.
    if (!m_heldout.empty()) {
        const double logl = heldout_likelihood();
        std::fprintf(stderr, "  heldout_logl(err) = %f (%6.4f)\n", logl, m_heldout_error);
    }
    return -L;
}

// Returns the average log-likelihood of the training samples less the Gaussian penalty, and sets
// m_model and m_train_error on the way. With all weights 0 and four labels each probability is
// 0.25, so the result is log 0.25, about -1.386.
double maxent_model::update_model_expectation() {
    m_model.assign(m_words.size(), 0.0);
    double sum = 0;
    int correct = 0;
    std::vector<double> p;
    for (const auto& s : m_samples) {
        const int best = best_label(s, p);
        sum += std::log(p[static_cast<std::size_t>(s.label)]);
        if (best == s.label) ++correct;
        // Unlike the observed averages, this adds to the features of every label of the name, each
        // by that label's probability, giving the value the model expects.
        const auto add = [&](int name, double value) {
            for (int j : m_name_index[static_cast<std::size_t>(name)])
                m_model[static_cast<std::size_t>(j)] += p[static_cast<std::size_t>(label_of(j))] * value;
        };
        for (int name : s.indicator_features) add(name, 1.0);
        for (const auto& [name, v] : s.real_features) add(name, v);
    }
    const double n = static_cast<double>(m_samples.size());
    for (double& m : m_model) m /= n;
    m_train_error = 1 - correct / n;
    double L = sum / n;
    // The penalty's derivative is the w / sigma² term in function_gradient, so the two must be
    // changed together.
    if (m_sigma > 0)
        for (double w : m_weights) L -= w * w / (2 * m_sigma * m_sigma);
    return L;
}

// Average log probability of the held-out samples' own labels, without the penalty. It divides by
// their number, so the caller checks that there are some.
double maxent_model::heldout_likelihood() {
    double sum = 0;
    int correct = 0;
    std::vector<double> p;
    for (const auto& s : m_heldout) {
        const int best = best_label(s, p);
        // A held-out label that training never saw has no probability: count it as wrong.
        const double q = static_cast<std::size_t>(s.label) < p.size() ? p[static_cast<std::size_t>(s.label)] : 0.0;
        sum += std::log(q);
        if (best == s.label) ++correct;
    }
    const double n = static_cast<double>(m_heldout.size());
    m_heldout_error = 1 - correct / n;
    return sum / n;
}

// Gives ((label, feature name), weight) with zero weights included; save does the filtering.
std::vector<std::pair<std::pair<std::string, std::string>, double>> maxent_model::list_features() const {
    std::vector<std::pair<std::pair<std::string, std::string>, double>> out;
    m_names.for_each([&](std::string_view name, int id) {
        for (int l = 0; l < _label_bag.Size(); ++l) {
            const auto it = m_feature_index.find(static_cast<std::uint32_t>(id) * 256u + static_cast<std::uint32_t>(l));
            if (it != m_feature_index.end())
                out.push_back({{_label_bag.Str(l), std::string(name)}, m_weights[static_cast<std::size_t>(it->second)]});
        }
    });
    return out;
}

// The whole text is built before the file is touched, so a name that cannot be written leaves an
// existing file alone.
bool maxent_model::save(const std::string& path, double threshold) const {
    std::string text;
    for (const auto& [names, w] : list_features()) {
        // Zero weights add nothing to a score, so they are dropped even at a threshold of 0.
        if (w == 0 || std::fabs(w) < threshold) continue;
        // The reader splits at the first TAB and at line ends: such names would come back as other names.
        if (names.first.find('\t') != std::string::npos ||
            (names.first + names.second).find_first_of("\r\n") != std::string::npos) {
            std::cerr << "error: a name cannot be written to " << path << ": " << names.first << std::endl;
            return false;
        }
        // The largest double takes 309 digits in fixed form; with sign, point and 6 decimals that
        // is 317 characters, which fits.
        char number[400];
        const auto end = std::to_chars(number, number + sizeof number, w, std::chars_format::fixed, 6).ptr;
        text += names.first + '\t' + names.second + '\t' + std::string(number, end) + "\r\n";
    }
    if (!write_file_atomic(path, text)) {
        std::cerr << "error: cannot open " << path << "!" << std::endl;
        return false;
    }
    return true;
}

// Reads into local tables and replaces the members only after the last line, so a bad file leaves
// the current model as it was.
bool maxent_model::load(const std::string& path) {
    std::string bytes;
    if (!read_whole_file(path, bytes)) {
        std::cerr << "error: cannot open " << path << "!" << std::endl;
        return false;
    }
    string_bag labels;
    string_hash_bag names;
    std::unordered_map<std::uint32_t, int> index;
    std::vector<std::uint32_t> words;
    std::vector<double> weights;
    int line_number = 0;
    const auto fail = [&](const char* what) {
        std::cerr << "error: " << path << ":" << line_number << ": " << what << std::endl;
        return false;
    };
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t end = bytes.find('\n', pos);
        // A last line without a line break is read too; pos then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        pos = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // The label ends at the first TAB and the weight starts after the last, so a feature name
        // may itself contain TABs. A line with a single TAB has first equal to last and is
        // refused.
        const std::size_t first = line.find('\t'), last = line.rfind('\t');
        if (first == std::string_view::npos || first == last) return fail("expected label TAB feature TAB weight");
        float w = 0;
        const char* number = line.data() + last + 1;
        const auto [ptr, ec] = std::from_chars(number, line.data() + line.size(), w);
        // The number must reach the end of the line, so even a trailing space is refused.
        if (ec != std::errc() || ptr != line.data() + line.size()) return fail("bad weight");
        const std::string label(line.substr(0, first));
        if (labels.Id(label) < 0 && labels.Size() >= max_labels) return fail("too many types of labels");
        const std::uint32_t word = static_cast<std::uint32_t>(names.Put(line.substr(first + 1, last - first - 1))) * 256u +
                                   static_cast<std::uint32_t>(labels.Put(label));
        // A repeated (label, feature) pair keeps its feature; the later weight wins.
        const auto [it, added] = index.emplace(word, static_cast<int>(words.size()));
        if (added) {
            words.push_back(word);
            weights.push_back(w);
        } else {
            weights[static_cast<std::size_t>(it->second)] = w;
        }
    }
    _label_bag = std::move(labels);
    m_names = std::move(names);
    m_feature_index = std::move(index);
    m_words = std::move(words);
    m_weights = std::move(weights);
    // Set before index_features, which loops up to _num_class for each name.
    _num_class = _label_bag.Size();
    index_features();
    m_model_file = path;
    return true;
}

// Drops samples, names and weights together, since the numbers in one mean nothing without the
// others. Sigma, the L1 cost and the model file's path are kept.
void maxent_model::clear() {
    m_samples.clear();
    m_heldout.clear();
    _label_bag.clear();
    m_names.clear();
    m_weights.clear();
    m_feature_index.clear();
    m_words.clear();
    m_empirical.clear();
    m_model.clear();
    m_name_index.clear();
    _num_class = 0;
}
