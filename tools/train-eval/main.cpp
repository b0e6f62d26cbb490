// train-eval: fits the evaluation weights to teacher-scored games (position files of gen-positions).
//
//   train-eval --data PATH [--data PATH ...] --out FILE [--init FILE] [--lambda L] [--scale S] [--l2 X]
//              [--threads T] [--passes N] [--patience N] [--hold-back N] [--valid PATH ...]
//              [--repeat TEACHER:N ...] [--teacher-scale TEACHER:S ...] [--max-score CP] [--max-positions N]
//              [--skip-plies N] [--freeze-pairs] [--factorise [GROUPS]] [--l2-pairs X] [--l2-factors X] [--stream]
//   train-eval --data PATH [...] --measure FILE [--measure FILE ...] [--init FILE] [other options as above]
//
// PATH is a position file or a folder of them (*.hpos). Each scored position is valued as the search's
// frontier values it (learn/frontier_leaf.h): its evaluation plus the exchange gain its quiescence finds, a
// position where the quiescence finds a mate left out; the target is
// L x sigmoid(teacher score / S_teacher) + (1 - L) x the game's result, where S_teacher is fitted per teacher
// to the results; the evaluation's S is --scale or else the S at which the starting weights predict the
// results. The fit is L-BFGS over the whole training set (--passes iterations at most). One game in N
// (--hold-back, default 10) is held back for validation, measured after every iteration; training stops when
// it has not improved for --patience iterations (default 3) and keeps the best. The games of --valid PATH are
// validation only, beside the held-back ones (--hold-back 0: theirs alone), so fits on different data can
// be compared on the same games. --repeat TEACHER:N counts the training positions of that teacher N times
// in the loss, giving its games more say. --teacher-scale TEACHER:S sets that teacher's S instead of fitting
// it, so that fits on different teachers validate against the same targets. At the end the validation loss of the starting and the fitted
// weights is shown per teacher, the --valid games apart from the held-back ones. The weights start from
// --init (else the built-in defaults). Before writing, all weights are multiplied by the factor that brings
// the fitted board piece values closest to the search's piece values (search/see.h), so the file keeps the
// unit the search's margins and exchange values are in; the factor is reported. The file is written with
// evalmodel::save. Exit code 0 when the file was written.
//
// --factorise trains each pair weight as its own weight plus shared factors (learn/eval_factors.h) and adds
// the factors into the pair weights before writing; --l2-pairs sets the pull on the pair blocks' own weights
// (default --l2), so that the factors carry what many pairs share, and --l2-factors the factors' pull
// towards 0 (default --l2). --freeze-pairs keeps the pair blocks' own
// weights; with --factorise the factors still train. GROUPS picks the factor groups that train, letters of
// p (piece), o (offset), k (king-pair marginals); default all. --skip-plies N leaves out each game's first N
// plies. A position is kept as its packed leaf (52 bytes) and its features: 8 bytes a listed feature
// (about 2 KB a position) and its 40 piece-pair keys, from which every iteration computes the pair features
// afresh, factors included. --stream keeps the leaf alone and makes every feature afresh in each iteration
// (about 100 bytes a position in all, for millions of positions). The peak memory is reported at the end.
//
// --measure fits nothing: on the validation positions (valued as the frontier values them) it shows,
// for the starting weights and each FILE, per teacher and in all, how the evaluations agree with the teacher:
// their correlation with its scores, the scores' slope on them, and their loss against the results at their
// own best scale S; over all teachers also by quarter of the game's phase (0-31 the opening, 96-127 the end).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "core/evalmodel.h"
#include "core/evaluate.h"
#include "core/shogiban.h"
#include "learn/eval_factors.h"
#include "learn/eval_training.h"
#include "learn/frontier_leaf.h"
#include "learn/position_file.h"
#include "search/searcher.h"
#include "search/see.h"
#include "platform/string_utils.h"

namespace {

int usage() {
    std::cerr << "usage: train-eval --data PATH [--data PATH ...] --out FILE [--init FILE] [--lambda L]\n"
                 "                  [--scale S] [--l2 X] [--threads T] [--passes N] [--patience N]\n"
                 "                  [--hold-back N] [--valid PATH ...] [--repeat TEACHER:N ...]\n"
                 "                  [--teacher-scale TEACHER:S ...] [--max-score CP] [--max-positions N] [--skip-plies N]\n"
                 "                  [--freeze-pairs] [--factorise [GROUPS]] [--l2-pairs X] [--l2-factors X] [--stream]\n"
                 "       train-eval --data PATH [...] --measure FILE [--measure FILE ...] [options as above]\n";
    return 2;
}

struct sample {
    packed_frontier_leaf leaf;
    std::uint8_t teacher;
    bool held_back;
    bool valid_only;  // a game of --valid
    float score;    // teacher's, from the first player's view
    float outcome;  // the game's result for the first player: 1, 0.5, 0
};

// The factor that brings the board piece values of w (early and late) closest, by least squares, to the
// search's own piece values.
double search_unit_factor(const std::vector<double>& w) {
    double fp = 0, ff = 0;
    for (int kind = ROOK; kind <= TOKIN; ++kind)
        for (int late = 0; late < 2; ++late) {
            const double f = w[static_cast<std::size_t>(2 * kind + late)];
            fp += f * piece_value[static_cast<std::size_t>(kind)];
            ff += f * f;
        }
    return ff > 0 && fp > 0 ? fp / ff : 1.0;
}

// The value weights w give a sample, from the first player's view.
double sample_value(const sample& s, const double* w) {
    frontier_leaf leaf;
    s.leaf.unpack(leaf);
    return frontier_value(leaf, w);
}

// The values of weights w for the validation samples.
std::vector<double> validation_values(const double* w, const std::vector<sample>& samples,
                                      const std::vector<std::size_t>& valid, int threads) {
    std::vector<double> values(valid.size());
    on_threads(threads, [&](int t) {
        for (auto k = static_cast<std::size_t>(t); k < valid.size(); k += static_cast<std::size_t>(threads))
            values[k] = sample_value(samples[valid[k]], w);
    });
    return values;
}

// The game phase (0-127) of each validation sample's position, as the evaluation sees it.
std::vector<int> validation_phases(const std::vector<sample>& samples, const std::vector<std::size_t>& valid) {
    std::vector<int> phases(valid.size());
    auto board = std::make_unique<shogiban>();
    frontier_leaf leaf;
    for (std::size_t k = 0; k < valid.size(); ++k) {
        samples[valid[k]].leaf.unpack(leaf);
        board->set_position(leaf.position, leaf.side, true);
        phases[k] = board->eval.phase();
    }
    return phases;
}

// Prints how values of the validation samples agree with the teachers, per teacher (the --valid games apart),
// in all, and in all by quarter of the game's phase (the opening is where a static evaluation follows a
// teacher least, so an overall figure can hide it).
void report_agreement(const std::string& label, const std::vector<double>& values, const std::vector<sample>& samples,
                      const std::vector<std::size_t>& valid, const std::vector<int>& phases) {
    constexpr int quarter = 32;
    // Keyed by teacher x 2 + 1 for the --valid games; -1 for all; -2 - q for the phase quarter q (printed last).
    std::map<int, std::array<std::vector<double>, 3>> groups;  // values, scores, outcomes
    for (std::size_t k = 0; k < valid.size(); ++k) {
        const sample& s = samples[valid[k]];
        for (int key : {-1, s.teacher * 2 + (s.valid_only ? 1 : 0), -2 - phases[k] / quarter}) {
            groups[key][0].push_back(values[k]);
            groups[key][1].push_back(s.score);
            groups[key][2].push_back(s.outcome);
        }
    }
    const auto print = [&](int key, const std::array<std::vector<double>, 3>& g) {
        const value_agreement a = measure_agreement(g[0], g[1], g[2]);
        char line[200];
        std::snprintf(line, sizeof line, "%-8zu correlation %.4f  slope %.4f  S %6.0f  result loss %.4f", g[0].size(),
                      a.correlation, a.slope, a.scale, a.result_loss);
        const int q = -2 - key;
        const std::string who = key >= 0    ? "teacher " + std::to_string(key / 2) + (key % 2 ? " (--valid)" : "")
                                : key == -1 ? "all"
                                            : "all, phase " + std::to_string(q * quarter) + "-" +
                                                  std::to_string(q * quarter + quarter - 1);
        std::printf("%s, %s: %s\n", label.c_str(), who.c_str(), line);
    };
    for (const auto& [key, g] : groups)
        if (key >= -1) print(key, g);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (it->first < -1) print(it->first, it->second);
    std::fflush(stdout);
}


// Everything the command line says.
struct train_eval_args {
    std::vector<std::string> data, valid_data, measure;
    std::map<int, int> repeats;  // teacher id -> times its training positions count
    std::map<int, double> fixed_scales;  // teacher id -> S given by --teacher-scale
    std::string out, init;
    double lambda = 0.5, scale = 0, max_score = 3000;
    long threads = 3, hold_back = 10, max_positions = 100000000, skip_plies = 0;
    double l2_pairs = -1, l2_factors = -1;
    fit_options options;
    bool freeze_pairs = false, factorise = false;
    std::string factor_groups = "pok";
};

// Reads the options into `a`; false for an unknown option or a value that does not read.
bool parse_arguments(int argc, char** argv, train_eval_args& a) {
    a.options.l2 = 1e-7;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        long n = 0;
        if (arg == "--data" && ok) a.data.push_back(value);
        else if (arg == "--valid" && ok) a.valid_data.push_back(value);
        else if (arg == "--repeat" && ok) {
            const std::string text = value;
            const std::size_t colon = text.find(':');
            long id = 0, times = 0;
            ok = colon != std::string::npos && ParseIntInRange(text.substr(0, colon), 1, 255, id) &&
                 ParseIntInRange(text.substr(colon + 1), 1, 100, times);
            if (ok) a.repeats[static_cast<int>(id)] = static_cast<int>(times);
        }
        else if (arg == "--teacher-scale" && ok) {
            const std::string text = value;
            const std::size_t colon = text.find(':');
            long id = 0;
            double s = 0;
            ok = colon != std::string::npos && ParseIntInRange(text.substr(0, colon), 1, 255, id) &&
                 ParseDoubleInRange(text.substr(colon + 1), 1, 1e6, s);
            if (ok) a.fixed_scales[static_cast<int>(id)] = s;
        }
        else if (arg == "--out" && ok) a.out = value;
        else if (arg == "--measure" && ok) a.measure.push_back(value);
        else if (arg == "--init" && ok) a.init = value;
        else if (arg == "--lambda" && ok) ok = ParseDoubleInRange(value, 0, 1, a.lambda);
        else if (arg == "--scale" && ok) ok = ParseDoubleInRange(value, 1, 1e6, a.scale);
        else if (arg == "--l2" && ok) ok = ParseDoubleInRange(value, 0, 1e3, a.options.l2);
        else if (arg == "--max-score" && ok) ok = ParseDoubleInRange(value, 1, 1e6, a.max_score);
        else if (arg == "--passes" && ok && (ok = ParseIntInRange(value, 1, 100000, n))) a.options.max_passes = static_cast<int>(n);
        else if (arg == "--patience" && ok && (ok = ParseIntInRange(value, 1, 100000, n)))
            a.options.patience = static_cast<int>(n);
        else if (arg == "--threads" && ok) ok = ParseIntInRange(value, 1, 64, a.threads);
        else if (arg == "--hold-back" && ok) ok = ParseIntInRange(value, 0, 1000000, a.hold_back);
        else if (arg == "--max-positions" && ok) ok = ParseIntInRange(value, 1, 1000000000, a.max_positions);
        else if (arg == "--skip-plies" && ok) ok = ParseIntInRange(value, 0, 1000, a.skip_plies);
        else if (arg == "--l2-pairs" && ok) ok = ParseDoubleInRange(value, 0, 1e3, a.l2_pairs);
        else if (arg == "--l2-factors" && ok) ok = ParseDoubleInRange(value, 0, 1e3, a.l2_factors);
        else if (arg == "--stream") {
            a.options.stream = true;
            continue;
        } else if (arg == "--freeze-pairs") {
            a.freeze_pairs = true;
            continue;
        } else if (arg == "--factorise") {
            a.factorise = true;
            if (!value || value[0] == '-') continue;
            a.factor_groups = value;
            ok = a.factor_groups.find_first_not_of("pok") == std::string::npos;
        }
        else return false;
        if (!ok) return false;
        ++i;
    }
    if (a.data.empty() || (a.out.empty() && a.measure.empty())) return false;
    a.options.threads = static_cast<int>(a.threads);
    return true;
}

// The frontier leaf of every scored position of the games, the games shared out over the threads; the games from
// data_games on are the --valid ones. False with the error written when a game does not replay.
bool collect_samples(const search_state& state, const std::vector<position_game>& games, std::size_t data_games,
                     const train_eval_args& a, std::vector<sample>& samples) {
    const long threads = a.threads, hold_back = a.hold_back, skip_plies = a.skip_plies;
    const double max_score = a.max_score;
    std::vector<std::vector<sample>> found(static_cast<std::size_t>(threads));
    std::string replay_error;
    std::mutex error_lock;
    auto collect = [&](std::size_t t) {
        for (std::size_t g = t; g < games.size(); g += static_cast<std::size_t>(threads)) {
            const position_game& game = games[g];
            const float outcome = game.result == first_won ? 1.0f : game.result == second_won ? 0.0f : 0.5f;
            std::string error;
            const bool ok = replay_game(game, [&](shogiban& board, int ply, std::int16_t score) {
                if (score == kNoScore || std::abs(score) > max_score || ply < skip_plies || board.in_check()) return;
                sample s;
                frontier_leaf leaf;
                frontier_position(state, board, leaf);
                if (leaf.fixed) return;  // a mate: no weight moves its value
                s.leaf.pack(leaf);
                s.teacher = game.teacher[ply % 2];
                s.valid_only = g >= data_games;
                s.held_back = s.valid_only || (hold_back > 0 && g % static_cast<std::size_t>(hold_back) == 0);
                s.score = static_cast<float>(ply % 2 == 0 ? score : -score);
                s.outcome = outcome;
                found[t].push_back(s);
            }, error);
            if (!ok) {
                std::lock_guard<std::mutex> hold(error_lock);
                replay_error = error;
                return;
            }
        }
    };
    on_threads(static_cast<int>(found.size()), [&](int t) { collect(static_cast<std::size_t>(t)); });
    if (!replay_error.empty()) {
        std::cerr << "train-eval: " << replay_error << "\n";
        return false;
    }
    for (auto& part : found) {
        samples.insert(samples.end(), part.begin(), part.end());
        part.clear();
        part.shrink_to_fit();
    }
    if (samples.size() > static_cast<std::size_t>(a.max_positions)) samples.resize(static_cast<std::size_t>(a.max_positions));
    return true;
}

// The teachers' scales, fitted to the results of the training games, or as --teacher-scale gives them.
std::map<int, double> teacher_scales(const std::vector<sample>& samples, const std::map<int, double>& fixed_scales) {
    std::map<int, double> teacher_scale;
    std::map<int, std::pair<std::vector<double>, std::vector<double>>> by_teacher;
    for (const sample& s : samples)
        if (!s.held_back) {
            by_teacher[s.teacher].first.push_back(s.score);
            by_teacher[s.teacher].second.push_back(s.outcome);
        }
    for (const auto& [id, pairs] : by_teacher) {
        teacher_scale[id] = fit_sigmoid_scale(pairs.first, pairs.second);
        std::cerr << "train-eval: teacher " << id << ": " << pairs.first.size() << " positions, S = "
                  << teacher_scale[id] << "\n";
    }
    for (const auto& [id, s] : fixed_scales) {
        teacher_scale[id] = s;
        std::cerr << "train-eval: teacher " << id << ": S = " << s << " as given\n";
    }
    return teacher_scale;
}

// --measure: the teachers' own scores first (the loss against the results that an evaluation would have to
// beat), then the starting weights and each weight file, on the validation positions.
int measure_files(const train_eval_args& a, const std::vector<sample>& samples, const std::vector<std::size_t>& valid) {
    std::vector<double> scores;
    for (std::size_t i : valid) scores.push_back(samples[i].score);
    const std::vector<int> phases = validation_phases(samples, valid);
    report_agreement("teacher's scores", scores, samples, valid, phases);
    const int n = static_cast<int>(a.threads);
    report_agreement(a.init.empty() ? "built-in" : a.init, validation_values(evalmodel::w, samples, valid, n), samples,
                     valid, phases);
    for (const std::string& path : a.measure) {
        if (!evalmodel::read(path)) return 1;
        report_agreement(path, validation_values(evalmodel::w, samples, valid, n), samples, valid, phases);
    }
    return 0;
}

// The starting weights' values of every sample, and the scale at which they predict the training games'
// results (written with the teacher's slope on them, for comparison).
double starting_values(const std::vector<double>& w, const std::vector<sample>& samples,
                       const std::vector<std::size_t>& train, long threads, std::vector<double>& start_value) {
    on_threads(static_cast<int>(threads), [&](int t) {
        for (auto i = static_cast<std::size_t>(t); i < samples.size(); i += static_cast<std::size_t>(threads))
            start_value[i] = sample_value(samples[i], w.data());
    });
    std::vector<double> values, outcomes;
    double sv = 0, vv = 0;
    for (std::size_t i : train) {
        values.push_back(start_value[i]);
        outcomes.push_back(samples[i].outcome);
        sv += samples[i].score * start_value[i];
        vv += start_value[i] * start_value[i];
    }
    const double fitted = fit_sigmoid_scale(values, outcomes);
    std::cerr << "train-eval: the starting weights fit the results with S = " << fitted
              << "; teacher score / starting value slope " << (vv > 0 ? sv / vv : 0.0) << "\n";
    return fitted;
}

// The validation loss per teacher, of the starting and the fitted weights: a fit that gives one teacher's
// games more say shows here what it costs on the others'. Keyed by teacher x 2 + 1 for the --valid games.
void report_teacher_losses(const std::vector<double>& w, const std::vector<sample>& samples,
                           const std::vector<std::size_t>& valid, const std::vector<float>& targets,
                           const std::vector<double>& start_value, double scale, long threads) {
    std::map<int, std::array<double, 3>> by_teacher;  // count, start loss, fitted loss
    std::mutex lock;
    on_threads(static_cast<int>(threads), [&](int t) {
        std::map<int, std::array<double, 3>> mine;
        for (auto k = static_cast<std::size_t>(t); k < valid.size(); k += static_cast<std::size_t>(threads)) {
            const std::size_t i = valid[k];
            std::array<double, 3>& row = mine[samples[i].teacher * 2 + (samples[i].valid_only ? 1 : 0)];
            row[0] += 1;
            row[1] += logistic_loss(start_value[i], scale, targets[i]);
            row[2] += logistic_loss(sample_value(samples[i], w.data()), scale, targets[i]);
        }
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& [id, row] : mine)
            for (std::size_t c = 0; c < 3; ++c) by_teacher[id][c] += row[c];
    });
    for (const auto& [id, row] : by_teacher)
        std::cerr << "train-eval: validation, teacher " << id / 2 << (id % 2 ? " (--valid)" : " (held back)") << ": "
                  << static_cast<long>(row[0]) << " positions, loss " << row[1] / row[0] << " -> "
                  << row[2] / row[0] << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    train_eval_args a;
    if (!parse_arguments(argc, argv, a)) return usage();
    const long threads = a.threads;
    const bool freeze_pairs = a.freeze_pairs, factorise = a.factorise;
    const std::string& factor_groups = a.factor_groups;
    const double l2_pairs = a.l2_pairs, l2_factors = a.l2_factors, lambda = a.lambda;
    double scale = a.scale;
    fit_options& options = a.options;
    const std::string& out = a.out;

    // Every file is read and checked before any work, so a bad file costs nothing. The --valid games come
    // after the others, so the held-back games of --data stay the same with or without them.
    std::vector<position_game> games;
    std::size_t data_games = 0;
    for (const auto* paths : {&a.data, &a.valid_data}) {
        std::string error;
        if (!read_position_files(*paths, games, error)) {
            std::cerr << "train-eval: " << error << "\n";
            return 1;
        }
        if (paths == &a.data) data_games = games.size();
    }
    std::cerr << "train-eval: " << games.size() << " games (" << games.size() - data_games << " for validation only)\n";

    Searcher searcher(1u << 16);
    if (a.init.empty()) evalmodel::set_defaults();
    else if (!evalmodel::load(a.init)) return 1;

    const auto started = std::chrono::steady_clock::now();
    std::vector<sample> samples;
    if (!collect_samples(searcher.state(), games, data_games, a, samples)) return 1;
    const double leaf_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage loaded{};
    getrusage(RUSAGE_SELF, &loaded);
    std::cerr << "train-eval: " << samples.size() << " positions, frontier leaves in " << leaf_seconds
              << " s, peak memory so far " << loaded.ru_maxrss / 1024 << " MiB\n";
    if (samples.empty()) return 1;

    std::map<int, double> teacher_scale = teacher_scales(samples, a.fixed_scales);
    std::vector<float> targets(samples.size());
    std::vector<std::size_t> train, valid;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const sample& s = samples[i];
        const double st = teacher_scale.count(s.teacher) ? teacher_scale[s.teacher] : 600;
        targets[i] = static_cast<float>(mixed_target(s.score, st, s.outcome, lambda));
        if (s.held_back) valid.push_back(i);
        else train.insert(train.end(), a.repeats.count(s.teacher) ? static_cast<std::size_t>(a.repeats[s.teacher]) : 1, i);
    }
    if (!a.measure.empty()) return measure_files(a, samples, valid);

    const feature_source features = [&](std::size_t i, std::vector<eval_feature>& f, pair_keys& pairs) {
        thread_local std::unique_ptr<shogiban> board = std::make_unique<shogiban>();
        frontier_leaf leaf;
        samples[i].leaf.unpack(leaf);
        board->set_position(leaf.position, leaf.side, true);
        compact_features(*board, f, pairs);
        return leaf.constant();
    };
    std::vector<double> w(evalmodel::w, evalmodel::w + evalmodel::NUM_FEATURES);
    if (factorise) w.resize(eval_factors::END, 0.0);
    // Our S is the scale at which the starting weights predict the results, so the unit of the weights (a pawn
    // is 100) stays what the search's margins expect.
    std::vector<double> start_value(samples.size());
    const double fitted = starting_values(w, samples, train, threads, start_value);
    if (scale == 0) scale = fitted > 0 ? fitted : 600;
    options.scale = scale;
    options.factorised = factorise;
    options.frozen.assign(w.size(), false);
    if (freeze_pairs) {
        // The piece-pair and king-pair blocks hold most of the weights: with few games they only learn noise.
        std::fill(options.frozen.begin() + PIECE_PAIR_BASE, options.frozen.begin() + evalmodel::NUM_FEATURES, true);
    }
    if (factorise) {
        eval_factors::freeze_groups_but(factor_groups, options.frozen);
    }
    if (l2_pairs >= 0) options.ranges.push_back({PIECE_PAIR_BASE, evalmodel::NUM_FEATURES, l2_pairs});
    if (factorise)
        options.ranges.push_back(
            {eval_factors::PIECE_BASE, eval_factors::END, l2_factors >= 0 ? l2_factors : options.l2});
    std::cerr << "train-eval: " << train.size() << " training, " << valid.size() << " validation positions, S = "
              << scale << ", lambda = " << lambda << "\n";
    std::printf("pass train_loss valid_loss seconds\n");
    std::fflush(stdout);
    fit_weights(w, features, targets, train, valid, options, [&](const fit_pass& p) {
        std::printf("%d %.6f %.6f %.1f\n", p.pass, p.train_loss, p.valid_loss, p.seconds);
        std::fflush(stdout);
    });
    if (factorise) eval_factors::bake(w);
    report_teacher_losses(w, samples, valid, targets, start_value, scale, threads);
    const double unit = search_unit_factor(w);
    std::cerr << "train-eval: fitted pawn " << w[2 * PAWN] << " / " << w[2 * PAWN + 1] << ", weights multiplied by "
              << unit << " into the search's unit\n";
    for (double& v : w) v *= unit;
    std::copy(w.begin(), w.end(), evalmodel::w);
    if (!evalmodel::save(out)) {
        std::cerr << "train-eval: cannot write " << out << "\n";
        return 1;
    }
    evalmodel::expand_pairs();
    piece_list start;
    auto b = std::make_unique<shogiban>();
    b->get_position(start);
    std::cerr << "train-eval: wrote " << out << "; start position " << feature_value(start, FIRST, evalmodel::w)
              << "\n";
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cerr << "train-eval: peak memory " << usage.ru_maxrss / 1024 << " MiB\n";
    return 0;
}
