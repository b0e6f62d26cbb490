// A wrong answer is met with the reply that refutes it before the explanation: the next-move problems' reply
// from our engine, the mate problems' from the defence played.
#include "training/wrong_answer.h"

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "records/kifu_position.h"
#include "records/kifu_tree.h"
#include "search/searcher.h"

#include "support/random_games.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

shogiban board_of(const char* sfen) {
    piece_list list;
    int side = FIRST;
    EXPECT_TRUE(parse_sfen(sfen, list, side));
    return shogiban(list, side);
}

// A record of the USI line from the position, the explanation as its root comment.
kifu_tree record_of(const char* sfen, const char* moves, const std::string& comment = {}) {
    piece_list list;
    int side = FIRST;
    EXPECT_TRUE(parse_sfen(sfen, list, side));
    kifu_tree tree;
    tree.reset(list, side);
    tree.root().comment = comment;
    kifu_position position(tree);
    shogiban board(list, side);
    kifu_node* node = &tree.root();
    std::istringstream in(moves);
    for (std::string text; in >> text;) {
        const move_word m = legal_usi_move(board, text);
        EXPECT_NE(m, 0u) << text;
        kifu_node* child = node->add_child(kifu_node_data::from_move(m, position), true);
        position.make_move(*child);
        board.do_move(m);
        node = child;
    }
    return tree;
}

// Only what the board bears out is said of the engine's reply, with no value: a capture (同 where it retakes) or a
// mate; a quiet reply says nothing, and a reply the explanation already gives to the move is not said twice.
TEST(WrongAnswer, ANextMoveIsMetOnlyByAReplyTheBoardBearsOut) {
    Searcher searcher(1u << 16);
    const char* after_pawns = "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3";
    struct reply_case {
        const char* shows;
        const char* sfen;
        const char* played;
        const char* explanation;
        const char* text;
    } cases[] = {
        {"a piece left to be taken back", after_pawns, "8h2b+", "正解は▲２六歩です。",
         "▲２二角成には△同銀と取られます。\n正解は▲２六歩です。"},
        {"the explanation's own reply to the move stands alone", after_pawns, "8h2b+",
         "次善の▲２二角成には△同銀と返されます。", "次善の▲２二角成には△同銀と返されます。"},
        {"a quiet reply: the explanation alone", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
         "6i5h", "正解の▲７六歩は角道を開ける手です。", "正解の▲７六歩は角道を開ける手です。"},
        {"a move that allows a mate", "4k4/9/9/9/9/9/P7p/9/8K b g 1", "9g9f", "",
         "▲９六歩には△１八金と返されて詰まされます。"},
        {"a move that leaves no reply", "4k4/9/4G4/9/9/9/9/9/4K4 b G 1", "G*5b", "解説", "解説"},
    };
    for (const reply_case& c : cases) {
        shogiban board = board_of(c.sfen);
        EXPECT_EQ(WrongNextMoveText(searcher, board, legal_usi_move(board, c.played), c.explanation), c.text)
            << c.shows;
    }
    // The record's last move meets the same reply.
    EXPECT_EQ(WrongLastMoveText(searcher, record_of(after_pawns, "8h2b+"), {}), "▲２二角成には△同銀と取られます。");
}

// The replies a text names: each "X には Y と" as "X:Y".
std::vector<std::string> replies_named(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = text.find("には"); at != std::string::npos; at = text.find("には", at + 1)) {
        const std::size_t start = text.rfind("。", at);
        const std::size_t line = text.rfind('\n', at);
        std::size_t from = start == std::string::npos ? 0 : start + std::string("。").size();
        if (line != std::string::npos && line + 1 > from)
            from = line + 1;
        const std::size_t end = text.find("と", at);
        out.push_back(text.substr(from, at - from) + ":" + text.substr(at + 6, end - at - 6));
    }
    return out;
}

// One reply a box: the reply the verdict names to the move played is the only one the text names, the explanation
// that follows keeping none to another move; a reply judged when the problem was made is the one said.
TEST(WrongAnswer, ABoxNamesOneReplyAndItIsThePlayedMoves) {
    Searcher searcher(1u << 16);
    const char* after_pawns = "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3";
    // The battle's layout: the answer, the second move, then its refutation and what that reply does.
    const std::string battle = "正解の▲２六歩は飛車先を伸ばす手です。\n次善の▲６八銀ではおよそ-50点です。\n"
                               "▲６八銀には△２二角成と返されます。この手は角を取ります。";
    shogiban board = board_of(after_pawns);
    const move_word wrong = legal_usi_move(board, "6i5h");
    struct box_case {
        const char* shows;
        const char* played;
        std::string explanation;
        WrongMoveTexts judged;
        const char* text;
        const char* reply;  // "" for none
    } cases[] = {
        {"the engine's capture, the explanation's reply to the second move dropped", "8h2b+", battle, {},
         "▲２二角成には△同銀と取られます。\n正解の▲２六歩は飛車先を伸ばす手です。\n次善の▲６八銀ではおよそ-50点です。",
         "▲２二角成:△同銀"},
        {"a judged text for the move", "6i5h", battle, {{wrong, "▲５八金左には△２二角成と返されます。"}},
         "▲５八金左には△２二角成と返されます。\n正解の▲２六歩は飛車先を伸ばす手です。\n次善の▲６八銀ではおよそ-50点です。",
         "▲５八金左:△２二角成"},
        {"the second move itself: the explanation alone", "7i6h", battle, {{wrong, "unused"}}, battle.c_str(),
         "▲６八銀:△２二角成"},
        {"the quiz's sentence form", "8h2b+", "正解は▲２六歩です。▲６八銀には△２二角成と返され、角を取られます。▲２六歩と指した後の形勢はほぼ互角です。",
         {}, "▲２二角成には△同銀と取られます。\n正解は▲２六歩です。▲２六歩と指した後の形勢はほぼ互角です。", "▲２二角成:△同銀"},
    };
    for (const box_case& c : cases) {
        shogiban at = board_of(after_pawns);
        const std::string text = WrongNextMoveText(searcher, at, legal_usi_move(at, c.played), c.explanation, 600, c.judged);
        EXPECT_EQ(text, c.text) << c.shows;
        const std::vector<std::string> named = replies_named(text);
        EXPECT_EQ(named.size(), std::string(c.reply).empty() ? 0u : 1u) << c.shows << ": " << text;
        if (!named.empty()) {
            EXPECT_EQ(named[0], c.reply) << c.shows;
        }
    }
}

// The mate problems' wrong lines: the move that lets the king out and the reply that escapes, each proved by
// df-pn, then the explanation or the answer's line; nothing of the answer where it is not to be shown.
TEST(WrongAnswer, AMateProblemShowsTheEscapeThenTheExplanation) {
    // ▲５一龍△６一銀▲６二金打 mates in 3.
    const char* problem = "1nk1g4/1ns6/2pp+R4/9/9/9/9/9/9 b Pr2b3g3s2n4l15p 1";
    const shogiban before = board_of(problem);
    const std::vector<move_word> answer = RecordLineFrom(record_of(problem, "5c5a 7b6a G*6b"));
    const std::string explanation = "正解手順は ▲５一龍△６一銀▲６二金 まで、3手詰です。";
    struct wrong_case {
        const char* shows;
        const char* played;
        bool answer_shown;
        bool explained;
        const char* text;
    } cases[] = {
        {"a check answered by a capture that leaves no mate", "5c5a 7b6a 5a6a 7a6a", true, true,
         "▲６一龍には△同玉と取られて詰みません。\n正解手順は ▲５一龍△６一銀▲６二金 まで、3手詰です。"},
        {"right moves, then one that gives no check: the king's escape found, then the answer's line",
         "5c5a 7b6a 5a4a", true, false,
         "▲４一龍は王手ではないので、△６二玉と逃げられて詰みません。\n正解手順は ▲５一龍△６一銀▲６二金 まで、3手詰です。"},
        {"the dojo keeps its answer back", "5c5b", false, false, "▲５二龍は王手ではないので、△同金と取られて詰みません。"},
        {"a check the line ends on: a reply found", "5c6b", true, true,
         "▲６二龍には△同玉と取られて詰みません。\n正解手順は ▲５一龍△６一銀▲６二金 まで、3手詰です。"},
        {"a line left on the answer: the explanation alone", "5c5a 7b6a", true, true, "正解手順は ▲５一龍△６一銀▲６二金 まで、3手詰です。"},
    };
    for (const wrong_case& c : cases) {
        const std::vector<move_word> played = RecordLineFrom(record_of(problem, c.played));
        EXPECT_EQ(WrongMateText(before, played, c.answer_shown ? answer : std::vector<move_word>{},
                                c.explained ? explanation : std::string()),
                  c.text)
            << c.shows;
    }
}

} // namespace
