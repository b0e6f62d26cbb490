// train-compare: fits the evaluation weights so that a strong player's moves out-search the others
// (comparison training, learn/comparison_training.h).
//
//   train-compare --init FILE (--data PATH | --every-ply PATH) [...] --out FILE [--valid PATH ...]
//                 [--hold-back N] [--teacher ID ...] [--skip-plies N] [--margin CP] [--width CP] [--step CP]
//                 [--window CP] [--l2 X] [--l2-pairs X] [--l2-factors X] [--factorise [GROUPS]] [--freeze-pairs]
//                 [--value-weight X] [--value-scale S] [--teacher-scale S] [--threads T] [--passes N]
//                 [--patience N] [--keep-by-agreement] [--rounds N] [--max-positions N]
//                 [--leaf frontier|search] [--leaf-cache DIR]
//   train-compare --init FILE --valid PATH [...] --measure FILE [--measure FILE ...] [--search-budget B]
//                 [options as above]
//
// PATH is a position file or a folder of them (*.hpos). The teacher's moves of --data are its scored plies
// (the engine that scored a ply chose its move: gen-positions' games, label-positions --best-moves); those of
// --every-ply every ply from --skip-plies on, scored or not (games without random plies, whose book moves are
// the teacher's too). --teacher keeps only the plies of the teachers named. A position in check is kept too.
// Each teacher position's legal moves are valued as the search's frontier values them: the position after the
// move with the exchange gain (or the mate) the quiescence finds there, found with the starting weights
// (--init; learn/frontier_leaf.h); a training position keeps the moves valued within --window (default margin +
// 6 x width) of the teacher's, a validation position every move. One game in N (--hold-back, default 10) of the
// training paths is held back for validation, beside the games of --valid; the measure of a fit is the share
// of validation positions whose teacher's leaf is valued best (agreement), shown after every iteration. The
// fit (L-BFGS) stops when the validation loss (the agreement with --keep-by-agreement) has not improved for
// --patience iterations and keeps the best; --step (default the width) is the minimiser's unit of the weights,
// smaller for a gentler first step. --rounds N fits N times, each round on the training moves chosen again
// by the window under the weights the last left, the pull still towards --init's (the leaves themselves do
// not depend on the weights).
// --leaf search values each move instead by the search leaf (learn/search_leaf.h): the end of the line of the
// engine's search at budget 200 of the position after it (every answer valued by its quiescence), found with
// --init's weights in every round; --leaf-cache DIR keeps them in DIR, a file for each position file named
// by its contents, so that a later fit on the same file and starting weights finds them there.
// --value-weight mixes in the cross-entropy of the teacher's leaf, sigmoid(value / --value-scale), against
// sigmoid(teacher score / --teacher-scale) where the ply is scored. --factorise, --l2-pairs, --l2-factors and
// --freeze-pairs as for train-eval. --measure fits nothing: it shows the validation loss and agreement of the
// starting weights and of each FILE on the same leaves; with --search-budget also the share of the validation
// positions where the root search at budget B (1/100 ply, from cleared tables, no book, one position at a
// time) chooses the teacher's move.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/evaluate.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "learn/comparison_training.h"
#include "learn/eval_factors.h"
#include "learn/eval_training.h"
#include "learn/on_threads.h"
#include "learn/frontier_leaf.h"
#include "learn/position_file.h"
#include "learn/search_leaf.h"
#include "platform/string_utils.h"
#include "search/searcher.h"

namespace {

int usage() {
    std::cerr << "usage: train-compare --init FILE (--data PATH | --every-ply PATH) [...] --out FILE [--valid PATH ...]\n"
                 "                     [--hold-back N] [--teacher ID ...] [--skip-plies N] [--margin CP] [--width CP]\n"
                 "                     [--step CP] [--window CP] [--l2 X] [--l2-pairs X] [--l2-factors X]\n"
                 "                     [--factorise [GROUPS]] [--freeze-pairs] [--value-weight X] [--value-scale S]\n"
                 "                     [--teacher-scale S] [--threads T] [--passes N] [--patience N]\n"
                 "                     [--keep-by-agreement] [--rounds N] [--max-positions N]\n"
                 "                     [--leaf frontier|search] [--leaf-cache DIR]\n"
                 "       train-compare --init FILE --valid PATH [...] --measure FILE [--measure FILE ...]\n"
                 "                     [--search-budget B]\n";
    return 2;
}

struct leaf_store {
    std::vector<packed_frontier_leaf> leaves;
};

struct source_game {
    const position_game* game;
    bool every_ply;
    bool valid;
    std::size_t file;    // its position file's index
    std::uint32_t index;  // its index in that file
};

// The search leaves of every position file, with a finder for each thread; new entries are added after each
// collection.
struct search_leaves {
    std::vector<search_leaf_cache> caches;
    std::vector<std::string> cache_paths;  // empty: not kept
    std::vector<std::unique_ptr<search_leaf_finder>> finders;
    struct found {
        std::size_t file;
        std::uint32_t game, ply;
        std::vector<search_leaf_entry> entries;
    };
    std::vector<std::vector<found>> added;  // by thread
    long searched = 0, matched = 0, cached = 0;
};

struct collected {
    leaf_store store;
    std::vector<comparison_position> train, valid;
    long skipped = 0;  // teacher moves that are no legal move, positions with one legal move
};

struct collect_settings {
    const std::set<int>* teachers;
    long threads, skip_plies;
    double window, teacher_scale;
};

// The teacher's move at `ply` of the game (the board standing before it), or 0 where the ply is no teacher
// position; `skipped` counts the teacher positions left out: a teacher move that is not legal, one legal move.
// `list` gets the legal moves.
move_word teacher_move(const source_game& s, const collect_settings& c, shogiban& board, int ply, std::int16_t score,
                       move_list& list, long& skipped) {
    if (ply < c.skip_plies || (!s.every_ply && score == kNoScore)) return 0;
    if (!c.teachers->empty() && !c.teachers->count(s.game->teacher[ply % 2])) return 0;
    const move_word teacher = legal_usi_move(board, decode_usi_move(s.game->moves[static_cast<std::size_t>(ply)]));
    if (teacher == 0 || generate_legal_moves(board, list) < 2) {
        ++skipped;
        return 0;
    }
    return teacher;
}

// Each teacher position's moves and their frontier leaves (on the tables of `state`) under the weights in
// evalmodel, the games shared out over the threads; with `by_search` their search leaves instead, read from its
// caches or found and added to them. Returns false with `error` when a game does not replay.
bool collect_leaves(const search_state& state, const std::vector<source_game>& games, const collect_settings& c,
                    search_leaves* by_search, collected& all, std::string& error) {
    std::vector<collected> found(static_cast<std::size_t>(c.threads));
    std::vector<long> searched(static_cast<std::size_t>(c.threads), 0), matched(searched), cached(searched);
    if (by_search) by_search->added.assign(static_cast<std::size_t>(c.threads), {});
    std::mutex error_lock;
    on_threads(static_cast<int>(c.threads), [&](int t) {
        collected& mine = found[static_cast<std::size_t>(t)];
        std::vector<int> values;
        std::vector<packed_frontier_leaf> leaves;
        for (auto g = static_cast<std::size_t>(t); g < games.size(); g += static_cast<std::size_t>(c.threads)) {
            const source_game& s = games[g];
            std::string replay_error;
            const bool ok = replay_game(*s.game, [&](shogiban& board, int ply, std::int16_t score) {
                move_list list;
                const move_word teacher = teacher_move(s, c, board, ply, score, list, mine.skipped);
                if (teacher == 0) return;
                const int sign = board.side() == FIRST ? 1 : -1;
                std::vector<move_word> moves{teacher};
                for (const list_node& m : list)
                    if (m.move != teacher) moves.push_back(m.move);
                leaves.clear();
                values.clear();
                if (by_search) {
                    search_leaves& sl = *by_search;
                    const auto th = static_cast<std::size_t>(t);
                    const std::vector<search_leaf_entry>* entries = sl.caches[s.file].find(s.index, static_cast<std::uint32_t>(ply));
                    bool same = entries && entries->size() == moves.size();
                    for (std::size_t k = 0; same && k < moves.size(); ++k) same = (*entries)[k].move == move_body(moves[k]);
                    if (same) {
                        ++cached[th];
                    } else {
                        std::vector<search_leaf_entry> made(moves.size());
                        for (std::size_t k = 0; k < moves.size(); ++k) {
                            frontier_leaf leaf;
                            int value = 0;
                            made[k].move = move_body(moves[k]);
                            made[k].matched = sl.finders[th]->find(board, moves[k], leaf, value);
                            made[k].leaf.pack(leaf);
                            matched[th] += made[k].matched;
                        }
                        searched[th] += static_cast<long>(moves.size());
                        sl.added[th].push_back({s.file, s.index, static_cast<std::uint32_t>(ply), std::move(made)});
                        entries = &sl.added[th].back().entries;
                    }
                    // Valued under the weights in use, from the mover's view.
                    for (std::size_t k = 0; k < moves.size(); ++k) {
                        const search_leaf_entry& e = (*entries)[k];
                        frontier_leaf leaf;
                        e.leaf.unpack(leaf);
                        const int v = frontier_search_value(leaf, evalmodel::w);
                        values.push_back(leaf.side == board.side() ? v : -v);
                        leaves.push_back(e.leaf);
                    }
                } else {
                    for (move_word m : moves) {
                        frontier_leaf leaf;
                        values.push_back(frontier_move(state, board, m, leaf));
                        leaves.emplace_back().pack(leaf);
                    }
                }
                comparison_position p;
                p.first = mine.store.leaves.size();
                p.sign = sign;
                if (score != kNoScore && std::abs(score) < kMaxStoredCp)
                    p.value_target = static_cast<float>(1 / (1 + std::exp(-score / c.teacher_scale)));
                for (std::size_t k = 0; k < leaves.size(); ++k) {
                    if (!s.valid && k > 0 && values[k] < values[0] - c.window) continue;
                    mine.store.leaves.push_back(leaves[k]);
                    ++p.count;
                }
                (s.valid ? mine.valid : mine.train).push_back(p);
            }, replay_error);
            if (!ok) {
                std::lock_guard<std::mutex> hold(error_lock);
                error = replay_error;
                return;
            }
        }
    });
    if (!error.empty()) return false;
    if (by_search) {
        for (std::size_t t = 0; t < found.size(); ++t) {
            by_search->searched += searched[t];
            by_search->matched += matched[t];
            by_search->cached += cached[t];
            for (search_leaves::found& f : by_search->added[t])
                by_search->caches[f.file].add(f.game, f.ply, std::move(f.entries));
        }
        by_search->added.clear();
    }
    all = {};
    for (collected& f : found) {
        const std::size_t base = all.store.leaves.size();
        for (const auto& [from, to] : {std::pair{&f.train, &all.train}, std::pair{&f.valid, &all.valid}})
            for (comparison_position p : *from) {
                p.first += base;
                to->push_back(p);
            }
        all.store.leaves.insert(all.store.leaves.end(), f.store.leaves.begin(), f.store.leaves.end());
        all.skipped += f.skipped;
        f = {};
    }
    return true;
}

// The share of the validation games' teacher positions whose teacher's move the root search chooses at
// `budget` (1/100 ply) under the weights in evalmodel, each position searched from cleared tables. One search
// at a time: searches of several Searchers at once would share the search workers' per-index caches.
// Returns -1 with `error` when a game does not replay.
double root_agreement(Searcher& searcher, const std::vector<source_game>& games, const collect_settings& c,
                      int budget, std::string& error) {
    long agreeing = 0, counted = 0, skipped = 0;
    clear_eval_cache();  // it holds the last weights' values
    for (const source_game& s : games) {
        if (!s.valid) continue;
        const bool ok = replay_game(*s.game, [&](shogiban& board, int ply, std::int16_t score) {
            move_list list;
            const move_word teacher = teacher_move(s, c, board, ply, score, list, skipped);
            if (teacher == 0) return;
            searcher.new_game();
            move_list pv;
            searcher.search(board, budget, pv);
            ++counted;
            agreeing += !pv.empty() && move_body(pv.first()->move) == move_body(teacher);
        }, error);
        if (!ok) return -1;
    }
    return counted > 0 ? static_cast<double>(agreeing) / static_cast<double>(counted) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> data, every_ply, valid_data, measure;
    std::set<int> teachers;
    std::string out, init, factor_groups = "pok", leaf_kind = "frontier", leaf_cache;
    long threads = 3, hold_back = 10, skip_plies = 0, max_positions = 100000000, search_budget = 0;
    double window = -1, l2_pairs = -1, l2_factors = -1, teacher_scale = 1090;
    bool freeze_pairs = false;
    int rounds = 1;
    comparison_options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        long n = 0;
        if (arg == "--data" && ok) data.push_back(value);
        else if (arg == "--every-ply" && ok) every_ply.push_back(value);
        else if (arg == "--valid" && ok) valid_data.push_back(value);
        else if (arg == "--measure" && ok) measure.push_back(value);
        else if (arg == "--out" && ok) out = value;
        else if (arg == "--init" && ok) init = value;
        else if (arg == "--leaf" && ok) ok = (leaf_kind = value) == "frontier" || leaf_kind == "search";
        else if (arg == "--leaf-cache" && ok) leaf_cache = value;
        else if (arg == "--teacher" && ok && (ok = ParseIntInRange(value, 1, 255, n))) teachers.insert(static_cast<int>(n));
        else if (arg == "--hold-back" && ok) ok = ParseIntInRange(value, 0, 1000000, hold_back);
        else if (arg == "--skip-plies" && ok) ok = ParseIntInRange(value, 0, 1000, skip_plies);
        else if (arg == "--max-positions" && ok) ok = ParseIntInRange(value, 1, 1000000000, max_positions);
        else if (arg == "--search-budget" && ok) ok = ParseIntInRange(value, 100, 10000, search_budget);
        else if (arg == "--threads" && ok) ok = ParseIntInRange(value, 1, 64, threads);
        else if (arg == "--passes" && ok && (ok = ParseIntInRange(value, 1, 100000, n))) o.max_passes = static_cast<int>(n);
        else if (arg == "--rounds" && ok && (ok = ParseIntInRange(value, 1, 1000, n))) rounds = static_cast<int>(n);
        else if (arg == "--patience" && ok && (ok = ParseIntInRange(value, 1, 100000, n))) o.patience = static_cast<int>(n);
        else if (arg == "--margin" && ok) ok = ParseDoubleInRange(value, -1000, 1000, o.margin);
        else if (arg == "--width" && ok) ok = ParseDoubleInRange(value, 1, 10000, o.width);
        else if (arg == "--step" && ok) ok = ParseDoubleInRange(value, 0.001, 10000, o.step);
        else if (arg == "--window" && ok) ok = ParseDoubleInRange(value, 0, 1e6, window);
        else if (arg == "--l2" && ok) ok = ParseDoubleInRange(value, 0, 1e3, o.l2);
        else if (arg == "--l2-pairs" && ok) ok = ParseDoubleInRange(value, 0, 1e3, l2_pairs);
        else if (arg == "--l2-factors" && ok) ok = ParseDoubleInRange(value, 0, 1e3, l2_factors);
        else if (arg == "--value-weight" && ok) ok = ParseDoubleInRange(value, 0, 1e3, o.value_weight);
        else if (arg == "--value-scale" && ok) ok = ParseDoubleInRange(value, 1, 1e6, o.value_scale);
        else if (arg == "--teacher-scale" && ok) ok = ParseDoubleInRange(value, 1, 1e6, teacher_scale);
        else if (arg == "--freeze-pairs") {
            freeze_pairs = true;
            continue;
        } else if (arg == "--keep-by-agreement") {
            o.keep_by_agreement = true;
            continue;
        } else if (arg == "--factorise") {
            o.factorised = true;
            if (!value || value[0] == '-') continue;
            factor_groups = value;
            ok = factor_groups.find_first_not_of("pok") == std::string::npos;
        } else return usage();
        if (!ok) return usage();
        ++i;
    }
    if (init.empty() || (out.empty() == measure.empty())) return usage();
    if (measure.empty() ? data.empty() && every_ply.empty() : valid_data.empty() && data.empty() && every_ply.empty())
        return usage();
    if (window < 0) window = o.margin + 6 * o.width;
    if (!leaf_cache.empty() && leaf_kind != "search") return usage();
    o.threads = static_cast<int>(threads);

    // Every file is read and checked before any work, so a bad file costs nothing.
    std::vector<position_game> by_path[3];
    std::vector<std::size_t> file_of[3];
    std::vector<std::uint32_t> index_in_file[3];
    std::vector<std::string> files;
    const std::vector<std::string>* paths[3] = {&data, &every_ply, &valid_data};
    for (int k = 0; k < 3; ++k)
        for (const std::string& path : position_file_paths(*paths[k])) {
            std::string error;
            std::vector<position_game> some;
            if (!read_position_file(path, some, error)) {
                std::cerr << "train-compare: " << error << "\n";
                return 1;
            }
            for (std::size_t g = 0; g < some.size(); ++g) {
                by_path[k].push_back(std::move(some[g]));
                file_of[k].push_back(files.size());
                index_in_file[k].push_back(static_cast<std::uint32_t>(g));
            }
            files.push_back(path);
        }
    std::vector<source_game> games;
    for (int k = 0; k < 3; ++k)
        for (std::size_t g = 0; g < by_path[k].size(); ++g)
            games.push_back({&by_path[k][g], k == 1, k == 2 || (hold_back > 0 && g % static_cast<std::size_t>(hold_back) == 0),
                             file_of[k][g], index_in_file[k][g]});
    std::cerr << "train-compare: " << games.size() << " games\n";

    Searcher searcher(1u << 16);
    // The root search's own Searcher, made before --init is loaded, since it loads the program's weights.
    std::unique_ptr<Searcher> root_searcher;
    if (search_budget > 0) root_searcher = std::make_unique<Searcher>(1u << 20);
    if (!evalmodel::load(init)) return 1;

    const collect_settings settings{&teachers, threads, skip_plies, window, teacher_scale};
    // Search leaves, found with --init's weights in every round.
    std::unique_ptr<search_leaves> by_search;
    if (leaf_kind == "search") {
        by_search = std::make_unique<search_leaves>();
        by_search->caches.resize(files.size());
        for (long t = 0; t < threads; ++t) by_search->finders.push_back(std::make_unique<search_leaf_finder>());
        const std::uint64_t digest = weights_digest(evalmodel::w, evalmodel::NUM_FEATURES);
        if (!leaf_cache.empty()) {
            std::error_code failed;
            std::filesystem::create_directories(leaf_cache, failed);
            for (std::size_t f = 0; f < files.size(); ++f) {
                std::ifstream in(files[f], std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                by_search->cache_paths.push_back(search_leaf_cache::path_for(leaf_cache, bytes));
                std::string error;
                if (!by_search->caches[f].load(by_search->cache_paths.back(), digest, error))
                    std::cerr << "train-compare: " << error << "; its leaves are found again\n";
            }
        }
    }
    collected leaves;
    const leaf_feature_source features = [&](std::size_t i, std::vector<eval_feature>& f) {
        frontier_leaf leaf;
        leaves.store.leaves[i].unpack(leaf);
        return frontier_features(leaf, f);
    };
    std::vector<double> w(evalmodel::w, evalmodel::w + evalmodel::NUM_FEATURES);
    if (o.factorised && measure.empty()) w.resize(eval_factors::END, 0.0);
    if (rounds > 1) o.anchor = w;
    o.frozen.assign(w.size(), false);
    if (freeze_pairs) std::fill(o.frozen.begin() + PIECE_PAIR_BASE, o.frozen.begin() + evalmodel::NUM_FEATURES, true);
    if (o.factorised && measure.empty()) {
        eval_factors::freeze_groups_but(factor_groups, o.frozen);
        o.ranges.push_back({eval_factors::PIECE_BASE, eval_factors::END, l2_factors >= 0 ? l2_factors : o.l2});
    }
    if (l2_pairs >= 0) o.ranges.push_back({PIECE_PAIR_BASE, evalmodel::NUM_FEATURES, l2_pairs});
    // Each round chooses the training moves again with the weights the last round left, so the moves the fit
    // has lifted into the window count.
    for (int round = 1; round <= rounds; ++round) {
        if (round > 1) {
            std::vector<double> baked = w;
            if (o.factorised) eval_factors::bake(baked);
            std::copy(baked.begin(), baked.end(), evalmodel::w);
            evalmodel::expand_pairs();
            clear_eval_cache();
        }
        const auto started = std::chrono::steady_clock::now();
        std::string replay_error;
        if (!collect_leaves(searcher.state(), games, settings, by_search.get(), leaves, replay_error)) {
            std::cerr << "train-compare: " << replay_error << "\n";
            return 1;
        }
        if (by_search && round == 1) {
            std::cerr << "train-compare: search leaves: " << by_search->searched << " found ("
                      << by_search->searched - by_search->matched
                      << " the frontier's, where the line's end does not give the search's value), positions from the cache: "
                      << by_search->cached << "\n";
            for (std::size_t f = 0; f < by_search->cache_paths.size(); ++f) {
                if (!by_search->caches[f].changed()) continue;
                std::string error;
                if (!by_search->caches[f].save(by_search->cache_paths[f], error)) {
                    std::cerr << "train-compare: " << error << "\n";
                    return 1;
                }
            }
        }
        std::vector<comparison_position>& train = leaves.train;
        if (train.size() > static_cast<std::size_t>(max_positions)) train.resize(static_cast<std::size_t>(max_positions));
        std::cerr << "train-compare: " << (rounds > 1 ? "round " + std::to_string(round) + ": " : "") << train.size()
                  << " training, " << leaves.valid.size() << " validation positions, " << leaves.store.leaves.size()
                  << " leaves (" << leaves.skipped << " positions skipped: an illegal teacher move or one legal move), in "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s\n";
        if (!measure.empty()) {
            o.factorised = false;
            for (std::size_t k = 0; k <= measure.size(); ++k) {
                if (k > 0 && !evalmodel::read(measure[k - 1])) return 1;
                w.assign(evalmodel::w, evalmodel::w + evalmodel::NUM_FEATURES);
                double agreement = 0;
                const double loss = comparison_loss(w, features, leaves.valid, o, nullptr, &agreement);
                std::printf("%s: %zu positions, loss %.5f, agreement %.4f\n", k == 0 ? init.c_str() : measure[k - 1].c_str(),
                            leaves.valid.size(), loss, agreement);
                std::fflush(stdout);
                if (search_budget == 0) continue;
                evalmodel::expand_pairs();
                const double searched = root_agreement(*root_searcher, games, settings, static_cast<int>(search_budget), replay_error);
                if (searched < 0) {
                    std::cerr << "train-compare: " << replay_error << "\n";
                    return 1;
                }
                std::printf("%s: root search at budget %ld, agreement %.4f\n",
                            k == 0 ? init.c_str() : measure[k - 1].c_str(), search_budget, searched);
                std::fflush(stdout);
            }
            return 0;
        }
        if (train.empty()) return 1;
        std::printf("%spass train_loss valid_loss valid_agreement seconds\n", rounds > 1 ? "round " : "");
        std::fflush(stdout);
        fit_comparison(w, features, train, leaves.valid, o, [&](const comparison_pass& p) {
            if (rounds > 1) std::printf("%d ", round);
            std::printf("%d %.6f %.6f %.4f %.1f\n", p.pass, p.train_loss, p.valid_loss, p.valid_agreement, p.seconds);
            std::fflush(stdout);
        });
    }
    const double pawn_before[2] = {o.anchor.empty() ? evalmodel::w[2 * PAWN] : o.anchor[2 * PAWN],
                                   o.anchor.empty() ? evalmodel::w[2 * PAWN + 1] : o.anchor[2 * PAWN + 1]};
    if (o.factorised) eval_factors::bake(w);
    std::cerr << "train-compare: pawn " << pawn_before[0] << " / " << pawn_before[1] << " -> " << w[2 * PAWN] << " / "
              << w[2 * PAWN + 1] << "\n";
    std::copy(w.begin(), w.end(), evalmodel::w);
    if (!evalmodel::save(out)) {
        std::cerr << "train-compare: cannot write " << out << "\n";
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cerr << "train-compare: wrote " << out << "; peak memory " << usage.ru_maxrss / 1024 << " MiB\n";
    return 0;
}
