// Our engine as the teacher of position files: scores stored for the move played, mate distances, games
// with bad output dropped, and a self-play game read back from its file.
#include <gtest/gtest.h>

#include <memory>

#include "core/evalmodel.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "learn/engine_teacher.h"
#include "learn/self_play_games.h"
#include "search/root_search.h"
#include "search/search_rules.h"
#include "search/searcher.h"
#include "tests/search/search_test_util.h"

namespace {

// One searcher for the suite, on material weights and one thread.
class EngineTeacher : public ::testing::Test {
protected:
    void SetUp() override {
        if (!searcher) {
            evalmodel::set_defaults();
            searcher = std::make_unique<Searcher>(1u << 18);
        }
        searcher->control().set_worker_count(1);
        searcher->state().settings = search_settings{};
        searcher->control().stop.clear();
    }
    static void TearDownTestSuite() { searcher.reset(); }
    static inline std::unique_ptr<Searcher> searcher;
};

std::vector<move_word> line_of(const std::string& usi_moves) {
    auto board = replay(usi_moves);
    std::vector<move_word> moves;
    for (int ply = 0; ply < board->ply(); ++ply) moves.push_back(board->move_at(ply));
    return moves;
}

TEST(EngineTeacherValues, SearchValuesBecomeTheMoversStoredScore) {
    struct value_case {
        int value_after;  // the side to move's view after the move
        std::int16_t expected;
    };
    const value_case cases[] = {
        {35, -35},
        {-120, 120},
        {40000, -kMaxStoredCp},
        {MATE_IN_ONE, -(kMateScore - 2)},    // the reply mates at once
        {-(MATED_AT - 2), kMateScore - 3},  // the reply is mated two plies later
        {-MATED_AT, kMateScore - 1},
        {PAWN_DROP_MATE, -(kMateScore - 1)},
    };
    for (const value_case& c : cases) {
        std::int16_t score = 0;
        ASSERT_TRUE(mover_score_after(c.value_after, score)) << c.value_after;
        EXPECT_EQ(score, c.expected) << c.value_after;
    }
    std::int16_t score = 0;
    EXPECT_FALSE(mover_score_after(FULL_WINDOW, score));
    EXPECT_FALSE(mover_score_after(-FULL_WINDOW, score));
}

TEST(EngineTeacherGames, OpeningPliesUnscoredTheRestScoredAndTheFileReplays) {
    const auto moves = line_of("7g7f 3c3d 2g2f 8c8d 2f2e 4a3b");
    // A scorer that answers with the ply it was asked about, so a shifted or misplaced score shows.
    std::vector<int> asked;
    const move_scorer by_ply = [&](shogiban& board, move_word move, std::int16_t& score) {
        EXPECT_TRUE(is_fully_legal(board, move));
        asked.push_back(board.ply());
        score = static_cast<std::int16_t>(10 * board.ply() - 25);
        return true;
    };
    position_game game;
    std::string error;
    ASSERT_TRUE(score_played_game(moves, 2, second_won, 3, by_ply, game, error)) << error;
    EXPECT_EQ(asked, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(game.scores, (std::vector<std::int16_t>{kNoScore, kNoScore, -5, 5, 15, 25}));
    EXPECT_EQ(game.result, second_won);
    EXPECT_EQ(game.teacher[0], 3);
    EXPECT_EQ(game.teacher[1], 3);

    std::vector<position_game> back;
    ASSERT_TRUE(decode_position_file(encode_position_file({game}), back, error)) << error;
    ASSERT_EQ(back.size(), 1u);
    std::vector<move_word> replayed;
    ASSERT_TRUE(replay_game(back[0], [&](shogiban& b, int, std::int16_t) { replayed.push_back(b.ply()); }, error))
        << error;
    EXPECT_EQ(replayed.size(), moves.size());
    EXPECT_EQ(back[0].moves, game.moves);
}

TEST(EngineTeacherGames, BadOutputDropsTheGame) {
    const auto moves = line_of("7g7f 3c3d 8h2b+ 3a2b");
    const move_scorer fine = [](shogiban&, move_word, std::int16_t& score) {
        score = 0;
        return true;
    };
    const move_scorer fails_at_third = [](shogiban& board, move_word, std::int16_t& score) {
        score = 0;
        return board.ply() != 2;
    };
    auto illegal = moves;
    illegal[2] = illegal[0];  // 7g7f again: the pawn has left 7g
    struct drop_case {
        const char* name;
        std::vector<move_word> moves;
        const move_scorer* scorer;
        const char* reason;
    };
    const drop_case cases[] = {
        {"scorer fails", moves, &fails_at_third, "ply 3: no score for 8h2b+"},
        {"illegal move", illegal, &fine, "ply 3: 7g7f is not legal"},
    };
    for (const drop_case& c : cases) {
        position_game game;
        std::string error;
        EXPECT_FALSE(score_played_game(c.moves, 0, drawn, 3, *c.scorer, game, error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

TEST(EngineTeacherGames, AGameStoppedAtTheMoveLimitIsJudgedByItsLastTwoScores) {
    struct judge_case {
        std::vector<std::int16_t> scores;  // the mover's, from ply 0
        game_result expected;
    };
    const judge_case cases[] = {
        {{0, 10, 2600, -2700}, first_won},               // the first player ahead in both
        {{0, 2600, -2600}, second_won},                 // ply 1 (second) +2600, ply 2 (first) -2600
        {{0, 10, 2600, -1000}, drawn},                  // only one of the two
        {{0, 10, -40, 35}, drawn},
        {{kNoScore, kNoScore, 3000, stored_score(true, -3)}, first_won},
        {{5000}, drawn},
        {{kNoScore, 5000}, drawn},
    };
    for (const judge_case& c : cases) {
        position_game game;
        game.scores = c.scores;
        EXPECT_EQ(judged_result(game, 2500), c.expected) << ::testing::PrintToString(c.scores);
    }
}

TEST_F(EngineTeacher, TheScoreIsTheDeeperSearchOfThePositionAfterTheMovePlayed) {
    struct move_case {
        const char* sfen;  // the side to move after the move a piece down: a draw is welcome to it
        const char* move;
    };
    const move_case cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN1 w - 1", "3c3d"},
        {"ln1gkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "7g7f"},
    };
    for (const move_case& c : cases) {
        auto board = sfen_board(c.sfen);
        const move_word m = usi(*board, c.move);
        ASSERT_NE(m, 0u) << c.sfen;
        auto after = std::make_unique<shogiban>(*board);
        after->do_move(m);
        searcher->new_game();
        move_list pv;
        const int value_after = search_by_budget(searcher->state(), *after, 600, pv);
        ASSERT_NE(value_after, 0) << c.sfen;
        // A game leaves its positions in the table as draws (the newest, the game's position, is not
        // stored); the scorer must not read them back.
        std::vector<game_position_record> history;
        move_list replies;
        generate_legal_moves(*after, replies);
        for (const list_node& n : replies) {
            after->do_move(n.move);
            history.push_back({after->key().low, after->key().high, after->key().hand, 0});
            after->undo_move();
        }
        history.push_back({after->key().low, after->key().high, after->key().hand, 0});
        history.push_back({1, 2, 0, 0});
        searcher->store_game_history(FIRST, history, false);
        std::int16_t score = 0;
        ASSERT_TRUE(deeper_search_scorer(*searcher, 700)(*board, m, score)) << c.sfen;
        EXPECT_EQ(score, -value_after) << c.sfen;
    }
    // A mating move and a move into a mate.
    auto mate = sfen_board("4k4/9/4P4/9/9/9/9/9/4K4 b G 1");
    std::int16_t score = 0;
    ASSERT_TRUE(deeper_search_scorer(*searcher, 500)(*mate, usi(*mate, "G*5b"), score));
    EXPECT_EQ(score, kMateScore - 1);
    ASSERT_TRUE(deeper_search_scorer(*searcher, 500)(*mate, usi(*mate, "5i4h"), score));
    EXPECT_GT(score, 0);
    // A rook dropped where the king takes it for nothing is behind.
    auto hang = sfen_board("3gkg3/9/9/9/9/9/9/9/4K4 b R 1");
    ASSERT_TRUE(deeper_search_scorer(*searcher, 500)(*hang, usi(*hang, "R*5b"), score));
    EXPECT_LT(score, -300);
}

move_chooser engine_at(Searcher& searcher, int budget, std::vector<int>& values) {
    return [&searcher, budget, &values](shogiban& board, const std::vector<position_key>&, move_word& move,
                                        int& value) {
        move_list pv;
        const int first_view = searcher.search(board, budget, pv);
        if (pv.empty()) return false;
        move = move_body(pv.first()->move);
        value = board.side() == FIRST ? first_view : -first_view;
        values.push_back(value);
        return true;
    };
}

TEST_F(EngineTeacher, ASelfPlayGameReadsBackExactlyFromItsFile) {
    searcher->new_game();
    opening_source openings(nullptr, 3, opening_settings{});
    const std::vector<move_word> opening = openings.opening(0);
    std::vector<int> values;
    const move_chooser engine = engine_at(*searcher, 300, values);
    game_settings settings;
    settings.max_plies = static_cast<int>(opening.size()) + 24;
    position_game game;
    std::string error;
    ASSERT_TRUE(play_selfplay_game(opening, engine, engine, settings, game, error)) << error;
    ASSERT_EQ(values.size() + opening.size(), game.moves.size());

    std::vector<position_game> back;
    ASSERT_TRUE(decode_position_file(encode_position_file({game}), back, error)) << error;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].result, game.result);
    EXPECT_EQ(back[0].teacher[0], 8);
    EXPECT_EQ(back[0].teacher[1], 8);
    // Replayed: the positions are the game's, each searched one scored with the search's value there and
    // followed by the move the search chose.
    auto board = std::make_unique<shogiban>();
    std::size_t searched = 0;
    ASSERT_TRUE(replay_game(back[0], [&](shogiban& b, int ply, std::int16_t score) {
        EXPECT_EQ(b.key().low, board->key().low) << ply;
        EXPECT_EQ(b.key().high, board->key().high) << ply;
        const move_word m = ply < static_cast<int>(opening.size()) ? opening[ply] : 0;
        if (ply < static_cast<int>(opening.size())) {
            EXPECT_EQ(score, kNoScore) << ply;
        } else {
            std::int16_t expected = 0;
            ASSERT_TRUE(stored_root_value(values[searched], expected));
            EXPECT_EQ(score, expected) << ply;
            ++searched;
        }
        const move_word played = legal_usi_move(*board, decode_usi_move(back[0].moves[ply]));
        ASSERT_NE(played, 0u) << ply;
        if (m != 0) {
            EXPECT_EQ(move_body(played), move_body(m)) << ply;
        }
        board->do_move(played);
    }, error)) << error;
    EXPECT_EQ(searched, values.size());
}

}  // namespace
