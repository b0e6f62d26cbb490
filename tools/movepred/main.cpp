// movepred: the move-prediction model's trainer and measures.
//   movepred train --out FILE.pm [--l1 W | --sigma S] [--heldout N] [--threads T] [--iterations N]
//                  [--init FILE.pm] [SELECTION] RECORDS... [SELECTION RECORDS...]...
//   movepred accuracy (--pm FILE.pm | --hand) [--quiet] [SELECTION] RECORDS...
//   movepred pack FILE.pm SPARSE        movepred unpack SPARSE FILE.pm
//   movepred features --sfen SFEN [--prev USI]
// SELECTION: [--every K] [--max-positions N] [--skip-plies N]: every K-th position, at most N of them, not
// the first plies of a game. RECORDS are .csa, .kif, .ki2 or .hpos files (the plies a position file marks as
// unscored, its random openings, are played but not used). In train, a SELECTION changed after some RECORDS
// starts a group: it applies to the RECORDS after it, counted afresh, so that a few games of a deeper player
// can give every position while the bulk gives every second (and a file named twice weighs twice). train
// learns the weights (OWL-QN with an L1 cost of W / samples, or L-BFGS with a Gaussian prior) and writes all
// 2,015,246 of them, zero-padded; the gradient is computed on T threads (the same weights on any number),
// --iterations caps the optimiser's iterations and --init starts from a weight file in place of zeros; it
// reports the fit's time and peak memory. accuracy
// prints a line per position (unless --quiet), the rank report, then "top1 T top5 F positions N"; --hand
// ranks by the hand-set class costs instead of a model. pack writes the non-zero weights of a model, unpack
// makes the full file again. features prints each candidate's move, class cost and (id=value) features.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "core/sfen.h"
#include "platform/file_io.h"
#include "platform/string_utils.h"
#include "analysis/record_positions.h"
#include "search/move_model.h"
#include "learn/move_samples.h"
#include "learn/position_file.h"
#include "search/searcher.h"

namespace {

constexpr std::uint32_t TABLE_ENTRIES = 1u << 16;
constexpr char SPARSE_MAGIC[8] = {'H', 'B', 'P', 'M', 'S', 'P', 'R', '1'};

int usage() {
    std::cerr << "usage: movepred train --out FILE.pm [--l1 W | --sigma S] [--heldout N] [--threads T]\n"
                 "                      [--iterations N] [--init FILE.pm] [SELECTION] RECORDS...\n"
                 "                      [SELECTION RECORDS...]...\n"
                 "       movepred accuracy (--pm FILE.pm | --hand) [--quiet] [SELECTION] RECORDS...\n"
                 "       movepred pack FILE.pm SPARSE\n"
                 "       movepred unpack SPARSE FILE.pm\n"
                 "       movepred features --sfen SFEN [--prev USI]\n"
                 "SELECTION: [--every K] [--max-positions N] [--skip-plies N]\n";
    return 2;
}

// Reads --every/--max-positions/--skip-plies at argv[i]; true when it was one of them.
bool selection_option(int argc, char** argv, int& i, record_selection& s, bool& bad) {
    const std::string a = argv[i];
    int* target = a == "--every" ? &s.every : a == "--max-positions" ? &s.max_positions
                                            : a == "--skip-plies"   ? &s.skip_plies
                                                                    : nullptr;
    if (!target) return false;
    bad = i + 1 >= argc || !ParseIntInRange<int>(argv[i + 1], a == "--skip-plies" ? 0 : 1, 0x7fffffff, *target);
    ++i;
    return true;
}

bool same_selection(const record_selection& a, const record_selection& b) {
    return a.every == b.every && a.max_positions == b.max_positions && a.skip_plies == b.skip_plies;
}

bool read_number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out) && out >= 0;
}

int train(int argc, char** argv) {
    record_selection s;
    std::string out;
    double l1 = 0, sigma = 0;
    int heldout = 0, threads = 1, iterations = 0;
    std::string init;
    // Each group: the selection in force when its first record was named, and its records.
    std::vector<std::pair<record_selection, std::vector<std::string>>> groups;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        bool bad = false;
        if (selection_option(argc, argv, i, s, bad)) {
            if (bad) return usage();
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--l1" && i + 1 < argc) {
            if (!read_number(argv[++i], l1)) return usage();
        } else if (a == "--sigma" && i + 1 < argc) {
            if (!read_number(argv[++i], sigma)) return usage();
        } else if (a == "--heldout" && i + 1 < argc) {
            if (!ParseIntInRange<int>(argv[++i], 0, 0x7fffffff, heldout)) return usage();
        } else if (a == "--threads" && i + 1 < argc) {
            if (!ParseIntInRange<int>(argv[++i], 1, 64, threads)) return usage();
        } else if (a == "--iterations" && i + 1 < argc) {
            if (!ParseIntInRange<int>(argv[++i], 1, 100000, iterations)) return usage();
        } else if (a == "--init" && i + 1 < argc) {
            init = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            if (groups.empty() || !same_selection(groups.back().first, s)) groups.push_back({s, {}});
            groups.back().second.push_back(a);
        }
    }
    // A selection after the last record would select nothing: a mistake in the command.
    if (out.empty() || groups.empty() || !same_selection(groups.back().first, s)) return usage();
    const auto start = std::chrono::steady_clock::now();
    maxent_float_model model;
    if (!init.empty() && !model.load(init)) return 1;
    movepred_sampler sampler;
    for (const auto& [selection, files] : groups) {
        if (!walk_record_positions(files, selection, [&](shogiban& board, move_word m, move_word prev) {
                sampler.collect(model, board, m, prev);
            }, std::cerr))
            return 1;
    }
    const auto collected = std::chrono::steady_clock::now();
    std::printf("positions %d missed %d samples %zu (%.1f s)\n", sampler.positions(), sampler.missed(),
                model.sample_count(), std::chrono::duration<double>(collected - start).count());
    std::fflush(stdout);
    model.heldout_count = heldout;
    model.threads = threads;
    model.max_iterations = iterations;
    model.warm_start = !init.empty();
    model.train(0, sigma, l1);
    if (model.w.empty()) return 1;
    std::size_t active = 0;
    for (double x : model.w) active += x != 0;
    model.w.resize(std::max<std::size_t>(model.w.size(), MOVE_MODEL_WEIGHTS), 0.0);
    if (!model.save(out)) return 1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("active weights %zu training error %.4f heldout error %.4f (%.1f s, peak memory %ld MiB)\n", active,
                model.training_error(), model.heldout_error(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - collected).count(),
                usage.ru_maxrss / 1024);
    return 0;
}

int accuracy(int argc, char** argv) {
    record_selection s;
    std::string pm;
    bool hand = false, quiet = false;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        bool bad = false;
        if (selection_option(argc, argv, i, s, bad)) {
            if (bad) return usage();
        } else if (a == "--pm" && i + 1 < argc) {
            pm = argv[++i];
        } else if (a == "--hand") {
            hand = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (pm.empty() == !hand || files.empty()) return usage();
    maxent_float_model model;
    if (!hand && !model.load(pm)) return 1;
    movepred_accuracy stats;
    std::ostringstream sink;
    std::ostream& lines = quiet ? static_cast<std::ostream&>(sink) : std::cout;
    if (!walk_record_positions(files, s, [&](shogiban& board, move_word m, move_word prev) {
            stats.add(hand ? nullptr : &model, board, m, prev, lines);
            sink.str("");
        }, std::cerr))
        return 1;
    stats.report(std::cout);
    const int n = stats.positions();
    std::printf("top1 %.3f top5 %.3f positions %d\n", n ? double(stats.hits(0, 1)) / n : 0.0,
                n ? double(stats.hits(0, 5)) / n : 0.0, n);
    if (stats.missed() > 0) std::printf("missed %d\n", stats.missed());
    return 0;
}

void put32(std::string& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
}
std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

bool read_all(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// The sparse form: "HBPMSPR1", the weight count, the non-zero count, then (index, float) pairs by index, all
// little-endian. The dense file is the weights as 32-bit floats.
int pack(const std::string& dense, const std::string& sparse) {
    std::string in;
    if (!read_all(dense, in)) {
        std::cerr << "movepred: cannot open " << dense << "\n";
        return 1;
    }
    const std::size_t n = in.size() / 4;
    std::string pairs;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bits = get32(in, 4 * i);
        if ((bits & 0x7fffffffu) == 0) continue;  // +0 and -0
        put32(pairs, static_cast<std::uint32_t>(i));
        put32(pairs, bits);
        ++count;
    }
    std::string out(SPARSE_MAGIC, sizeof SPARSE_MAGIC);
    put32(out, static_cast<std::uint32_t>(n));
    put32(out, count);
    out += pairs;
    if (!write_file_atomic(sparse, out)) {
        std::cerr << "movepred: cannot write " << sparse << "\n";
        return 1;
    }
    std::printf("weights %zu non-zero %u bytes %zu\n", n, count, out.size());
    return 0;
}

int unpack(const std::string& sparse, const std::string& dense) {
    std::string in;
    if (!read_all(sparse, in)) {
        std::cerr << "movepred: cannot open " << sparse << "\n";
        return 1;
    }
    auto refuse = [&](const char* why) {
        std::cerr << "movepred: " << sparse << ": " << why << "\n";
        return 1;
    };
    if (in.size() < 16 || in.compare(0, 8, SPARSE_MAGIC, 8) != 0) return refuse("not a sparse weight file");
    const std::uint32_t n = get32(in, 8), count = get32(in, 12);
    if (n > 64u << 20) return refuse("too many weights");
    if (in.size() != 16 + 8 * std::size_t(count)) return refuse("its size does not match its count");
    std::string out(std::size_t(n) * 4, '\0');
    long long last = -1;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t i = get32(in, 16 + 8 * std::size_t(k));
        if (i >= n || static_cast<long long>(i) <= last) return refuse("an index out of order or range");
        last = i;
        std::memcpy(&out[4 * std::size_t(i)], &in[16 + 8 * std::size_t(k) + 4], 4);
    }
    if (!write_file_atomic(dense, out)) {
        std::cerr << "movepred: cannot write " << dense << "\n";
        return 1;
    }
    return 0;
}

int features(int argc, char** argv) {
    std::string sfen, prev_text;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sfen" && i + 1 < argc) sfen = argv[++i];
        else if (a == "--prev" && i + 1 < argc) prev_text = argv[++i];
        else return usage();
    }
    piece_list list;
    int side = 0;
    std::string error;
    if (!parse_sfen(sfen, list, side, &error)) {
        std::cerr << "movepred: bad SFEN: " << error << "\n";
        return 1;
    }
    shogiban board;
    board.set_position(list, side, true);
    move_word prev = 0;
    if (!prev_text.empty()) {
        // The move that led here: its piece already stands on its destination.
        const std::uint16_t code = encode_usi_move(prev_text);
        const std::string text = code == 0xffff ? "" : decode_usi_move(code);
        const auto square = [&](std::size_t at) { return make_square(text[at] - '0', text[at + 1] - 'a' + 1); };
        if (text.empty()) {
            std::cerr << "movepred: bad previous move " << prev_text << "\n";
            return 1;
        }
        const int to = square(2);
        if (text[1] == '*') prev = make_drop(to, board.kind_at(to));
        else prev = make_move(square(0), to, board.kind_at(to), text.back() == '+');
    }
    move_candidates c;
    collect_candidates(0, board, 0, prev, c);
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
        std::printf("%s %d", move_to_usi(c.moves[i]).c_str(), move_cost(c.moves[i]));
        for (const auto& [id, v] : c.input.candidates[i]) std::printf(" %u=%g", id, v);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    try {
        if (command == "pack" && argc == 4) return pack(argv[2], argv[3]);
        if (command == "unpack" && argc == 4) return unpack(argv[2], argv[3]);
        // The candidates come from the search's move ordering, which needs the engine's tables.
        Searcher searcher(TABLE_ENTRIES);
        if (command == "train") return train(argc, argv);
        if (command == "accuracy") return accuracy(argc, argv);
        if (command == "features") return features(argc, argv);
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "movepred: " << e.what() << "\n";
        return 1;
    }
}
