// label-positions against a scripted engine that answers well, crashes, stalls, leaves out the score or gives
// only a bound at one ply: the position at fault alone is dropped, the engine is restarted after a crash or a
// stall, and every other position keeps the engine's own score. Chunks that exist are never made again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "learn/position_file.h"

namespace {

namespace fs = std::filesystem;

// The line the games follow; the fake engine answers the position after n moves with line[n] and score 10 n.
const std::vector<std::string> kLine = {"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "2e2d"};

// MODE:N misbehaves at the position after N moves: crash (exits), stall (sleeps), noscore (a move without
// an info line), bound (a lowerbound score only); "silent" never gives a score. MODE other answers 9g9f there
// (legal for the first player at the even N of the line), illegal 5e5d (no piece stands there). Each start and each "go"
// (with the position's move count) is appended to the events file.
const char* kFakeEngine = R"(mode=$1 events=$2
echo start >> "$events"
n=0
while read cmd rest; do
  case $cmd in
  usi) echo 'id name fake'; echo usiok;;
  isready) echo readyok;;
  position) set -- $rest; n=$(($# > 2 ? $# - 2 : 0));;
  go) echo "go $n" >> "$events"
      m=$(echo 7g7f 3c3d 2g2f 8c8d 2f2e 8d8e 2e2d | cut -d' ' -f$((n + 1)))
      case "$mode:$n" in
      crash:$fault) exit 1;;
      stall:$fault) exec sleep 30;;
      noscore:$fault|silent:*) echo "bestmove $m"; continue;;
      bound:$fault) echo "info depth 4 score cp 5 lowerbound"; echo "bestmove $m"; continue;;
      other:$fault) m=9g9f;;
      illegal:$fault) m=5e5d;;
      esac
      echo "info depth 4 score cp $((n * 10)) pv $m"; echo "bestmove $m";;
  quit) exit 0;;
  esac
done
)";

struct run_result {
    int exit_code = -1;
    std::string output;
};

class LabelPositions : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = (fs::temp_directory_path() / ("label_positions_test_" + std::to_string(getpid()))).string();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ + "/fake.sh") << kFakeEngine;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes `games` copies of the line's first six plies (the first player won) as the input.
    void write_input(int games) {
        position_game g;
        g.result = first_won;
        g.teacher[0] = g.teacher[1] = 4;
        for (int p = 0; p < 6; ++p) {
            g.moves.push_back(encode_usi_move(kLine[static_cast<std::size_t>(p)]));
            g.scores.push_back(static_cast<std::int16_t>(-p));
        }
        ASSERT_TRUE(write_file_atomic(dir_ + "/in.hpos", encode_position_file(std::vector<position_game>(games, g))));
    }

    // `input` names the games: the position file write_input makes unless given.
    run_result run(const std::string& mode, int fault, const std::string& extra, const std::string& input = "") {
        const std::string games = input.empty() ? "--data " + dir_ + "/in.hpos" : input;
        const std::string command = "fault=" + std::to_string(fault) + " " + LABEL_POSITIONS + " --engine \"sh " + dir_ +
                                    "/fake.sh " + mode + " " + dir_ + "/events\" --go \"btime 0 wtime 0 byoyomi 600000\"" +
                                    " --teacher 9 " + games + " --out " + dir_ +
                                    "/out --games-per-chunk 1 --stall-wait 1 --start-wait 10 " + extra + " > " + dir_ +
                                    "/log 2>&1";
        const int status = std::system(command.c_str());
        run_result r;
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(dir_ + "/log");
        std::ostringstream text;
        text << in.rdbuf();
        r.output = text.str();
        return r;
    }

    // The lines of the events file that start with `word`, then the file is emptied.
    int events(const std::string& word) {
        std::ifstream in(dir_ + "/events");
        int count = 0;
        for (std::string line; std::getline(in, line);) count += line.rfind(word, 0) == 0;
        in.close();
        fs::remove(dir_ + "/events");
        return count;
    }

    std::string dir_;
};

TEST_F(LabelPositions, DropsOnlyThePositionWithBadOutput) {
    constexpr std::int16_t no = kNoScore;
    struct {
        const char* mode;
        int fault;
        std::vector<std::int16_t> scores;
        int starts;
        const char* logged;
    } cases[] = {
        {"good", -1, {0, 10, 20, 30, 40, 50}, 1, ""},
        {"crash", 3, {0, 10, 20, no, 40, 50}, 2, "engine ended during a search for startpos moves 7g7f 3c3d 2g2f; restarting it"},
        {"stall", 2, {0, 10, no, 30, 40, 50}, 2, "no bestmove within 1000 ms for startpos moves 7g7f 3c3d; restarting it"},
        {"noscore", 4, {0, 10, 20, 30, no, 50}, 1, "no exact score for startpos moves 7g7f 3c3d 2g2f 8c8d\n"},
        {"bound", 0, {no, 10, 20, 30, 40, 50}, 1, "no exact score for startpos\n"},
    };
    write_input(1);
    for (const auto& c : cases) {
        fs::remove_all(dir_ + "/out");
        const run_result r = run(c.mode, c.fault, "");
        ASSERT_EQ(r.exit_code, 0) << c.mode << ": " << r.output;
        EXPECT_NE(r.output.find(c.logged), std::string::npos) << c.mode << ": " << r.output;
        EXPECT_EQ(events("start"), c.starts) << c.mode;
        std::vector<position_game> games;
        std::string error;
        ASSERT_TRUE(read_position_file(dir_ + "/out/chunk_00000.hpos", games, error)) << c.mode << ": " << error;
        ASSERT_EQ(games.size(), 1u) << c.mode;
        EXPECT_EQ(games[0].scores, c.scores) << c.mode;
        EXPECT_EQ(games[0].moves.size(), 6u) << c.mode << ": the game is copied whole";
        EXPECT_EQ(games[0].result, first_won) << c.mode;
        EXPECT_EQ(games[0].teacher[0], 9) << c.mode;
        EXPECT_EQ(games[0].teacher[1], 9) << c.mode;
    }
    // An engine that never scores writes no chunk and stops the run.
    fs::remove_all(dir_ + "/out");
    const run_result r = run("silent", -1, "");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("no position of"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir_ + "/out/chunk_00000.hpos"));
}

// Every other ply by the game's number, and positions off the line stored as games of their own that end in
// the engine's move with its score, under the branch teacher id.
TEST_F(LabelPositions, LabelsEveryNthPlyAndBranches) {
    write_input(2);
    const run_result r = run("good", -1, "--every 2:0 --branches 2 --branch-plies 0:0 --branch-teacher 11");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (int chunk = 0; chunk < 2; ++chunk) {
        std::vector<position_game> games;
        std::string error;
        ASSERT_TRUE(read_position_file(dir_ + "/out/chunk_0000" + std::to_string(chunk) + ".hpos", games, error)) << error;
        ASSERT_EQ(games.size(), 3u);
        for (std::size_t p = 0; p < 6; ++p)
            EXPECT_EQ(games[0].scores[p], (static_cast<int>(p) + chunk) % 2 == 0 ? 10 * static_cast<int>(p) : kNoScore)
                << "chunk " << chunk << " ply " << p;
        for (std::size_t b = 1; b < 3; ++b) {
            const position_game& branch = games[b];
            ASSERT_FALSE(branch.moves.empty());
            const std::size_t n = branch.moves.size() - 1;
            EXPECT_EQ(branch.teacher[0], 11);
            EXPECT_EQ(branch.result, first_won);
            for (std::size_t p = 0; p <= n; ++p) {
                EXPECT_EQ(decode_usi_move(branch.moves[p]), kLine[p]);
                EXPECT_EQ(branch.scores[p], p == n ? static_cast<std::int16_t>(10 * n) : kNoScore);
            }
        }
    }
}

// --best-moves: the engine's own move keeps its score on the line; another move becomes a game of its own,
// the line up to the position and that move; a move that is not legal loses the position.
TEST_F(LabelPositions, BestMovesKeepOnlyTheEnginesChoices) {
    constexpr std::int16_t no = kNoScore;
    struct {
        const char* mode;
        int fault;
        std::vector<std::int16_t> scores;
        std::vector<std::string> other;  // the moves of the game off the line; empty: none
        const char* logged;
    } cases[] = {
        {"good", -1, {0, 10, 20, 30, 40, 50}, {}, ""},
        {"other", 2, {0, 10, no, 30, 40, 50}, {"7g7f", "3c3d", "9g9f"}, ""},
        {"other", 0, {no, 10, 20, 30, 40, 50}, {"9g9f"}, ""},
        {"illegal", 4, {0, 10, 20, 30, no, 50}, {}, "bestmove 5e5d is no legal move for startpos moves 7g7f 3c3d 2g2f 8c8d\n"},
    };
    write_input(1);
    for (const auto& c : cases) {
        fs::remove_all(dir_ + "/out");
        const run_result r = run(c.mode, c.fault, "--best-moves --branch-teacher 11");
        ASSERT_EQ(r.exit_code, 0) << c.mode << ": " << r.output;
        EXPECT_NE(r.output.find(c.logged), std::string::npos) << c.mode << ": " << r.output;
        std::vector<position_game> games;
        std::string error;
        ASSERT_TRUE(read_position_file(dir_ + "/out/chunk_00000.hpos", games, error)) << c.mode << ": " << error;
        ASSERT_EQ(games.size(), c.other.empty() ? 1u : 2u) << c.mode << c.fault;
        EXPECT_EQ(games[0].scores, c.scores) << c.mode << c.fault;
        if (c.other.empty()) continue;
        const position_game& other = games[1];
        EXPECT_EQ(other.teacher[0], 11);
        EXPECT_EQ(other.result, first_won);
        std::vector<std::string> moves;
        for (std::uint16_t m : other.moves) moves.push_back(decode_usi_move(m));
        EXPECT_EQ(moves, c.other) << c.mode << c.fault;
        std::vector<std::int16_t> scores(c.other.size() - 1, no);
        scores.push_back(static_cast<std::int16_t>(10 * c.fault));
        EXPECT_EQ(other.scores, scores) << c.mode << c.fault;
    }
}

// Games given as text: one a line of USI moves, comments and empty lines skipped; a move that is not legal
// stops the run before anything is labelled, naming the line.
TEST_F(LabelPositions, LabelsGamesGivenAsMoveLines) {
    std::ofstream(dir_ + "/lines.txt") << "# the line\n\n7g7f 3c3d 2g2f 8c8d\n7g7f 3c3d\n";
    run_result r = run("good", -1, "", "--lines " + dir_ + "/lines.txt");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (int chunk = 0; chunk < 2; ++chunk) {
        std::vector<position_game> games;
        std::string error;
        ASSERT_TRUE(read_position_file(dir_ + "/out/chunk_0000" + std::to_string(chunk) + ".hpos", games, error)) << error;
        ASSERT_EQ(games.size(), 1u);
        EXPECT_EQ(games[0].result, drawn);
        EXPECT_EQ(games[0].teacher[0], 9);
        EXPECT_EQ(games[0].scores, chunk == 0 ? (std::vector<std::int16_t>{0, 10, 20, 30}) : (std::vector<std::int16_t>{0, 10}));
    }
    fs::remove_all(dir_ + "/out");
    events("go");
    for (const char* bad : {"7g7f 3c3d\n7g7f 7g7f\n", "7g7f 3c3d\n7g7f x9\n"}) {
        std::ofstream(dir_ + "/lines.txt") << bad;
        r = run("good", -1, "", "--lines " + dir_ + "/lines.txt");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.output.find("lines.txt: line 2: "), std::string::npos) << r.output;
        EXPECT_EQ(events("go"), 0) << "nothing is labelled";
        EXPECT_FALSE(fs::exists(dir_ + "/out/chunk_00000.hpos"));
    }
}

// The input's plies carry scores 0, -1, ..., -5: beyond 3 the positions are not asked.
TEST_F(LabelPositions, LeavesOutPositionsDecidedInTheInput) {
    write_input(1);
    const run_result r = run("good", -1, "--skip-beyond 3");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(events("go"), 4);
    std::vector<position_game> games;
    std::string error;
    ASSERT_TRUE(read_position_file(dir_ + "/out/chunk_00000.hpos", games, error)) << error;
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].scores, (std::vector<std::int16_t>{0, 10, 20, 30, kNoScore, kNoScore}));
}

TEST_F(LabelPositions, SkipsChunksThatExistAndKeepsToItsWorkersShare) {
    write_input(3);
    fs::create_directories(dir_ + "/out");
    ASSERT_TRUE(write_file_atomic(dir_ + "/out/chunk_00000.hpos", "kept"));
    ASSERT_EQ(run("good", -1, "--worker 0 --workers 2").exit_code, 0);
    EXPECT_EQ(events("go"), 6) << "only chunk 2 was labelled";
    std::string kept;
    ASSERT_TRUE(read_whole_file(dir_ + "/out/chunk_00000.hpos", kept));
    EXPECT_EQ(kept, "kept");
    EXPECT_TRUE(fs::exists(dir_ + "/out/chunk_00002.hpos"));
    EXPECT_FALSE(fs::exists(dir_ + "/out/chunk_00001.hpos")) << "the other worker's chunk";
    ASSERT_EQ(run("good", -1, "--worker 0 --workers 2").exit_code, 0);
    EXPECT_EQ(events("start"), 0) << "nothing left to label: the engine is not even started";
}

}  // namespace
