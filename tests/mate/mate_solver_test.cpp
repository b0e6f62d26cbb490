#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "mate/dfpn.h"
#include "search/mate_probe.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "platform/debug_log.h"
#include "search/searcher.h"
#include "search/trans_table.h"
#include "tests/search/search_test_util.h"

namespace {

struct suite_case {
    int length;
    std::string sfen;
};

std::vector<suite_case> load_suite() {
    std::vector<suite_case> cases;
    std::ifstream in(std::string(HAYATEBAN_TEST_DATA) + "mate/suite.txt");
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream f(text);
        suite_case c;
        f >> c.length;
        std::getline(f, c.sfen);
        c.sfen.erase(0, c.sfen.find_first_not_of(' '));
        cases.push_back(c);
    }
    return cases;
}

bool defender_king_attacked(const shogiban& b) {
    const int k = b.king_square(b.side());
    return k != 0 && b.count_attackers(k, ~b.side()) > 0;
}

// The line's fault as a mating line of the side to move, as an assertion.
::testing::AssertionResult is_mating_line(shogiban& b, const move_list& line) {
    const std::string fault = mating_line_fault(b, b.side(), line);
    if (!fault.empty()) return ::testing::AssertionFailure() << fault;
    return ::testing::AssertionSuccess();
}

// Brute force over legal moves: can the side to move mate within `plies` (odd)?
bool brute_mate(shogiban& b, int plies) {
    move_list moves(0);
    generate_legal_moves(b, moves);
    for (const list_node& n : moves) {
        b.do_move(n.move);
        bool mate = false;
        if (defender_king_attacked(b)) {
            move_list replies(0);
            generate_legal_moves(b, replies);
            mate = replies.empty();
            if (!mate && plies >= 3) {
                mate = true;
                for (const list_node& r : replies) {
                    b.do_move(r.move);
                    const bool m = brute_mate(b, plies - 2);
                    b.undo_move();
                    if (!m) {
                        mate = false;
                        break;
                    }
                }
            }
        }
        b.undo_move();
        if (mate) return true;
    }
    return false;
}

// The same problem with the sides exchanged: the board turned round, colours and hands swapped.
std::string mirrored_sfen(const std::string& sfen) {
    std::istringstream f(sfen);
    std::string board, side, hands;
    f >> board >> side >> hands;
    std::vector<std::string> rows;
    std::stringstream rs(board);
    for (std::string row; std::getline(rs, row, '/');) rows.push_back(row);
    auto swap_case = [](char c) { return std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c)); };
    std::string out;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // Reverse the row keeping each "+" before its piece.
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < it->size(); ++i) {
            if ((*it)[i] == '+') {
                cells.push_back(std::string("+") + swap_case((*it)[i + 1]));
                ++i;
            } else {
                cells.push_back(std::string(1, std::isalpha(static_cast<unsigned char>((*it)[i])) ? swap_case((*it)[i]) : (*it)[i]));
            }
        }
        if (!out.empty()) out += '/';
        for (auto c = cells.rbegin(); c != cells.rend(); ++c) out += *c;
    }
    std::string h;
    for (char c : hands) h += std::isalpha(static_cast<unsigned char>(c)) ? swap_case(c) : c;
    return out + (side == "b" ? " w " : " b ") + h + " 1";
}

class MateSolvers : public ::testing::Test {
protected:
    mate_table table{1u << 20};
};

// df-pn's first proof is some mate; the extraction shortens it to the shortest, with a legal mating line.
TEST_F(MateSolvers, SuiteIsSolvedWithExactLengthsAndLegalMatingLines) {
    const auto cases = load_suite();
    ASSERT_GE(cases.size(), 10u);
    for (const suite_case& c : cases) {
        SCOPED_TRACE(c.sfen);
        auto b = sfen_board(c.sfen);
        const std::string before = to_sfen(*b);
        table.clear();
        move_list line(0);
        EXPECT_EQ(solve_mate(table, 0, *b, b->side(), line), c.length);
        EXPECT_EQ(static_cast<int>(line.size()), c.length);
        EXPECT_TRUE(is_mating_line(*b, line));
        table.clear();
        move_list dline(0);
        const int r = dfpn(table, 0, 1'000'000, *b, b->key(), b->side(), dline, false, nullptr, true);
        EXPECT_EQ(r, c.length);
        EXPECT_EQ(static_cast<int>(dline.size()), r);
        EXPECT_TRUE(is_mating_line(*b, dline));
        EXPECT_EQ(to_sfen(*b), before);
    }
}

TEST_F(MateSolvers, SecondPlayerAttackingSolvesTheMirroredSuite) {
    for (const suite_case& c : load_suite()) {
        const std::string sfen = mirrored_sfen(c.sfen);
        SCOPED_TRACE(sfen);
        auto b = sfen_board(sfen);
        ASSERT_EQ(b->side(), SECOND);
        table.clear();
        move_list line(0);
        EXPECT_EQ(solve_mate(table, 0, *b, SECOND, line), c.length);
        EXPECT_TRUE(is_mating_line(*b, line));
        table.clear();
        move_list dline(0);
        EXPECT_GE(dfpn(table, 0, 1'000'000, *b, b->key(), SECOND, dline, false, nullptr, true), c.length);
        EXPECT_TRUE(is_mating_line(*b, dline));
        // A run without extraction leaves its proofs, keyed by the widened hands; a second run with no
        // budget answers from them.
        table.clear();
        const int first = dfpn(table, 0, 1'000'000, *b, b->key(), SECOND, dline, false);
        EXPECT_GE(first, c.length);
        move_list again(0);
        EXPECT_EQ(dfpn(table, 0, 0, *b, b->key(), SECOND, again, false), first);
    }
}

TEST_F(MateSolvers, ShortSuiteLengthsAgreeWithBruteForce) {
    for (const suite_case& c : load_suite()) {
        if (c.length > 5) continue;
        SCOPED_TRACE(c.sfen);
        auto b = sfen_board(c.sfen);
        EXPECT_TRUE(brute_mate(*b, c.length));
        if (c.length >= 3) {
            EXPECT_FALSE(brute_mate(*b, c.length - 2));
        }
    }
}

TEST(DfpnHelpers, RepetitionLooksAtEarlierPositionsOfTheSameSide) {
    position_key path[8] = {};
    for (int i = 0; i < 8; ++i) path[i] = {100u + i, 200u + i, 0x100};
    const position_key again = path[2];
    struct row {
        const char* what;
        int ply;
        position_key child;
        int attacker;
        int expected;
    } rows[] = {
        {"the position four plies back", 5, path[2], FIRST, 1},
        {"the position six plies back", 5, path[0], FIRST, 1},
        {"two plies back cannot repeat", 5, path[4], FIRST, 0},
        {"too near the root", 2, path[0], FIRST, 0},
        {"same board, the first player attacking with less", 5, {again.low, again.high, 0}, FIRST, 2},
        {"same board, the first player attacking with more", 5, {again.low, again.high, 0x300}, FIRST, 0},
        {"same board, the second player attacking with less", 5, {again.low, again.high, 0x300}, SECOND, 2},
    };
    for (const row& r : rows) EXPECT_EQ(dfpn_repetition(r.attacker, r.ply, path, r.child), r.expected) << r.what;
    // Asked for, the same board with more in the attacker's hand is told apart, with the earlier position's ply.
    struct superior_row {
        const char* what;
        position_key child;
        int attacker;
        int expected, at;
    } superior_rows[] = {
        {"the first player attacking with more", {again.low, again.high, 0x300}, FIRST, 3, 2},
        {"the second player attacking with more", {again.low, again.high, 0}, SECOND, 3, 2},
        {"the first player attacking with less", {again.low, again.high, 0}, FIRST, 2, -1},
        {"the same hands", again, FIRST, 1, -1},
    };
    for (const superior_row& r : superior_rows) {
        int at = -1;
        EXPECT_EQ(dfpn_repetition(r.attacker, 5, path, r.child, &at), r.expected) << r.what;
        EXPECT_EQ(at, r.at) << r.what;
    }
}

TEST(DfpnHelpers, WaysOutCountACheckBeforeItIsMadeAsItsEvasionsAfter) {
    // The count made after the check: board evasions one each, drops one in all.
    auto counted_after = [](shogiban& b, move_word check) {
        b.do_move_fast(check);
        move_list evasions(0);
        generate_evasions(b, evasions);
        b.undo_move_fast();
        int n = 0;
        bool drops = false;
        for (const list_node& e : evasions) {
            if (is_drop(e.move)) drops = true;
            else ++n;
        }
        return n + (drops ? 1 : 0);
    };
    const char* long_mate = "gl7/p2P5/5N3/2S1sG3/2lS4p/8G/3p1pplb/1kS1rNl1+n/3+RNbG1P b 10Pp 1";
    struct row {
        const char* what;
        const char* sfen;
        move_word check;
    } rows[] = {
        {"a distant rook drop: king steps and drops between", "4k4/9/9/9/9/9/9/9/4K4 b R2b4g4s4n4l18p 1",
         make_drop(make_square(5, 5), ROOK)},
        {"a guarded gold drop: the king cannot take it", "4k4/9/4P4/9/9/9/9/9/4K4 b G2r2b3g4s4n4l17p 1",
         make_drop(make_square(5, 2), GOLD)},
        {"the moving piece blocks a dragon's rank", long_mate,
         make_move(make_square(7, 8), make_square(8, 9), SILVER, false)},
        {"no pawn drop on a file holding the defender's pawn",
         "gl7/p2P5/5N3/2S1sG3/2lS4p/8G/k2p1pplb/2S1rNl1+n/1+R2NbG1P b 10Pp 1",
         make_move(make_square(8, 9), make_square(9, 9), DRAGON, false)},
        {"a capture that may promote counts twice",
         "gl7/p2P5/5N3/2S1sG3/2lS4p/k7G/3p1pplb/P1S1rNl1+n/1+R2NbG1P b 9Pp 1",
         make_move(make_square(8, 9), make_square(8, 7), DRAGON, false)},
        {"the vacated square lets a bishop take the checker",
         "gl7/p1pk5/5N3/2S1sG3/2lS4p/8G/3p1pplb/2S1rNl1+n/4NbG1P b 10Prp 1",
         make_move(make_square(4, 4), make_square(5, 3), GOLD, false)},
    };
    for (const row& r : rows) {
        auto b = sfen_board(r.sfen);
        ASSERT_TRUE(b->is_legal(r.check)) << r.what;
        EXPECT_EQ(dfpn_ways_out(*b, FIRST, r.check), counted_after(*b, r.check)) << r.what;
        // The same with the sides exchanged.
        auto turned = sfen_board(mirrored_sfen(r.sfen));
        const int from = move_from(r.check);
        const move_word check = is_drop(r.check) ? make_drop(mirror_square(move_to(r.check)), move_kind(r.check))
                                                 : make_move(mirror_square(from), mirror_square(move_to(r.check)),
                                                             move_kind(r.check), move_promotes(r.check));
        ASSERT_TRUE(turned->is_legal(check)) << r.what;
        EXPECT_EQ(dfpn_ways_out(*turned, SECOND, check), counted_after(*turned, check)) << r.what << ", turned";
    }
}

TEST(DfpnHelpers, WidenedHandsGiveTheFirstPlayerTheSecondPlayersSurplus) {
    // The second player holds a rook, a gold and two pawns.
    auto held = sfen_board("4k4/9/9/9/9/9/9/9/4K4 b 2B3G4S4N4L16Prg2p 1");
    const hand_word first = position_key::from_board(*held).hand;
    // The proof needs the gold and one pawn: the rook and a pawn may go to the first player.
    const hand_word gold_pawn = hand_add(hand_add(0, H_GOLD), H_PAWN);
    const hand_word widened = dfpn_widen_hand(*held, first, gold_pawn);
    EXPECT_EQ(hand_count(widened, H_ROOK), 1);
    EXPECT_EQ(hand_count(widened, H_GOLD), 3);
    EXPECT_EQ(hand_count(widened, H_PAWN), 17);
    // A proof asking for three pawns: the surplus rook stands in for the missing one.
    hand_word three = hand_add(hand_add(hand_add(hand_add(0, H_GOLD), H_PAWN), H_PAWN), H_PAWN);
    const hand_word short_of_pawns = dfpn_widen_hand(*held, first, three);
    EXPECT_EQ(hand_count(short_of_pawns, H_ROOK), 0);
    EXPECT_EQ(hand_count(short_of_pawns, H_PAWN), 16);
}

TEST(DfpnHelpers, TheBestEvasionsThresholdIsWhereTheNodesPnFirstReachesItsOwn) {
    // Against a walk up the best evasion's pn: the first pn above its present one at which the node's pn
    // reaches the node's threshold. One too low and the search returns from the evasion with nothing done; one
    // too high and the node passes its threshold unnoticed.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        const int count = 1 + static_cast<int>(random() % 6);
        const long long scale = round % 2 ? 40 : 400;
        const long long best = 1 + static_cast<long long>(random() % scale);
        long long others = 0, largest = 0;
        for (int i = 1; i < count; ++i) {
            const long long pn = 1 + static_cast<long long>(random() % scale);
            others += pn;
            largest = std::max(largest, pn);
        }
        auto node_pn = [&](long long x) { return dfpn_evasions_pn(others + x, std::max(x, largest), count); };
        const long long threshold = node_pn(best) + 1 + static_cast<long long>(random() % 50);
        long long walked = best + 1;
        while (node_pn(walked) < threshold) ++walked;
        ASSERT_EQ(dfpn_evasion_threshold(threshold, others, largest, count), walked)
            << "best " << best << ", others " << others << " (largest " << largest << "), " << count
            << " evasions, threshold " << threshold;
    }
}

TEST_F(MateSolvers, ShortestMateLogsItsLengthAndNodes) {
    auto b = sfen_board(load_suite()[0].sfen);
    ClearDebugLog();
    move_list line(0);
    ASSERT_EQ(solve_mate(table, 0, *b, FIRST, line), 1);
    std::string text;
    {
        std::lock_guard<std::recursive_mutex> lock(debug_log_mutex());
        text = debug_log_state().buffer;
    }
    EXPECT_EQ(text.rfind("1手詰み\r\nノード数 ", 0), 0u) << text;
}

TEST_F(MateSolvers, PawnDropMateIsNoMate) {
    // P*1b would mate, but a pawn drop may not; nothing else mates.
    auto b = sfen_board("7nk/7p1/9/7N1/9/9/9/9/9 b P2r2b4g4s2n4l16p 1");
    ASSERT_TRUE(brute_mate(*b, 1) == false);
    move_list line(0);
    EXPECT_EQ(solve_mate(table, 0, *b, FIRST, line), MATE_NONE);
    table.clear();
    EXPECT_EQ(dfpn(table, 0, 100000, *b, b->key(), FIRST, line, false), MATE_NONE);
}

TEST_F(MateSolvers, APawnStepMatesWhereTheSamePawnDroppedMayNot) {
    // P*1d and 1e1d reach one position: the drop is refused as a pawn-drop mate, the step mates.
    auto dropped = sfen_board("9/7ll/7nk/7n1/9/7N1/9/9/9 b P2r2b4g4sn2l17p 1");
    auto stepped = sfen_board("9/7ll/7nk/7n1/8P/7N1/9/9/9 b 2r2b4g4sn2l17p 1");
    move_list line(0);
    EXPECT_EQ(solve_mate(table, 0, *dropped, FIRST, line), MATE_NONE);
    EXPECT_EQ(solve_mate(table, 0, *stepped, FIRST, line), 1);
    table.clear();  // the two solvers' records do not mix
    EXPECT_EQ(dfpn(table, 0, 100000, *dropped, dropped->key(), FIRST, line, false), MATE_NONE);
    EXPECT_EQ(dfpn(table, 0, 100000, *stepped, stepped->key(), FIRST, line, false), 1);
}

TEST_F(MateSolvers, FutileInterpositionsCountAsMate) {
    // R3i-1i: every drop between the rook and the king is taken with check again.
    auto b = sfen_board("7pk/9/7G1/9/9/9/9/9/6R2 b r2b3g4s4n4l17p 1");
    const move_word rook = usi(*b, "3i1i");
    move_list line(0);
    EXPECT_EQ(solve_mate(table, 0, *b, FIRST, line), 1);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(move_body(line.first()->move), move_body(rook));
    table.clear();
    move_list dline(0);
    EXPECT_EQ(dfpn(table, 0, 100000, *b, b->key(), FIRST, dline, false, nullptr, true), 1);
    ASSERT_FALSE(dline.empty());
    EXPECT_EQ(move_body(dline.first()->move), move_body(rook));
    EXPECT_TRUE(is_mating_line(*b, dline));
}

// df-pn disproves a check only once it has seen every check, and proves one only against every evasion: along
// random games from our long mates (either side to move), the checks generated are exactly the legal moves
// that give check, and the evasions generated hold every legal reply to a check.
TEST(MateSolverMoves, ChecksAndEvasionsMissNoLegalMove) {
    std::ifstream in(std::string(HAYATEBAN_TEST_DATA) + "mate/composed-long.txt");
    std::mt19937 random(7);
    int checked = 0;
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("mate ", 0) != 0) continue;
        auto b = sfen_board(text.substr(5, text.find('#') - 5));
        for (int game = 0; game < 12; ++game) {
            int played = 0;
            for (; played < 24; ++played) {
                move_list legal(0);
                generate_legal_moves(*b, legal);
                if (legal.empty()) break;
                std::set<move_word> legal_set;
                for (const list_node& n : legal) legal_set.insert(n.move);
                const int mover = b->side();
                const int king = b->king_square(~mover);
                if (defender_king_attacked(*b)) {
                    move_list evasions(0);
                    generate_evasions(*b, evasions);
                    std::set<move_word> generated;
                    for (const list_node& n : evasions) generated.insert(n.move);
                    for (move_word m : legal_set) EXPECT_TRUE(generated.count(m)) << move_to_usi(m) << " " << to_sfen(*b);
                } else if (king != 0) {
                    move_list checks(0);
                    generate_checks(*b, checks, king, ALL_KINDS, false, false);
                    std::set<move_word> generated;
                    for (const list_node& n : checks)
                        if (legal_set.count(n.move)) generated.insert(n.move);
                    for (move_word m : legal_set) {
                        b->do_move_fast(m);
                        const bool gives_check = b->count_attackers(king, mover) > 0;
                        b->undo_move_fast();
                        EXPECT_EQ(generated.count(m) == 1, gives_check) << move_to_usi(m) << " " << to_sfen(*b);
                    }
                    ++checked;
                }
                auto it = legal.begin();
                std::advance(it, random() % legal.size());
                b->do_move_fast(it->move);
            }
            for (; played > 0; --played) b->undo_move_fast();
        }
    }
    EXPECT_GT(checked, 500);
}

// The replay counts a drop as futile as df-pn does: taken from beyond, the mate goes on, however many drops
// follow on the shortened line (seven squares here); a drop the king can answer by stepping away is no mate.
TEST(MatingLineFault, FutileDropsOfAnyChainLengthEndTheLine) {
    const struct {
        const char* sfen;
        bool mates;
    } cases[] = {
        {"7pk/9/7G1/9/9/9/9/9/6R2 b r2b3g4s4n4l17p 1", true},
        {"7pk/9/9/9/9/9/9/9/6R2 b r2b4g4s4n4l17p 1", false},
    };
    for (const auto& c : cases) {
        auto b = sfen_board(c.sfen);
        move_list line(0);
        line.push_back(usi(*b, "3i1i"));
        EXPECT_EQ(mating_line_fault(*b, FIRST, line).empty(), c.mates) << c.sfen;
    }
}

TEST_F(MateSolvers, AttackerNotToMoveIsSearchedAfterAPass) {
    const suite_case c = load_suite()[2];  // a mate in 3 for the first player
    std::string sfen = c.sfen;
    sfen.replace(sfen.find(" b "), 3, " w ");
    auto b = sfen_board(sfen);
    const std::string before = to_sfen(*b);
    move_list line(0);
    EXPECT_EQ(dfpn(table, 0, 100000, *b, b->key(), FIRST, line, false), c.length);
    EXPECT_EQ(to_sfen(*b), before);
    EXPECT_EQ(b->side(), SECOND);
    table.clear();
    EXPECT_EQ(solve_mate(table, 0, *b, FIRST, line), c.length);
    EXPECT_EQ(to_sfen(*b), before);
}

TEST_F(MateSolvers, ZeroBudgetStillLooksAtTheRoot) {
    const auto cases = load_suite();
    auto one = sfen_board(cases[0].sfen);
    move_list line(0);
    long long used = -5;
    EXPECT_EQ(dfpn(table, 0, 0, *one, one->key(), FIRST, line, false, &used), 1);
    EXPECT_EQ(used, 1);
    auto three = sfen_board(cases[2].sfen);
    table.clear();
    EXPECT_EQ(dfpn(table, 0, 0, *three, three->key(), FIRST, line, false), MATE_NOT_SETTLED);
    // With the proof in the table the root answers from it.
    EXPECT_EQ(dfpn(table, 0, 100000, *three, three->key(), FIRST, line, false), 3);
    EXPECT_EQ(dfpn(table, 0, 0, *three, three->key(), FIRST, line, false), 3);
}

TEST_F(MateSolvers, NoCheckLeavesTheNoMateAnswer) {
    // The lone kings: no check exists at all.
    auto b = sfen_board("4k4/9/9/9/9/9/9/9/4K4 b 2r2b4g4s4n4l18p 1");
    move_list line(0);
    EXPECT_EQ(dfpn(table, 0, 1000, *b, b->key(), FIRST, line, false), MATE_NONE);
    EXPECT_EQ(solve_mate(table, 0, *b, FIRST, line), MATE_NONE);
}

TEST_F(MateSolvers, ANoMateHoldsForMorePiecesThatCannotCheckButNotForOneThatCan) {
    // The king on its last rank between its golds: no pawn drop can check it, a gold dropped above it mates
    // (the bishop guards the square). The first search's disproof is stored for any number of pawns, not
    // for a gold.
    struct step {
        const char* hands;
        bool covered;  // by the first search's disproof
        int result;
    };
    const step steps[] = {
        {"2P2rb2g4s4n4l16p", false, MATE_NONE},
        {"5P2rb2g4s4n4l13p", true, MATE_NONE},
        {"G2P2rbg4s4n4l16p", false, 1},
    };
    for (const int attacker : {FIRST, SECOND}) {
        table.clear();
        for (const step& s : steps) {
            std::string sfen = std::string("9/9/9/9/7B1/9/9/9/3gkg3 b ") + s.hands + " 1";
            if (attacker == SECOND) sfen = mirrored_sfen(sfen);
            auto b = sfen_board(sfen);
            std::uint32_t pn = 1, dn = 1, length = 0;
            hand_word hand = 0;
            const bool found = table.lookup_proof(b->key(), attacker, pn, dn, length, hand, nullptr);
            EXPECT_EQ(found && dn == 0, s.covered) << s.hands << " " << attacker;
            move_list line(0);
            EXPECT_EQ(dfpn(table, 0, 100000, *b, b->key(), attacker, line, false), s.result) << s.hands;
        }
    }
}

// A mate of our own derivation (df-pn's lines run 23 to 29 plies, the king walked down from the corner): harder
// than the suite, quick enough for every build.
constexpr const char* WALKED_MATE = "7k1/7g1/9/6N1r/9/6+B2/9/9/9 b BGNLr2g4s2n3l18p 1";

TEST_F(MateSolvers, NoMatePositionsWithChecksGetNoLength) {
    const std::vector<std::string> lines = data_lines("mate/nomate.txt");
    ASSERT_GE(lines.size(), 8u);
    for (const std::string& text : lines) {
        auto b = sfen_board(text.substr(text.find(' ') + 1));
        move_list line(0);
        table.clear();
        const int r = dfpn(table, 0, 40000, *b, b->key(), FIRST, line, false, nullptr, true);
        EXPECT_TRUE(r == MATE_NONE || r == MATE_NOT_SETTLED) << r << " " << text;
        table.clear();
        EXPECT_LT(solve_mate(table, 0, *b, FIRST, line, 10000), 0) << text;
    }
}

TEST_F(MateSolvers, ExtractionShortensTheFirstProofToTheShortestMateUnlessTheFirstIsKept) {
    struct row {
        const char* sfen;
        int shortest;
    } rows[] = {
        {"+P+lk6/9/+R3R4/9/9/9/9/9/9 b GS2b3g3s4n3l17p 1", 3},
        {"9/2kn5/9/1P7/4+R4/9/9/9/9 b RBb4g4s3n4l17p 1", 7},
        // A first proof of 23 plies, 11 the shortest.
        {"9/k8/2LP5/9/B8/9/9/9/9 b BGS2r3g3s4n3l17p 1", 11},
        // The shortest mate ends with a futile interposition left out two plies before the search's bound.
        {"2+S6/3k5/9/9/2N6/9/9/9/9 b 2R2b4g3s3n4l18p 1", 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.sfen);
        auto b = sfen_board(r.sfen);
        move_list line(0);
        table.clear();
        const int first = dfpn(table, 0, 1'000'000, *b, b->key(), FIRST, line, false, nullptr, true, nullptr, true);
        EXPECT_GE(first, r.shortest);
        EXPECT_EQ(static_cast<int>(line.size()), first);
        EXPECT_TRUE(is_mating_line(*b, line));
        table.clear();
        const int extracted = dfpn(table, 0, 1'000'000, *b, b->key(), FIRST, line, false, nullptr, true);
        EXPECT_EQ(extracted, r.shortest);
        EXPECT_EQ(static_cast<int>(line.size()), extracted);
        EXPECT_TRUE(is_mating_line(*b, line));
        table.clear();
        move_list shortest(0);
        EXPECT_EQ(solve_mate(table, 0, *b, FIRST, shortest, 1'000'000), r.shortest);
    }
}

TEST_F(MateSolvers, AShortenedMateWhoseNodesRunOutIsNeverLongerThanTheFirstProofNorUnknown) {
    // Long mates where the searches for a shorter mate run out of nodes: their proofs used to lead the line a
    // longer way than the first proof's, or the line broke off and a proved mate came out unknown.
    const char* rows[] = {
        "3p3+l1/6+Pg1/5p+L+b1/6N1r/9/B6p1/2p2g1R1/PP2k4/N8 b 2G3SN2Psn2l9p 1",
        "l5g1k/r8/5G3/9/3+P5/9/+B4S3/5+R1L1/9 b - 1",
        "9/+R1b4R1/3+P5/4k4/7+p1/9/3s2N2/9/9 b N 1",
    };
    for (const char* sfen : rows) {
        SCOPED_TRACE(sfen);
        auto b = sfen_board(sfen);
        move_list line(0);
        table.clear();
        // The first proof's length (no line extracted) and its line's, which may be shorter (its defender left
        // the proof's longest branch: 39 plies of 63 on the third row) or longer (41 of 39 on the first). The
        // third row's first proof takes 281,619 nodes and a solve keeps a sixteenth of its budget for the line:
        // 400,000 for the whole solve leave the shortening short of nodes on every row.
        const int proved = dfpn(table, 0, 400'000, *b, b->key(), FIRST, line, false);
        ASSERT_GT(proved, 0);
        table.clear();
        const int first = dfpn(table, 0, 400'000, *b, b->key(), FIRST, line, false, nullptr, true, nullptr, true);
        ASSERT_GT(first, 0);
        table.clear();
        const int shortened = dfpn(table, 0, 400'000, *b, b->key(), FIRST, line, false, nullptr, true);
        EXPECT_GT(shortened, 0);
        EXPECT_LE(shortened, std::max(proved, first));
        EXPECT_EQ(static_cast<int>(line.size()), shortened);
        EXPECT_TRUE(is_mating_line(*b, line));
    }
}

// A time limit stops the proof search and the shortening, not the line's extraction: past it the solve answers
// the mate proved so far, its length not settled (the first proof's claim where nothing more was proved); unknown
// only where nothing was proved. The fake clock moves a
// millisecond a reading; the first search alone (no extraction) shows how often that search reads it.
TEST_F(MateSolvers, ATimeLimitAnswersTheMateProvedSoFarAndSaysWhetherItsLengthIsSettled) {
    using clock = dfpn_time_limit::clock;
    const clock::time_point t0{};
    const long long budget = 1'000'000;
    auto b = sfen_board("9/k8/2LP5/9/B8/9/9/9/9 b BGS2r3g3s3n3l17p 1");  // 23 plies the first proof, 11 the shortest
    move_list line(0);
    int reads = 0;
    dfpn_time_limit limit;
    limit.now = [&reads, t0] { return t0 + std::chrono::milliseconds(++reads); };
    limit.soft = limit.hard = clock::time_point::max();
    const int proved = dfpn(table, 0, budget, *b, b->key(), FIRST, line, false, nullptr, false, nullptr, false, false,
                            &limit);
    ASSERT_GT(proved, 11);
    const int first_search_reads = reads;
    struct {
        int soft;  // the reading that is past the limit
        int length;  // 0: a mate of 11 plies or more
        mate_length known;
    } rows[] = {
        {1 << 30, 11, mate_length::shortest},                // never: the shortest mate, settled
        {first_search_reads + 1, 0, mate_length::at_most},  // after the first proof: its line, at most its length
        {first_search_reads, MATE_NOT_SETTLED, mate_length::line_only},  // before it: unknown, not "no mate"
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.soft);
        reads = 0;
        limit.soft = t0 + std::chrono::milliseconds(r.soft);
        table.clear();
        mate_length known = mate_length::shortest;
        const int got = dfpn(table, 0, budget, *b, b->key(), FIRST, line, false, nullptr, true, nullptr, false, false,
                             &limit, &known);
        if (r.length == 0) EXPECT_GE(got, 11);
        else EXPECT_EQ(got, r.length);
        if (got >= 0) {
            EXPECT_EQ(known, r.known);
            EXPECT_EQ(static_cast<int>(line.size()), got);
            EXPECT_TRUE(is_mating_line(*b, line));
        }
    }
    // A mate in one is the shortest whatever the search.
    b = sfen_board("4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1");
    mate_length known = mate_length::line_only;
    table.clear();
    EXPECT_EQ(dfpn(table, 0, budget, *b, b->key(), FIRST, line, false, nullptr, true, nullptr, true, false, nullptr,
                   &known),
              1);
    EXPECT_EQ(known, mate_length::shortest);
}

// A proof that took a superior repetition (a board of its path again with more in the attacker's hand) has lengths
// that are guesses: where the solve without that rule runs out of time, its line is given as a mate, but not as a
// length, which could be shorter than the defender's longest resistance. The limit is moved a reading at a time
// until the rule's first search has proved its mate and the solve after it has no time left.
TEST_F(MateSolvers, ALineFromAGuessedProofIsAMateWithoutALength) {
    using clock = dfpn_time_limit::clock;
    const clock::time_point t0{};
    auto b = sfen_board("1Spk5/1p+p3l2/2+R1llg2/4+s4/9/+R8/9/9/9 b - 1");  // the rule's first proof takes one
    move_list line(0);
    int reads = 0;
    dfpn_time_limit limit;
    limit.now = [&reads, t0] { return t0 + std::chrono::milliseconds(++reads); };
    limit.hard = clock::time_point::max();
    int got = MATE_NOT_SETTLED;
    mate_length known = mate_length::shortest;
    for (int soft = 1; soft < 200 && got < 0; ++soft) {
        reads = 0;
        limit.soft = t0 + std::chrono::milliseconds(soft);
        table.clear();
        got = dfpn(table, 0, 1'000'000, *b, b->key(), FIRST, line, false, nullptr, true, nullptr, false, true, &limit,
                   &known);
    }
    ASSERT_GT(got, 0);
    EXPECT_EQ(known, mate_length::line_only);
    EXPECT_EQ(static_cast<int>(line.size()), got);
    EXPECT_TRUE(is_mating_line(*b, line));
}

// The shortened mate counts an interposition as a defence where its capture leads to a longer mate than the check
// had without it, as tsume composers count: this line (45 plies within the budget, 41 when every drop the
// pass-and-capture test finds futile was left out; a peer counts 53) has the defender drop a piece between that is
// taken at once.
TEST_F(MateSolvers, AShortenedLineCountsInterpositionsThatLengthenTheMate) {
    auto b = sfen_board("2+s3g1k/r8/4pG3/3+P5/8p/9/+B8/3+R5/5SGL1 b - 1");
    move_list line(0);
    const int length = dfpn(table, 0, 1'000'000, *b, b->key(), FIRST, line, false, nullptr, true);
    ASSERT_GT(length, 41);
    ASSERT_EQ(static_cast<int>(line.size()), length);
    EXPECT_TRUE(is_mating_line(*b, line));
    std::vector<move_word> moves;
    for (const list_node& n : line) moves.push_back(n.move);
    int drops = 0, taken = 0;
    for (std::size_t i = 1; i + 1 < moves.size(); i += 2) {
        if (!is_drop(moves[i])) continue;
        ++drops;
        if (move_to(moves[i + 1]) == move_to(moves[i])) ++taken;
    }
    EXPECT_GE(drops, 1);
    EXPECT_GE(taken, 1);
}

TEST_F(MateSolvers, ALinesDefenderThrowsNoPliesAwayWhereTheDepthLimitedSolverCounts) {
    // The first proof is 63 plies and its line 39: the line's defender leaves the proof's longest branch. The
    // searches for a shorter mate prove 41 plies and find none shorter within the nodes; the 39-ply line used to
    // be given as the shorter of the two. The line given is as long as the mate proved, and at each of its
    // defender's nodes that the depth-limited solver settles cheaply, no evasion but a drop (an interposition
    // the convention may leave out as futile) lasts longer than the line's own.
    auto b = sfen_board("9/+R1b4R1/3+P5/4k4/7+p1/9/3s2N2/9/9 b N 1");
    move_list line(0);
    const int length = dfpn(table, 0, 3'000'000, *b, b->key(), FIRST, line, false, nullptr, true);
    EXPECT_EQ(length, 41);
    ASSERT_EQ(static_cast<int>(line.size()), length);
    ASSERT_TRUE(is_mating_line(*b, line));
    std::vector<move_word> moves;
    for (const list_node& n : line) moves.push_back(n.move);
    int counted = 0;
    for (int ply = 1; ply < length; ply += 2) {
        for (int i = 0; i < ply; ++i) b->do_move(moves[i]);
        move_list evasions(0);
        generate_legal_moves(*b, evasions);
        for (const list_node& e : evasions) {
            if (is_drop(e.move)) continue;
            b->do_move(e.move);
            move_list shortest(0);
            mate_table small(1 << 16);
            const int r = solve_mate(small, 0, *b, FIRST, shortest, 100'000);
            b->undo_move();
            if (r < 0) continue;
            ++counted;
            EXPECT_LE(r + 1, length - ply) << "ply " << ply << ", evasion " << move_to_usi(e.move);
        }
        for (int i = 0; i < ply; ++i) b->undo_move();
    }
    EXPECT_GT(counted, 0);
}

TEST_F(MateSolvers, ExtractionFromProofsInHandNeverGoesRoundACircle) {
    // A horse checks the king in the corner back and forth (1a, 2a) while a mate in one stands ready at
    // every move. Proof records, true but with lengths that do not fit together, name the checks that go
    // round: a long mate's line follows such records, and must leave the circle for a mate.
    auto b = sfen_board("8k/5G3/7PP/4+B4/9/9/9/9/4K4 b 2RB3G4S4N4L16P 1");
    const char* circle[] = {"5d4d", "1a2a", "4d5d", "2a1a"};
    position_key keys[4];
    move_word moves[4];
    position_key k = b->key();
    for (int i = 0; i < 4; ++i) {
        keys[i] = k;
        moves[i] = usi(*b, circle[i]);
        k.update(*b, moves[i]);
        b->do_move(moves[i]);
    }
    for (int i = 0; i < 4; ++i) b->undo_move();
    struct row {
        bool third_recorded;  // else the line runs out of proofs at the third position
        int length;
    } rows[] = {{true, 5}, {false, 3}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.length);
        table.clear();
        for (int i = 0; i < 4; ++i)
            if (i != 2 || r.third_recorded) table.store(keys[i], FIRST, 0, DFPN_DN_INFINITY, 120 - i, moves[i], 0);
        const std::string before = to_sfen(*b);
        move_list line(0);
        // The first proof's line (a mate in one stands ready all along, which the shortened line would take).
        EXPECT_EQ(dfpn(table, 0, 100'000, *b, b->key(), FIRST, line, false, nullptr, true, nullptr, true), r.length);
        EXPECT_EQ(static_cast<int>(line.size()), r.length);
        EXPECT_TRUE(is_mating_line(*b, line));
        EXPECT_EQ(to_sfen(*b), before);
    }
}

TEST_F(MateSolvers, TheShortestMateSolverFindsTheWalkedMateOrStaysUnknown) {
    auto b = sfen_board(WALKED_MATE);
    move_list line(0);
    const int r = solve_mate(table, 0, *b, FIRST, line, 300000);
    if (r >= 0) EXPECT_TRUE(is_mating_line(*b, line));
    else EXPECT_EQ(r, MATE_NOT_SETTLED);
}

TEST_F(MateSolvers, TheQuickestOfOurLongMatesIsProvedWithALegalLine) {
    // The long set is timed by the mate tool's bench; its first line, the quickest, is solved here.
    const std::vector<std::string> lines = data_lines("mate/long.txt");
    ASSERT_FALSE(lines.empty());
    const std::string& text = lines.front();
    auto b = sfen_board(text.substr(text.find(' ') + 1, text.find('#') - text.find(' ') - 1));
    move_list line(0);
    const int r = dfpn(table, 0, 3'000'000, *b, b->key(), FIRST, line, false, nullptr, true, nullptr, true);
    ASSERT_GE(r, 21);
    EXPECT_EQ(static_cast<int>(line.size()), r);
    EXPECT_TRUE(is_mating_line(*b, line));
    // The proofs a search leaves in the table give a whole mating line too.
    table.clear();
    ASSERT_GE(dfpn(table, 0, 3'000'000, *b, b->key(), FIRST, line, false), 21);
    move_list rebuilt(0);
    rebuild_mate_line(table, *b, b->key(), FIRST, rebuilt, mate_convention::dfpn, 998);
    EXPECT_TRUE(is_mating_line(*b, rebuilt));
    table.clear();
    const int shortest = solve_mate(table, 0, *b, FIRST, line, 100000);
    if (shortest >= 0) EXPECT_TRUE(is_mating_line(*b, line));
    else EXPECT_EQ(shortest, MATE_NOT_SETTLED);
}

TEST_F(MateSolvers, AMateOnceLeftUnsettledAfterSixtyMillionNodesIsProved) {
    // Found among our derived mates: with every child's threshold only a step above its sibling's, the
    // search spent 60 million nodes here without an answer.
    auto b = sfen_board("1+P1r5/3P5/3g5/+P3+P4/9/1G7/9/2k6/9 b R2B2GSL3s4n3l14p 1");
    move_list line(0);
    const int r = dfpn(table, 0, 1'000'000, *b, b->key(), FIRST, line, false, nullptr, true);
    ASSERT_GE(r, 1);
    EXPECT_TRUE(is_mating_line(*b, line));
}

TEST_F(MateSolvers, AMateWhoseChecksRepeatThePathOnTheWayIsProvedWithoutCirclingBack) {
    // From our designed family (composed-fetch): many checks here are refuted only by repeating a position
    // of the path. Not a disproof, but its node went down to the same repetition at each later visit:
    // nearly a million nodes before the search settled.
    auto b = sfen_board("G4g1bk/1r4p2/1L+B5p/7lN/9/9/2n6/2l6/6+p2 b L2P 1");
    move_list line(0);
    const int r = dfpn(table, 0, 500'000, *b, b->key(), FIRST, line, false, nullptr, true);
    ASSERT_GE(r, 1);
    EXPECT_EQ(static_cast<int>(line.size()), r);
    EXPECT_TRUE(is_mating_line(*b, line));
}

TEST_F(MateSolvers, ATableFarTooSmallIsCollectedAndStillProvesTheMate) {
    // 65536 slots hold a fraction of the records this search writes: full tables are collected as it goes.
    mate_table small(1u << 16);
    auto b = sfen_board(WALKED_MATE);
    move_list line(0);
    const int r = dfpn(small, 0, 1'000'000, *b, b->key(), FIRST, line, false, nullptr, true);
    ASSERT_GE(r, 1);  // a legal mating line of r plies, checked below, is all a length can show
    EXPECT_EQ(static_cast<int>(line.size()), r);
    EXPECT_TRUE(is_mating_line(*b, line));
}

TEST_F(MateSolvers, RunningOutOfNodesOrPliesIsUnknownNeverNoMate) {
    auto b = sfen_board(WALKED_MATE);
    move_list line(0);
    EXPECT_EQ(dfpn(table, 0, 2000, *b, b->key(), FIRST, line, false), MATE_NOT_SETTLED);
    table.clear();
    // A board deep in its move history leaves the search some 20 plies, short of the mate: the search
    // stays within the board's history and the lines cut there are no disproof.
    for (int i = 0; i < 1000; ++i) b->do_move_fast(0);
    const position_key key = position_key::from_board(*b);
    EXPECT_EQ(dfpn(table, 0, 20000, *b, key, FIRST, line, false, nullptr, true), MATE_NOT_SETTLED);
    EXPECT_EQ(b->ply(), 1000);
}

TEST_F(MateSolvers, ABoardDeepInItsHistoryGetsALineWithinItsRoomOrNone) {
    // A board with h plies of history has 1020 - h plies left for the line. Two of our long mates, their first
    // proof's line found on a fresh board, get a room just below and just above that line's length: whatever the
    // proofs in the table add up to, the line stays within the room, or the answer is unknown; the board comes
    // back as it was.
    const std::vector<std::string> lines = data_lines("mate/composed-long.txt");
    int mates = 0, checked = 0;
    for (const std::string& text : lines) {
        if (text.rfind("mate ", 0) != 0 || ++mates > 2) continue;
        const std::string sfen = text.substr(5, text.find('#') - 5);
        move_list line(0);
        table.clear();
        auto fresh = sfen_board(sfen);
        const int length =
            dfpn(table, 0, 400'000, *fresh, fresh->key(), FIRST, line, false, nullptr, true, nullptr, true);
        ASSERT_GE(length, 3) << sfen;
        for (const int wanted : {length - 2, length + 1}) {
            const int room = 1020 - (1020 - wanted) / 2 * 2;  // an even history: the attacker stays to move
            SCOPED_TRACE(sfen + " room " + std::to_string(room));
            auto b = sfen_board(sfen);
            for (int i = 0; i < 1020 - room; ++i) b->do_move_fast(0);
            const position_key key = position_key::from_board(*b);
            table.clear();
            const int r = dfpn(table, 0, 400'000, *b, key, FIRST, line, false, nullptr, true);
            EXPECT_EQ(b->ply(), 1020 - room);
            if (r == MATE_NOT_SETTLED) continue;
            ASSERT_GE(r, 1);
            EXPECT_LE(r, room);
            EXPECT_EQ(static_cast<int>(line.size()), r);
            EXPECT_TRUE(is_mating_line(*b, line));
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(MateSolvers, CheckReplyEscapesWhenAnEvasionEscapes) {
    // The king in check from a lone gold can take it or walk away.
    auto b = sfen_board("4k4/4G4/9/9/9/9/9/9/4K4 w 2r2b3g4s4n4l18p 1");
    move_list line(0);
    EXPECT_EQ(solve_check_reply(table, 0, 10000, *b, line), MATE_NONE);
    ASSERT_EQ(line.size(), 1u);
    b->do_move(line.first()->move);
    EXPECT_TRUE(b->king_unattacked());
}

TEST_F(MateSolvers, CheckReplyNotInCheckLeavesTheLine) {
    auto b = sfen_board("4k4/9/9/9/9/9/9/9/4K4 w 2r2b4g4s4n4l18p 1");
    move_list line(0);
    line.push_back(0x1234);
    EXPECT_EQ(solve_check_reply(table, 0, 10000, *b, line), MATE_NONE);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line.first()->move, 0x1234u);
}

TEST_F(MateSolvers, CheckReplyResistsLongestWhenEveryEvasionLoses) {
    for (const suite_case& c : load_suite()) {
        if (c.length < 3 || c.length > 7) continue;
        SCOPED_TRACE(c.sfen);
        auto b = sfen_board(c.sfen);
        move_list line(0);
        ASSERT_EQ(solve_mate(table, 0, *b, FIRST, line), c.length);
        b->do_move(line.first()->move);
        move_list reply(0);
        EXPECT_EQ(solve_check_reply(table, 0, 200000, *b, reply), c.length - 1);
        ASSERT_FALSE(reply.empty());
        EXPECT_TRUE(is_fully_legal(*b, reply.first()->move));
        // After the chosen reply the mate still takes the rest of the length.
        b->do_move(reply.first()->move);
        table.clear();
        move_list rest(0);
        EXPECT_EQ(solve_mate(table, 0, *b, FIRST, rest), c.length - 2);
    }
}

TEST_F(MateSolvers, RebuildStopsOnACycleOfBestMoves) {
    auto b = sfen_board("4k4/9/9/9/9/9/9/9/4K4 b 2r2b4g4s4n4l18p 1");
    const move_word up = usi(*b, "5i5h");
    position_key a = b->key(), after_up = a;
    after_up.update(*b, up);
    b->do_move(up);
    const move_word k_down = usi(*b, "5a5b");
    position_key after_k = after_up;
    after_k.update(*b, k_down);
    b->do_move(k_down);
    const move_word back = usi(*b, "5h5i");
    position_key after_back = after_k;
    after_back.update(*b, back);
    b->do_move(back);
    const move_word k_up = usi(*b, "5b5a");
    b->undo_move();
    b->undo_move();
    b->undo_move();
    // Four proof records whose best moves walk round in a circle.
    table.store(a, FIRST, 0, DFPN_DN_INFINITY, 5, up, 0);
    table.store(after_up, FIRST, 0, DFPN_DN_INFINITY, 4, k_down, 0);
    table.store(after_k, FIRST, 0, DFPN_DN_INFINITY, 3, back, 0);
    table.store(after_back, FIRST, 0, DFPN_DN_INFINITY, 2, k_up, 0);
    const std::string before = to_sfen(*b);
    move_list line(0);
    rebuild_mate_line(table, *b, a, FIRST, line, mate_convention::dfpn, 100);
    EXPECT_EQ(line.size(), 4u);
    EXPECT_EQ(to_sfen(*b), before);
    move_list capped(0);
    rebuild_mate_line(table, *b, a, FIRST, capped, mate_convention::dfpn, 3);
    EXPECT_EQ(capped.size(), 3u);
}

TEST_F(MateSolvers, SearchProbeFollowsKnownMates) {
    trans_table tt(1u << 16);
    const auto cases = load_suite();
    auto one = sfen_board(cases[0].sfen);
    move_word move = 0;
    // A one-move mate from the finder.
    EXPECT_EQ(search_mate_in_search(table, tt, 0, *one, one->key(), one->key(), move), 2);
    EXPECT_TRUE(is_fully_legal(*one, move));
    // Nothing known about a mate in 3 until df-pn has proved it.
    auto three = sfen_board(cases[2].sfen);
    EXPECT_EQ(search_mate_in_search(table, tt, 0, *three, three->key(), three->key(), move), MATE_NOT_SETTLED);
    move_list line(0);
    ASSERT_EQ(dfpn(table, 0, 100000, *three, three->key(), FIRST, line, false), 3);
    move = 0;
    EXPECT_EQ(search_mate_in_search(table, tt, 0, *three, three->key(), three->key(), move), 3);
    EXPECT_EQ(move_body(move), move_body(line.first()->move));
}

TEST_F(MateSolvers, ConcurrentSolversKeepTheirOwnSettings) {
    // Two threads share one table; one prunes, the other does not; both must get their own answers.
    const auto cases = load_suite();
    int results[2] = {};
    std::thread t1([&] {
        auto b = sfen_board(cases[6].sfen);
        move_list line(1);
        for (int i = 0; i < 5; ++i) results[0] = dfpn(table, 1, 1'000'000, *b, b->key(), FIRST, line, true);
    });
    std::thread t2([&] {
        auto b = sfen_board(cases[7].sfen);
        move_list line(2);
        for (int i = 0; i < 5; ++i) results[1] = solve_mate(table, 2, *b, FIRST, line);
    });
    t1.join();
    t2.join();
    EXPECT_GE(results[0], cases[6].length);
    EXPECT_EQ(results[1], cases[7].length);
}

TEST(MateSolversOnOneThread, ASolveAnswersAsOnAFreshThreadWhateverTheThreadSolvedBefore) {
    // A solver takes its path memory from its thread as the last solve left it: mates and no-mates (with and
    // without extraction, which puts a line on the path) solved one after another on one thread must give the
    // answers, lines and node counts of the same solves each on a thread of its own.
    std::vector<std::string> sfens;
    for (const suite_case& c : load_suite()) sfens.push_back(c.sfen);
    for (const std::string& text : data_lines("mate/nomate.txt")) sfens.push_back(text.substr(text.find(' ') + 1));
    struct answer {
        int result = 0;
        long long nodes = 0;
        std::vector<move_word> line;
        bool operator==(const answer&) const = default;
    };
    mate_table table(1u << 18);
    auto solve = [&](const std::string& sfen, bool extract) {
        auto b = sfen_board(sfen);
        move_list line(1);
        answer a;
        table.clear();
        a.result = dfpn(table, 1, 20000, *b, b->key(), FIRST, line, false, &a.nodes, extract);
        for (const list_node& n : line) a.line.push_back(n.move);
        return a;
    };
    std::vector<answer> in_turn;
    std::thread([&] {
        for (const std::string& sfen : sfens)
            for (const bool extract : {true, false}) in_turn.push_back(solve(sfen, extract));
    }).join();
    std::size_t i = 0;
    for (const std::string& sfen : sfens)
        for (const bool extract : {true, false}) {
            answer alone;
            std::thread([&] { alone = solve(sfen, extract); }).join();
            EXPECT_TRUE(in_turn[i++] == alone) << sfen << (extract ? ", extracted" : "");
        }
}

TEST(MateSolversSharingATable, CollectionWhileAnotherSolverSearchesLosesNoProof) {
    // Two solvers on a table far too small for either: each collects it under the other's feet. (Without
    // extraction, which clears the table.)
    mate_table small(1u << 16);
    int results[2] = {};
    auto solve = [&](int thread, int i) {
        auto b = sfen_board(WALKED_MATE);
        move_list line(thread);
        results[i] = dfpn(small, thread, 1'500'000, *b, b->key(), FIRST, line, false);
    };
    std::thread t1(solve, 1, 0);
    std::thread t2(solve, 2, 1);
    t1.join();
    t2.join();
    EXPECT_GE(results[0], 21);
    EXPECT_GE(results[1], 21);
}

TEST(SearcherMateTable, BuiltClearedAndToldOfFlaggedPositions) {
    Searcher searcher(1000);
    mate_table& t = searcher.mate_table();
    // The memory of as many two-record entries as the transposition table has entries.
    EXPECT_EQ(t.size(), mate_table::slots_for(1000));
    const position_key flagged{11, 22, 0}, plain{33, 44, 0};
    searcher.store_game_history(FIRST, {{plain.low, plain.high, plain.hand, 0}, {flagged.low, flagged.high, flagged.hand, 1}}, false);
    std::uint32_t pn = 1, dn = 1, length = 0;
    hand_word hand = 0;
    ASSERT_TRUE(t.lookup_proof(flagged, FIRST, pn, dn, length, hand, nullptr));
    EXPECT_EQ(dn, 0u);
    EXPECT_FALSE(t.lookup_proof(plain, FIRST, pn, dn, length, hand, nullptr));
    searcher.new_search();
    EXPECT_FALSE(t.lookup_proof(flagged, FIRST, pn, dn, length, hand, nullptr));
}

}  // namespace
