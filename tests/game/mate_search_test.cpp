// The think controller's mate search on its worker thread: the result and its text, and the search for
// another solution that avoids the positions of the earlier ones.
#include <gtest/gtest.h>

#include <chrono>

#include "core/sfen.h"
#include "test_controller.h"
#include "game/think_controller.h"
#include "records/notation.h"

namespace {

using namespace std::chrono_literals;

class MateSearchTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        controller = make_test_controller(view);
    }

    void SetPosition(const std::string& sfen) {
        piece_list list;
        int side = 0;
        ASSERT_TRUE(parse_sfen(sfen, list, side));
        controller->record().reset(list, side);
        ASSERT_TRUE(controller->GotoNode(&controller->record().root()));
    }

    // Runs one search to its message and returns OnMateResult's answer.
    int Solve(int attacker, const std::vector<move_word>* previous, std::vector<move_word>& moves, std::string& text) {
        EXPECT_TRUE(controller->StartMateSearch(attacker, GetParam(), previous));
        EXPECT_FALSE(controller->StartMateSearch(attacker, GetParam(), previous));  // busy
        view_message msg;
        EXPECT_TRUE(view.WaitMessage(msg, 60s));
        EXPECT_EQ(msg.msg, UM_MATE_RESULT);
        int who = 99;
        const int n = controller->OnMateResult(text, moves, who);
        if (n > 0) {
            EXPECT_EQ(who, attacker);
        }
        return n;
    }

    HeadlessView view;
    std::unique_ptr<ThinkController> controller;
};

// King in the corner, a pawn below it and a knight covering 2b: the gold drops on 1b and 2b both mate.
constexpr const char* kTwoMates = "8k/9/8P/6N2/9/9/9/9/K8 b G 1";

TEST_P(MateSearchTest, AnotherSolutionAvoidsTheEarlierOnes) {
    SetPosition(kTwoMates);
    const std::string before = to_sfen(controller->board());
    std::vector<move_word> first, second, third;
    std::string text;
    ASSERT_EQ(Solve(FIRST, nullptr, first, text), 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(controller->avoided_positions().empty());

    // The position after the earlier mate is avoided from now on.
    shogiban after(controller->board());
    after.do_move(first[0]);
    ASSERT_EQ(Solve(FIRST, &first, second, text), 1);
    ASSERT_EQ(controller->avoided_positions().size(), 1u);
    EXPECT_EQ(controller->avoided_positions()[0], after.key());
    if (GetParam() == 1) {
        // The shortest-mate search reads the avoided position as holding no mate and takes the other drop.
        // (df-pn tries a mate in one at a node before the table, so it avoids only the positions of longer
        // lines.)
        ASSERT_EQ(second.size(), 1u);
        EXPECT_NE(move_body(second[0]), move_body(first[0]));
        for (const move_word m : {first[0], second[0]}) {
            const std::string usi = move_to_usi(m);
            EXPECT_TRUE(usi == "G*1b" || usi == "G*2b") << usi;
        }
        // Both mates avoided: whatever is found now is neither of them.
        const int n = Solve(FIRST, &second, third, text);
        ASSERT_EQ(controller->avoided_positions().size(), 2u);
        EXPECT_NE(controller->avoided_positions()[0], controller->avoided_positions()[1]);
        if (n > 0) {
            EXPECT_NE(move_body(third[0]), move_body(first[0]));
            EXPECT_NE(move_body(third[0]), move_body(second[0]));
        }
    }

    // A new search without a previous line forgets them.
    ASSERT_EQ(Solve(FIRST, nullptr, first, text), 1);
    EXPECT_TRUE(controller->avoided_positions().empty());
    EXPECT_EQ(to_sfen(controller->board()), before);
}

TEST_P(MateSearchTest, TextOfASecondPlayerMateStartsInTheRightColumn) {
    // The mirrored corner: the second player mates with a gold drop; the first player is to move.
    SetPosition("8k/9/9/9/9/2n6/p8/9/K8 b g 1");
    std::vector<move_word> moves;
    std::string text;
    ASSERT_EQ(Solve(SECOND, nullptr, moves, text), 1);
    ASSERT_EQ(moves.size(), 1u);
    std::string blank;
    for (int i = 0; i < 7; ++i) blank += "　 ";
    EXPECT_EQ(text.rfind(blank, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - std::string("　\n").size()), "　\n");
}

TEST_P(MateSearchTest, NoMateGivesZeroAndResultWithoutSearchGivesMinusOne) {
    SetPosition("4k4/9/9/9/9/9/9/9/4K4 b P 1");
    std::vector<move_word> moves;
    std::string text;
    EXPECT_EQ(Solve(FIRST, nullptr, moves, text), 0);
    int who = 0;
    EXPECT_EQ(controller->OnMateResult(text, moves, who), -1);
}

INSTANTIATE_TEST_SUITE_P(Modes, MateSearchTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Dfpn" : "Shortest"; });

}  // namespace
