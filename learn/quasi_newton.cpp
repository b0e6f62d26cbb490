#include "learn/quasi_newton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Beyond this many halvings the step is below 1e-18 of the first: the direction does not descend.
constexpr int max_halvings = 60;

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

double norm(const std::vector<double>& a) { return std::sqrt(dot(a, a)); }

// Armijo backtracking along d from x0; on success x, g and the returned f describe the accepted point.
bool backtracking_line_search(const objective_function& objective, const std::vector<double>& x0,
                              const std::vector<double>& g0, double f0, const std::vector<double>& d,
                              std::vector<double>& x, std::vector<double>& g, double& f) {
    const double slope = dot(d, g0);
    double t = 1;
    for (int halvings = 0; halvings <= max_halvings; ++halvings, t /= 2) {
        for (std::size_t i = 0; i < x0.size(); ++i) x[i] = x0[i] + t * d[i];
        f = objective(x, g);
        if (f <= f0 + 0.1 * t * slope) return true;
    }
    return false;
}

// The smooth value plus the L1 cost; g receives the smooth part's gradient only.
double l1_objective(const objective_function& objective, const std::vector<double>& x, std::vector<double>& g,
                    double C) {
    double f = objective(x, g);
    for (double v : x) f += C * std::fabs(v);
    return f;
}

std::vector<double> pseudo_gradient(const std::vector<double>& x, const std::vector<double>& g, double C) {
    std::vector<double> pg(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] > 0) pg[i] = g[i] + C;
        else if (x[i] < 0) pg[i] = g[i] - C;
        else if (g[i] - C > 0) pg[i] = g[i] - C;
        else if (g[i] + C < 0) pg[i] = g[i] + C;
        else pg[i] = 0;
    }
    return pg;
}

// Backtracking that keeps every coordinate in the orthant it starts in (or that the pseudo-gradient points to
// when it is 0): a coordinate that would change sign is set to 0.
bool owlqn_line_search(const objective_function& objective, const std::vector<double>& x0,
                       const std::vector<double>& pg, double f0, const std::vector<double>& d, double C,
                       std::vector<double>& x, std::vector<double>& g, double& f) {
    std::vector<double> orthant(x0.size());
    for (std::size_t i = 0; i < x0.size(); ++i) orthant[i] = x0[i] != 0 ? x0[i] : -pg[i];
    double t = 1;
    for (int halvings = 0; halvings <= max_halvings; ++halvings, t /= 2) {
        double decrease = 0;
        for (std::size_t i = 0; i < x0.size(); ++i) {
            x[i] = x0[i] + t * d[i];
            if (orthant[i] * x[i] <= 0) x[i] = 0;
            decrease += (x[i] - x0[i]) * pg[i];
        }
        f = l1_objective(objective, x, g, C);
        if (f <= f0 + 0.1 * decrease) return true;
    }
    return false;
}

}  // namespace

bool lbfgs_memory::push(const std::vector<double>& x, const std::vector<double>& x_new,
                        const std::vector<double>& g, const std::vector<double>& g_new) {
    pair p;
    p.s.resize(x.size());
    p.y.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        p.s[i] = x_new[i] - x[i];
        p.y[i] = g_new[i] - g[i];
    }
    const double ys = dot(p.y, p.s);
    if (!(ys > 1e-12)) return false;
    p.z = 1 / ys;
    if (pairs.size() == capacity) pairs.erase(pairs.begin());
    pairs.push_back(std::move(p));
    return true;
}

std::vector<double> lbfgs_direction(const std::vector<double>& q0, const lbfgs_memory& memory) {
    std::vector<double> q = q0;
    const std::size_t m = memory.pairs.size();
    std::vector<double> alpha(m);
    for (std::size_t t = m; t-- > 0;) {
        const auto& p = memory.pairs[t];
        alpha[t] = p.z * dot(p.s, q);
        for (std::size_t i = 0; i < q.size(); ++i) q[i] -= alpha[t] * p.y[i];
    }
    if (m > 0) {
        const auto& last = memory.pairs.back();
        const double scale = (1 / last.z) / dot(last.y, last.y);
        for (double& v : q) v *= scale;
    }
    for (std::size_t t = 0; t < m; ++t) {
        const auto& p = memory.pairs[t];
        const double beta = p.z * dot(p.y, q);
        for (std::size_t i = 0; i < q.size(); ++i) q[i] += (alpha[t] - beta) * p.s[i];
    }
    return q;
}

std::vector<double> lbfgs_minimize(const objective_function& objective, const std::vector<double>& x0,
                                   int max_iterations) {
    return lbfgs_minimize(objective, x0, max_iterations, [](int k, const std::vector<double>&, double f) {
        std::printf("%4d logl = %f\n", k, -f);
        std::fflush(stdout);
        return true;
    });
}

std::vector<double> lbfgs_minimize(const objective_function& objective, const std::vector<double>& x0,
                                   int max_iterations, const iteration_visitor& visit) {
    const std::size_t n = x0.size();
    std::vector<double> x = x0, g(n, 0.0);
    double f = objective(x, g);
    lbfgs_memory memory;
    for (int k = 0; k < max_iterations; ++k) {
        if (!visit(k, x, f)) break;
        if (norm(g) < 0.0001) break;
        std::vector<double> d = lbfgs_direction(g, memory);
        for (double& v : d) v = -v;
        std::vector<double> x_new(n, 0.0), g_new(n, 0.0);
        double f_new = 0;
        if (!backtracking_line_search(objective, x, g, f, d, x_new, g_new, f_new)) break;
        // A step that moved nothing would repeat itself every later iteration.
        if (x_new == x) break;
        memory.push(x, x_new, g, g_new);
        x = std::move(x_new);
        g = std::move(g_new);
        f = f_new;
    }
    return x;
}

std::vector<double> owlqn_minimize(const objective_function& objective, const std::vector<double>& x0, double C,
                                   optimizer_progress* progress, int max_iterations) {
    const std::size_t n = x0.size();
    std::vector<double> x = x0, g(n, 0.0);
    double f = l1_objective(objective, x, g, C);
    lbfgs_memory memory;
    for (int k = 0; k < max_iterations; ++k) {
        if (progress) {
            progress->ReportProgress(k % 10 * 10);
            if (progress->IsCancelled()) return x0;
        }
        const std::vector<double> pg = pseudo_gradient(x, g, C);
        std::fprintf(stderr, "%4d logl = %f ", k, -f);
        if (norm(pg) < 0.0001) break;
        std::vector<double> d = lbfgs_direction(pg, memory);
        for (double& v : d) v = -v;
        if (dot(d, pg) >= 0) {
            // Not a descent direction for the penalised cost: keep only the components that agree with -pg.
            for (std::size_t i = 0; i < n; ++i)
                if (d[i] * -pg[i] <= 0) d[i] = 0;
        }
        std::vector<double> x_new(n, 0.0), g_new(n, 0.0);
        double f_new = 0;
        if (!owlqn_line_search(objective, x, pg, f, d, C, x_new, g_new, f_new)) break;
        // A step that moved nothing would repeat itself every later iteration.
        if (x_new == x) break;
        memory.push(x, x_new, g, g_new);
        x = std::move(x_new);
        g = std::move(g_new);
        f = f_new;
    }
    return x;
}

bool best_iterate::see(int k, const std::vector<double>& point, double validation_loss, int max_iterations, int patience) {
    if (validation_loss < loss) {
        loss = validation_loss;
        x = point;
        since_best = 0;
    } else {
        ++since_best;
    }
    return k < max_iterations && since_best < std::max(1, patience);
}
