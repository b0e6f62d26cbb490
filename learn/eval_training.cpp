#include "learn/eval_training.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "learn/quasi_newton.h"
#include "core/shogiban.h"
#include "core/eval_terms.h"
#include "learn/eval_factors.h"

namespace {

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Signed code of every ordered key pair: (pair index + 1) x sign, 0 for a pair without weight.
const std::vector<std::int32_t>& pair_codes() {
    static std::vector<std::int32_t> codes;
    static std::once_flag done;
    std::call_once(done, [] {
        init_ppkey_mirror();
        codes.resize(static_cast<std::size_t>(NUM_PP_KEYS) * NUM_PP_KEYS);
        for (int i = 0; i < NUM_PP_KEYS; ++i)
            for (int j = 0; j < NUM_PP_KEYS; ++j) {
                const pair_index p = piece_pair_index(i, j);
                codes[static_cast<std::size_t>(i) * NUM_PP_KEYS + static_cast<std::size_t>(j)] = (p.index + 1) * p.sign;
            }
    });
    return codes;
}

// Calls use(early weight index, early coefficient, late coefficient) for every pair feature of `keys`, in
// the order list_eval_features lists them.
template <class Use>
void each_pair(const std::uint16_t* keys, int phase, const Use& use) {
    const std::int32_t* codes = pair_codes().data();
    const double early = 1.0 - phase / 128.0, late = phase / 128.0;
    for (int i = 0; i < 40; ++i) {
        const std::int32_t* row = codes + static_cast<std::size_t>(keys[i]) * NUM_PP_KEYS;
        const double fi = pair_factor[keys[i] % 10];
        for (int j = 0; j <= i; ++j) {
            const std::int32_t code = row[keys[j]];
            if (code == 0) continue;
            const double c = (code > 0 ? 0.5 : -0.5) * (fi + pair_factor[keys[j] % 10]);
            use(PIECE_PAIR_BASE + 2 * ((code > 0 ? code : -code) - 1), c * early, c * late);
        }
    }
}

// The samples one thread reads and keeps: per sample its frozen weights' sum, the run of its listed features
// of weights that train and, when its pair features train, the row of its pair keys.
struct feature_block {
    std::vector<std::size_t> samples;
    std::vector<double> offset;
    std::vector<std::size_t> begin;  // samples.size() + 1 starts into `entries`
    struct entry {
        std::int32_t index;
        float coefficient;
    };
    std::vector<entry> entries;
    static constexpr std::uint8_t NO_KEYS = 255;
    std::vector<std::uint8_t> phase;  // NO_KEYS when the sample keeps no pair keys
    std::vector<std::array<std::uint16_t, 40>> keys;  // in sample order, for the samples that keep them
};

}  // namespace

double feature_value(const piece_list& position, int side, const double* w) {
    thread_local const std::unique_ptr<shogiban> b = std::make_unique<shogiban>();
    b->set_position(position, side, true);
    thread_local std::vector<eval_feature> f;
    f.clear();
    list_eval_features(*b, f);
    double v = 0;
    for (const eval_feature& e : f) v += e.coefficient * w[e.index];
    return v;
}

double mixed_target(double score, double teacher_scale, double outcome, double lambda) {
    return lambda * sigmoid(score / teacher_scale) + (1 - lambda) * outcome;
}

double logistic_loss(double value, double scale, double t) {
    const double p = std::clamp(sigmoid(value / scale), 1e-12, 1.0 - 1e-12);
    return -(t * std::log(p) + (1 - t) * std::log(1 - p));
}

double fit_sigmoid_scale(const std::vector<double>& values, const std::vector<double>& outcomes) {
    if (values.empty()) return 0;
    auto loss = [&](double log_s) {
        const double s = std::exp(log_s);
        double sum = 0;
        for (std::size_t i = 0; i < values.size(); ++i) sum += logistic_loss(values[i], s, outcomes[i]);
        return sum;
    };
    // Golden-section search on log S: the loss is unimodal in the scale.
    double a = std::log(10.0), b = std::log(100000.0);
    const double r = (std::sqrt(5.0) - 1) / 2;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = loss(c), fd = loss(d);
    for (int i = 0; i < 80; ++i) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = loss(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = loss(d);
        }
    }
    return std::exp((a + b) / 2);
}

value_agreement measure_agreement(const std::vector<double>& values, const std::vector<double>& scores,
                                  const std::vector<double>& outcomes) {
    value_agreement a;
    const std::size_t n = values.size();
    if (n == 0) return a;
    double mv = 0, ms = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mv += values[i];
        ms += scores[i];
    }
    mv /= static_cast<double>(n);
    ms /= static_cast<double>(n);
    double vv = 0, ss = 0, vs = 0, through_0 = 0, vv0 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        vv += (values[i] - mv) * (values[i] - mv);
        ss += (scores[i] - ms) * (scores[i] - ms);
        vs += (values[i] - mv) * (scores[i] - ms);
        through_0 += values[i] * scores[i];
        vv0 += values[i] * values[i];
    }
    if (vv > 0 && ss > 0) a.correlation = vs / std::sqrt(vv * ss);
    if (vv0 > 0) a.slope = through_0 / vv0;
    a.scale = fit_sigmoid_scale(values, outcomes);
    for (std::size_t i = 0; i < n; ++i) a.result_loss += logistic_loss(values[i], a.scale, outcomes[i]);
    a.result_loss /= static_cast<double>(n);
    return a;
}

void compact_features(const shogiban& board, std::vector<eval_feature>& out, pair_keys& pairs) {
    const std::size_t first = out.size();
    list_eval_features(board, out);
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [](const eval_feature& e) { return e.index >= PIECE_PAIR_BASE && e.index < KING_PAIR_BASE; }),
              out.end());
    for (int i = 0; i < 40; ++i) pairs.key[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(eval_terms::pair_key(board.pieces[i]));
    pairs.phase = board.eval.phase();
    pairs.present = true;
}

namespace {

// One value fit's fixed setup and its steps: reading the samples' features, numbering the weights that train,
// and the mean loss of a set. The minimiser works on x = w / scale (values in units of the scale too): the
// loss's slopes in w are a scale's fraction of those in x, too flat for its stopping rule.
struct value_fit {
    std::vector<double>& w;
    const feature_source& features;
    const std::vector<float>& targets;
    const fit_options& o;
    const int threads;
    const double scale;
    // The pair features of keys train unless every pair weight and every pair factor is frozen.
    bool pairs_train = false;
    // Where the pair weights and the pair factors stand in x (when their keys train).
    std::ptrdiff_t pair_shift = 0, factor_shift = 0;
    // The weight of each variable, in x's order, and whether it is frozen.
    std::vector<std::size_t> weight_of;
    std::vector<char> frozen;

    value_fit(std::vector<double>& weights, const feature_source& f, const std::vector<float>& t,
              const fit_options& options)
        : w(weights), features(f), targets(t), o(options), threads(std::max(1, options.threads)),
          scale(options.scale) {
        for (std::size_t k = PIECE_PAIR_BASE; k < std::min<std::size_t>(KING_PAIR_BASE, w.size()) && !pairs_train; ++k)
            pairs_train = !is_frozen(k);
        for (std::size_t k = eval_factors::PIECE_BASE; o.factorised && k < eval_factors::KING_OWN_BASE && !pairs_train; ++k)
            pairs_train = !is_frozen(k);
        if (pairs_train) pair_codes();
    }

    bool is_frozen(std::size_t k) const { return !o.frozen.empty() && o.frozen[k]; }

    // A pair weight as the pair keys read it: itself, plus its factors when factorised; `own` and `factor`
    // turn a weight's index into its place in x.
    double pair_weight(const double* x, std::ptrdiff_t own, std::ptrdiff_t factor, int index) const {
        double v = x[index + own];
        if (o.factorised) {
            eval_factors::factor_use uses[3];
            const int count = eval_factors::factor_uses(index, uses);
            for (int u = 0; u < count; ++u) v += uses[u].sign * x[uses[u].index + factor];
        }
        return v;
    }

    // Each weight's variable, -1 for a weight that does not train.
    std::vector<std::int32_t> variable;

    void add_sample(feature_block& block, std::size_t sample, std::vector<eval_feature>& f) const;
    std::vector<feature_block> read(const std::vector<std::size_t>& samples) const;
    void number_variables(std::vector<feature_block>& train_blocks, std::vector<feature_block>& valid_blocks);
    void renumber(feature_block& block) const;
    double block_loss(const feature_block& block, const std::vector<double>& x, std::vector<double>* g) const;
    double mean_loss(const std::vector<feature_block>& blocks, const std::vector<double>& x,
                     std::vector<double>* gradient, std::vector<std::vector<double>>& parts) const;
};

// A sample's features appended to `block` (its entries still indexed by weight): the frozen weights and, when
// the pair keys do not train, the pair features folded into its offset.
void value_fit::add_sample(feature_block& block, std::size_t sample, std::vector<eval_feature>& f) const {
    f.clear();
    pair_keys pairs;
    double offset = features(sample, f, pairs) / scale;
    if (o.factorised) eval_factors::add_factor_features(f);
    block.samples.push_back(sample);
    block.begin.push_back(block.entries.size());
    for (const eval_feature& e : f) {
        const auto i = static_cast<std::size_t>(e.index);
        if (is_frozen(i)) offset += e.coefficient * w[i] / scale;
        else if (e.coefficient != 0) block.entries.push_back({e.index, static_cast<float>(e.coefficient)});
    }
    if (pairs.present && pairs_train) {
        block.phase.push_back(static_cast<std::uint8_t>(pairs.phase));
        block.keys.push_back(pairs.key);
    } else {
        block.phase.push_back(feature_block::NO_KEYS);
        if (pairs.present)
            each_pair(pairs.key.data(), pairs.phase, [&](int index, double early, double late) {
                offset += (early * pair_weight(w.data(), 0, 0, index) + late * pair_weight(w.data(), 0, 0, index + 1)) /
                          scale;
            });
    }
    block.offset.push_back(offset);
}

// Each thread reads every threads-th sample into a block of its own; when streaming, only which samples.
std::vector<feature_block> value_fit::read(const std::vector<std::size_t>& samples) const {
    std::vector<feature_block> blocks(static_cast<std::size_t>(threads));
    on_threads(threads, [&](int t) {
        feature_block& block = blocks[static_cast<std::size_t>(t)];
        std::vector<eval_feature> f;
        const auto step = static_cast<std::size_t>(threads);
        const std::size_t mine = (samples.size() + step - 1 - static_cast<std::size_t>(t)) / step;
        if (o.stream) {
            for (std::size_t k = static_cast<std::size_t>(t); k < samples.size(); k += step) block.samples.push_back(samples[k]);
            return;
        }
        block.samples.reserve(mine);
        block.offset.reserve(mine);
        block.begin.reserve(mine + 1);
        block.phase.reserve(mine);
        for (std::size_t k = static_cast<std::size_t>(t); k < samples.size(); k += step) {
            // Room for the rest at the first samples' rate, so that a growing vector does not hold
            // twice the features for a moment.
            if (block.samples.size() == 64) {
                block.entries.reserve(block.entries.size() * mine / 64 * 5 / 4);
                block.keys.reserve(block.keys.size() * mine / 64 * 5 / 4);
            }
            add_sample(block, samples[k], f);
        }
        block.begin.push_back(block.entries.size());
    });
    return blocks;
}

// The variables: when pair keys train, the whole pair block and (factorised) every factor, in index order, so
// that the keys read them without a lookup; then every other weight a training feature trains, numbered as
// first met (streaming: in index order, found by one pass over the training samples). The blocks' entries are
// renumbered to variables.
void value_fit::number_variables(std::vector<feature_block>& train_blocks, std::vector<feature_block>& valid_blocks) {
    variable.assign(w.size(), -1);
    const auto add = [&](std::size_t k) {
        variable[k] = static_cast<std::int32_t>(weight_of.size());
        weight_of.push_back(k);
    };
    if (pairs_train) {
        for (std::size_t k = PIECE_PAIR_BASE; k < KING_PAIR_BASE; ++k) add(k);
        if (o.factorised)
            for (std::size_t k = eval_factors::PIECE_BASE; k < eval_factors::END; ++k) add(k);
    }
    pair_shift = pairs_train ? -static_cast<std::ptrdiff_t>(PIECE_PAIR_BASE) : 0;
    factor_shift =
        pairs_train && o.factorised ? static_cast<std::ptrdiff_t>(KING_PAIR_BASE - PIECE_PAIR_BASE) - eval_factors::PIECE_BASE : 0;
    if (o.stream) {
        std::vector<std::vector<char>> used(static_cast<std::size_t>(threads));
        on_threads(threads, [&](int t) {
            std::vector<char>& mine = used[static_cast<std::size_t>(t)];
            mine.assign(w.size(), 0);
            feature_block scratch;
            std::vector<eval_feature> f;
            for (std::size_t sample : train_blocks[static_cast<std::size_t>(t)].samples) {
                scratch = feature_block{};
                add_sample(scratch, sample, f);
                for (const feature_block::entry& e : scratch.entries) mine[static_cast<std::size_t>(e.index)] = 1;
            }
        });
        for (std::size_t k = 0; k < w.size(); ++k)
            if (variable[k] < 0 && std::any_of(used.begin(), used.end(), [k](const std::vector<char>& u) { return u[k] != 0; }))
                add(k);
    } else {
        for (feature_block& block : train_blocks)
            for (feature_block::entry& e : block.entries) {
                const auto k = static_cast<std::size_t>(e.index);
                if (variable[k] < 0) add(k);
                e.index = variable[k];
            }
        for (feature_block& block : valid_blocks) renumber(block);
    }
    frozen.resize(weight_of.size());
    for (std::size_t v = 0; v < weight_of.size(); ++v) frozen[v] = is_frozen(weight_of[v]);
}

// A block's entries from weights to variables; a feature of a weight that does not train (one no training
// sample lists, met in validation) keeps its starting value in the offset.
void value_fit::renumber(feature_block& block) const {
    std::vector<feature_block::entry> kept;
    kept.reserve(block.entries.size());
    for (std::size_t s = 0; s < block.samples.size(); ++s) {
        const std::size_t begin = block.begin[s], end = block.begin[s + 1];
        block.begin[s] = kept.size();
        for (std::size_t k = begin; k < end; ++k) {
            const feature_block::entry e = block.entries[k];
            const std::int32_t v = variable[static_cast<std::size_t>(e.index)];
            if (v < 0) block.offset[s] += e.coefficient * w[static_cast<std::size_t>(e.index)] / scale;
            else kept.push_back({v, e.coefficient});
        }
    }
    block.begin.back() = kept.size();
    block.entries = std::move(kept);
}

// The summed loss of a block's samples at x, their gradient added to `g` when given.
double value_fit::block_loss(const feature_block& block, const std::vector<double>& x, std::vector<double>* g) const {
    double sum = 0;
    std::size_t row = 0;
    for (std::size_t s = 0; s < block.samples.size(); ++s) {
        double value = block.offset[s];
        for (std::size_t k = block.begin[s]; k < block.begin[s + 1]; ++k)
            value += block.entries[k].coefficient * x[static_cast<std::size_t>(block.entries[k].index)];
        const std::uint8_t phase = block.phase[s];
        const std::uint16_t* keys = phase == feature_block::NO_KEYS ? nullptr : block.keys[row++].data();
        if (keys)
            each_pair(keys, phase, [&](int index, double early, double late) {
                value += early * pair_weight(x.data(), pair_shift, factor_shift, index) +
                         late * pair_weight(x.data(), pair_shift, factor_shift, index + 1);
            });
        const double target = targets[block.samples[s]];
        sum += logistic_loss(value, 1, target);
        if (!g) continue;
        const double dv = sigmoid(value) - target;
        for (std::size_t k = block.begin[s]; k < block.begin[s + 1]; ++k)
            (*g)[static_cast<std::size_t>(block.entries[k].index)] += dv * block.entries[k].coefficient;
        if (keys) {
            each_pair(keys, phase, [&](int index, double early, double late) {
                for (int late_weight = 0; late_weight < 2; ++late_weight) {
                    const double d = dv * (late_weight ? late : early);
                    (*g)[static_cast<std::size_t>(index + late_weight + pair_shift)] += d;
                    if (!o.factorised) continue;
                    eval_factors::factor_use uses[3];
                    const int count = eval_factors::factor_uses(index + late_weight, uses);
                    for (int u = 0; u < count; ++u)
                        (*g)[static_cast<std::size_t>(uses[u].index + factor_shift)] += uses[u].sign * d;
                }
            });
        }
    }
    return sum;
}

// The mean loss of a set at x, and its gradient when asked (`parts` holds each thread's share of it). Streaming,
// each thread makes its samples' features afresh, a batch at a time.
double value_fit::mean_loss(const std::vector<feature_block>& blocks, const std::vector<double>& x,
                            std::vector<double>* gradient, std::vector<std::vector<double>>& parts) const {
    const std::size_t n = weight_of.size();
    std::vector<double> sums(static_cast<std::size_t>(threads), 0.0);
    std::size_t count = 0;
    for (const feature_block& block : blocks) count += block.samples.size();
    if (count == 0) return 0.0;
    on_threads(threads, [&](int t) {
        const feature_block& block = blocks[static_cast<std::size_t>(t)];
        std::vector<double>* g = gradient ? &parts[static_cast<std::size_t>(t)] : nullptr;
        if (g) g->assign(n, 0.0);
        if (!o.stream) {
            sums[static_cast<std::size_t>(t)] = block_loss(block, x, g);
            return;
        }
        constexpr std::size_t kBatch = 4096;
        feature_block batch;
        std::vector<eval_feature> f;
        double sum = 0;
        for (std::size_t first = 0; first < block.samples.size(); first += kBatch) {
            batch = feature_block{};
            for (std::size_t k = first; k < std::min(first + kBatch, block.samples.size()); ++k)
                add_sample(batch, block.samples[k], f);
            batch.begin.push_back(batch.entries.size());
            renumber(batch);
            sum += block_loss(batch, x, g);
        }
        sums[static_cast<std::size_t>(t)] = sum;
    });
    const double inverse = 1.0 / static_cast<double>(count);
    if (gradient) {
        gradient->assign(n, 0.0);
        on_threads(threads, [&](int t) {
            for (std::size_t v = static_cast<std::size_t>(t); v < n; v += static_cast<std::size_t>(threads)) {
                if (frozen[v]) continue;
                double sum = 0;
                for (const std::vector<double>& g : parts) sum += g[v];
                (*gradient)[v] = sum * inverse;
            }
        });
    }
    double total = 0;
    for (double s : sums) total += s;
    return total * inverse;
}

}  // namespace

std::vector<fit_pass> fit_weights(std::vector<double>& w, const feature_source& features,
                                  const std::vector<float>& targets, const std::vector<std::size_t>& train,
                                  const std::vector<std::size_t>& valid, const fit_options& o,
                                  const std::function<void(const fit_pass&)>& on_pass) {
    value_fit fit(w, features, targets, o);
    std::vector<feature_block> train_blocks = fit.read(train), valid_blocks = fit.read(valid);
    fit.number_variables(train_blocks, valid_blocks);
    const double scale = fit.scale;
    const std::size_t n = fit.weight_of.size();
    std::vector<double> x0(n), l2(n, o.l2);
    for (std::size_t v = 0; v < n; ++v) {
        x0[v] = w[fit.weight_of[v]] / scale;
        for (const fit_options::weight_range& r : o.ranges)
            if (fit.weight_of[v] >= r.begin && fit.weight_of[v] < r.end) {
                l2[v] = r.l2;
                break;
            }
    }

    std::vector<std::vector<double>> parts(static_cast<std::size_t>(fit.threads));
    auto penalty = [&](const std::vector<double>& x) {
        double p = 0;
        for (std::size_t v = 0; v < n; ++v) p += 0.5 * l2[v] * (x[v] - x0[v]) * (x[v] - x0[v]);
        return p * scale * scale;
    };
    const objective_function objective = [&](const std::vector<double>& x, std::vector<double>& gradient) {
        const double loss = fit.mean_loss(train_blocks, x, &gradient, parts);
        for (std::size_t v = 0; v < n; ++v)
            if (!fit.frozen[v]) gradient[v] += l2[v] * scale * scale * (x[v] - x0[v]);
        return loss + penalty(x);
    };

    std::vector<fit_pass> passes;
    best_iterate best;
    best.x = x0;
    auto last = std::chrono::steady_clock::now();
    lbfgs_minimize(objective, x0, o.max_passes + 1, [&](int k, const std::vector<double>& x, double f) {
        fit_pass p;
        p.pass = k;
        p.train_loss = f - penalty(x);
        p.valid_loss = valid.empty() ? p.train_loss : fit.mean_loss(valid_blocks, x, nullptr, parts);
        const auto now = std::chrono::steady_clock::now();
        p.seconds = std::chrono::duration<double>(now - last).count();
        last = now;
        passes.push_back(p);
        if (on_pass) on_pass(p);
        return best.see(k, x, p.valid_loss, o.max_passes, o.patience);
    });
    for (std::size_t v = 0; v < n; ++v)
        if (best.x[v] != x0[v]) w[fit.weight_of[v]] = best.x[v] * scale;
    return passes;
}
