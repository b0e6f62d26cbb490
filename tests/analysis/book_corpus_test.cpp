#include "analysis/book_corpus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../book/book_test_util.h"
#include "analysis/opening_type.h"
#include "core/evalmodel.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "records/csa_filter.h"
#include "book/joseki_file.h"

namespace {

// A corpus line from CSA moves without their signs, the first player's first.
std::string line(char result, const std::string& moves) {
    std::string text = std::string(1, result) + " test ";
    std::istringstream in(moves);
    int ply = 0;
    for (std::string m; in >> m; ++ply) text += (ply % 2 == 0 ? "+" : "-") + m;
    return text;
}

// The same first six moves, then 左美濃 (first) against 四間飛車 (second) or 居飛車急戦 against 四間飛車.
const std::string kShared = "7776FU 3334FU 2726FU 4344FU 2625FU 2233KA ";
const std::string kMino = kShared + "7978GI 8242HI";
const std::string kKyusen = kShared + "7968GI 8242HI";

class book_corpus_test : public book_folder_test {
protected:
    static void SetUpTestSuite() { evalmodel::set_defaults(); }

    // Builds a book of the lines and opens it.
    void build(const std::vector<std::string>& lines, const book_build_options& options = {}) {
        book_builder builder(options);
        for (const std::string& l : lines) {
            corpus_game game;
            std::string error;
            ASSERT_TRUE(parse_corpus_line(l, game, error)) << error;
            ASSERT_TRUE(builder.add(game, error)) << error;
        }
        const std::string path = file("book.hjs");
        ASSERT_TRUE(builder.write(path, 97));
        ASSERT_TRUE(book_.open(path, 0));
    }

    // The book's moves after the signless CSA moves from the start, by CSA text.
    std::map<std::string, joseki_move_pair> moves_after(const std::string& moves) {
        auto board = std::make_unique<shogiban>();
        std::istringstream in(moves);
        for (std::string m; in >> m;) {
            const move_word w = csa_text_move(*board, (board->side() == 0 ? "+" : "-") + m);
            EXPECT_NE(w, 0u) << m;
            board->do_move(w);
        }
        std::vector<joseki_move_pair> found;
        std::map<std::string, joseki_move_pair> out;
        if (!book_.find_moves(board->key(), found)) return out;
        for (const joseki_move_pair& p : found) out[move_to_csa(move_body(p.move), board->side()).substr(1)] = p;
        return out;
    }

    joseki_file book_;
};

TEST(BookCorpus, LinesRoundTripAndBadLinesAreRefusedWithTheirReason) {
    corpus_game game;
    std::string error;
    ASSERT_TRUE(parse_corpus_line("- fs-gps +7776FU-3334FU\r", game, error)) << error;
    EXPECT_EQ(game.result, second_won);
    EXPECT_EQ(game.source, "fs-gps");
    EXPECT_EQ(game.moves, (std::vector<std::string>{"+7776FU", "-3334FU"}));
    EXPECT_EQ(corpus_line(game), "- fs-gps +7776FU-3334FU");

    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {"x fs +7776FU", "is not +, - or ="},
        {"+ +7776FU", "not \"RESULT SOURCE MOVES\""},
        {"+  +7776FU", "not \"RESULT SOURCE MOVES\""},
        {"= fs +7776F", "not 7-character"},
        {"= fs -3334FU", "move 1 is not the first player's"},
        {"= fs +7776FU+3334FU", "move 2 is not the second player's"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(parse_corpus_line(c.text, game, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(book_corpus_test, WeightsFollowGamesAndResultsAndFlagsFollowTheClassifier) {
    build({line('+', kMino), line('+', kMino), line('=', kKyusen)});
    // Two won games against one drawn one: 2 x 3 against 1 x 2 of the 512.
    auto at_seven = moves_after(kShared);
    ASSERT_EQ(at_seven.size(), 2u);
    EXPECT_EQ(joseki_weight(at_seven["7978GI"].move), 384u);
    EXPECT_EQ(joseki_weight(at_seven["7968GI"].move), 128u);
    EXPECT_EQ(at_seven["7978GI"].mark, 1u) << "the static-rook side's move";
    // The four-file rook: a ranging-rook move, in both lines.
    auto rook = moves_after(kMino);
    EXPECT_TRUE(rook.empty()) << "the last move of a game leads to no stored position";
    auto at_eight = moves_after(kShared + "7978GI");
    ASSERT_EQ(at_eight.size(), 1u);
    EXPECT_EQ(at_eight["8242HI"].mark, 2u);
    EXPECT_EQ(joseki_weight(at_eight["8242HI"].move), 512u);
}

TEST_F(book_corpus_test, ASideTheClassifierCannotNameCountsAsStaticRookWhileItsRookKeepsItsFile) {
    build({line('=', "2726FU 8384FU 2625FU 3334FU 2826HI 4132KI 2636HI 7162GI")});
    EXPECT_EQ(moves_after("")["2726FU"].mark & 1u, 0u) << "the first player's rook went to the third file";
    EXPECT_EQ(moves_after("2726FU")["8384FU"].mark, 1u) << "the second player's rook stayed home";
}

TEST_F(book_corpus_test, KeepingOneStyleStoresOnlyThatStylesMoves) {
    book_build_options options;
    options.keep_types = 1u << OPENING_SHIKENBISHA;
    build({line('+', kMino)}, options);
    EXPECT_TRUE(moves_after("").empty()) << "the static-rook player's first move is left out";
    EXPECT_EQ(moves_after("7776FU").count("3334FU"), 1u);
    EXPECT_EQ(moves_after(kShared + "7978GI").count("8242HI"), 1u);
}

TEST_F(book_corpus_test, TypeFactorsReweightAndPlyLimitCuts) {
    book_build_options options;
    options.type_factor[OPENING_IBISHA_KYUSEN] = 5;
    options.plies = 7;
    build({line('=', kMino), line('=', kKyusen)}, options);
    auto at_seven = moves_after(kShared);
    EXPECT_EQ(joseki_weight(at_seven["7968GI"].move), 427u) << "five parts of six";
    EXPECT_EQ(joseki_weight(at_seven["7978GI"].move), 85u);
    EXPECT_TRUE(moves_after(kShared + "7978GI").empty()) << "ply 8 is past the limit";
}

TEST_F(book_corpus_test, AMoveThatScoredBelowElevenPercentOverEnoughGamesIsLeftOutOfTheWeighting) {
    const std::string lost = "2726FU 8384FU";
    book_build_options options;
    options.share_games = 3;
    build({line('-', lost), line('-', lost), line('-', lost), line('=', kMino), line('-', "5756FU 8384FU"),
           line('-', "5756FU 8384FU")},
          options);
    auto start = moves_after("");
    EXPECT_EQ(joseki_mark(start["2726FU"].mark), 2u) << "three losses";
    EXPECT_EQ(joseki_mark(start["5756FU"].mark), 0u) << "two losses are too few games to judge";
    EXPECT_EQ(joseki_weight(start["7776FU"].move) + joseki_weight(start["5756FU"].move), 512u);
    EXPECT_EQ(joseki_mark(moves_after("2726FU")["8384FU"].mark), 0u) << "the winner's answer stays";
}

TEST(BookCorpus, RookMovesOffTheHomeFileAreToldFromTheRest) {
    const struct {
        const char* move;
        bool leaves;
    } cases[] = {
        {"+2858HI", true},  {"+2824HI", false}, {"-8272HI", true},  {"-8284HI", false}, {"+2833RY", true},
        {"+2322RY", false}, {"+0025HI", false}, {"+7776FU", false}, {"+4858HI", false}, {"-2858HI", false},
    };
    for (const auto& c : cases) EXPECT_EQ(rook_leaves_home_file(c.move), c.leaves) << c.move;
}

TEST_F(book_corpus_test, TwoStaticRookMaskedPlayersNeverReachARookSwingThroughTheBook) {
    // The 急戦 line flags the first player's moves static rook, but after them the second player has only its
    // 四間飛車 answers, so the probe falls back to them: its rook swing ends the line. Its first move keeps no
    // static-rook flag where the other first move does without such an end, and the masked players take that
    // line. (A static-rook move with no better one beside it keeps its flag: a player masked alone keeps to it.)
    build({line('=', kKyusen), line('=', "2726FU 8384FU")});
    EXPECT_EQ(moves_after("")["7776FU"].mark & 1u, 0u);
    EXPECT_EQ(moves_after("")["2726FU"].mark, 1u);
    EXPECT_EQ(moves_after("2726FU")["8384FU"].mark, 1u);
    const masked_walk walk = walk_masked_book(book_, 1, 40);
    EXPECT_EQ(walk.rook_leaving, 0u) << walk.first_leaving;
    EXPECT_EQ(walk.positions, 2u);
    // Unmasked, both lines are open and the swing is among the choices.
    const masked_walk all = walk_masked_book(book_, 0, 40);
    EXPECT_EQ(all.rook_leaving, 1u);
    EXPECT_EQ(all.first_leaving, "+7776FU-3334FU+2726FU-4344FU+2625FU-2233KA+7968GI-8242HI");
}

TEST_F(book_corpus_test, TwoRangingRookMaskedPlayersTakeTheLineWhereBothSwing) {
    // After 7776FU the second player's 3334FU (its 四間飛車) leads to a position where the first player has only
    // its 急戦 moves: the probe would fall back to a rook that stays home. Its 5354FU leads on to 相振り飛車.
    build({line('=', kKyusen), line('=', "7776FU 5354FU 2878HI 8252HI")});
    auto after = moves_after("7776FU");
    EXPECT_EQ(after["3334FU"].mark & 2u, 0u);
    EXPECT_EQ(after["5354FU"].mark & 2u, 2u);
    const masked_walk walk = walk_masked_book(book_, 2, 40);
    EXPECT_EQ(walk.rook_leaving, 1u);
    EXPECT_EQ(walk.first_leaving, "+7776FU-5354FU+2878HI");
}

TEST_F(book_corpus_test, MovesListedBadAreMarkedAndLeftOutOfTheWeighting) {
    book_builder builder({});
    corpus_game game;
    std::string error;
    for (const std::string& moves : {kMino, std::string("7776FU 8384FU")}) {
        ASSERT_TRUE(parse_corpus_line(line('=', moves), game, error));
        ASSERT_TRUE(builder.add(game, error));
    }
    ASSERT_TRUE(builder.add_bad_move("+7776FU-3334FU", error)) << error;
    EXPECT_FALSE(builder.add_bad_move("+7776FU+3334FU", error));
    EXPECT_FALSE(builder.add_bad_move("+7776FU-7776FU", error));
    EXPECT_NE(error.find("ply 2"), std::string::npos) << error;
    const std::string path = file("book.hjs");
    ASSERT_TRUE(builder.write(path, 97));
    ASSERT_TRUE(book_.open(path, 0));
    auto after = moves_after("7776FU");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(joseki_mark(after["3334FU"].mark), 1u);
    EXPECT_EQ(joseki_weight(after["8384FU"].move), 512u);
}

TEST_F(book_corpus_test, AnIllegalMoveRefusesTheWholeGame) {
    book_builder builder({});
    corpus_game game;
    std::string error;
    ASSERT_TRUE(parse_corpus_line(line('+', "7776FU 7776FU"), game, error));
    EXPECT_FALSE(builder.add(game, error));
    EXPECT_NE(error.find("ply 2: -7776FU"), std::string::npos) << error;
    EXPECT_EQ(builder.position_count(), 0u) << "not even the legal first move";
}

TEST_F(book_corpus_test, TheBucketCountGivesTheExactLengthAndTheBookChecks) {
    book_builder builder({});
    corpus_game game;
    std::string error;
    for (const std::string& moves : {kMino, kKyusen}) {
        ASSERT_TRUE(parse_corpus_line(line('=', moves), game, error));
        ASSERT_TRUE(builder.add(game, error));
    }
    EXPECT_EQ(builder.position_count(), 9u);
    EXPECT_EQ(builder.move_count(), 10u);
    EXPECT_EQ(builder.buckets_for_length(24 + 9 * 20 + 10 * 12 + 2), 0u) << "not a whole bucket";
    EXPECT_EQ(builder.buckets_for_length(24 + 9 * 20 + 10 * 12), 0u) << "no bucket at all";
    const std::uint32_t n = builder.buckets_for_length(9981628);
    ASSERT_NE(n, 0u);
    const std::string path = file("original.hjs");
    ASSERT_TRUE(builder.write(path, n));
    EXPECT_EQ(read_bytes(path).size(), 9981628u);
    joseki_file book;
    ASSERT_TRUE(book.open(path, 0));
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report));
    EXPECT_EQ(book.position_count(), 9u);
}

TEST(BookCorpus, TheSearchFindsAMoveThatLosesAPieceAndNotTheSoundOnes) {
    evalmodel::set_defaults();
    corpus_game sound, blunder;
    std::string error;
    ASSERT_TRUE(parse_corpus_line("= t +7776FU-3334FU+2726FU-8384FU", sound, error));
    // The second player's bishop runs to 77 where the first player's bishop takes it.
    ASSERT_TRUE(parse_corpus_line("= t +7776FU-3334FU+2726FU-2277UM", blunder, error));
    std::size_t searched = 0;
    const std::vector<losing_move> losing = find_losing_moves({sound, blunder}, 300, 300, 40, searched);
    EXPECT_EQ(searched, 5u) << "the shared first moves once";
    ASSERT_EQ(losing.size(), 1u);
    EXPECT_EQ(losing[0].moves, "+7776FU-3334FU+2726FU-2277UM");
    EXPECT_LE(losing[0].value, -300);
}

TEST(BookCorpus, PositionFileGamesBecomeCorpusLines) {
    position_game g;
    g.result = first_won;
    for (const char* m : {"7g7f", "3c3d", "8h2b+"}) {
        g.moves.push_back(encode_usi_move(m));
        g.scores.push_back(0);
    }
    corpus_game out;
    std::string error;
    ASSERT_TRUE(corpus_game_from_positions(g, "fs-fs", 40, out, error)) << error;
    EXPECT_EQ(corpus_line(out), "+ fs-fs +7776FU-3334FU+8822UM");
    ASSERT_TRUE(corpus_game_from_positions(g, "fs-fs", 2, out, error));
    EXPECT_EQ(out.moves.size(), 2u);
    g.moves[1] = encode_usi_move("7g7f");
    EXPECT_FALSE(corpus_game_from_positions(g, "fs-fs", 40, out, error));
}

#ifdef HAYATEBAN_BOOK_CORPUS
// Tests run in the program folder, where the build lays out the books made from data/book/corpus.txt.
TEST(ShippedBooks, CheckHoldTheCorpusAndOfferOnlyLegalMovesOfTheirStyle) {
    evalmodel::set_defaults();
    const char* characters[] = {"aoi", "rinka", "yui", "kaicho", "tsuji", "shota", "toku", "shira"};
    std::vector<std::string> paths{"original.hjs", "kifuu/kishi_hash.0.hjs", "kifuu/kishi_hash.1.hjs"};
    for (const char* key : characters) paths.push_back(std::string("kifuu/") + key + ".hjs");
    std::vector<std::unique_ptr<joseki_file>> books;
    for (const std::string& path : paths) {
        books.push_back(std::make_unique<joseki_file>());
        ASSERT_TRUE(books.back()->open(path, 0)) << path;
        std::vector<std::string> report;
        EXPECT_TRUE(books.back()->check(report)) << path;
        EXPECT_GT(books.back()->position_count(), 0u) << path;
    }
    EXPECT_EQ(read_bytes("original.hjs").size(), 9981628u);
    EXPECT_GE(books[0]->position_count(), 20000u);

    // Two players with the 居飛車 mask never draw a rook swing from the standard book, and have lines to draw.
    const masked_walk walk = walk_masked_book(*books[0], 1, 40);
    EXPECT_EQ(walk.rook_leaving, 0u) << walk.first_leaving;
    EXPECT_GE(walk.positions, 1000u);

#ifdef HAYATEBAN_BOOK_BAD
    // The moves the search found losing are in the book, marked bad.
    std::ifstream bad(HAYATEBAN_BOOK_BAD);
    ASSERT_TRUE(bad) << HAYATEBAN_BOOK_BAD;
    int listed = 0;
    for (std::string text; std::getline(bad, text);) {
        if (text.empty() || text[0] == '#') continue;
        corpus_game game;
        std::string error;
        ASSERT_TRUE(parse_corpus_line("= bad " + text.substr(0, text.find(' ')), game, error)) << error;
        auto board = std::make_unique<shogiban>();
        for (size_t i = 0; i + 1 < game.moves.size(); ++i) board->do_move(csa_text_move(*board, game.moves[i]));
        const move_word last = csa_text_move(*board, game.moves.back());
        joseki_move_pair pair;
        ASSERT_TRUE(books[0]->get_move(board->key(), last, pair)) << text;
        EXPECT_GE(pair.mark, joseki_marked) << text;
        ++listed;
    }
    EXPECT_GT(listed, 0);
#endif

    // Every position of every tenth corpus game: the moves each book holds there are legal, and the style
    // books hold only their style's moves.
    std::ifstream in(HAYATEBAN_BOOK_CORPUS);
    ASSERT_TRUE(in) << HAYATEBAN_BOOK_CORPUS;
    int number = 0, positions = 0;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#' || number++ % 10 != 0) continue;
        corpus_game game;
        std::string error;
        ASSERT_TRUE(parse_corpus_line(text, game, error)) << error;
        auto board = std::make_unique<shogiban>();
        for (const std::string& m : game.moves) {
            for (size_t b = 0; b < books.size(); ++b) {
                std::vector<joseki_move_pair> moves;
                if (!books[b]->find_moves(board->key(), moves)) continue;
                if (b == 0) ++positions;
                for (const joseki_move_pair& p : moves) {
                    EXPECT_TRUE(is_fully_legal(*board, move_body(p.move))) << paths[b] << " line " << number;
                    // The static-rook book holds no ranging-rook side's move and the other way round (a static
                    // side's rook move off its file carries neither flag).
                    if (b == 1 || b == 2) {
                        EXPECT_EQ(p.mark & joseki_flag_mask & (3u - b), 0u) << paths[b] << " line " << number;
                    }
                    if (b == 2) {
                        EXPECT_TRUE(p.mark & 2u) << paths[b] << " line " << number;
                    }
                }
            }
            const move_word w = csa_text_move(*board, m);
            ASSERT_NE(w, 0u);
            board->do_move(w);
        }
    }
    EXPECT_GE(positions, 1000);
}
#endif

}  // namespace
