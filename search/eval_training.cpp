#include "search/eval_training.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "search/node_search.h"
#include "search/search_rules.h"

namespace {

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Mean loss of `samples` at w, over `threads` threads.
double mean_loss(const std::vector<double>& w, const feature_source& features, const std::vector<float>& targets,
                 const std::vector<std::size_t>& samples, double scale, int threads) {
    if (samples.empty()) return 0;
    std::vector<double> sums(static_cast<std::size_t>(threads), 0.0);
    auto work = [&](int t) {
        std::vector<eval_feature> f;
        for (std::size_t k = static_cast<std::size_t>(t); k < samples.size(); k += static_cast<std::size_t>(threads)) {
            f.clear();
            features(samples[k], f);
            double v = 0;
            for (const eval_feature& e : f) v += e.coefficient * w[static_cast<std::size_t>(e.index)];
            sums[static_cast<std::size_t>(t)] += logistic_loss(v, scale, targets[samples[k]]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (std::thread& th : pool) th.join();
    double total = 0;
    for (double s : sums) total += s;
    return total / static_cast<double>(samples.size());
}

// One thread's share of a batch: the gradient summed densely, with the indexes it touched listed once.
struct gradient_part {
    std::vector<double> g;
    std::vector<std::uint8_t> marked;
    std::vector<int> touched;
    double loss = 0;
    explicit gradient_part(std::size_t n) : g(n, 0.0), marked(n, 0) {}
    void add(int index, double value) {
        const auto i = static_cast<std::size_t>(index);
        g[i] += value;
        if (!marked[i]) {
            marked[i] = 1;
            touched.push_back(index);
        }
    }
};

}  // namespace

void quiet_leaf(const shogiban& board, piece_list& leaf, int& side) {
    board.get_position(leaf);
    side = board.side();
    // A fresh board keeps the search's ply numbers small, whatever the game's length.
    auto b = std::make_unique<shogiban>();
    b->set_position(leaf, side, true);
    for (int step = 0; step < 8 && !b->in_check(); ++step) {
        move_list pv(0);
        int cell = NOT_EVALUATED;
        quiesce(0, *b, b->ply(), -FULL_WINDOW, FULL_WINDOW, -1, cell, pv);
        if (pv.empty()) break;
        const move_word m = pv.first()->move;
        if (is_null_move(m) || !is_fully_legal(*b, m)) break;
        b->do_move(m);
    }
    b->get_position(leaf);
    side = b->side();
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

std::vector<fit_pass> fit_weights(std::vector<double>& w, const feature_source& features,
                                  const std::vector<float>& targets, const std::vector<std::size_t>& train,
                                  const std::vector<std::size_t>& valid, const fit_options& o,
                                  const std::function<void(const fit_pass&)>& on_pass) {
    const std::size_t n = w.size();
    const int threads = std::max(1, o.threads);
    const std::vector<bool>& frozen = o.frozen;
    const std::vector<double> start = w;
    auto range_of = [&o](std::size_t k) -> const fit_options::weight_range* {
        for (const fit_options::weight_range& r : o.ranges)
            if (k >= r.begin && k < r.end) return &r;
        return nullptr;
    };
    std::vector<double> best = w;
    std::vector<float> m(n, 0.0f), v(n, 0.0f);
    std::vector<std::unique_ptr<gradient_part>> parts;
    for (int t = 0; t < threads; ++t) parts.push_back(std::make_unique<gradient_part>(n));
    std::vector<std::size_t> order = train;
    std::mt19937 rng(o.seed);
    std::vector<fit_pass> passes;
    double best_valid = INFINITY;
    constexpr double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    double beta1_power = 1, beta2_power = 1;
    for (int pass = 1; pass <= o.max_passes && !order.empty(); ++pass) {
        const auto started = std::chrono::steady_clock::now();
        std::shuffle(order.begin(), order.end(), rng);
        double train_sum = 0;
        for (std::size_t begin = 0; begin < order.size(); begin += static_cast<std::size_t>(o.batch)) {
            const std::size_t end = std::min(order.size(), begin + static_cast<std::size_t>(o.batch));
            auto work = [&](int t) {
                gradient_part& part = *parts[static_cast<std::size_t>(t)];
                std::vector<eval_feature> f;
                for (std::size_t k = begin + static_cast<std::size_t>(t); k < end; k += static_cast<std::size_t>(threads)) {
                    const std::size_t s = order[k];
                    f.clear();
                    features(s, f);
                    double value = 0;
                    for (const eval_feature& e : f) value += e.coefficient * w[static_cast<std::size_t>(e.index)];
                    part.loss += logistic_loss(value, o.scale, targets[s]);
                    const double dv = (sigmoid(value / o.scale) - targets[s]) / o.scale;
                    for (const eval_feature& e : f)
                        if (e.coefficient != 0 && (frozen.empty() || !frozen[static_cast<std::size_t>(e.index)]))
                            part.add(e.index, dv * e.coefficient);
                }
            };
            std::vector<std::thread> pool;
            for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
            work(0);
            for (std::thread& th : pool) th.join();
            // Gather every thread's gradient into the first part.
            gradient_part& sum = *parts[0];
            for (int t = 1; t < threads; ++t) {
                gradient_part& part = *parts[static_cast<std::size_t>(t)];
                for (int i : part.touched) {
                    sum.add(i, part.g[static_cast<std::size_t>(i)]);
                    part.g[static_cast<std::size_t>(i)] = 0;
                    part.marked[static_cast<std::size_t>(i)] = 0;
                }
                part.touched.clear();
                sum.loss += part.loss;
                part.loss = 0;
            }
            train_sum += sum.loss;
            sum.loss = 0;
            // Adam on the weights the batch touched; the penalty pulls them towards the starting weights.
            const double count = static_cast<double>(end - begin);
            beta1_power *= beta1;
            beta2_power *= beta2;
            const double step = o.learning_rate * std::sqrt(1 - beta2_power) / (1 - beta1_power);
            for (int i : sum.touched) {
                const auto k = static_cast<std::size_t>(i);
                const fit_options::weight_range* r = range_of(k);
                const double g = sum.g[k] / count + (r ? r->l2 : o.l2) * (w[k] - start[k]);
                m[k] = static_cast<float>(beta1 * m[k] + (1 - beta1) * g);
                v[k] = static_cast<float>(beta2 * v[k] + (1 - beta2) * g * g);
                w[k] -= (r ? r->rate : 1.0) * step * m[k] / (std::sqrt(static_cast<double>(v[k])) + epsilon);
                sum.g[k] = 0;
                sum.marked[k] = 0;
            }
            sum.touched.clear();
        }
        fit_pass p;
        p.pass = pass;
        p.train_loss = train_sum / static_cast<double>(order.size());
        p.valid_loss = valid.empty() ? p.train_loss : mean_loss(w, features, targets, valid, o.scale, threads);
        p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        passes.push_back(p);
        if (on_pass) on_pass(p);
        if (p.valid_loss < best_valid) {
            best_valid = p.valid_loss;
            best = w;
        } else {
            break;
        }
    }
    w = std::move(best);
    return passes;
}
