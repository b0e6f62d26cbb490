// maxent: the text-model trainer (".mdl") and its samples.
//   maxent positions [--seed S] [SELECTION] RECORDS...    position samples ("which side just moved") of the
//                                                          opening positions of the records, to stdout
//   maxent train --out FILE.mdl [--l1 W | --sigma S] [--cutoff N] [--heldout N] [--threshold T] SAMPLES
//   maxent classify --model FILE.mdl SAMPLES               each sample's most probable label, then the hit rate
// SELECTION: [--every K] [--max-positions N] [--skip-plies N]. A sample is one line: the label, a tab, then the
// features separated by blanks, "name=value" for a real-valued one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/maxent_model.h"
#include "analysis/move_names.h"
#include "analysis/record_positions.h"
#include "platform/string_utils.h"
#include "search/searcher.h"

namespace {

int usage() {
    std::cerr << "usage: maxent positions [--seed S] [--every K] [--max-positions N] [--skip-plies N] RECORDS...\n"
                 "       maxent train --out FILE.mdl [--l1 W | --sigma S] [--cutoff N] [--heldout N] [--threshold T]"
                 " SAMPLES\n"
                 "       maxent classify --model FILE.mdl SAMPLES\n";
    return 2;
}

std::string sample_line(const maxent_text_sample& s) {
    std::string line = s.label + "\t";
    bool first = true;
    for (const std::string& f : s.indicator_features) {
        line += (first ? "" : " ") + f;
        first = false;
    }
    for (const auto& [name, v] : s.real_features) {
        line += (first ? "" : " ") + name + "=" + std::to_string(v);
        first = false;
    }
    return line;
}

// Reads the samples of a file; false with "path:line: reason" on stderr for a line that is not one.
bool read_samples(const std::string& path, std::vector<maxent_text_sample>& out) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "maxent: cannot open " << path << "\n";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) {
            std::cerr << "maxent: " << path << ":" << number << ": no label and tab\n";
            return false;
        }
        maxent_text_sample s;
        s.label = line.substr(0, tab);
        std::istringstream words(line.substr(tab + 1));
        for (std::string w; words >> w;) {
            const std::size_t eq = w.find('=');
            if (eq == std::string::npos) {
                s.indicator_features.push_back(w);
                continue;
            }
            char* end = nullptr;
            const double v = std::strtod(w.c_str() + eq + 1, &end);
            if (eq == 0 || *end != '\0' || end == w.c_str() + eq + 1) {
                std::cerr << "maxent: " << path << ":" << number << ": bad value in " << w << "\n";
                return false;
            }
            s.real_features.emplace_back(w.substr(0, eq), v);
        }
        out.push_back(std::move(s));
    }
    return true;
}

bool read_double(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 0;
}

int positions(int argc, char** argv) {
    record_selection selection;
    unsigned seed = 1;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (a == "--seed") ok = ParseIntInRange<unsigned>(v, 0, 0xffffffffu, seed), ++i;
        else if (a == "--every") ok = ParseIntInRange<int>(v, 1, 0x7fffffff, selection.every), ++i;
        else if (a == "--max-positions") ok = ParseIntInRange<int>(v, 1, 0x7fffffff, selection.max_positions), ++i;
        else if (a == "--skip-plies") ok = ParseIntInRange<int>(v, 0, 0x7fffffff, selection.skip_plies), ++i;
        else if (!a.empty() && a[0] == '-') ok = false;
        else files.push_back(a);
        if (!ok) return usage();
    }
    if (files.empty()) return usage();
    std::mt19937 random(seed);
    const bool ok = walk_record_positions(
        files, selection,
        [&](shogiban& board, move_word m, move_word) {
            position_sample_generator(board, m, random, [](const maxent_text_sample& s) {
                std::printf("%s\n", sample_line(s).c_str());
            });
        },
        std::cerr);
    return ok ? 0 : 1;
}

int train(int argc, char** argv) {
    std::string out, samples_path;
    double l1 = 0, sigma = 0, threshold = 0;
    int cutoff = 0, heldout = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (a == "--out") ok = *v != '\0', out = v, ++i;
        else if (a == "--l1") ok = read_double(v, l1), ++i;
        else if (a == "--sigma") ok = read_double(v, sigma), ++i;
        else if (a == "--threshold") ok = read_double(v, threshold), ++i;
        else if (a == "--cutoff") ok = ParseIntInRange<int>(v, 0, 1000000, cutoff), ++i;
        else if (a == "--heldout") ok = ParseIntInRange<int>(v, 0, 0x7fffffff, heldout), ++i;
        else if (!a.empty() && a[0] == '-') ok = false;
        else ok = samples_path.empty(), samples_path = a;
        if (!ok) return usage();
    }
    if (out.empty() || samples_path.empty()) return usage();
    std::vector<maxent_text_sample> samples;
    if (!read_samples(samples_path, samples)) return 1;
    maxent_model model;
    for (const maxent_text_sample& s : samples) model.add_sample(s);
    model.heldout_count = heldout;
    model.train(nullptr, cutoff, sigma, l1);
    if (model.num_features() == 0) return 1;
    if (!model.save(out, threshold)) return 1;
    std::printf("samples %zu features %d training error %.4f heldout error %.4f\n", samples.size(),
                model.num_features(), model.training_error(), model.heldout_error());
    return 0;
}

int classify(int argc, char** argv) {
    if (argc != 5 || std::string(argv[2]) != "--model") return usage();
    maxent_model model;
    if (!model.load(argv[3])) return 1;
    std::vector<maxent_text_sample> samples;
    if (!read_samples(argv[4], samples)) return 1;
    int hits = 0;
    for (maxent_text_sample& s : samples) {
        const std::string label = s.label;
        model.classify(s);
        hits += s.label == label;
        std::printf("%s\n", s.label.c_str());
    }
    std::printf("accuracy %.4f samples %zu\n", samples.empty() ? 0.0 : double(hits) / samples.size(), samples.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    try {
        if (command == "train") return train(argc, argv);
        if (command == "classify") return classify(argc, argv);
        if (command == "positions") {
            // The exchange test of each recorded move reads the evaluation's weights.
            Searcher searcher(1u << 12);
            return positions(argc, argv);
        }
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "maxent: " << e.what() << "\n";
        return 1;
    }
}
