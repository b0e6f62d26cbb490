#include "learn/move_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "search/move_model.h"
#include "search/move_order.h"
#include "search/move_text.h"
#include "search/search_state.h"

namespace {

// The budget the candidates are ordered with: more than any search gives a node.
constexpr int UNLIMITED = 9999;
constexpr int SHOWN_CANDIDATES = 22;

std::string fraction(int part, int whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%4.3f", whole > 0 ? static_cast<double>(part) / whole : 0.0);
    return text;
}

}  // namespace

int sample_phase(const shogiban& board) { return std::min(board.eval.progress / 2, 127); }

void collect_candidates(int thread, shogiban& board, move_word recorded, move_word prev, move_candidates& out) {
    // The class costs alone decide the candidates (no model), and no reply table left by earlier positions adds
    // one (empty tables of their own).
    const auto replies = std::make_unique<reply_tables>();
    search_settings settings;
    settings.previous_move = prev;
    move_list list(thread), searched(thread), threat_line(thread);
    order_moves(*replies, settings, thread, board, 0, UNLIMITED, board.in_check(), false, 0, searched, threat_line,
                list);

    move_context context;
    context.build(thread, board);
    out.moves.clear();
    out.input = {};
    out.input.label = -1;
    std::vector<move_feature> features;
    for (const list_node& n : list) {
        const move_word m = n.move;
        if (out.input.label < 0 && move_body(m) == move_body(recorded))
            out.input.label = static_cast<int>(out.moves.size());
        out.moves.push_back(m);
        features.clear();
        list_move_features(features, true, thread, board, context, m, prev);
        auto& c = out.input.candidates.emplace_back();
        for (const move_feature& f : features) c.emplace_back(static_cast<std::uint32_t>(f.index), static_cast<float>(f.value));
    }
}

void movepred_sampler::collect(maxent_float_model& model, shogiban& board, move_word recorded, move_word prev,
                               std::ostream* log) {
    move_candidates c;
    collect_candidates(0, board, recorded, prev, c);
    ++m_positions;
    if (c.input.label < 0) {
        ++m_missed;
        if (log)
            *log << "missed ratio = " << m_missed << " / " << m_positions << " = "
                 << static_cast<double>(m_missed) / m_positions << "\n";
        return;
    }
    model.add_sample(c.input);
}

int recorded_rank(const std::vector<double>& p, int recorded) {
    const double q = p[static_cast<std::size_t>(recorded)];
    return static_cast<int>(std::count_if(p.begin(), p.end(), [q](double x) { return x >= q; }));
}

void movepred_accuracy::add(const maxent_float_model* model, shogiban& board, move_word recorded, move_word prev,
                            std::ostream& out) {
    move_candidates c;
    collect_candidates(0, board, recorded, prev, c);
    const int label = c.input.label;
    if (label < 0) {
        ++m_missed;
        return;
    }
    std::vector<double> p;
    if (model) {
        p = model->classify(c.input);
    } else {
        for (move_word m : c.moves) p.push_back(std::exp2(-move_cost(m) / 65.0));
        const double sum = std::accumulate(p.begin(), p.end(), 0.0);
        for (double& x : p) x /= sum;
    }
    std::vector<std::string> texts;
    for (move_word m : c.moves) texts.push_back(move_to_csa(board.side(), m));
    add_ranked(p, label, sample_phase(board), board.side(), texts, out);
}

void movepred_accuracy::add_ranked(const std::vector<double>& p, int label, int phase_value, int side,
                                   const std::vector<std::string>& texts, std::ostream& out) {
    const double q = p[static_cast<std::size_t>(label)];
    m_log_p += std::log(q);
    out << "move = " << texts[label] << " p = " << q << "\n";
    const int n = recorded_rank(p, label);
    const int phase = phase_value < 12 ? opening : phase_value < 88 ? middle : endgame;
    for (int r = n; r <= max_rank; ++r) {
        ++m_hits[total][r];
        ++m_hits[phase][r];
    }
    ++m_positions[phase];
    ++m_side_positions[side_index(side)];
    if (n == 1) ++m_side_hits[side_index(side)];
    if (n > max_rank) {
        out << "correct_move = " << texts[label] << "\n";
        std::vector<int> order(p.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&p](int a, int b) { return p[a] > p[b]; });
        for (std::size_t i = 0; i < order.size() && i < SHOWN_CANDIDATES; ++i)
            out << texts[order[i]] << "(" << p[order[i]] << ") \n";
    }
    ++m_positions[total];
}

void movepred_accuracy::report(std::ostream& out) const {
    out << "\t\t" << m_positions[opening] << "\t" << m_positions[middle] << "\t" << m_positions[endgame] << "\n";
    out << "RANK\tTOTAL\tJOBAN\tCHUBAN\tSHUBAN\n";
    for (int r : {1, 10, 20}) {
        out << r;
        for (int ph : {total, opening, middle, endgame}) out << "\t" << fraction(m_hits[ph][r], m_positions[ph]);
        out << "\n";
    }
    out << "logp (avg) = " << (m_positions[total] > 0 ? m_log_p / m_positions[total] : 0.0) << "\n";
    out << "accuracy (sente) = " << fraction(m_side_hits[0], m_side_positions[0]) << "\n";
    out << "accuracy (gote)  = " << fraction(m_side_hits[1], m_side_positions[1]) << "\n\n";
}
