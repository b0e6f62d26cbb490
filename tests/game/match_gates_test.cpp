// The cheap strength gates: where a king stands, what counts as an optimistic move and a move's loss, the
// tally's line read back and summed; then selfplay's judge and match modes against a scripted USI engine, so
// that the signs (whose view a score is from) are checked end to end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/sfen.h"
#include "core/shogiban.h"
#include "game/match_gates.h"
#include "platform/file_io.h"
#include "learn/position_file.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<shogiban> board_of(const std::string& sfen) {
    piece_list list;
    int side = 0;
    EXPECT_TRUE(parse_sfen(sfen, list, side)) << sfen;
    auto board = std::make_unique<shogiban>();
    board->set_position(list, side, true);
    return board;
}

TEST(MatchGates, KingPlacement) {
    const struct {
        const char* sfen;
        king_place first, second;
    } cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", king_place::home, king_place::home},
        // 2h and 8b: three files aside, a rank up.
        {"lnsg1gsnl/1k1r3b1/ppppppppp/9/9/9/PPPPPPPPP/1B3R1K1/LNSG1GSNL b - 1", king_place::castled, king_place::castled},
        // 5h in the middle, 4b one file aside: neither castled.
        {"lnsg1gsnl/1r3k1b1/ppppppppp/9/9/9/PPPPPPPPP/1B2K2R1/LNSG1GSNL b - 1", king_place::other, king_place::other},
        // 2e is out of its camp; 7c two files aside and two ranks up is castled.
        {"lnsg1gsnl/1r5b1/ppkpppppp/9/7K1/9/PPPPPPPPP/1B5R1/LNSG1GSNL b p 1", king_place::other, king_place::castled},
    };
    for (const auto& c : cases) {
        const auto board = board_of(c.sfen);
        EXPECT_EQ(king_placement(*board, FIRST), c.first) << c.sfen;
        EXPECT_EQ(king_placement(*board, SECOND), c.second) << c.sfen;
    }
    // The tally counts our king and the judge's by our side.
    gate_tally t;
    t.add_kings(*board_of(cases[3].sfen), SECOND);
    EXPECT_EQ(t.games_at_40, 1);
    EXPECT_EQ(t.ours[1], 1);
    EXPECT_EQ(t.judge[2], 1);
}

TEST(MatchGates, CountsAndLosses) {
    gate_tally t;
    const struct {
        int ours, judge;
    } moves[] = {{0, -300}, {-1, -300}, {0, -299}, {500, -3000}, {200, 400}};
    for (const auto& m : moves) t.add_move(m.ours, m.judge);
    EXPECT_EQ(t.judged_moves, 5);
    EXPECT_EQ(t.optimistic, 2);

    const usi_score cp20{true, false, false, 20}, cp150{true, false, false, 150}, cp_50{true, false, false, -50},
        mate3{true, true, false, 3}, mated1{true, true, false, -1}, cp5000{true, false, false, 5000};
    EXPECT_EQ(capped_judge_score(mate3), 3000);
    EXPECT_EQ(capped_judge_score(mated1), -3000);
    EXPECT_EQ(capped_judge_score(cp5000), 3000);
    t.add_move_loss(cp20, cp150, false);   // the opponent gains 130 more after our move
    t.add_move_loss(cp20, cp_50, false);   // ours is better by the judge's second look: no loss
    t.add_move_loss(cp20, mate3, false);   // ours lets the opponent mate: the cap
    t.add_move_loss(cp150, cp150, true);   // the judge's own move
    t.add_move_loss(cp20, mated1, false);  // ours mates
    EXPECT_EQ(t.positions, 5);
    EXPECT_EQ(t.same_move, 1);
    EXPECT_DOUBLE_EQ(t.loss_sum, 130 + 2980);
    EXPECT_DOUBLE_EQ(t.loss_squares, 130.0 * 130 + 2980.0 * 2980);

    // The line reads back, and two tallies add up field by field.
    t.wins = 3, t.draws = 1, t.losses = 2, t.failed = 1;
    t.games_at_40 = 4, t.ours = {1, 2, 1}, t.judge = {0, 3, 1};
    gate_tally back;
    ASSERT_TRUE(gate_tally::parse(t.line(), back)) << t.line();
    EXPECT_EQ(back.line(), t.line());
    back.add(t);
    EXPECT_EQ(back.optimistic, 4);
    EXPECT_EQ(back.judge[1], 6);
    EXPECT_DOUBLE_EQ(back.loss_sum, 2 * t.loss_sum);
    EXPECT_FALSE(gate_tally::parse("gate tally: 1 2 3", back));
    EXPECT_FALSE(gate_tally::parse(t.line() + " 7", back));
    EXPECT_FALSE(gate_tally::parse("game_0001: 40 moves", back));

    const std::string s = t.summary();
    EXPECT_NE(s.find("match: 2 wins, 1 draws, 3 losses for us (1 failed): 41.7 %"), std::string::npos) << s;
    EXPECT_NE(s.find("our value >= 0 while the judge's <= -300: 2 of 5 moves (40.0 %)"), std::string::npos) << s;
    EXPECT_NE(s.find("kings at ply 40, 4 games: ours castled 2 (50 %), at home 1; the judge's castled 3 (75 %), at home 0"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("move loss under the judge: 622.0 +- "), std::string::npos) << s;
    EXPECT_NE(s.find("over 5 positions (the judge's move 1 times)"), std::string::npos) << s;
}

// A judge that follows one line: on the line (the moves so far are its first n) it answers the line's next
// move with score 0; off it (our move left the line) it scores the position 100 for itself. In MODE "resign"
// it resigns at once with score 400.
const char* kFakeJudge = R"sh(mode=$1
line="7g7f 3c3d 2g2f 8c8d 2f2e 8d8e 2e2d 4a3b"
while read cmd rest; do
  case $cmd in
  usi) echo 'id name judge'; echo usiok;;
  isready) echo readyok;;
  position) set -- $rest; shift; [ "${1:-}" = moves ] && shift; moves="$*"; n=$#;;
  go) if [ "$mode" = resign ]; then echo "info depth 3 score cp 400 pv 1a1b"; echo "bestmove resign"; continue; fi
      if [ "$moves" = "$(echo $line | cut -d' ' -f1-$n)" ]; then
        next=$(echo $line | cut -d' ' -f$((n + 1))); echo "info depth 3 score cp 0 pv $next"; echo "bestmove $next"
      else echo "info depth 3 score cp 100 pv 9a9b"; echo "bestmove 9a9b"; fi;;
  quit) exit 0;;
  esac
done
)sh";

class SelfplayGates : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = (fs::temp_directory_path() / ("match_gates_test_" + std::to_string(getpid()))).string();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ + "/judge.sh") << kFakeJudge;
    }
    void TearDown() override { fs::remove_all(dir_); }

    int run(const std::string& args, const std::string& log) {
        const std::string command = std::string(SELFPLAY) + " " + args + " --level 0 --table-entries 262144 --out " +
                                    dir_ + "/games > " + dir_ + "/" + log + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string read(const std::string& log) {
        std::ifstream in(dir_ + "/" + log);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    gate_tally tally_of(const std::string& log) {
        std::istringstream in(read(log));
        gate_tally t;
        for (std::string line; std::getline(in, line);)
            if (gate_tally::parse(line, t)) return t;
        ADD_FAILURE() << "no tally in " << read(log);
        return t;
    }

    std::string dir_;
};

TEST_F(SelfplayGates, JudgesOurMovesAgainstTheJudgesOwn) {
    position_game g;
    g.result = first_won;
    g.teacher[0] = g.teacher[1] = 4;
    for (const char* m : {"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "2e2d"}) {
        g.moves.push_back(encode_usi_move(m));
        g.scores.push_back(0);
    }
    ASSERT_TRUE(write_file_atomic(dir_ + "/in.hpos", encode_position_file({g})));
    const std::string judge = "--opponent \"usi:sh " + dir_ + "/judge.sh judge\" --judge " + dir_ + "/in.hpos";
    // Plies 2..5 hold four positions; three are spread over them.
    ASSERT_EQ(run(judge + " --judge-plies 2:5 -n 3", "all.log"), 0) << read("all.log");
    const gate_tally all = tally_of("all.log");
    EXPECT_EQ(all.positions, 3) << read("all.log");
    // Off the judge's line a move loses 100 for the mover; on it, nothing.
    EXPECT_DOUBLE_EQ(all.loss_sum, 100.0 * static_cast<double>(all.positions - all.same_move)) << read("all.log");
    for (const char* ply : {"position 1: ply 2,", "position 2: ply 3,", "position 3: ply 4,"})
        EXPECT_NE(read("all.log").find(ply), std::string::npos) << ply << "\n" << read("all.log");

    // -n ends a part of the set that --judge-set names: the same positions as the whole set's first two.
    ASSERT_EQ(run(judge + " --judge-plies 2:5 --judge-set 3 -n 2", "head.log"), 0) << read("head.log");
    EXPECT_EQ(tally_of("head.log").positions, 2);
    EXPECT_NE(read("head.log").find("position 2: ply 3,"), std::string::npos) << read("head.log");

    // --first shares the positions out; --gate-sum adds the parts up to the whole.
    ASSERT_EQ(run(judge + " --judge-plies 2:5 -n 3 --first 2", "part.log"), 0) << read("part.log");
    EXPECT_EQ(tally_of("part.log").positions, 2);
    EXPECT_EQ(read("part.log").find("position 1:"), std::string::npos);
    const std::string sum = std::string(SELFPLAY) + " --gate-sum " + dir_ + "/all.log " + dir_ + "/part.log > " + dir_ +
                            "/sum.log";
    ASSERT_EQ(std::system(sum.c_str()), 0);
    EXPECT_EQ(tally_of("sum.log").positions, 5);
    EXPECT_NE(read("sum.log").find("over 5 positions"), std::string::npos) << read("sum.log");
}

TEST_F(SelfplayGates, AMatchCountsOurSearchedMovesAndTheResult) {
    // Game 1: our engine moves first after two random plies, and the judge resigns its first turn.
    ASSERT_EQ(run("--opponent \"usi:sh " + dir_ + "/judge.sh resign\" -n 1 --time 60000 --random-plies 2", "match.log"),
              0)
        << read("match.log");
    const gate_tally t = tally_of("match.log");
    EXPECT_EQ(t.losses, 1) << read("match.log");  // the judge's
    EXPECT_EQ(t.wins + t.draws + t.failed, 0);
    EXPECT_EQ(t.judged_moves, 1) << "our one searched move, with the judge's answer to it";
    EXPECT_EQ(t.games_at_40, 0);
    EXPECT_NE(read("match.log").find("match: 1 wins, 0 draws, 0 losses for us"), std::string::npos) << read("match.log");
}

}  // namespace
