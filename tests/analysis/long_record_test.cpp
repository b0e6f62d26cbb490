// Records longer than the engine board's history (shogiban::MAX_PLY moves) through every path that puts a
// record's moves onto an engine board: each works at 1,025 and at 5,000 plies, where the board once aborted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/book_corpus.h"
#include "analysis/kifusyu_job.h"
#include "analysis/kifusyu_result.h"
#include "analysis/record_analysis.h"
#include "analysis/record_positions.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "game/headless_view.h"
#include "game/kento_table.h"
#include "game/think_controller.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "records/csa_filter.h"
#include "records/kifu_filter.h"
#include "records/record_line_board.h"
#include "tests/game/test_controller.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// A game of random legal moves that never mate, as CSA moves ("+7776FU"): random play wanders for thousands of
// plies without repeating a position four times, unlike a shuffle of two pieces that a repetition would end.
std::vector<std::string> random_game(int plies, unsigned seed) {
    auto board = std::make_unique<shogiban>();
    record_line_board line(*board);
    std::mt19937 random(seed);
    std::vector<std::string> moves;
    while (static_cast<int>(moves.size()) < plies) {
        move_list legal;
        generate_legal_moves(*board, legal);
        std::vector<move_word> choices;
        for (const list_node& n : legal) choices.push_back(n.move);
        std::shuffle(choices.begin(), choices.end(), random);
        const int mover = board->side();
        bool made = false;
        for (move_word m : choices) {
            line.push(m);
            if (!has_no_legal_move(*board)) {
                moves.push_back(move_to_csa(m, mover));
                made = true;
                break;
            }
            line.pop();
        }
        if (!made) return {};
    }
    return moves;
}

std::string csa_text(const std::vector<std::string>& moves) {
    std::string text = "V2.2\nN+A\nN-B\nPI\n+\n";
    for (const std::string& m : moves) text += m + "\n";
    return text;
}

struct long_record {
    int plies = 0;
    std::vector<std::string> moves;
    std::string path;  // the record as a CSA file, alone in its folder
    std::string folder;
};

// Each path: "" when it handled the record, else what went wrong.
struct path_case {
    const char* name;
    std::function<std::string(const long_record&)> run;
};

std::string kifu_positions(const long_record& r) {
    const std::string command = std::string(KIFU_TOOL) + " --positions '" + r.path + "'";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return "kifu did not start";
    int lines = 0, main_lines = 0;
    std::string last;
    for (char buffer[4096]; std::fgets(buffer, sizeof buffer, out) != nullptr;) {
        last = buffer;
        if (last.back() != '\n') continue;  // a long line goes on in the next read
        ++lines;
        main_lines += last.find("\tmain\t") != std::string::npos;
    }
    const int status = pclose(out);
    if (status != 0) return "kifu exited with " + std::to_string(status);
    if (main_lines != r.plies) return std::to_string(main_lines) + " positions listed";
    return "";
}

std::string learning_walk(const long_record& r) {
    int offered = 0;
    std::ostringstream errors;
    if (!walk_record_positions({r.path}, {}, [&](shogiban&, move_word, move_word) { ++offered; }, errors))
        return errors.str();
    if (offered != r.plies) return std::to_string(offered) + " positions offered";
    return "";
}

std::string collection_scan_and_book_export(const long_record& r) {
    kifusyu_job job;
    job.set_folder(r.folder, false);
    job.set_names({"A"});
    job.run({});
    if (job.games().size() != 1 || !job.unreadable().empty()) return "the game was not taken";
    // The book export walks the scanned lines again, pruned and not.
    for (bool prune : {true, false}) {
        const std::string book = r.folder + (prune ? "/pruned.hjs" : "/whole.hjs");
        if (!save_kifusyu_book(*job.hash(), book, false, false, prune)) return "the book was not written";
    }
    return "";
}

std::string book_corpus_replay(const long_record& r) {
    corpus_game game;
    game.source = "long";
    game.moves = r.moves;
    replayed_game replayed;
    std::string error;
    if (!replay_corpus_game(game, r.plies, replayed, error)) return error;
    if (replayed.steps.size() != static_cast<std::size_t>(r.plies) + 1) return "not every ply replayed";
    return "";
}

// The think controller's paths stand on the record's last position, as the window's do.
struct engine_at_end {
    HeadlessView view;
    ThinkViewState view_state;
    std::unique_ptr<ThinkController> controller;

    explicit engine_at_end(const long_record& r) {
        view_state.view_mode = ViewMode::next_move_hint;
        controller = make_test_controller(view, &view_state);
        kifu_tree tree;
        kifu_node* shown = nullptr;
        if (read_kifu_text(csa_text(r.moves), tree, shown) != kifu_format::csa) return;
        controller->record().assign(tree);
        controller->GotoNode(controller->record().root().line_end());
    }
    bool at_end(const long_record& r) const {
        return controller->record().ply_of(controller->current_node()) == r.plies;
    }
};

HeadlessAnalysisOptions quick_think() {
    HeadlessAnalysisOptions options;
    options.kiryoku = 0;
    options.max_ms = 100;
    return options;
}

std::string hint(const long_record& r) {
    engine_at_end e(r);
    if (!e.at_end(r)) return "the record did not load";
    std::vector<std::string> line;
    int value = 0;
    std::string error;
    if (!ThinkAtNodeHeadless(*e.controller, e.view, quick_think(), line, value, error)) return error;
    if (line.empty()) return "no move advised";
    if (!e.at_end(r)) return "the record was not put back";
    return "";
}

// The analysis thinks about every position of the line with the step below; a whole run costs a few tenths of a
// second a position under the sanitizers (minutes for these records), so the step runs at the plies where the
// board's history runs out, in the middle and at the end.
std::string record_analysis(const long_record& r) {
    engine_at_end e(r);
    if (!e.at_end(r)) return "the record did not load";
    HeadlessAnalysisOptions options = quick_think();
    options.max_ms = 1;
    for (int ply : {shogiban::MAX_PLY - 1, shogiban::MAX_PLY, shogiban::MAX_PLY + 1, r.plies / 2, r.plies - 1, r.plies}) {
        kifu_node* node = &e.controller->record().root();
        for (int i = 0; i < ply && node != nullptr; ++i) node = node->next();
        if (node == nullptr || !e.controller->GotoNode(node)) return "no position at ply " + std::to_string(ply);
        std::vector<std::string> line;
        int value = 0;
        std::string error;
        if (!ThinkAtNodeHeadless(*e.controller, e.view, options, line, value, error)) return error;
        if (e.controller->record().ply_of(e.controller->current_node()) != ply) return "the record was not put back at ply " + std::to_string(ply);
    }
    return "";
}

std::string consideration(const long_record& r) {
    engine_at_end e(r);
    if (!e.at_end(r)) return "the record did not load";
    kento_table& table = kento_table::instance();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        table.record = analysis_record{};
        table.done = false;
    }
    table.wanted_count = 2;
    if (!e.controller->StartAnalysis()) return "the analysis did not start";
    bool found = false;
    for (int i = 0; i < 6000 && !found; ++i) {
        std::this_thread::sleep_for(10ms);
        std::lock_guard<std::mutex> guard(table.lock);
        found = table.record.header2 >= 2 && table.record.header3 >= 1;
    }
    e.controller->StopAnalysis();
    return found ? "" : "no candidate at depth 2";
}

std::string mate_check(const long_record& r) {
    engine_at_end e(r);
    if (!e.at_end(r)) return "the record did not load";
    if (!e.controller->StartMateSearch(e.controller->board().side(), false, nullptr)) return "the search did not start";
    view_message msg;
    if (!e.view.WaitMessage(msg, 60s) || msg.msg != UM_MATE_RESULT) return "no result";
    std::string text;
    std::vector<move_word> moves;
    int attacker = 0;
    e.controller->OnMateResult(text, moves, attacker);
    return "";
}

const path_case paths[] = {
    {"kifu --positions", kifu_positions},
    {"learning tools' position walk", learning_walk},
    {"record analysis", record_analysis},
    {"hint", hint},
    {"consideration", consideration},
    {"mate check", mate_check},
    {"collection scan and its book export", collection_scan_and_book_export},
    {"book corpus replay", book_corpus_replay},
};

class LongRecord : public ::testing::TestWithParam<int> {};

TEST_P(LongRecord, EveryPathThatReplaysItWorks) {
    TempFolder folder;
    long_record r;
    r.plies = GetParam();
    r.moves = random_game(r.plies, 78);
    ASSERT_EQ(static_cast<int>(r.moves.size()), r.plies);
    r.folder = folder / "records";
    std::filesystem::create_directory(r.folder);
    r.path = r.folder + "/long.csa";
    ASSERT_TRUE(write_file_atomic(r.path, csa_text(r.moves)));
    for (const path_case& c : paths) EXPECT_EQ(c.run(r), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Plies, LongRecord, ::testing::Values(shogiban::MAX_PLY + 1, 5000),
                         [](const auto& info) { return std::to_string(info.param); });

// The walk's board keeps the line's tail: pushed past several restarts and taken back to the start, it stands
// where a board that made the same moves stands, with the same recent history.
TEST(RecordLineBoard, PushAndPopAcrossRestartsKeepThePositionAndRecentHistory) {
    const std::vector<std::string> moves = random_game(3 * shogiban::MAX_PLY, 5);
    ASSERT_EQ(moves.size(), 3u * shogiban::MAX_PLY);
    auto board = std::make_unique<shogiban>();
    record_line_board line(*board);
    std::vector<position_key> keys{board->key()};
    std::vector<move_word> made;
    for (const std::string& text : moves) {
        const move_word m = csa_text_move(*board, text);
        ASSERT_NE(m, 0u) << text;
        line.push(m);
        made.push_back(m);
        keys.push_back(board->key());
        ASSERT_LT(board->ply(), shogiban::MAX_PLY);
        ASSERT_GE(board->ply(), std::min<int>(static_cast<int>(made.size()), record_line_board::kept_plies));
        // The history the board holds is the line's own.
        for (int back = 1; back <= std::min(board->ply(), 8); ++back)
            ASSERT_EQ(board->key_at(board->ply() - back), keys[made.size() - static_cast<std::size_t>(back)]);
    }
    for (std::size_t n = made.size(); n > 0; n -= 97) {
        line.pop_to(n);
        ASSERT_EQ(line.ply(), n);
        ASSERT_EQ(board->key(), keys[n]) << n;
        if (n < 97) break;
    }
    line.pop_to(0);
    EXPECT_EQ(board->key(), keys[0]);
    EXPECT_THROW(line.pop(), hayateban_error);
}

}  // namespace
