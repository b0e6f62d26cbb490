#pragma once
// Training samples and accuracy figures of the move-prediction model. The candidates of a position are the
// moves the search hands the model (order_moves with an unlimited budget, no model); each is described by
// the scorer's own feature list, so the trained weights mean exactly what score_move reads.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "core/maxent_float_model.h"
#include "core/shogiban.h"

// The candidates of the board's position and their features. `prev` is the move before (null: none).
struct move_candidates {
    std::vector<move_word> moves;
    candidate_input input;  // label: the recorded move's index, or -1 when it is not a candidate
};
void collect_candidates(int thread, shogiban& board, move_word recorded, move_word prev, move_candidates& out);

// The game phase the figures are kept by: min(progress / 2, 127); below 12 the opening, from 88 the endgame.
int sample_phase(const shogiban& board);

// Adds training samples, one a position, to a model.
class movepred_sampler {
public:
    // Adds the position's candidates with the recorded move as the label. A recorded move that is not among
    // the candidates adds nothing (its label would name the wrong move): it is counted as missed and
    // "missed ratio = M / N = r" goes to `log`. The candidates never depend on a loaded model: they are
    // ordered without one.
    void collect(maxent_float_model& model, shogiban& board, move_word recorded, move_word prev,
                 std::ostream* log = nullptr);
    int positions() const { return m_positions; }
    int missed() const { return m_missed; }

private:
    int m_positions = 0, m_missed = 0;
};

// Rank statistics of the recorded moves among the candidates.
class movepred_accuracy {
public:
    static constexpr int max_rank = 20;
    enum phase_index { total = 0, opening = 1, middle = 2, endgame = 3 };

    // Ranks the recorded move by the model's probabilities, or with `model` null by the hand-set class
    // costs (p proportional to 2^(-cost / 65)). Writes "move = TEXT p = P"; when the rank is past 20,
    // "correct_move = TEXT" and the 22 most probable candidates. A recorded move that is no candidate is
    // only counted as missed.
    void add(const maxent_float_model* model, shogiban& board, move_word recorded, move_word prev, std::ostream& out);
    // The same from the candidates' probabilities `p` and texts, the recorded candidate's index, the position's
    // phase (0..127) and side to move.
    void add_ranked(const std::vector<double>& p, int recorded, int phase, int side,
                    const std::vector<std::string>& texts, std::ostream& out);
    // The rank table for ranks 1, 10 and 20, the mean log p and the hit rates by side.
    void report(std::ostream& out) const;

    // Positions whose recorded move ranked r or better (r = 1..20), by phase_index.
    int hits(int phase, int r) const { return m_hits[phase][r]; }
    int positions(int phase = total) const { return m_positions[phase]; }
    int missed() const { return m_missed; }
    double log_p_sum() const { return m_log_p; }

private:
    std::array<std::array<int, max_rank + 1>, 4> m_hits{};
    std::array<int, 4> m_positions{};
    std::array<int, 2> m_side_positions{}, m_side_hits{};
    double m_log_p = 0;
    int m_missed = 0;
};

// The rank of the recorded candidate: how many candidates are at least as probable (ties count against it).
int recorded_rank(const std::vector<double>& p, int recorded);
