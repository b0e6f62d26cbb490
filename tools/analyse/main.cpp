// analyse: record analysis without a window. Each record's current line is thought about position by position
// as the board view's 棋譜解析 does; the record is written with its "<analyze>" blocks and each side's agreement,
// average and largest loss and strength estimate are printed.
//
//   analyse [--kiryoku K] [--time MS] [--threads T] [--out DIR] FILE...
//
// K is the analysis strength 0..16 (初段 .. Pro+2, default 12 七段); MS the think-time limit of one position
// (default 29500); the records are written into DIR (default: beside each file) as NAME.analysed.kif, or .csa
// for a CSA record. A file that cannot be read or analysed is reported and the others go on; the exit code is
// then 1. Progress goes to the error stream once a second; SIGINT or SIGTERM ends the run after the current
// position, the record in hand written with what was found.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_stats.h"
#include "analysis/record_analysis.h"
#include "game/headless_view.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/folders.h"
#include "platform/stale_temps.h"
#include "platform/string_utils.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/record_loading.h"

namespace {

int usage() {
    std::cerr << "usage: analyse [--kiryoku K] [--time MS] [--threads T] [--out DIR] FILE...\n"
                 "  K   analysis strength 0..16 (初段 .. Pro+2; default 12, 七段)\n"
                 "  MS  think-time limit of one position in milliseconds (default 29500)\n"
                 "  T   search threads 1..8 (default 1)\n"
                 "  DIR where the analysed records go (default: beside each record)\n";
    return 2;
}

// Set by SIGINT and SIGTERM: the record in hand is written with what was found, then the run ends.
std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

} // namespace

int main(int argc, char** argv) {
    HeadlessAnalysisOptions options;
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    options.stop = &interrupted;
    std::string out;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        bool ok = true;
        if (arg == "--kiryoku" && has_value) ok = ParseIntInRange(argv[++i], 0, 16, options.kiryoku);
        else if (arg == "--time" && has_value) ok = ParseIntInRange(argv[++i], 1, 3600000, options.max_ms);
        else if (arg == "--threads" && has_value) ok = ParseIntInRange(argv[++i], 1, 8, options.threads);
        else if (arg == "--out" && has_value) out = argv[++i];
        else if (arg.rfind("--", 0) == 0) ok = false;
        else files.push_back(arg);
        if (!ok) return usage();
    }
    if (files.empty()) return usage();
    if (!out.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (!std::filesystem::is_directory(out)) {
            std::cerr << "analyse: cannot make the folder " << out << "\n";
            return 1;
        }
        // Records of an earlier run killed while saving left their temporary files here.
        RemoveStaleTempFiles(out);
    }

    int failures = 0;
    try {
        HeadlessView view;
        ThinkViewState view_state;
        view_state.view_mode = ViewMode::next_move_hint;
        ComputerSettings settings;
        settings.learn = 0;  // analysing a record does not feed the user's learning store
        ThinkEnvironment env;
        env.settings = &settings;
        env.view = view.handle();
        env.program_folder = GetProgramFolder();
        env.view_state = &view_state;
        // Made at the first record that reads: the engine's tables are not mapped for files that are refused.
        std::optional<ThinkController> engine;
        for (const std::string& path : files) {
            kifu_tree tree;
            kifu_node* shown = nullptr;
            std::string error;
            const kifu_format format = read_record_file(path, tree, shown, error);
            if (format == kifu_format::none) {
                std::cerr << "analyse: " << path << ": " << error << "\n";
                ++failures;
                continue;
            }
            if (!engine) engine.emplace(env);
            ThinkController& controller = *engine;
            controller.record().assign(tree);
            controller.GotoNode(&controller.record().root());
            AnalysisRun run;
            const auto started = std::chrono::steady_clock::now();
            // Progress on the error stream, at most once a second, so that a long record shows it is moving.
            auto told = started;
            options.progress = [&](int done, int total) {
                const auto now = std::chrono::steady_clock::now();
                if (now - told < std::chrono::seconds(1) && done < total) return;
                told = now;
                std::cerr << "analyse: " << path << ": " << done << " of " << total << " positions\n";
            };
            const HeadlessAnalysisResult result = AnalyseRecordHeadless(controller, view, options, run);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!result.complete) {
                std::cerr << "analyse: " << path << ": " << result.error << " (" << result.positions
                          << " positions analysed)\n";
                ++failures;
            }
            const std::filesystem::path source(path);
            const bool csa = format == kifu_format::csa;
            const std::filesystem::path folder = out.empty() ? source.parent_path() : std::filesystem::path(out);
            const std::string written =
                (folder / (source.stem().string() + (csa ? ".analysed.csa" : ".analysed.kif"))).string();
            kaki_kifu_filter kif;
            csa_filter csa_writer;
            kifu_filter& writer = csa ? static_cast<kifu_filter&>(csa_writer) : kif;
            if (!writer.write_file(written, controller.record(), nullptr)) {
                std::cerr << "analyse: cannot write " << written << "\n";
                ++failures;
                continue;
            }
            AnalysisStats stats;
            ComputeAnalysisStats(controller.record(), stats);
            char timing[64];
            std::snprintf(timing, sizeof timing, "%d positions, %.1f s (%.2f s a position)", result.positions,
                          seconds, result.positions > 0 ? seconds / result.positions : 0.0);
            std::cout << path << " -> " << written << ": " << timing << "\n";
            for (int side = 0; side < 2; ++side) {
                const AnalysisSideTexts t = AnalysisResultTexts(stats, side, options.kiryoku);
                std::cout << (side == 0 ? "  先手 " : "  後手 ") << t.agreement << "  " << t.average_loss << "  "
                          << t.largest_loss << "  " << t.estimate << "\n";
            }
            std::cout.flush();
            if (interrupted.load(std::memory_order_relaxed)) {
                std::cerr << "analyse: interrupted; the records not yet analysed are left as they were\n";
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "analyse: " << e.what() << "\n";
        return 1;
    }
    return failures > 0 ? 1 : 0;
}
