#include "learn/comparison_training.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/evalmodel.h"
#include "learn/eval_factors.h"
#include "learn/on_threads.h"
#include "learn/quasi_newton.h"

namespace {

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The loss of `positions` over x, the weights in units of the width (a leaf's value over the width is the sum
// of its features times x), its gradient in x added to `parts[t]` of each thread when `parts` is given, and
// the count of positions whose teacher's leaf is valued best. x holds the weights as the features read them
// (factors added in: effective_weights).
double loss_in_widths(const std::vector<double>& x, const leaf_feature_source& features,
                      const std::vector<comparison_position>& positions, const comparison_options& o,
                      std::vector<std::vector<double>>* parts, std::size_t& agreeing) {
    const int threads = std::max(1, o.threads);
    const double margin = o.margin / o.width;
    const double value_unit = o.width / o.value_scale;
    const double per_width = 1 / o.width;
    std::vector<double> sums(static_cast<std::size_t>(threads), 0.0);
    std::vector<std::size_t> agree(static_cast<std::size_t>(threads), 0);
    on_threads(threads, [&](int t) {
        std::vector<std::vector<eval_feature>> leaves;
        std::vector<double> values;
        std::vector<double>* g = parts ? &(*parts)[static_cast<std::size_t>(t)] : nullptr;
        double sum = 0;
        for (auto i = static_cast<std::size_t>(t); i < positions.size(); i += static_cast<std::size_t>(threads)) {
            const comparison_position& p = positions[i];
            const auto count = static_cast<std::size_t>(p.count);
            if (leaves.size() < count) leaves.resize(count);
            values.assign(count, 0.0);
            for (std::size_t k = 0; k < count; ++k) {
                std::vector<eval_feature>& f = leaves[k];
                f.clear();
                double v = features(p.first + k, f) * per_width;
                for (const eval_feature& e : f) v += e.coefficient * x[static_cast<std::size_t>(e.index)];
                values[k] = p.sign * v;
            }
            double best_other = -INFINITY, teacher_slope = 0;
            for (std::size_t k = 1; k < count; ++k) {
                best_other = std::max(best_other, values[k]);
                const double s = sigmoid(values[k] - values[0] + margin);
                sum += s;
                if (!g) continue;
                const double slope = s * (1 - s);
                teacher_slope += slope;
                for (const eval_feature& e : leaves[k]) (*g)[static_cast<std::size_t>(e.index)] += slope * p.sign * e.coefficient;
            }
            agree[static_cast<std::size_t>(t)] += values[0] >= best_other;
            if (o.value_weight > 0 && p.value_target >= 0) {
                const double q = std::clamp(sigmoid(values[0] * value_unit), 1e-12, 1 - 1e-12);
                sum -= o.value_weight * (p.value_target * std::log(q) + (1 - p.value_target) * std::log(1 - q));
                teacher_slope -= o.value_weight * (q - p.value_target) * value_unit;
            }
            if (g && count > 0)
                for (const eval_feature& e : leaves[0]) (*g)[static_cast<std::size_t>(e.index)] -= teacher_slope * p.sign * e.coefficient;
        }
        sums[static_cast<std::size_t>(t)] = sum;
    });
    agreeing = 0;
    for (std::size_t a : agree) agreeing += a;
    double total = 0;
    for (double s : sums) total += s;
    return total;
}

// The weights as the features read them: with factors, each pair weight plus its factors (the factors cost
// one pass over the pair blocks here instead of three more features for every pair feature of every leaf).
std::vector<double> effective_weights(const std::vector<double>& x, const comparison_options& o) {
    std::vector<double> e = x;
    if (o.factorised) eval_factors::bake(e);
    return e;
}

// The gradient in x of a gradient in the effective weights: a factor gets the sum over the pair weights that
// read it, with their signs (a frozen pair weight passes its share on too); frozen weights get none.
void spread_gradient(const std::vector<double>& effective, const comparison_options& o, std::vector<double>& gradient) {
    std::copy(effective.begin(), effective.end(), gradient.begin());
    std::fill(gradient.begin() + static_cast<std::ptrdiff_t>(effective.size()), gradient.end(), 0.0);
    for (int i = 0; o.factorised && i < static_cast<int>(effective.size()); ++i) {
        const double g = effective[static_cast<std::size_t>(i)];
        if (g == 0) continue;
        eval_factors::factor_use uses[3];
        const int count = eval_factors::factor_uses(i, uses);
        for (int u = 0; u < count; ++u) gradient[static_cast<std::size_t>(uses[u].index)] += uses[u].sign * g;
    }
    for (std::size_t v = 0; v < gradient.size() && !o.frozen.empty(); ++v)
        if (o.frozen[v]) gradient[v] = 0;
}

// Sums the threads' gradient parts into `gradient`, divided by `count`, and clears the parts.
void gather(std::vector<std::vector<double>>& parts, std::size_t count, std::vector<double>& gradient) {
    const std::size_t n = gradient.size();
    const double inverse = 1.0 / static_cast<double>(std::max<std::size_t>(1, count));
    const int threads = static_cast<int>(parts.size());
    on_threads(threads, [&](int t) {
        for (auto v = static_cast<std::size_t>(t); v < n; v += static_cast<std::size_t>(threads)) {
            double sum = 0;
            for (std::vector<double>& g : parts) {
                sum += g[v];
                g[v] = 0;
            }
            gradient[v] = sum * inverse;
        }
    });
}

}  // namespace

double comparison_loss(const std::vector<double>& w, const leaf_feature_source& features,
                       const std::vector<comparison_position>& positions, const comparison_options& o,
                       std::vector<double>* gradient, double* agreement) {
    std::vector<double> x(w.size());
    for (std::size_t v = 0; v < w.size(); ++v) x[v] = w[v] / o.width;
    x = effective_weights(x, o);
    std::vector<std::vector<double>> parts;
    if (gradient) parts.assign(static_cast<std::size_t>(std::max(1, o.threads)), std::vector<double>(x.size(), 0.0));
    std::size_t agreeing = 0;
    const double total = loss_in_widths(x, features, positions, o, gradient ? &parts : nullptr, agreeing);
    const double count = static_cast<double>(std::max<std::size_t>(1, positions.size()));
    if (gradient) {
        std::vector<double> g(x.size()), spread(w.size());
        gather(parts, positions.size(), g);
        spread_gradient(g, o, spread);
        for (std::size_t v = 0; v < w.size(); ++v) (*gradient)[v] += spread[v] / o.width;
    }
    if (agreement) *agreement = static_cast<double>(agreeing) / count;
    return total / count;
}

std::vector<comparison_pass> fit_comparison(std::vector<double>& w, const leaf_feature_source& features,
                                            const std::vector<comparison_position>& train,
                                            const std::vector<comparison_position>& valid,
                                            const comparison_options& o,
                                            const std::function<void(const comparison_pass&)>& on_pass) {
    // The minimiser works on x = w / step, step the width unless set: in w its slopes would be a width's
    // fraction, too flat for its stopping rule. Its first step moves w by step^2 times the gradient, so a
    // smaller step starts the fit more gently (the steps after it are scaled by the curvature seen).
    const std::size_t n = w.size();
    const double step = o.step > 0 ? o.step : o.width, to_widths = step / o.width;
    std::vector<double> x0(n), centre(n), l2(n, o.l2);
    for (std::size_t v = 0; v < n; ++v) {
        x0[v] = w[v] / step;
        centre[v] = (o.anchor.size() == n ? o.anchor[v] : w[v]) / step;
    }
    for (const comparison_options::weight_range& r : o.ranges)
        std::fill(l2.begin() + static_cast<std::ptrdiff_t>(std::min(r.begin, n)),
                  l2.begin() + static_cast<std::ptrdiff_t>(std::min(r.end, n)), r.l2);
    const double unit = step * step;
    auto penalty = [&](const std::vector<double>& x) {
        double p = 0;
        for (std::size_t v = 0; v < n; ++v) p += 0.5 * l2[v] * (x[v] - centre[v]) * (x[v] - centre[v]);
        return p * unit;
    };
    // The weights as the loss reads them: in widths, factors baked in.
    auto in_widths = [&](const std::vector<double>& x) {
        std::vector<double> e(x.size());
        for (std::size_t v = 0; v < x.size(); ++v) e[v] = x[v] * to_widths;
        return effective_weights(e, o);
    };
    const std::size_t read = o.factorised ? std::min<std::size_t>(n, evalmodel::NUM_FEATURES) : n;
    std::vector<std::vector<double>> parts(static_cast<std::size_t>(std::max(1, o.threads)), std::vector<double>(read, 0.0));
    std::vector<double> effective_gradient(read);
    const objective_function objective = [&](const std::vector<double>& x, std::vector<double>& gradient) {
        std::size_t agreeing = 0;
        const double loss = loss_in_widths(in_widths(x), features, train, o, &parts, agreeing) /
                            static_cast<double>(std::max<std::size_t>(1, train.size()));
        gradient.resize(n);
        gather(parts, train.size(), effective_gradient);
        spread_gradient(effective_gradient, o, gradient);
        for (std::size_t v = 0; v < n; ++v) {
            gradient[v] *= to_widths;
            if (o.frozen.empty() || !o.frozen[v]) gradient[v] += l2[v] * unit * (x[v] - centre[v]);
        }
        return loss + penalty(x);
    };

    std::vector<comparison_pass> passes;
    best_iterate best;
    best.x = x0;
    auto last = std::chrono::steady_clock::now();
    lbfgs_minimize(objective, x0, o.max_passes + 1, [&](int k, const std::vector<double>& x, double f) {
        comparison_pass p;
        p.pass = k;
        p.train_loss = f - penalty(x);
        std::size_t agreeing = 0;
        p.valid_loss = valid.empty() ? p.train_loss
                                     : loss_in_widths(in_widths(x), features, valid, o, nullptr, agreeing) /
                                           static_cast<double>(valid.size());
        p.valid_agreement = valid.empty() ? 0 : static_cast<double>(agreeing) / static_cast<double>(valid.size());
        const auto now = std::chrono::steady_clock::now();
        p.seconds = std::chrono::duration<double>(now - last).count();
        last = now;
        passes.push_back(p);
        if (on_pass) on_pass(p);
        const double measure = valid.empty() || !o.keep_by_agreement ? p.valid_loss : 1 - p.valid_agreement;
        return best.see(k, x, measure, o.max_passes, o.patience);
    });
    for (std::size_t v = 0; v < n; ++v)
        if (best.x[v] != x0[v]) w[v] = best.x[v] * step;
    return passes;
}
