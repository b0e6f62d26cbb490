// Named features of positions and moves, and the board pictures they use.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "analysis/move_names.h"
#include "search/move_model.h"
#include "search/searcher.h"
#include "tests/search/search_test_util.h"

namespace {

class MoveNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { searcher = std::make_unique<Searcher>(1u << 12); }
    static void TearDownTestSuite() { searcher.reset(); }
    static std::unique_ptr<Searcher> searcher;
};
std::unique_ptr<Searcher> MoveNames::searcher;

bool has(const maxent_text_sample& s, const std::string& name) {
    return std::find(s.indicator_features.begin(), s.indicator_features.end(), name) != s.indicator_features.end();
}

TEST_F(MoveNames, LocalPatternsSeenFromTheSideToMove) {
    // The empty middle square: nine full stops, attacked by nobody.
    EXPECT_EQ(movepred_local_pattern(*sfen_board("4k4/9/9/9/9/9/9/9/4K4 b - 1"), square(5, 5), 1), ".........");
    // Own pawn below it (row +1, lower case), attacking it: "M".
    EXPECT_EQ(movepred_local_pattern(*sfen_board("4k4/9/9/9/9/4P4/9/9/4K4 b - 1"), square(5, 5), 1), ".......f.M");
    // The second player to move sees the board turned: the first player's pawn (upper case) is above.
    EXPECT_EQ(movepred_local_pattern(*sfen_board("4k4/9/9/9/9/4P4/9/9/4K4 w - 1"), square(5, 5), 1), ".F.......E");
    // The corner: off-board squares are '#'; the second player's king there is upper case for the first.
    EXPECT_EQ(movepred_local_pattern(*sfen_board("8k/9/9/9/9/9/9/9/4K4 b - 1"), square(1, 1), 1), "####O.#..");
}

TEST_F(MoveNames, PositionSamples) {
    const maxent_text_sample kings = position_sample_features(*sfen_board("4k4/9/9/9/9/9/9/9/4K4 b - 1"), true);
    EXPECT_EQ(kings.label, "-");
    EXPECT_EQ(kings.indicator_features,
              (std::vector<std::string>{"#####_G51OU", "S59OU_G51OU", "G51OU_G51OU", "#####_S59OU", "S59OU_S59OU",
                                        "G51OU_S59OU"}));
    std::mt19937 random(1);
    std::vector<std::string> labels;
    auto collect = [&](const maxent_text_sample& s) { labels.push_back(s.label); };
    // The opening: the recorded move's position with its mover's label, then another move's with the other.
    auto start = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    EXPECT_EQ(position_sample_generator(*start, usi(*start, "7g7f"), random, collect), 2);
    EXPECT_EQ(labels, (std::vector<std::string>{"+", "-"}));
    // A capture that wins material, and a position past the opening, add nothing.
    auto capture = sfen_board("lnsgkgsnl/1r5b1/pppp1pppp/9/4p4/9/PPPP1PPPP/1B2R4/LNSGKGSNL b - 1");
    EXPECT_EQ(position_sample_generator(*capture, usi(*capture, "5h5e"), random, collect), 0);
    auto late = sfen_board("4k4/9/9/9/9/9/9/9/4K4 b 2R2B4G4S4N4L18P 1");
    ASSERT_GE(late->eval.phase(), 20);
    EXPECT_EQ(position_sample_generator(*late, usi(*late, "5i4h"), random, collect), 0);
    EXPECT_EQ(labels.size(), 2u);
}

TEST_F(MoveNames, MoveFeatures) {
    auto b = sfen_board("lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 1");
    move_context context;
    context.build(0, *b);
    const move_word capture = usi(*b, "8h2b+");
    maxent_text_sample s;
    score_move_named(s, true, 0, *b, context, capture, 0);
    EXPECT_TRUE(has(s, "KdUM"));
    EXPECT_TRUE(has(s, "CapKAbyUM"));
    EXPECT_TRUE(has(s, "NariUM"));
    EXPECT_TRUE(has(s, "CM8822UM1_"));
    EXPECT_TRUE(has(s, "Pos22UM"));

    auto d = sfen_board("4k4/9/9/9/9/9/9/9/4K4 b P 1");
    maxent_text_sample t;
    move_context dc;
    dc.build(0, *d);
    score_move_named(t, true, 0, *d, dc, usi(*d, "P*5b"), 0);
    EXPECT_TRUE(has(t, "KkdFU"));
    EXPECT_TRUE(has(t, "UchikomiFU-3"));
    EXPECT_TRUE(has(t, "i_Fu"));
    // Neighbours of 5b: the king on 5a is position 2 (straight ahead), an opponent's piece.
    maxent_text_sample n;
    movepred_neighbour_pattern(*d, usi(*d, "P*5b"), "x", n);
    EXPECT_EQ(n.indicator_features, std::vector<std::string>{"U2Oxd"});
    // The pawn's relative pieces: both kings in any case (own king 7 ranks below: 17 x 7).
    maxent_text_sample r;
    movepred_relative_pieces(*d, usi(*d, "P*5b"), 1, r);
    EXPECT_EQ(r.indicator_features, (std::vector<std::string>{"fMo119", "fEO-17"}));
}

TEST_F(MoveNames, KingLanceSkewerSupportAndRepelFeatures) {
    struct {
        const char* sfen;
        const char* move;
        const char* feature;
        bool expected;
    } cases[] = {
        {"4k4/9/9/9/9/9/9/9/4K4 b G 1", "G*5b", "kEouY1", true},      // just below the king
        {"4k4/9/9/9/9/9/9/9/4K4 b G 1", "G*4a", "kEouY0", true},      // level with it, one file over
        {"4k4/9/9/9/9/9/9/9/4K4 b G 1", "G*5c", "kEouY1", false},     // two ranks away
        {"4k4/9/9/9/9/9/9/9/L3K4 b - 1", "9i9h", "iKY", true},        // the lance leaves its corner
        {"4k4/9/9/9/9/9/9/L8/4K4 b - 1", "9h9g", "iKY", false},
        {"4k4/9/9/9/9/9/9/9/L3K4 b p 1", "9i9e", "TatakareKY", true}, // a pawn in hand can strike it
        {"4k4/9/9/9/9/9/9/9/L3K4 b - 1", "9i9e", "TatakareKY", false},
        {"4k3r/9/8g/9/9/9/9/9/4K4 b R 1", "R*1e", "Kushi", true},     // the gold with the rook behind it
        {"4k3g/9/8r/9/9/9/9/9/4K4 b R 1", "R*1e", "Kushi", false},    // the cheaper piece behind
        {"4k4/9/9/9/4G4/9/9/9/K8 b S 1", "S*5f", "UkiKGhimo", true},  // the lone gold gets a defender
        {"4k4/9/9/9/4G4/9/9/9/K8 b S 1", "S*5d", "UkiKGhimo", false}, // a silver cannot defend straight back
        {"4k4/9/9/9/4s4/4G4/9/9/K8 b S 1", "S*4d", "Hajiki1", true},  // attacks the silver that attacks the gold
        {"4k4/9/9/9/4s4/4G4/9/9/K8 b S 1", "S*6b", "Hajiki1", false},
    };
    for (const auto& c : cases) {
        auto b = sfen_board(c.sfen);
        move_context context;
        context.build(0, *b);
        maxent_text_sample sample;
        score_move_named(sample, true, 0, *b, context, usi(*b, c.move), 0);
        EXPECT_EQ(has(sample, c.feature), c.expected) << c.sfen << " " << c.move << " " << c.feature;
    }
}

TEST_F(MoveNames, TheOlderSetWeighsTwinsByThePhase) {
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    maxent_text_sample s;
    movepred_feature_names(s, *b, usi(*b, "7g7f"), 0);
    auto value = [&](const std::string& name) {
        for (const auto& [n, v] : s.real_features)
            if (n == name) return v;
        return -1.0;
    };
    const double w = b->eval.phase() / 127.0;
    EXPECT_DOUBLE_EQ(value("KdjFU"), w);
    EXPECT_DOUBLE_EQ(value("KdsFU"), 1 - w);
    // Straight ahead of 7f the first piece is the opponent's pawn on 7c: code 9 + 10.
    EXPECT_DOUBLE_EQ(value("happouR9_-17_19j"), w);
    // Beside it 6f and 8f are empty up to the edge... 8f's line ends off the board: 20.
    EXPECT_DOUBLE_EQ(value("happouR9_1_20s"), 1 - w);
    EXPECT_TRUE(has(s, "to_masu_fkiki"));
    EXPECT_FALSE(has(s, "escape"));
    std::size_t pairs = 0;
    for (const auto& [n, v] : s.real_features)
        pairs += n.rfind("happou", 0) == 0;
    EXPECT_EQ(pairs, 16u) << "eight directions, each a j/s pair";
    // The second player sees the board turned: the same move shape gives the same names.
    auto g = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1");
    maxent_text_sample t;
    movepred_feature_names(t, *g, usi(*g, "3c3d"), 0);
    EXPECT_EQ(s.real_features.size(), t.real_features.size());
    for (std::size_t i = 0; i < s.real_features.size(); ++i)
        EXPECT_EQ(s.real_features[i].first, t.real_features[i].first);
}

}  // namespace
