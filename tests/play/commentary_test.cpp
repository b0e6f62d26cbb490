#include "play/commentary.h"

#include "core/sfen.h"
#include "records/kifu_tree.h"

#include <gtest/gtest.h>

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

TEST_F(CommentaryTest, OpeningTableEitherSideOnce) {
    struct row {
        const char* clip;
        const char* sfen;  // the human to have moved
    };
    // Human first player (engine second to move) and, turned, the human second player.
    const std::vector<row> rows = {
        {"001", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1BR6/LNSGKGSNL w - 2"},
        {"002", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B1R5/LNSGKGSNL w - 2"},
        {"005", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1R5B1/LNSGKGSNL w - 2"},
        {"001", "lnsgkgsnl/6rb1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 3"},
        {"010", "4k4/9/9/9/9/9/9/4G1SK1/5G3 w - 80"},
        {"013", "4k4/9/9/9/9/9/9/7SL/7NK w - 80"},
    };
    for (const row& r : rows) {
        auto b = board_of(r.sfen);
        engine_game g(0, "", "△３四歩");
        use(c_, *b, g);
        queued_.clear();
        SpeakAfterEngineMove(c_);
        EXPECT_EQ(queued_, files{std::string("wav/suzuran/k") + r.clip + ".wav"}) << r.sfen;
        PlayCharacterClip(c_, "reset", true);
    }
    // Once per process: the second time the next matching row, or nothing.
    auto b = board_of(rows[0].sfen);
    engine_game g(0, "", "△３四歩");
    use(c_, *b, g);
    queued_.clear();
    SpeakAfterEngineMove(c_);
    SpeakAfterEngineMove(c_);
    EXPECT_EQ(queued_, files{"wav/suzuran/k001.wav"});
}

// A teaching position: the engine has moved, the human (to move) is expected to play `bm`.
void advise(commentary_context& c, const shogiban& b, std::vector<move_word> expected, int value_human) {
    c.board = &b;
    c.line = {0};
    for (move_word m : expected) c.line.push_back(m);
    c.value = b.side() == FIRST ? value_human : -value_human;
    SpeakAfterMove(c);
}

TEST_F(CommentaryTest, AdviceRules) {
    struct rule_case {
        const char* clip;
        const char* sfen;
        std::vector<move_word> line;
        int value;
    };
    const std::vector<rule_case> cases = {
        // 821: a rook dropped low, on a square the opponent does not reach.
        {"821", "4k4/9/9/9/9/9/9/9/4K4 b R 1", {make_drop(sq(1, 8), ROOK)}, 0},
        // 113: the knight jumps from rank 9, nothing of the opponent near.
        {"113", "4k4/9/9/9/9/9/9/9/1N2K4 b - 1", {make_move(sq(8, 9), sq(7, 7), KNIGHT, false)}, 0},
        // 804: the king leaves 5九 early.
        {"804", "4k4/9/9/9/9/9/9/9/4K4 b - 1", {make_move(sq(5, 9), sq(4, 8), KING, false)}, 0},
        // 814: a lance dropped low behind its own pawn.
        {"814", "4k4/9/9/9/9/8P/9/9/4K4 b L 1", {make_drop(sq(1, 8), LANCE)}, 0},
        // The same with the second player as the human: the board is turned first.
        {"821", "4k4/9/9/9/9/9/9/9/4K4 w r 1", {make_drop(sq(9, 2), ROOK)}, 0},
    };
    for (const rule_case& rc : cases) {
        auto b = board_of(rc.sfen);
        queued_.clear();
        advise(c_, *b, rc.line, rc.value);
        EXPECT_EQ(queued_, files{std::string("wav/suzuran/k") + rc.clip + ".wav"}) << rc.sfen;
        PlayCharacterClip(c_, "reset", true);
    }
    // 814 keeps silent on a file open to the edge.
    auto open = board_of("4k4/9/9/9/9/9/9/9/4K4 b L 1");
    queued_.clear();
    advise(c_, *open, {make_drop(sq(1, 8), LANCE)}, 0);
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
