// The engine's self-play games as position files: root values stored for the mover, openings no two alike and
// the same for a game however asked, and where a game ends (the engine's own game: engine_teacher_test).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "core/movegen.h"
#include "core/sfen.h"
#include "learn/engine_teacher.h"
#include "learn/self_play_games.h"
#include "search/search_rules.h"

namespace {

TEST(SelfPlayValues, RootValuesAreStoredForTheSideToMove) {
    struct value_case {
        int value;  // the side to move's view
        std::int16_t expected;
    };
    const value_case cases[] = {
        {35, 35},
        {-120, -120},
        {40000, kMaxStoredCp},
        {MATE_IN_ONE, kMateScore - 1},            // the side to move mates with its move
        {MATED_AT - 3, kMateScore - 3},           // mates at the third ply
        {-(MATED_AT - 2), -(kMateScore - 2)},     // is mated at the second ply
        {-MATED_AT, -(kMateScore - 1)},           // mated now: stored one ply on, never as 0
    };
    for (const value_case& c : cases) {
        std::int16_t score = 0;
        ASSERT_TRUE(stored_root_value(c.value, score)) << c.value;
        EXPECT_EQ(score, c.expected) << c.value;
    }
    std::int16_t score = 0;
    EXPECT_FALSE(stored_root_value(FULL_WINDOW, score));
}

position_key end_of(const std::vector<move_word>& moves) {
    auto board = std::make_unique<shogiban>();
    for (move_word m : moves) {
        EXPECT_TRUE(is_fully_legal(*board, m)) << move_to_usi(m);
        board->do_move(m);
    }
    return board->key();
}

TEST(SelfPlayOpenings, NoTwoEndAlikeAndAGameGetsTheSameOpeningHoweverAsked) {
    const opening_settings settings{0, 1, 2, 64};  // random plies only: one or two, so repeats are frequent
    opening_source in_order(nullptr, 7, settings), skipping(nullptr, 7, settings), other_seed(nullptr, 8, settings);
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> ends;
    for (int g = 0; g < 300; ++g) {
        const position_key k = end_of(in_order.opening(g));
        ends.insert({k.low, k.high, k.hand});
    }
    EXPECT_EQ(ends.size(), 300u);  // 30 x 30 first two plies (and 30 one-ply lines) leave room for 300
    EXPECT_EQ(in_order.repeats(), 0);
    EXPECT_EQ(skipping.opening(250), in_order.opening(250));
    EXPECT_EQ(skipping.opening(3), in_order.opening(3));
    int same = 0;
    for (int g = 0; g < 20; ++g) same += other_seed.opening(g) == in_order.opening(g);
    EXPECT_LT(same, 5);
}

// What the generator writes reads back exactly: every position a side searched, with its value as stored for
// the mover, the move played and the result; the opening's plies come back unscored.
TEST(SelfPlayRecords, AGameWrittenReadsBackItsPositionsValuesMovesAndResult) {
    std::mt19937 rng(41);
    std::vector<std::string> seen;  // the SFEN each chooser was asked about
    std::vector<std::int16_t> stored;
    const move_chooser random_mover = [&](shogiban& board, const std::vector<position_key>&, move_word& move,
                                          int& value) {
        seen.push_back(to_sfen(board));
        move_list legal;
        generate_legal_moves(board, legal);
        std::vector<move_word> moves;
        for (const list_node& n : legal) moves.push_back(move_body(n.move));
        move = moves.empty() ? 0 : moves[rng() % moves.size()];
        value = static_cast<int>(rng() % 2001) - 1000;
        if (seen.size() == 30) value = 3000;  // two decisive scores in a row end the game as the mover's win
        if (seen.size() == 31) value = -3000;
        std::int16_t score = 0;
        EXPECT_TRUE(stored_root_value(value, score));
        stored.push_back(score);
        return move != 0;
    };
    shogiban start;
    const std::vector<move_word> opening = {legal_usi_move(start, "7g7f")};
    position_game game;
    std::string error;
    ASSERT_TRUE(play_selfplay_game(opening, random_mover, random_mover, game_settings{}, game, error)) << error;
    ASSERT_EQ(seen.size(), 31u);
    std::vector<position_game> back;
    ASSERT_TRUE(decode_position_file(encode_position_file({game}), back, error)) << error;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].moves, game.moves);
    EXPECT_EQ(back[0].result, first_won);  // after the opening's one ply the 30th search is the first player's
    EXPECT_EQ(back[0].teacher[0], 8);
    std::vector<std::string> replayed;
    std::vector<std::int16_t> scores;
    ASSERT_TRUE(replay_game(back[0], [&](shogiban& b, int ply, std::int16_t score) {
        if (ply == 0) EXPECT_EQ(score, kNoScore);
        else if (ply <= 31) replayed.push_back(to_sfen(b)), scores.push_back(score);
    }, error)) << error;
    EXPECT_EQ(replayed, seen);
    EXPECT_EQ(scores, stored);
}

TEST(SelfPlayGameEnds, MateRepetitionFoundMateAndTheDecisiveScores) {
    // Scripted choosers: a fixed line with fixed values, to see where and how each game ends.
    struct end_case {
        const char* line;            // the moves the choosers play in turn
        std::vector<int> values;     // their values (the mover's view)
        std::size_t plies;           // the game's length
        std::uint8_t result;
    };
    const int mate = MATE_IN_ONE;
    const end_case cases[] = {
        // A found mate ends the game at once as the finder's win.
        {"7g7f 3c3d 8h2b+", {10, -10, mate}, 3, first_won},
        // Two scores in a row 3000 or more for the second player.
        {"7g7f 3c3d 2g2f 4c4d", {10, 3000, -3100, 10}, 3, second_won},
        // The same four positions over and over: the fourth time the start position recurs, drawn.
        {"5i5h 5a5b 5h5i 5b5a 5i5h 5a5b 5h5i 5b5a 5i5h 5a5b 5h5i 5b5a 5i5h", std::vector<int>(13, 0), 12, drawn},
    };
    for (const end_case& c : cases) {
        std::vector<std::string> words;
        std::string word;
        for (const char* p = c.line;; ++p) {
            if (*p == ' ' || *p == 0) {
                words.push_back(word);
                word.clear();
                if (*p == 0) break;
            } else {
                word += *p;
            }
        }
        std::size_t next = 0;
        const move_chooser scripted = [&](shogiban& board, const std::vector<position_key>& history, move_word& move,
                                          int& value) {
            EXPECT_EQ(history.size(), next + 1);
            if (next >= words.size()) return false;
            move = legal_usi_move(board, words[next]);
            value = c.values[next++];
            return move != 0;
        };
        position_game game;
        std::string error;
        ASSERT_TRUE(play_selfplay_game({}, scripted, scripted, game_settings{}, game, error)) << c.line << error;
        EXPECT_EQ(game.moves.size(), c.plies) << c.line;
        EXPECT_EQ(game.result, c.result) << c.line;
    }
}

}  // namespace
