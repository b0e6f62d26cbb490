// The USI engine driver: parsing of engine specs and scores, and a session with scripted peers that answer
// well, stall, end, or leave out the move; fairy-stockfish when it is installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/usi_engine.h"

namespace {

TEST(UsiEngine, ParsesSpecs) {
    usi_engine_spec spec;
    std::string error;
    ASSERT_TRUE(parse_usi_spec("/usr/games/fairy-stockfish:UCI_Variant=shogi,Threads=1", spec, error));
    EXPECT_EQ(spec.argv, std::vector<std::string>{"/usr/games/fairy-stockfish"});
    ASSERT_EQ(spec.options.size(), 2u);
    EXPECT_EQ(spec.options[0], (std::pair<std::string, std::string>{"UCI_Variant", "shogi"}));
    ASSERT_TRUE(parse_usi_spec("engine --usi -q", spec, error));
    EXPECT_EQ(spec.argv.size(), 3u);
    EXPECT_TRUE(spec.options.empty());
    EXPECT_FALSE(parse_usi_spec(":Threads=1", spec, error));
    EXPECT_FALSE(parse_usi_spec("engine:Threads", spec, error));
    EXPECT_EQ(error, "option \"Threads\" is not name=value");
}

TEST(UsiEngine, ParsesScores) {
    struct {
        const char* line;
        bool present, mate, bound;
        int value;
    } cases[] = {
        {"info depth 8 seldepth 10 multipv 1 score cp -70 nodes 7117 pv 8b9b", true, false, false, -70},
        {"info depth 6 time 443 score cp 33 nodes 1 pv 2b8h+", true, false, false, 33},
        {"info score mate 5 pv 1a1b", true, true, false, 5},
        {"info score mate -3", true, true, false, -3},
        {"info score mate +", true, true, false, 1},
        {"info score mate -", true, true, false, -1},
        {"info depth 9 score cp 120 lowerbound nodes 5", true, false, true, 120},
        {"info depth 9 nodes 5 pv 7g7f", false, false, false, 0},
        {"info score cp x", false, false, false, 0},
        {"info score", false, false, false, 0},
        {"info string score cp 5", false, false, false, 0},
        {"bestmove 7g7f", false, false, false, 0},
    };
    for (const auto& c : cases) {
        const usi_score s = parse_usi_score(c.line);
        EXPECT_EQ(s.present, c.present) << c.line;
        if (!c.present) continue;
        EXPECT_EQ(s.mate, c.mate) << c.line;
        EXPECT_EQ(s.bound, c.bound) << c.line;
        EXPECT_EQ(s.value, c.value) << c.line;
    }
}

// A peer written in the shell: it answers the handshake, then runs `on_go` for each "go".
usi_engine_spec scripted(const std::string& on_go) {
    const std::string script =
        "while read cmd rest; do case $cmd in "
        "usi) echo 'id name scripted'; echo usiok;; isready) echo readyok;; "
        "go) " + on_go + ";; quit) exit 0;; esac; done";
    return usi_engine_spec{{"sh", "-c", script}, {{"Threads", "1"}}};
}

TEST(UsiEngine, TalksToScriptedPeers) {
    struct {
        const char* what;
        std::string on_go;
        bool ok;
        const char* bestmove;
        int score;
        const char* error;
    } cases[] = {
        {"good", "echo 'info depth 1 score cp 12 pv 7g7f'; echo 'info depth 2 score cp 30 lowerbound'; echo 'bestmove 7g7f'",
         true, "7g7f", 12, ""},
        {"bound only", "echo 'info score cp 30 upperbound'; echo 'bestmove 2g2f ponder 8c8d'", true, "2g2f", 30, ""},
        {"no move", "echo bestmove", false, "", 0, "bestmove without a move"},
        {"ends", "exit 3", false, "", 0, "engine ended during a search"},
        {"stalls", "exec sleep 5", false, "", 0, "no bestmove within 300 ms"},
    };
    for (const auto& c : cases) {
        usi_engine engine;
        std::string error;
        ASSERT_TRUE(engine.start(scripted(c.on_go), "", error)) << c.what << ": " << error;
        EXPECT_EQ(engine.name(), "scripted");
        ASSERT_TRUE(engine.new_game(error)) << error;
        usi_search_result r;
        EXPECT_EQ(engine.search("position startpos", "go btime 0 wtime 0 byoyomi 100", 300, r, error), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(r.bestmove, c.bestmove) << c.what;
            EXPECT_EQ(r.score.value, c.score) << c.what;
        } else {
            EXPECT_EQ(error, c.error) << c.what;
        }
        engine.quit();
    }
    usi_engine missing;
    std::string error;
    EXPECT_FALSE(missing.start({{"/nonexistent/engine"}, {}}, "", error));
    EXPECT_EQ(error, "engine ended before \"usiok\"");
}

TEST(UsiEngine, KeepsTheLastExactLineOfEachMultiPvNumber) {
    usi_engine engine;
    std::string error;
    ASSERT_TRUE(engine.start(scripted("echo 'info depth 1 multipv 1 score cp 50 pv 7g7f 3c3d'; "
                                      "echo 'info depth 1 multipv 2 score cp 40 pv 2g2f'; "
                                      "echo 'info depth 2 multipv 1 score cp 45 pv 2g2f 8c8d'; "
                                      "echo 'info depth 2 multipv 2 score cp 60 lowerbound pv 5g5f'; "
                                      "echo 'info depth 2 multipv 3 score mate -4 pv 1g1f'; "
                                      "echo 'info depth 2 multipv 2 score cp x pv 6g6f'; "
                                      "echo 'bestmove 2g2f'"),
                             "", error))
        << error;
    usi_search_result r;
    ASSERT_TRUE(engine.search("position startpos", "go nodes 1", 300, r, error)) << error;
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].move, "2g2f");
    EXPECT_EQ(r.lines[0].score.value, 45);
    EXPECT_EQ(r.lines[1].move, "2g2f") << "the bound and the malformed score leave the depth-1 line";
    EXPECT_EQ(r.lines[1].score.value, 40);
    EXPECT_TRUE(r.lines[2].score.mate);
    EXPECT_EQ(r.lines[2].score.value, -4);
    ASSERT_TRUE(engine.set_option("MultiPV", "1"));
    engine.quit();
}

TEST(UsiEngine, PlaysWithFairyStockfish) {
    const std::string path = "/usr/games/fairy-stockfish";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    usi_engine engine;
    std::string error;
    ASSERT_TRUE(engine.start({{path}, {{"UCI_Variant", "shogi"}, {"Threads", "1"}}}, "", error)) << error;
    ASSERT_TRUE(engine.new_game(error)) << error;
    usi_search_result r;
    ASSERT_TRUE(engine.search("position startpos moves 7g7f", "go nodes 2000", 10000, r, error)) << error;
    EXPECT_EQ(r.bestmove.size(), 4u);
    EXPECT_TRUE(r.score.present);
    EXPECT_LE(r.lines.size(), 1u);
    // Three lines, the first the best move, all different moves.
    ASSERT_TRUE(engine.set_option("MultiPV", "3"));
    ASSERT_TRUE(engine.search("position startpos", "go nodes 6000", 10000, r, error)) << error;
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].move, r.bestmove);
    EXPECT_NE(r.lines[1].move, r.lines[0].move);
    EXPECT_NE(r.lines[2].move, r.lines[1].move);
    EXPECT_GE(r.lines[0].score.value, r.lines[2].score.value);
    engine.quit();
}

}  // namespace
