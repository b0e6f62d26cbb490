#include "learn/log_linear_training.h"

#include "learn/on_threads.h"
#include "learn/quasi_newton.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numeric>
#include <random>

bool check_training_arguments(std::size_t samples, int heldout_count, double sigma, double width_factor) {
    if (sigma > 0 && width_factor > 0) {
        std::cerr << "error: Gausian prior and inequality modeling cannot be used together." << std::endl;
        return false;
    }
    if (samples == 0) {
        std::cerr << "error: no training data." << std::endl;
        return false;
    }
    if (heldout_count >= static_cast<int>(samples)) {
        std::cerr << "error: too much heldout data. no training data is available." << std::endl;
        return false;
    }
    return true;
}

void report_training_options(int cutoff, double sigma, double width_factor) {
    if (cutoff > 0) std::cerr << "cutoff threshold = " << cutoff << std::endl;
    if (sigma > 0) std::cerr << "Gaussian prior sigma = " << sigma << std::endl;
    if (width_factor > 0) std::cerr << "widthfactor = " << width_factor << std::endl;
}

int log_linear_weights::train(int cutoff, double sigma, double width_factor) {
    if (!check_training_arguments(training_size(), heldout_count, sigma, width_factor)) return 0;
    move_heldout(heldout_count);
    const double n = static_cast<double>(training_size());
    m_sigma = sigma;
    m_l1_cost = width_factor / n;
    report_training_options(cutoff, sigma, width_factor);

    std::cerr << "preparing for estimation...";
    num_weights = feature_span();
    std::cerr << "done" << std::endl;
    std::cerr << "number of samples = " << training_size() << std::endl;
    std::cerr << "number of features = " << num_weights << std::endl;

    std::cerr << "calculating empirical expectation...";
    m_empirical.assign(num_weights, 0.0);
    add_empirical(m_empirical);
    for (double& e : m_empirical) e /= n;
    std::cerr << "done" << std::endl;

    if (warm_start) w.resize(num_weights, 0.0);
    else w.assign(num_weights, 0.0);
    const objective_function objective = [this](const std::vector<double>& x, std::vector<double>& g) {
        return function_gradient(x, g);
    };
    if (m_l1_cost > 0) {
        std::cerr << "performing OWLQN" << std::endl;
        w = owlqn_minimize(objective, w, m_l1_cost, nullptr, max_iterations > 0 ? max_iterations : 300);
        std::cerr << "number of active features = "
                  << std::count_if(w.begin(), w.end(), [](double v) { return v != 0; }) << std::endl;
    } else {
        w = lbfgs_minimize(objective, w, max_iterations > 0 ? max_iterations : 1000);
    }
    return 0;
}

double log_linear_weights::update_model_expectation() {
    const std::size_t samples = training_size();
    const std::size_t blocks = std::min<std::size_t>(gradient_blocks, samples);
    m_block_model.resize(blocks);
    std::vector<double> block_sum(blocks, 0.0);
    std::vector<int> block_correct(blocks, 0);
    std::atomic<std::size_t> next{0};
    on_threads(std::clamp(threads, 1, static_cast<int>(std::max<std::size_t>(blocks, 1))), [&](int) {
        for (std::size_t b; (b = next++) < blocks;) {
            m_block_model[b].assign(num_weights, 0.0);
            for (std::size_t i = samples * b / blocks; i < samples * (b + 1) / blocks; ++i) {
                bool ok = false;
                block_sum[b] += add_expected(i, m_block_model[b], ok);
                block_correct[b] += ok;
            }
        }
    });
    m_model.assign(num_weights, 0.0);
    double sum = 0;
    int correct = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < num_weights; ++i) m_model[i] += m_block_model[b][i];
        sum += block_sum[b];
        correct += block_correct[b];
    }
    const double n = static_cast<double>(samples);
    for (double& m : m_model) m /= n;
    m_train_error = 1 - correct / n;
    double L = sum / n;
    if (m_sigma > 0)
        for (double v : w) L -= v * v / (2 * m_sigma * m_sigma);
    return L;
}

double log_linear_weights::function_gradient(const std::vector<double>& x, std::vector<double>& gradient) {
    w = x;
    const double L = update_model_expectation();
    for (std::size_t i = 0; i < x.size(); ++i) {
        gradient[i] = -(m_empirical[i] - m_model[i]);
        if (m_sigma > 0) gradient[i] += w[i] / (m_sigma * m_sigma);
    }
    if (heldout_count > 0) {
        const double logl = heldout_likelihood(m_heldout_error);
        std::fprintf(stderr, "  heldout_logl(err) = %f (%6.4f)\n", logl, m_heldout_error);
    }
    return -L;
}

int log_linear_weights::train_sgd() {
    const std::size_t n = training_size();
    if (n == 0) {
        std::cerr << "error: no training data." << std::endl;
        return 0;
    }
    // Samples added after the last train() may name ids beyond the weights.
    num_weights = std::max(num_weights, feature_span());
    w.resize(std::max(w.size(), num_weights), 0.0);
    const double C = m_l1_cost, eta0 = 1, alpha = 0.85;
    std::cerr << "performing SGD" << std::endl;
    std::cerr << "eta0 = " << eta0 << " alpha = " << alpha << std::endl;

    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<double> applied(w.size(), 0.0);
    double u = 0;
    std::size_t k = 0;
    std::random_device source;
    // The cumulative L1 penalty: each weight has received at most the total penalty u so far.
    const auto penalise = [&](std::uint32_t id) {
        const double z = w[id];
        if (z > 0) w[id] = std::max(0.0, z - (u + applied[id]));
        else if (z < 0) w[id] = std::min(0.0, z + (u - applied[id]));
        applied[id] += w[id] - z;
    };
    for (int pass = 1; pass <= 30; ++pass) {
        std::mt19937 generator(source());
        std::shuffle(order.begin(), order.end(), generator);
        double sum = 0;
        int correct = 0;
        for (std::size_t i : order) {
            const double eta = eta0 * std::pow(alpha, static_cast<double>(k) / static_cast<double>(n));
            u += eta * C;
            bool ok = false;
            sum += sgd_step(i, eta, ok, penalise);
            correct += ok;
            ++k;
        }
        double obj = sum / static_cast<double>(n);
        if (C > 0)
            for (double v : w) obj -= C * std::fabs(v);
        std::fprintf(stderr, "%3d  obj(err) = %f (%6.4f)", pass, obj, 1 - correct / static_cast<double>(n));
        if (heldout_count > 0) {
            const double logl = heldout_likelihood(m_heldout_error);
            std::fprintf(stderr, "  heldout_logl(err) = %f (%6.4f)", logl, m_heldout_error);
        }
        std::fprintf(stderr, "\n");
    }
    return 0;
}
