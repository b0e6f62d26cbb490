#include "play/commentary.h"
#include "play/speech_lines.h"

#include "core/sfen.h"
#include "records/kifu_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

std::unique_ptr<shogiban> board_of(const std::string& sfen) {
    piece_list list;
    int side = 0;
    EXPECT_TRUE(parse_sfen(sfen, list, side)) << sfen;
    auto b = std::make_unique<shogiban>();
    b->set_position(list, side);
    return b;
}

int sq(int file, int rank) { return make_square(file, rank); }

// A program folder whose teacher "suzuran" has every clip and square file, and a context that records the
// queue with the program folder cut off.
class CommentaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/commentary-XXXXXX";
        folder_ = std::string(mkdtemp(pattern)) + "/";
        std::filesystem::create_directories(folder_ + "wav/suzuran");
        for (int f = 1; f <= 9; ++f)
            for (int r = 1; r <= 9; ++r) touch(std::to_string(f * 10 + r));
        for (int n = 1; n <= 999; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "%03d", n);
            for (const char* half : {"", "a", "b"}) touch(std::string("k") + name + half);
        }
        c_.program_folder = folder_;
        c_.style_key = "suzuran";
        c_.voice_folder = "wav/suzuran/";
        c_.queue = [this](const std::string& path) { queued_.push_back(path.substr(folder_.size())); };
        PlayCharacterClip(c_, "reset", true);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void touch(const std::string& name) { std::ofstream(folder_ + "wav/suzuran/" + name + ".wav"); }
    void remove(const std::string& name) { std::filesystem::remove(folder_ + "wav/suzuran/" + name + ".wav"); }

    std::string folder_;
    commentary_context c_;
    std::vector<std::string> queued_;
};

using files = std::vector<std::string>;

TEST_F(CommentaryTest, ClipPlayerRemembersOnceClipsUntilReset) {
    EXPECT_TRUE(PlayCharacterClip(c_, "001", true));
    EXPECT_FALSE(PlayCharacterClip(c_, "001", true));
    EXPECT_TRUE(PlayCharacterClip(c_, "001", false));  // not once: plays again
    remove("k002");
    EXPECT_FALSE(PlayCharacterClip(c_, "002", false));
    EXPECT_TRUE(PlayCharacterClip(c_, "003", false));  // played without once still counts as played
    EXPECT_FALSE(PlayCharacterClip(c_, "003", true));
    EXPECT_TRUE(PlayCharacterClip(c_, "reset", true));
    EXPECT_TRUE(PlayCharacterClip(c_, "001", true));
    EXPECT_EQ(queued_, (files{"wav/suzuran/k001.wav", "wav/suzuran/k001.wav", "wav/suzuran/k003.wav",
                              "wav/suzuran/k001.wav"}));
    QueueWav(c_, "suzuran/s061.wav");  // unchecked
    EXPECT_EQ(queued_.back(), "wav/suzuran/s061.wav");
}

TEST_F(CommentaryTest, ClipWithMoveReadsTheMoveBetweenItsHalves) {
    SpeakClipWithMove(c_, "306", "▲７六歩");
    EXPECT_EQ(queued_, (files{"wav/suzuran/k306a.wav", "wav/suzuran/76.wav", "wav/suzuran/kind14.wav",
                              "wav/suzuran/k306b.wav"}));
    queued_.clear();
    remove("k306a");
    SpeakClipWithMove(c_, "306", "▲７六歩");
    EXPECT_TRUE(queued_.empty());
}

// What a speaker says is shown as well as heard: a clip's line, a clip read around a move as one sentence, and a
// line whose wav was never made (no espeak-ng) still said; a clip with neither plays and says nothing.
TEST_F(CommentaryTest, SpeakersSayTheirLinesWithOrWithoutTheirVoices) {
    std::ofstream(folder_ + "wav/suzuran/lines.txt") << "k020\tいい手ですね。\nk306a\tここは\nk306b\tがよかったです。\n"
                                                      << "k118\t香車を使う手がありそうです。\n";
    std::vector<std::string> said;
    c_.say = [&](const std::string& words) { said.push_back(words); };
    EXPECT_TRUE(PlayCharacterClip(c_, "020", false));
    SpeakClipWithMove(c_, "306", "▲７六歩");
    remove("k118");
    c_.line = {make_move(sq(1, 9), sq(1, 5), LANCE, false)};
    SpeakMisc(c_);
    remove("k021");
    EXPECT_FALSE(PlayCharacterClip(c_, "021", false));
    EXPECT_EQ(said, (files{"いい手ですね。", "ここは▲７六歩がよかったです。", "香車を使う手がありそうです。"}));
    EXPECT_EQ(std::count(queued_.begin(), queued_.end(), "wav/suzuran/k118.wav"), 0);
    EXPECT_EQ(SpeechText("toku", "いい手じゃのう。"), "徳じい「いい手じゃのう。」");
    EXPECT_EQ(SpeechText("suzuran", "はい。"), "清瀬沙耶「はい。」");
    EXPECT_EQ(SpeechText("", "はい。"), "はい。");
}

TEST(BoardTurning, RotateBoardAndMoveRoundTrip) {
    const std::string sfen = "lnsgk2nl/1r4gs1/p1pppp1pp/6p2/1p5P1/2P6/PP1PPPP1P/1SG4R1/LN2KGSNL b Bb 13";
    auto b = board_of(sfen);
    auto turned = board_of(sfen);
    RotateBoard(*turned);
    EXPECT_EQ(turned->side(), SECOND);
    EXPECT_EQ(turned->kind_at(sq(8, 2)), ROOK);  // the first player's rook from 2八
    EXPECT_EQ(turned->occupant(sq(8, 2)), 2);
    EXPECT_EQ(turned->hand_count(SECOND, H_BISHOP), 1);
    RotateBoard(*turned);
    EXPECT_EQ(to_sfen(*turned).substr(0, to_sfen(*turned).rfind(' ')), to_sfen(*b).substr(0, to_sfen(*b).rfind(' ')));

    for (move_word m : {make_move(sq(7, 7), sq(7, 6), PAWN, false), make_move(sq(2, 4), sq(2, 2), HORSE, true),
                        make_drop(sq(5, 5), BISHOP), move_word(0)}) {
        EXPECT_EQ(RotateMove(RotateMove(m)), m);
        if (m) {
            EXPECT_EQ(move_to(RotateMove(m)), 180 - move_to(m));
        }
    }
    EXPECT_EQ(RotateMove(with_cost(make_drop(sq(5, 5), PAWN), 7)), make_drop(sq(5, 5), PAWN));
}

TEST_F(CommentaryTest, HintNamesThePieceOfTheFirstMove) {
    c_.line = {make_drop(sq(5, 5), PAWN)};
    SpeakMisc(c_);
    c_.line = {make_move(sq(2, 8), sq(2, 3), DRAGON, true)};
    SpeakMisc(c_);
    c_.line = {};
    SpeakMisc(c_);
    EXPECT_EQ(queued_, (files{"wav/suzuran/k117.wav", "wav/suzuran/k130.wav"}));
}

// The record of a game the engine (first player) leads: root, the engine's move with its stored value and
// expected reply, the human's reply.
struct engine_game {
    kifu_tree record;
    kifu_node* current = nullptr;
    engine_game(int stored, const std::string& predicted, const std::string& played) {
        kifu_node_data engine;
        engine.kind = node_move;
        engine.notation = "▲２六歩";
        engine.evals[0].value = stored;
        if (!predicted.empty()) engine.evals[0].pv = {predicted};
        kifu_node* n1 = record.root().add_child(engine, true);
        kifu_node_data human;
        human.kind = node_move;
        human.notation = played;
        current = n1->add_child(human, true);
    }
};

void use(commentary_context& c, const shogiban& b, engine_game& g) {
    c.board = &b;
    c.record = &g.record;
    c.current = g.current;
}

TEST_F(CommentaryTest, EngineMoveDropOfExactlyMIsADrop) {
    // Start position with the engine (first player) to move: phase 0, M = 100. The human is second.
    auto b = board_of("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    engine_game g(0, "△８四歩", "△３四歩");
    use(c_, *b, g);
    c_.book_comment = "パス";
    c_.value = 100;  // the human's side: -100 = E - M
    SpeakAfterEngineMove(c_);
    EXPECT_EQ(queued_, (files{"wav/suzuran/k303.wav", "wav/suzuran/blank.wav", "wav/suzuran/blank.wav",
                              "wav/suzuran/k306a.wav", "wav/suzuran/84.wav", "wav/suzuran/kind14.wav",
                              "wav/suzuran/k306b.wav"}));

    queued_.clear();
    c_.value = 99;  // a smaller drop is no drop; no gain either
    SpeakAfterEngineMove(c_);
    EXPECT_TRUE(queued_.empty());

    queued_.clear();
    c_.value = 250;  // -250: between 2M and 3M
    SpeakAfterEngineMove(c_);
    ASSERT_FALSE(queued_.empty());
    EXPECT_EQ(queued_.front(), "wav/suzuran/k304.wav");

    queued_.clear();
    c_.value = 300;  // -300 = E - 3M, the position even: 301 and its move
    SpeakAfterEngineMove(c_);
    EXPECT_EQ(queued_, (files{"wav/suzuran/k301a.wav", "wav/suzuran/84.wav", "wav/suzuran/kind14.wav",
                              "wav/suzuran/k301b.wav"}));

    queued_.clear();
    c_.book_comment = "△８四歩";  // the book had a move: 302 reads the book's move
    c_.value = 150;
    SpeakAfterEngineMove(c_);
    EXPECT_EQ(queued_, (files{"wav/suzuran/k302a.wav", "wav/suzuran/84.wav", "wav/suzuran/kind14.wav",
                              "wav/suzuran/k302b.wav"}));
}

TEST_F(CommentaryTest, EngineMoveGainsAndPredictedMoves) {
    auto b = board_of("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    engine_game g(0, "△８四歩", "△３四歩");
    use(c_, *b, g);
    c_.book_comment = "パス";
    c_.value = -200;  // V = E + 2M
    SpeakAfterEngineMove(c_);
    EXPECT_EQ(queued_, (files{"wav/suzuran/k201a.wav", "wav/suzuran/84.wav", "wav/suzuran/kind14.wav",
                              "wav/suzuran/k201b.wav"}));
    queued_.clear();
    c_.value = -150;  // E + M <= V < E + 2M: one of 020..030, once
    SpeakAfterEngineMove(c_);
    ASSERT_EQ(queued_.size(), 1u);
    const int r = std::stoi(queued_[0].substr(std::string("wav/suzuran/k").size(), 3));
    EXPECT_GE(r, 20);
    EXPECT_LE(r, 30);
    queued_.clear();
    c_.value = -50;
    c_.book_comment = "△３四歩";
    SpeakAfterEngineMove(c_);
    EXPECT_EQ(queued_, (files{"wav/suzuran/k040.wav"}));

    // The human played the predicted move, or nothing was predicted: the opening table alone, where the start
    // position matches no row.
    for (const auto& [predicted, played] : {std::pair<std::string, std::string>{"△３四歩", "△３四歩"}, {"", "△３四歩"}}) {
        engine_game same(0, predicted, played);
        use(c_, *b, same);
        c_.value = -5000;
        queued_.clear();
        SpeakAfterEngineMove(c_);
        EXPECT_TRUE(queued_.empty()) << predicted;
    }
}

// A position from placed pieces (square as file * 10 + rank, SFEN letters: upper case the first player's)
// and hands; the kings stand on 5九 and 5一 unless placed. `turned` gives the same position seen from the
// other side: every square at 180 degrees and the owners exchanged.
struct placed {
    int square;
    char piece;
};
std::string position(std::vector<placed> pieces, const std::string& hand, char side, bool turned = false) {
    bool own_king = false, their_king = false;
    for (const placed& p : pieces) {
        own_king = own_king || p.piece == 'K';
        their_king = their_king || p.piece == 'k';
    }
    if (!own_king) pieces.push_back({59, 'K'});
    if (!their_king) pieces.push_back({51, 'k'});
    const auto swap_case = [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    };
    char grid[10][10] = {};
    for (const placed& p : pieces) {
        int f = p.square / 10, r = p.square % 10;
        char c = p.piece;
        if (turned) {
            f = 10 - f;
            r = 10 - r;
            c = swap_case(c);
        }
        grid[r][f] = c;
    }
    std::string sfen;
    for (int r = 1; r <= 9; ++r) {
        int empty = 0;
        for (int f = 9; f >= 1; --f) {
            if (!grid[r][f]) {
                ++empty;
                continue;
            }
            if (empty) sfen += std::to_string(empty);
            empty = 0;
            sfen += grid[r][f];
        }
        if (empty) sfen += std::to_string(empty);
        if (r < 9) sfen += '/';
    }
    std::string h = hand;
    if (turned) {
        for (char& c : h) c = swap_case(c);
        side = side == 'b' ? 'w' : 'b';
    }
    return sfen + " " + side + " " + (h.empty() ? "-" : h) + " 1";
}

move_word mv(int from, int to, int kind, bool promotes = false) {
    return make_move(sq(from / 10, from % 10), sq(to / 10, to % 10), kind, promotes);
}
move_word drop(int to, int kind) { return make_drop(sq(to / 10, to % 10), kind); }

TEST_F(CommentaryTest, OpeningTableOneRowEachWithTheEngineOnEitherSide) {
    struct row {
        const char* clip;
        std::vector<placed> pieces;
        std::string hand;
    };
    const std::vector<row> rows = {
        {"001", {{78, 'R'}}, ""},
        {"002", {{68, 'R'}}, ""},
        {"003", {{58, 'R'}}, ""},
        {"004", {{76, 'R'}, {77, 'N'}, {97, 'B'}}, ""},
        {"005", {{88, 'R'}}, ""},
        {"006", {{78, 'G'}, {77, 'S'}, {67, 'G'}}, ""},
        {"007", {{78, 'G'}, {77, 'S'}}, "Bb"},
        {"008", {{78, 'G'}, {26, 'R'}}, "P"},
        {"009", {{34, 'R'}, {86, 'r'}}, "3P"},
        {"010", {{38, 'S'}, {49, 'G'}, {58, 'G'}, {28, 'K'}}, ""},
        {"011", {{38, 'S'}, {49, 'G'}, {47, 'G'}, {28, 'K'}}, ""},
        {"012", {{27, 'S'}, {38, 'G'}, {47, 'G'}, {28, 'K'}}, ""},
        {"013", {{18, 'L'}, {29, 'N'}, {28, 'S'}, {19, 'K'}}, ""},
        {"014", {{67, 'S'}, {78, 'G'}, {58, 'G'}, {69, 'K'}}, ""},
        {"015", {{88, 'B'}, {78, 'K'}, {58, 'G'}}, ""},
        {"016", {{78, 'S'}, {87, 'K'}, {69, 'G'}}, ""},
        {"017", {{78, 'G'}, {79, 'S'}, {59, 'G'}, {48, 'S'}, {69, 'K'}}, ""},
        {"018", {{78, 'G'}, {58, 'K'}}, ""},
        {"019", {{78, 'K'}, {68, 'S'}, {79, 'G'}}, ""},
    };
    for (bool engine_first : {false, true}) {
        for (const row& r : rows) {
            // The human has just moved: the engine is to move.
            const std::string sfen = position(r.pieces, r.hand, 'w', engine_first);
            auto b = board_of(sfen);
            engine_game g(0, "", engine_first ? "△３四歩" : "▲７六歩");
            use(c_, *b, g);
            queued_.clear();
            SpeakAfterEngineMove(c_);
            EXPECT_EQ(queued_, files{std::string("wav/suzuran/k") + r.clip + ".wav"})
                << sfen << " phase " << b->eval.phase();
        }
        PlayCharacterClip(c_, "reset", true);
    }
    // A shape that shows too late in the game: a row with a phase limit stays silent.
    auto late = board_of(position({{78, 'R'}}, "rggss", 'w'));
    ASSERT_GE(late->eval.phase(), 10);
    engine_game g(0, "", "▲７六歩");
    use(c_, *late, g);
    queued_.clear();
    SpeakAfterEngineMove(c_);
    EXPECT_TRUE(queued_.empty());
}

TEST_F(CommentaryTest, OpeningCommentsPlayOncePerProcess) {
    auto b = board_of(position({{78, 'R'}, {58, 'G'}, {49, 'G'}, {38, 'S'}, {28, 'K'}}, "", 'w'));
    engine_game g(0, "", "▲７六歩");
    use(c_, *b, g);
    for (int i = 0; i < 3; ++i) SpeakAfterEngineMove(c_);
    // 001 once, then the next row that holds (010), then nothing.
    EXPECT_EQ(queued_, (files{"wav/suzuran/k001.wav", "wav/suzuran/k010.wav"}));
    remove("k001");
    PlayCharacterClip(c_, "reset", true);
    queued_.clear();
    SpeakAfterEngineMove(c_);
    EXPECT_EQ(queued_, files{"wav/suzuran/k010.wav"}) << "a row without its file lets the next one speak";
}

// A teaching position: the engine has moved, the human (to move) is expected to play expected[0].
void advise(commentary_context& c, const shogiban& b, std::vector<move_word> expected, int value_human,
            move_word engine_move = 0) {
    c.board = &b;
    c.line = {0};
    for (move_word m : expected) c.line.push_back(m);
    c.value = b.side() == FIRST ? value_human : -value_human;
    c.last_move = engine_move;
    SpeakAfterMove(c);
}

TEST_F(CommentaryTest, EachAdviceRuleFiresItsClip) {
    struct rule_case {
        const char* clip;
        std::vector<placed> pieces;
        std::string hand;
        std::vector<move_word> line;  // the human's expected move first
        int value = 0;
        move_word engine_move = 0;
    };
    const std::string deep = "rggss";  // the opponent's hand: far into the game (phase above 80)
    const std::vector<rule_case> cases = {
        // Rooks face each other on the 2-file, the opponent's defended by its gold.
        {"109", {{25, 'R'}, {23, 'r'}, {22, 'g'}}, "", {mv(59, 68, KING)}},
        // The rook wins a lone silver and the opponent has nothing better than a king step.
        {"823", {{28, 'R'}, {23, 's'}}, "", {mv(28, 23, ROOK), mv(51, 41, KING)}, 100},
        {"106", {{28, 'R'}}, "rgg", {mv(28, 26, ROOK)}},
        {"116", {{28, 'R'}, {27, 'P'}}, "rg", {mv(27, 26, PAWN)}},
        {"115", {{88, 'B'}, {77, 'P'}}, "rg", {mv(77, 76, PAWN)}},
        {"113", {{89, 'N'}}, "", {mv(89, 77, KNIGHT)}},
        {"114", {{98, 'S'}}, "", {mv(98, 97, SILVER)}},
        {"810", {{24, 'S'}}, "", {mv(24, 23, SILVER)}},
        {"802", {{57, 'K'}, {38, 'G'}, {19, 'r'}}, "P", {drop(39, PAWN)}},
        // Checked by a rook on the file: a pawn between draws the rook next to the king.
        {"807", {{55, 'r'}}, "P", {drop(57, PAWN), mv(55, 57, ROOK)}},
        {"816", {{23, 's'}, {33, 'g'}}, "P", {drop(24, PAWN)}},
        {"817", {{28, 'R'}, {23, 'b'}, {32, 's'}}, "", {mv(28, 23, ROOK), mv(32, 23, SILVER)}},
        {"819", {{12, 'k'}, {17, 'P'}}, "", {mv(17, 16, PAWN)}},
        {"821", {}, "R", {drop(18, ROOK)}},
        {"814", {{16, 'P'}}, "L", {drop(18, LANCE)}},
        {"811", {{25, 'n'}}, "S", {drop(26, SILVER)}, 0, drop(25, KNIGHT)},
        {"804", {}, "", {mv(59, 48, KING)}},
        {"822", {}, "GS", {drop(42, SILVER), mv(51, 42, KING), drop(52, GOLD)}, 99995},
        {"818", {{64, 's'}}, "B", {drop(19, BISHOP)}},
        {"809", {{52, 'k'}}, "G" + deep, {drop(51, GOLD), mv(52, 51, KING)}, 2000},
        {"101", {{23, 'g'}}, "P", {drop(24, PAWN)}},
        {"808", {{25, 'P'}, {23, 'p'}}, "", {mv(25, 24, PAWN), mv(23, 24, PAWN), mv(59, 48, KING)}},
        {"108", {{25, 'P'}, {23, 'p'}, {35, 'S'}}, "", {mv(25, 24, PAWN), mv(23, 24, PAWN), mv(35, 24, SILVER)}},
        {"801", {}, deep, {mv(59, 48, KING)}, 100},
        {"803", {{11, 'k'}}, "P", {drop(54, PAWN), mv(11, 12, KING), mv(54, 53, TOKIN, true)}},
        // A gold dropped in front of the king, held by the pawn: mate, found by df-pn.
        {"102", {{53, 'P'}}, "G", {drop(52, GOLD)}, 99995},
        {"105", {{16, 'P'}, {11, 'l'}}, "", {mv(16, 15, PAWN)}, 400},
        {"107", {{69, 'G'}, {25, 'P'}, {24, 's'}}, "", {mv(69, 78, GOLD)}, 0, mv(23, 24, SILVER)},
        {"505", {{58, 'G'}, {56, 'p'}}, "", {mv(58, 57, GOLD)}, 600},
        // The rook comes to bear on a loose silver.
        {"103", {{85, 'R'}, {33, 's'}}, "rg", {mv(85, 35, ROOK)}},
    };
    ASSERT_EQ(cases.size(), 30u);
    for (bool human_second : {false, true}) {
        for (const rule_case& rc : cases) {
            const std::string sfen = position(rc.pieces, rc.hand, 'b', human_second);
            auto b = board_of(sfen);
            std::vector<move_word> line = rc.line;
            if (human_second)
                for (move_word& m : line) m = RotateMove(m);
            queued_.clear();
            advise(c_, *b, line, rc.value, human_second ? RotateMove(rc.engine_move) : rc.engine_move);
            EXPECT_EQ(queued_, files{std::string("wav/suzuran/k") + rc.clip + ".wav"})
                << sfen << " phase " << b->eval.phase();
        }
        PlayCharacterClip(c_, "reset", true);
    }
    // 814 keeps silent on a file open to the edge.
    auto open = board_of(position({}, "L", 'b'));
    queued_.clear();
    advise(c_, *open, {drop(18, LANCE)}, 0);
    EXPECT_TRUE(queued_.empty());
}

TEST_F(CommentaryTest, EarlierRuleFirstAndTheLaterWhenItsFileIsMissing) {
    // A rook dropped where the opponent's gold takes it at a loss: rule 821 and, later, 505.
    auto b = board_of("4k4/9/9/9/9/9/4g4/9/4K4 b R 1");
    const move_word bm = make_drop(sq(5, 8), ROOK);
    advise(c_, *b, {bm}, 600);
    EXPECT_EQ(queued_, files{"wav/suzuran/k821.wav"});
    queued_.clear();
    remove("k821");
    advise(c_, *b, {bm}, 600);
    EXPECT_EQ(queued_, files{"wav/suzuran/k505.wav"});
}

TEST_F(CommentaryTest, IllegalExpectedReplyPlaysNothing) {
    auto b = board_of("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    advise(c_, *b, {make_drop(sq(1, 8), ROOK)}, 0);  // no rook in hand
    EXPECT_TRUE(queued_.empty());
    c_.line = {0};
    SpeakAfterMove(c_);  // fewer than two moves
    EXPECT_TRUE(queued_.empty());
}

// A record of a finished game: the human (first) and the opponent alternate; each opponent node stores its
// value from the first player's side.
struct finished_game {
    kifu_tree record;
    finished_game(const std::vector<std::pair<std::string, int>>& moves) {
        kifu_node* n = &record.root();
        for (const auto& [human, value] : moves) {
            kifu_node_data h;
            h.kind = node_move;
            h.notation = human;
            n = n->add_child(h, true);
            kifu_node_data o;
            o.kind = node_move;
            o.notation = "△１四歩";
            o.evals[0].value = value;
            o.evals[0].pv = {"▲９六歩"};
            n = n->add_child(o, true);
        }
        kifu_node_data end = kifu_node_data::set_result(node_result, result_resign);
        n->add_child(end, true);
    }
};

TEST_F(CommentaryTest, GameEnd) {
    c_.first_is_human = true;
    {
        // Never more than 1000 either way: nothing.
        finished_game g({{"▲７六歩", 0}, {"▲２六歩", 300}, {"▲２五歩", -200}, {"▲２四歩", 900}});
        c_.record = &g.record;
        SpeakGameEnd(c_);
        EXPECT_TRUE(queued_.empty());
    }
    {
        // Won after -1600: 903 with the move that turned it, though it came early.
        finished_game g({{"▲７六歩", 0}, {"▲２六歩", -1600}, {"▲２五歩", -500}, {"▲３三角成", 1200},
                         {"▲５五角", 2000}});
        c_.record = &g.record;
        SpeakGameEnd(c_);
        EXPECT_EQ(queued_, (files{"wav/suzuran/k903a.wav", "wav/suzuran/33.wav", "wav/suzuran/kind04.wav",
                                  "wav/suzuran/naru.wav", "wav/suzuran/k903b.wav"}));
    }
    queued_.clear();
    {
        // Ahead, behind, ahead again: 911.
        finished_game g({{"▲７六歩", 0}, {"▲２六歩", 1200}, {"▲２五歩", -1200}, {"▲２四歩", 1500}});
        c_.record = &g.record;
        SpeakGameEnd(c_);
        EXPECT_EQ(queued_, (files{"wav/suzuran/k911a.wav", "wav/suzuran/24.wav", "wav/suzuran/kind14.wav",
                                  "wav/suzuran/k911b.wav"}));
    }
    queued_.clear();
    {
        // Lost after leading by 800: 907 with the worst move; a recapture gets its square in front.
        finished_game g({{"▲７六歩", 0}, {"▲２六歩", 800}, {"▲２四歩", 600}, {"▲同　歩", -1500}});
        c_.record = &g.record;
        SpeakGameEnd(c_);
        EXPECT_EQ(queued_, (files{"wav/suzuran/k907a.wav", "wav/suzuran/24.wav", "wav/suzuran/onajiku.wav",
                                  "wav/suzuran/kind14.wav", "wav/suzuran/k907b.wav"}));
    }
}

}  // namespace
