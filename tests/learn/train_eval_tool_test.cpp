// train-eval end to end on two small position files: which positions train and which validate with
// --valid, --hold-back and --repeat, the per-teacher validation report, the measure of weight files, and
// refused arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/sfen.h"
#include "learn/position_file.h"
#include "tests/support/random_games.h"

namespace {

// Random legal games of `plies` plies (fewer where a side has no move), every ply scored, the score
// alternating in sign so the fit has something to learn; all of one teacher.
std::vector<position_game> random_games(int count, int plies, std::uint8_t teacher, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<position_game> games;
    for (int g = 0; g < count; ++g) {
        position_game game;
        game.teacher[0] = game.teacher[1] = teacher;
        game.result = g % 2 == 0 ? first_won : second_won;
        auto board = std::make_unique<shogiban>();
        for (int p = 0; p < plies; ++p) {
            const move_word m = pick_move(legal_moves(*board), rng);
            if (m == 0) break;
            game.moves.push_back(encode_usi_move(move_to_usi(m)));
            game.scores.push_back(static_cast<std::int16_t>((p % 2 == 0) == (g % 2 == 0) ? 150 : -150));
            board->do_move(m);
        }
        games.push_back(game);
    }
    return games;
}

// The positions train-eval keeps of the games: scored, |score| <= 3000, not in check.
long usable(const std::vector<position_game>& games) {
    long n = 0;
    for (const position_game& game : games) {
        std::string error;
        EXPECT_TRUE(replay_game(game, [&](shogiban& board, int, std::int16_t score) {
            if (score != kNoScore && std::abs(score) <= 3000 && !board.in_check()) ++n;
        }, error)) << error;
    }
    return n;
}

struct run_result {
    int exit_code = -1;
    std::string output;  // standard output and error
};

run_result run_train_eval(const std::string& arguments, const std::string& dir) {
    const std::string log = dir + "/log.txt";
    const std::string command = std::string(TRAIN_EVAL) + " " + arguments + " > " + log + " 2>&1";
    run_result r;
    const int status = std::system(command.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    r.output = text.str();
    return r;
}

// The "N training, M validation positions" counts of a run; -1 when the line is missing.
std::pair<long, long> split_counts(const std::string& output) {
    const std::size_t found = output.find(" training, ");
    const std::size_t at = found == std::string::npos ? found : output.rfind('\n', found) + 1;
    long train = -1, valid = -1;
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at, "train-eval: %ld training, %ld validation positions", &train, &valid) != 2)
        return {-1, -1};
    return {train, valid};
}

// The validation loss of a teacher's positions of --valid games as reported, start and fitted; the count
// must be `positions`.
bool teacher_report(const std::string& output, int teacher, long positions, double& start, double& fitted) {
    const std::string head = "train-eval: validation, teacher " + std::to_string(teacher) + " (--valid): ";
    const std::size_t at = output.find(head);
    long n = 0;
    return at != std::string::npos &&
           std::sscanf(output.c_str() + at + head.size(), "%ld positions, loss %lf -> %lf", &n, &start, &fitted) == 3 &&
           n == positions;
}

class TrainEvalTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::string(HAYATEBAN_TEST_OUTPUT) + "train_eval_tool";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        a = random_games(6, 40, 4, 1);  // teacher 4 for --data
        b = random_games(3, 30, 3, 2);  // teacher 3 for --valid
        write(dir + "/a.hpos", a);
        write(dir + "/b.hpos", b);
    }
    static void write(const std::string& path, const std::vector<position_game>& games) {
        std::ofstream out(path, std::ios::binary);
        out << encode_position_file(games);
    }
    std::string base() const { return "--data " + dir + "/a.hpos --out " + dir + "/out.evm --threads 2 --passes 2 "; }

    std::string dir;
    std::vector<position_game> a, b;
};

TEST_F(TrainEvalTool, ValidationGamesNeverTrainAndRepeatsWeighTraining) {
    const long in_a = usable(a), in_b = usable(b);
    ASSERT_GT(in_a, 100);
    ASSERT_GT(in_b, 50);
    // Of a.hpos's 6 games, --hold-back 3 holds back games 0 and 3.
    const long held = usable({a[0]}) + usable({a[3]});
    const struct {
        const char* what;
        std::string extra;
        long train, valid;
    } cases[] = {
        {"validation games only", "--hold-back 0 --valid " + dir + "/b.hpos", in_a, in_b},
        {"both kinds", "--hold-back 3 --valid " + dir + "/b.hpos", in_a - held, in_b + held},
        {"a repeated teacher", "--hold-back 0 --repeat 4:3 --valid " + dir + "/b.hpos", 3 * in_a, in_b},
        {"the validation teacher repeated", "--hold-back 0 --repeat 3:5 --valid " + dir + "/b.hpos", in_a, in_b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const run_result r = run_train_eval(base() + c.extra, dir);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(split_counts(r.output), std::make_pair(c.train, c.valid)) << r.output;
        EXPECT_NE(r.output.find("(3 for validation only)"), std::string::npos) << r.output;
        double start = 0, fitted = 0;
        EXPECT_TRUE(teacher_report(r.output, 3, in_b, start, fitted)) << r.output;
        EXPECT_GT(start, 0);
        EXPECT_GT(fitted, 0);
        const bool held = r.output.find("validation, teacher 4 (held back): " + std::to_string(c.valid - in_b) +
                                        " positions") != std::string::npos;
        EXPECT_EQ(held, c.valid > in_b) << r.output;
        EXPECT_TRUE(std::filesystem::exists(dir + "/out.evm"));
        std::filesystem::remove(dir + "/out.evm");
    }
}

TEST_F(TrainEvalTool, RefusesABadRepeatAndABadValidationFile) {
    for (const char* repeat : {"3", "3:0", "0:2", "x:2", "3:101"}) {
        SCOPED_TRACE(repeat);
        const run_result r = run_train_eval(base() + "--repeat " + repeat, dir);
        EXPECT_EQ(r.exit_code, 2) << r.output;
        EXPECT_NE(r.output.find("usage:"), std::string::npos);
    }
    // A truncated validation file is refused before any work, naming the file.
    std::string bytes = encode_position_file(b);
    bytes.resize(bytes.size() - 3);
    std::ofstream(dir + "/cut.hpos", std::ios::binary) << bytes;
    const run_result r = run_train_eval(base() + "--valid " + dir + "/cut.hpos", dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("cut.hpos"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.evm"));
}

TEST_F(TrainEvalTool, MeasuresWeightFilesWithoutFitting) {
    const long in_b = usable(b);
    ASSERT_EQ(run_train_eval(base() + "--hold-back 0 --valid " + dir + "/b.hpos", dir).exit_code, 0);
    const std::string fitted = dir + "/fitted.evm";
    std::filesystem::rename(dir + "/out.evm", fitted);
    const std::string measure = "--data " + dir + "/a.hpos --hold-back 0 --valid " + dir + "/b.hpos --measure ";
    const run_result r = run_train_eval(measure + fitted, dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.evm"));
    EXPECT_EQ(r.output.find("pass train_loss"), std::string::npos) << r.output;
    // Only the validation positions are measured, the teacher's own scores first, then each set of weights.
    const std::string n = std::to_string(in_b);
    for (const std::string& who : {std::string("teacher's scores"), std::string("built-in"), fitted}) {
        EXPECT_NE(r.output.find(who + ", teacher 3 (--valid): " + n + " "), std::string::npos) << who << "\n" << r.output;
        EXPECT_NE(r.output.find(who + ", all: " + n + " "), std::string::npos) << who << "\n" << r.output;
    }
    EXPECT_NE(r.output.find("teacher's scores, all: " + n + std::string(9 - n.size(), ' ') + "correlation 1.0000  slope 1.0000"),
              std::string::npos) << r.output;
    // By phase quarter: every measured position in exactly one quarter, and the teacher agreeing with itself.
    for (const std::string& who : {std::string("teacher's scores"), fitted}) {
        int counted = 0, quarters = 0;
        for (const char* q : {"0-31", "32-63", "64-95", "96-127"}) {
            const std::string head = who + ", all, phase " + q + ": ";
            const std::size_t at = r.output.find(head);
            if (at == std::string::npos) continue;
            ++quarters;
            const std::string line = r.output.substr(at, r.output.find('\n', at) - at);
            const int n_quarter = std::atoi(line.c_str() + head.size());
            counted += n_quarter;
            // (A quarter of a few positions of one score has no correlation to speak of.)
            if (who != fitted && n_quarter >= 20) {
                EXPECT_NE(line.find("correlation 1.0000"), std::string::npos) << line;
            }
        }
        EXPECT_EQ(counted, in_b) << who << "\n" << r.output;
        EXPECT_GE(quarters, 1) << r.output;
    }
    // A file that does not open fails the run.
    EXPECT_EQ(run_train_eval(measure + dir + "/missing.evm", dir).exit_code, 1);
}

}  // namespace
