// Evaluation values pinned bit for bit. How the evaluation is computed (table layouts, the order of its work,
// build flags) may change only where every value stays exactly what it was, or the search's trees change with
// it. tests/data/evaluate_values.txt holds the values the evaluation gave before such changes; the values of
// this build go to test-output/evaluate_values.txt, so a failure can be diffed line by line.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/evaluate.h"
#include "core/shogiban.h"
#include "tests/core/board_check.h"
#include "tests/support/random_games.h"

namespace {

constexpr int N = evalmodel::NUM_FEATURES;

// Weights as a weight file holds them (32-bit floats, every seventh one zero), or arbitrary doubles as the
// trainers and other tests set them.
void set_weights(bool floats, unsigned seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < N; ++i) {
        const int r = static_cast<int>(rng() % 200001) - 100000;
        evalmodel::w[i] = i % 7 == 0 ? 0.0 : floats ? static_cast<double>(static_cast<float>(r) / 997.0f) : r / 997.0;
    }
    evalmodel::expand_pairs();
}

std::uint64_t bits_of_value(const shogiban& b) {
    clear_eval_cache();
    std::array<double, 2> out{0, 0};
    evaluate(b, out, 0);
    return std::bit_cast<std::uint64_t>(out[0] - out[1]);
}

std::vector<std::string> bench_positions() {
    std::ifstream in(HAYATEBAN_TEST_DATA "../../bench/positions/middle_game.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

// The SFEN with the other side to move.
std::string other_side_to_move(const std::string& sfen) {
    std::istringstream in(sfen);
    std::string placement, side, rest;
    in >> placement >> side;
    std::getline(in, rest);
    return placement + (side == "b" ? " w" : " b") + rest;
}

class EvaluateValues : public testing::Test {
protected:
    void TearDown() override {
        std::fill(evalmodel::w, evalmodel::w + N, 0.0);
        evalmodel::expand_pairs();
        clear_eval_cache();
    }

    void record(const std::string& what, std::uint64_t bits) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
        values_.emplace_back(what, hex);
    }

    std::vector<std::pair<std::string, std::string>> values_;
};

}  // namespace

// Each benchmark position with either side to move, then along a random legal game from it (full moves, the
// incremental path), a recomputation at the game's end (the full path), and back through the undos; for weights
// as a file holds them and for arbitrary doubles.
TEST_F(EvaluateValues, EveryValueIsTheSameBitForBit) {
    const std::vector<std::string> positions = bench_positions();
    ASSERT_EQ(positions.size(), 30u);
    for (const bool floats : {true, false}) {
        set_weights(floats, floats ? 11 : 12);
        std::mt19937 rng(floats ? 21 : 22);
        for (size_t p = 0; p < positions.size(); ++p) {
            const std::string tag = std::string(floats ? "float " : "double ") + std::to_string(p) + " ";
            record(tag + "other-side", bits_of_value(*board_from(other_side_to_move(positions[p]).c_str())));
            auto b = board_from(positions[p].c_str());
            std::vector<std::uint64_t> line{bits_of_value(*b)};
            record(tag + "ply 0", line.back());
            for (int ply = 1; ply <= 16; ++ply) {
                const std::vector<move_word> moves = legal_moves(*b);
                if (moves.empty()) break;
                b->do_move(pick_move(moves, rng));
                line.push_back(bits_of_value(*b));
                record(tag + "ply " + std::to_string(ply), line.back());
            }
            record(tag + "recomputed", bits_of_value(shogiban(*b)));
            // Undo restores the saved sums, so every value on the way back is the one on the way out.
            for (size_t ply = line.size() - 1; ply > 0; --ply) {
                b->undo_move();
                EXPECT_EQ(bits_of_value(*b), line[ply - 1]) << tag << "undo to ply " << ply - 1;
            }
        }
    }

    std::ofstream actual(HAYATEBAN_TEST_OUTPUT "evaluate_values.txt");
    for (const auto& [what, hex] : values_) actual << what << " " << hex << "\n";

    std::ifstream in(HAYATEBAN_TEST_DATA "evaluate_values.txt");
    ASSERT_TRUE(in) << "missing tests/data/evaluate_values.txt";
    std::map<std::string, std::string> expected;
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.rfind(' ');
        if (space != std::string::npos && line[0] != '#') expected[line.substr(0, space)] = line.substr(space + 1);
    }
    EXPECT_EQ(expected.size(), values_.size());
    int differing = 0;
    for (const auto& [what, hex] : values_) {
        const auto it = expected.find(what);
        if (it != expected.end() && it->second == hex) continue;
        if (++differing <= 10)
            ADD_FAILURE() << what << ": " << hex << ", expected " << (it == expected.end() ? "none" : it->second);
    }
    EXPECT_EQ(differing, 0);
}
