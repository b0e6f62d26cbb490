// The link under damaged lines: 10^4 lines mutated from valid ones (bit flips, cuts, inserts, CR/LF/NUL, long
// lines, CP932 bytes) go through the framer, the reader and the rules into a controller's game, on the link's
// turn and on the local side's. Nothing crashes, no move is made out of turn, every move made is legal and the
// link side's, and a valid line afterwards is still made. The counts are printed for the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "link_harness.h"
#include "records/csa_filter.h"

namespace {

constexpr int kLines = 10000;

class Fuzzer {
public:
    explicit Fuzzer(std::uint32_t seed) : rng_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string Mutate(std::string line) {
        static const char* const cp932[] = {"\x82\xa0", "\x95\x5c", "\x83\x5c", "\x8f\x5c", "\xe5", "\x81\x40",
                                            "\xb1", "\xff\xfe"};
        const int edits = 1 + below(3);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = line.empty() ? 0 : static_cast<std::size_t>(below(static_cast<int>(line.size()) + 1));
            switch (below(9)) {
            case 0:  // a flipped bit
                if (!line.empty()) line[std::min(at, line.size() - 1)] ^= static_cast<char>(1 << below(8));
                break;
            case 1:  // a cut
                line.resize(at);
                break;
            case 2:  // an inserted byte
                line.insert(at, 1, static_cast<char>(below(256)));
                break;
            case 3:  // a line end or a NUL inside
                line.insert(at, std::string(1, "\r\n\0"[below(3)]));
                break;
            case 4:  // a long line
                line += std::string(static_cast<std::size_t>(1000 + below(200)), line.empty() ? 'x' : line.back());
                break;
            case 5:  // CP932 bytes
                line.insert(at, cp932[below(8)]);
                break;
            case 6:  // the other sign
                if (!line.empty() && (line[0] == '+' || line[0] == '-')) line[0] = line[0] == '+' ? '-' : '+';
                break;
            case 7:  // another digit
                if (line.size() > 4) line[1 + below(4)] = static_cast<char>('0' + below(10));
                break;
            default:  // blanks in front
                line.insert(0, std::string(static_cast<std::size_t>(below(3)), ' '));
                break;
            }
        }
        return line;
    }

private:
    std::mt19937 rng_;
};

std::string csa_line(int side, move_word move) { return move_to_csa(move, side); }

TEST(LinkFuzz, DamagedLinesNeverMakeAMoveOutOfTurnOrIllegal) {
    Fuzzer fuzz(20261213);
    LinkCounts mutated{};
    int resigned = 0, games = 0, local_turn = 0, link_turn = 0;
    auto h = std::make_unique<LinkHarness>(false);
    auto new_game = [&] {
        h->NewGame(games % 2 == 1);  // the link plays first, then second
        ++games;
    };
    new_game();
    static const char* const words[] = {"%TORYO", "%MATTA", "%CHUDAN", "%KACHI", "%SENNICHITE", "'* 30 -3334FU",
                                        "N+name", "%HIKIWAKE"};
    for (int i = 0; i < kLines; ++i) {
        std::vector<move_word> legal = h->LegalMoves();
        if (legal.empty() || h->moves() > 150 || h->host.over) {
            new_game();
            legal = h->LegalMoves();
        }
        const int link = h->session.link_side();
        // Half of the lines arrive on the link's turn.
        if (h->side() != link && fuzz.below(2) == 0) {
            h->LocalMove(legal[static_cast<std::size_t>(fuzz.below(static_cast<int>(legal.size())))]);
            legal = h->LegalMoves();
            if (legal.empty()) continue;
        }
        const int to_move = h->side();
        (to_move == link ? link_turn : local_turn)++;
        const std::string base = fuzz.below(4) == 0
                                     ? std::string(words[fuzz.below(8)])
                                     : csa_line(to_move, legal[static_cast<std::size_t>(fuzz.below(static_cast<int>(legal.size())))]);
        const int moves_before = h->moves();
        const LinkCounts before = h->session.counts();
        h->Receive(fuzz.Mutate(base) + "\n");
        const LinkCounts& after = h->session.counts();
        mutated.made += after.made - before.made;
        mutated.refused += after.refused - before.refused;
        mutated.ignored += after.ignored - before.ignored;
        mutated.lines += after.lines - before.lines;

        const int made = h->moves() - moves_before;
        ASSERT_LE(made, 1) << "line " << i;
        if (made == 1) {
            ASSERT_EQ(to_move, link) << "a move out of turn, line " << i;
            const move_word m = move_body(h->controller->LastMove());
            ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << "an illegal move, line " << i;
        }
        if (h->host.over) {
            ++resigned;
            ASSERT_EQ(h->host.loser, link);
            continue;
        }
        if (h->host.mode != ViewMode::game_running) h->Resume();
        // Lines that waited behind a refusal come now, each refusal resumed in turn.
        while (!h->host.over && !h->Receive("").empty())
            if (h->host.mode != ViewMode::game_running) h->Resume();
        if (h->host.over) continue;
        // A valid line afterwards is still made.
        if (h->side() != link) {
            std::vector<move_word> local = h->LegalMoves();
            if (local.empty()) continue;
            h->LocalMove(local[static_cast<std::size_t>(fuzz.below(static_cast<int>(local.size())))]);
        }
        std::vector<move_word> link_moves = h->LegalMoves();
        if (link_moves.empty()) continue;
        const move_word valid = link_moves[static_cast<std::size_t>(fuzz.below(static_cast<int>(link_moves.size())))];
        const int before_valid = h->moves();
        ASSERT_EQ(h->Receive(csa_line(link, valid) + "\n"), std::vector<LinkAction>{LinkAction::make_move})
            << "line " << i;
        ASSERT_EQ(h->moves(), before_valid + 1);
        ASSERT_EQ(move_body(h->controller->LastMove()), valid);
    }
    std::printf("link fuzz: %d damaged lines (%d on the link's turn, %d on the local side's) gave %d lines: "
                "%d made, %d refused, %d ignored, %d resignations; %d games\n",
                kLines, link_turn, local_turn, mutated.lines, mutated.made, mutated.refused, mutated.ignored,
                resigned, games);
    EXPECT_GT(mutated.made, 0);
    EXPECT_GT(mutated.refused, 0);
    EXPECT_GT(mutated.ignored, 0);
}

}  // namespace
