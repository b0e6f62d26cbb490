// Position files: move codes, round trips, and refusal of damaged files with the offset of the damage.
#include <gtest/gtest.h>

#include "core/sfen.h"
#include "learn/position_file.h"

namespace {

// Five plies with one score each, chosen to cover the kinds of stored score: none, plain values of
// both signs, a mate score, and 99999, which is cut down to the largest plain score.
position_game sample_game() {
    position_game g;
    g.result = second_won;
    g.teacher[0] = 1;
    g.teacher[1] = 2;
    for (const char* m : {"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"}) g.moves.push_back(encode_usi_move(m));
    g.scores = {kNoScore, 35, -120, stored_score(true, -7), stored_score(false, 99999)};
    return g;
}

TEST(PositionFile, MoveCodesRoundTripAndRejectBadText) {
    for (const char* m : {"7g7f", "1a1b", "9i9h", "2b3a+", "8h2b+", "P*5e", "R*1a", "L*9i"}) {
        const std::uint16_t code = encode_usi_move(m);
        ASSERT_NE(code, 0xffff) << m;
        EXPECT_EQ(decode_usi_move(code), m);
    }
    // The cases are an empty and a cut-off text, file 0, rank j, a dropped king, a drop that
    // promotes, a wrong suffix and text after the promotion sign. The code 0xffff marks refusal,
    // so it must not stand for a move, and it decodes to an empty text.
    for (const char* bad : {"", "7g7", "0g7f", "7j7f", "K*5e", "P*5e+", "7g7f=", "7g7f+x"})
        EXPECT_EQ(encode_usi_move(bad), 0xffff) << bad;
    EXPECT_EQ(decode_usi_move(0xffff), "");
    EXPECT_EQ(stored_score(true, 3), kMateScore - 3);
    // The sign tells who mates and a shorter mate lies further from zero: mate in 1 against is
    // -31999, mate in 7 against is -31993.
    EXPECT_EQ(stored_score(true, -1), -(kMateScore - 1));
    EXPECT_EQ(stored_score(false, -40000), -kMaxStoredCp);
}

TEST(PositionFile, GamesRoundTripAndReplay) {
    const std::vector<position_game> games = {sample_game(), position_game{}};
    const std::string bytes = encode_position_file(games);
    // An 8-byte file mark, then per game an 8-byte header and 4 bytes per ply. The game without
    // moves is a bare header, which gives 44 bytes, and it starts at offset 36.
    EXPECT_EQ(bytes.size(), 8u + 8 + 5 * 4 + 8);
    std::vector<position_game> back;
    std::string error;
    ASSERT_TRUE(decode_position_file(bytes, back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].moves, games[0].moves);
    EXPECT_EQ(back[0].scores, games[0].scores);
    EXPECT_EQ(back[0].result, second_won);
    EXPECT_EQ(back[0].teacher[1], 2);
    EXPECT_EQ(back[1].offset, 8u + 8 + 20);
    std::vector<std::string> seen;
    // The visitor sees the position before the move of that ply is played, so ply 0 shows the
    // starting position.
    ASSERT_TRUE(replay_game(back[0], [&](shogiban& b, int ply, std::int16_t score) {
        seen.push_back(std::to_string(ply) + " " + std::to_string(score) + " " + to_sfen(b).substr(0, 20));
    }, error)) << error;
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "0 -32768 lnsgkgsnl/1r5b1/pppp");
    EXPECT_EQ(seen[3].substr(0, 9), "3 -31993 ");
    EXPECT_EQ(seen[4].substr(0, 8), "4 30000 ");
}

TEST(PositionFile, DamagedFilesAreRefusedWithTheOffset) {
    // Two equal games of 28 bytes start at offsets 8 and 36, so the file has 64 bytes. Cutting 3
    // bytes leaves 17 of the second game's 20 ply bytes, which makes 4 whole plies.
    const std::string good = encode_position_file({sample_game(), sample_game()});
    struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"other version", "HBPOS002" + good.substr(8), "offset 0: not a position file"},
        {"cut in a game", good.substr(0, good.size() - 3), "offset 44: truncated game: 5 plies announced, 4 present"},
        {"cut in a header", good.substr(0, 8 + 28 + 5), "offset 36: truncated game header"},
        {"bad result", good.substr(0, 37) + '\x07' + good.substr(38), "offset 37: bad result 7"},
        {"no game mark", good.substr(0, 36) + 'X' + good.substr(37), "offset 36: game header expected"},
        {"bad move code", good.substr(0, 16) + "\xff\xff" + good.substr(18), "offset 16: bad move code"},
    };
    for (const auto& c : cases) {
        // Starts with one game in the list so that the check for an empty list means something.
        // Games decoded before the damage must be dropped as well.
        std::vector<position_game> games = {position_game{}};
        std::string error;
        EXPECT_FALSE(decode_position_file(c.bytes, games, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(games.empty()) << c.what;
    }
    // A move that is well formed but not legal is found when the game is replayed.
    position_game g = sample_game();
    // Index 3 lies at offset 16 + 3 * 4 = 28. The message counts plies from 1 and so says ply 4,
    // while the visitor has run for plies 0 to 2 only.
    g.moves[3] = encode_usi_move("5a5c");
    std::string bytes = encode_position_file({g});
    std::vector<position_game> games;
    std::string error;
    ASSERT_TRUE(decode_position_file(bytes, games, error));
    int visited = 0;
    EXPECT_FALSE(replay_game(games[0], [&](shogiban&, int, std::int16_t) { ++visited; }, error));
    EXPECT_EQ(error, "offset 28: illegal move 5a5c at ply 4");
    EXPECT_EQ(visited, 3);
}

}  // namespace
