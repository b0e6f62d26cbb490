// Move classes and ordering: the edge cases that matter, and golden cost lists of fixed positions that
// guard later changes (HAYATEBAN_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "core/movegen.h"
#include "core/sfen.h"
#include "search/move_classes.h"
#include "search/move_order.h"
#include "search/see.h"
#include "search_test_util.h"

namespace {

// Checks which moves the search considers at a given budget and what each one costs. Positions
// come from SFEN strings or replayed random games, and two helpers run either the classifier alone
// or the full ordering and flatten the result to a vector. A move word carries its cost, so tests
// strip it with move_body before comparing moves. The classifier may list a move several times,
// while the ordering must keep it once; the property tests therefore reduce the classes to the
// cheapest cost per move first. The last test compares whole cost lists with a stored text file.
move_word last_move(const shogiban& b) { return b.ply() > 0 ? b.move_at(b.ply() - 1) : 0; }

// The classified list of the position at the given budget.
std::vector<move_word> classes(shogiban& b, int remaining, bool threatened = false) {
    move_list threat, out;
    classify_moves(0, b, last_move(b), b.ply(), true, remaining, b.in_check(), threatened, 0, threat, out);
    std::vector<move_word> v;
    for (const list_node& n : out) v.push_back(n.move);
    return v;
}

std::vector<move_word> ordered(shogiban& b, int remaining, int ply) {
    // New tables for each call, so no reply recorded by an earlier call can change the costs.
    const auto replies = std::make_unique<reply_tables>();
    move_list none, out;
    order_moves(*replies, search_settings{}, 0, b, ply, remaining, b.in_check(), false, 0, none, none, out);
    std::vector<move_word> v;
    for (const list_node& n : out) v.push_back(n.move);
    return v;
}

std::string cost_text(const std::vector<move_word>& moves) {
    std::string s;
    // Each entry is a space, the USI move, a colon and the cost, as in " 7g7f:100"; list order is
    // kept, so a change of order shows up as well as a change of cost.
    for (move_word m : moves) s += " " + move_to_usi(m) + ":" + std::to_string(move_cost(m));
    return s;
}

TEST(MoveClasses, InCheckOnlyTheThreeClasses) {
    // A rook checks along the file; the king may step aside, the gold may take, a drop may block.
    auto b = sfen_board("4k4/9/9/9/4r4/9/9/3G5/4K4 b GP 1");
    ASSERT_TRUE(b->in_check());
    move_list evasions;
    // The evasion generator serves as the reference: the classes may leave evasions out but must
    // not add other moves.
    generate_evasions(*b, evasions);
    std::set<move_word> allowed;
    for (const list_node& n : evasions) allowed.insert(move_body(n.move));
    const auto moves = classes(*b, 1500);
    ASSERT_FALSE(moves.empty());
    for (move_word m : moves) {
        EXPECT_TRUE(allowed.count(move_body(m))) << move_to_usi(m);
        if (move_kind(m) == KING) {
            EXPECT_EQ(move_cost(m), 150) << move_to_usi(m);
        }
    }
    // Double check: king moves only, at cost 100.
    auto d = sfen_board("4k4/9/9/9/4r4/9/6b2/9/4K4 b G 1");
    // The rook on 5e checks down the file and the bishop on 3g through 4h. One gold drop cannot
    // block both lines, so only the king can answer.
    ASSERT_EQ(d->count_attackers(d->king_square(0), 1), 2);
    for (move_word m : classes(*d, 1500)) {
        EXPECT_EQ(move_kind(m), KING) << move_to_usi(m);
        EXPECT_EQ(move_cost(m), 100) << move_to_usi(m);
    }
}

TEST(MoveClasses, RecaptureOfALastMovedDragonCostsZero) {
    // The second player's rook has just promoted on 4g; the gold on 5g takes it back.
    auto b = sfen_board("4k4/5r3/9/9/9/9/4G4/9/4K4 w - 1");
    // The promotion is played on the board rather than set up in the SFEN, because the classifier
    // is given the last move and must see the dragon arrive.
    b->do_move(usi(*b, "4b4g+"));
    ASSERT_EQ(b->kind_at(square(4, 7)), DRAGON);
    bool found = false;
    for (move_word m : classes(*b, 300))
        if (move_to(m) == square(4, 7) && see(*b, m, false) >= 2400) {
            found = true;
            EXPECT_EQ(move_cost(m), 0) << move_to_usi(m);
        }
    // Without this the test would pass when the recapture is missing from the list altogether.
    EXPECT_TRUE(found);
}

TEST(MoveClasses, EveryLegalMoveFromBudget1000) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        auto b = replay(random_game(seed, 40));
        // A position in check gets evasions only, which the tests above cover.
        if (b->in_check()) continue;
        std::map<move_word, int> cheapest;
        for (move_word m : classes(*b, 1000)) {
            // emplace leaves an existing entry alone, so a repeated move falls to the line below,
            // which keeps the lower cost.
            auto [it, fresh] = cheapest.emplace(move_body(m), move_cost(m));
            if (!fresh) it->second = std::min(it->second, move_cost(m));
        }
        move_list legal;
        generate_legal_moves(*b, legal);
        for (const list_node& n : legal) {
            ASSERT_TRUE(cheapest.count(move_body(n.move))) << move_to_usi(n.move);
            EXPECT_LE(cheapest[move_body(n.move)], 700);
        }
    }
}

TEST(MoveClasses, ShallowNodesOnlyForcingMoves) {
    for (unsigned seed = 11; seed <= 20; ++seed) {
        auto b = replay(random_game(seed, 50));
        if (b->in_check()) continue;
        // Read before any move is played, because side() changes with each move. It is 0 when
        // there is no enemy king, and the check test below then gives false.
        const int enemy_king = b->king_square(~b->side());
        for (move_word m : classes(*b, 299)) {
            // Capture and recapture are read from the board before the move; afterwards the target
            // square holds the moved piece.
            const bool capture = !is_drop(m) && b->kind_at(move_to(m)) != 0;
            const bool recapture = b->ply() > 0 && move_to(m) == move_to(last_move(*b));
            b->do_move_fast(m);
            // After the move side() is the opponent, so ~side() is the player who moved and whose
            // attackers are counted.
            const bool check = enemy_king != 0 && b->count_attackers(enemy_king, ~b->side()) > 0;
            b->undo_move_fast();
            EXPECT_TRUE(capture || move_promotes(m) || recapture || check) << move_to_usi(m);
        }
    }
}

TEST(MoveOrder, DuplicatesKeepTheCheapestAndRootCapsTheCost) {
    for (unsigned seed = 21; seed <= 25; ++seed) {
        auto b = replay(random_game(seed, 30));
        std::map<move_word, int> cheapest;
        for (move_word m : classes(*b, 600)) {
            auto [it, fresh] = cheapest.emplace(move_body(m), move_cost(m));
            if (!fresh) it->second = std::min(it->second, move_cost(m));
        }
        // Passing the game ply keeps this call away from the root, which is ply 0; the cap at the
        // root is checked separately below.
        const auto list = ordered(*b, 600, b->ply());
        std::set<move_word> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_TRUE(seen.insert(move_body(list[i])).second) << "repeated " << move_to_usi(list[i]);
            if (i > 0) {
                // Costs must not fall along the list; equal neighbours are allowed.
                EXPECT_LE(move_cost(list[i - 1]), move_cost(list[i]));
            }
            // History adjustments only lower a class cost (or add one point).
            if (cheapest.count(move_body(list[i]))) {
                EXPECT_LE(move_cost(list[i]), cheapest[move_body(list[i])] + 1);
            }
        }
    }
    // At the root a budget of 250 caps every cost at 250.
    auto b = sfen_board("lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 1");
    for (move_word m : ordered(*b, 250, 0)) EXPECT_LE(move_cost(m), 250) << move_to_usi(m);
}

TEST(MoveOrder, ReplyTables) {
    reply_table table;
    table.fill(0);
    const move_word previous = make_move(square(7, 7), square(7, 6), PAWN, false);
    record_reply_move(table, FIRST, previous, with_cost(make_move(square(3, 3), square(3, 4), PAWN, false), 5));
    record_reply_move(table, FIRST, previous, with_cost(make_move(square(8, 3), square(8, 4), PAWN, false), 4));
    // The second reply, recorded with the lower value 4, does not displace the first with 5, and
    // the stored move reads back at cost 100 instead of its recorded value.
    EXPECT_EQ(reply_move(table, FIRST, previous), with_cost(make_move(square(3, 3), square(3, 4), PAWN, false), 100));
    // Replies are kept per side: what was recorded for the first player leaves the second player's
    // entry null.
    EXPECT_TRUE(is_null_move(reply_move(table, SECOND, previous)));
    EXPECT_EQ(reply_slot(SECOND, make_drop(square(9, 9), TOKIN)), 5183);
}

// The ordering reads the reply tables and the move before the root that it is given: a counter move recorded
// for that move comes at cost 100, and is not pulled forward by empty tables or without a previous move.
TEST(MoveOrder, CounterMoveOfTheGivenTablesAndPreviousMove) {
    // After 7g7f 3c3d.
    auto b = sfen_board("lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 1");
    const move_word previous = make_move(square(3, 3), square(3, 4), PAWN, false);
    const move_word counter = usi(*b, "2h5h");
    const auto replies = std::make_unique<reply_tables>();
    // Recorded with 50 so that the 100 expected below cannot simply be the recorded value passed
    // through.
    record_reply_move(replies->counter_moves, FIRST, previous, with_cost(counter, 50));
    const auto cost_at_root = [&](const reply_tables& tables, move_word before) {
        search_settings settings;
        // A board set up from an SFEN has no move history, so the move before the root has to come
        // from the settings.
        settings.previous_move = before;
        move_list none, out;
        order_moves(tables, settings, 0, *b, 0, 600, false, false, 0, none, none, out);
        for (const list_node& n : out)
            if (move_body(n.move) == counter) return move_cost(n.move);
        return -1;  // not ordered at all
    };
    EXPECT_EQ(cost_at_root(*replies, previous), 100);
    // The baseline is what the move costs on its class alone, or -1 if this budget does not list
    // it at all.
    const int unrecorded = cost_at_root(*std::make_unique<reply_tables>(), previous);
    EXPECT_TRUE(unrecorded == -1 || unrecorded > 100) << unrecorded;
    // The tables hold the counter move here, but without a previous move it must not be found, so
    // the result equals the baseline.
    EXPECT_EQ(cost_at_root(*replies, 0), unrecorded);
}

TEST(MoveOrder, PruneQuietMoves) {
    auto b = sfen_board("4k4/9/9/2P6/9/9/9/1R7/4K4 b - 1");
    move_list l;
    l.push_back(make_move(square(7, 4), square(7, 3), PAWN, false));   // needless non-promotion
    l.push_back(make_move(square(7, 4), square(7, 3), TOKIN, true));
    l.push_back(make_move(square(8, 8), square(8, 2), ROOK, false));   // into the zone unpromoted
    // This rook move stops on 8e, outside the promotion zone, so it has nothing to gain from
    // promoting and survives along with the promoting pawn move.
    l.push_back(make_move(square(8, 8), square(8, 5), ROOK, false));
    prune_quiet_moves(*b, l, FIRST);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l.first()->move, make_move(square(7, 4), square(7, 3), TOKIN, true));
}

TEST(MoveOrder, GoldenCostLists) {
    // Only the presence of the variable counts; any value, even 0, turns on rewriting.
    const bool update = std::getenv("HAYATEBAN_UPDATE_GOLDEN") != nullptr;
    std::vector<std::string> games = data_lines("search/positions.txt");
    // Existing positions are kept during an update, so new costs can be compared with the old file
    // game by game. They are generated only when none are found.
    if (update && games.empty()) {
        std::ofstream out(std::string(HAYATEBAN_TEST_DATA) + "search/positions.txt");
        out << "# Fixed positions: random games from the start position, one per line, in USI moves.\n";
        for (unsigned seed = 1; seed <= 50; ++seed) {
            // Varies the length from 16 to 85 plies: seed 1 gives 16 + 37 = 53, seed 2 gives 16 +
            // 74 % 70 = 20.
            games.push_back(random_game(1000 + seed, 16 + int(seed * 37 % 70)));
            out << games.back() << "\n";
        }
    }
    ASSERT_GE(games.size(), 50u);
    std::vector<std::string> lines;
    for (size_t i = 0; i < games.size(); ++i) {
        auto b = replay(games[i]);
        // Each game gives three lines in a fixed order, starting with its index, so a mismatch
        // names the game, the list and the budget.
        lines.push_back(std::to_string(i) + " classes 300:" + cost_text(classes(*b, 300)));
        lines.push_back(std::to_string(i) + " classes 700:" + cost_text(classes(*b, 700)));
        lines.push_back(std::to_string(i) + " order 1000:" + cost_text(ordered(*b, 1000, b->ply())));
    }
    if (update) {
        std::ofstream out(std::string(HAYATEBAN_TEST_DATA) + "search/move_costs.golden");
        out << "# Class and order cost lists of tests/data/search/positions.txt (usi:cost in list order).\n";
        for (const auto& l : lines) out << l << "\n";
        // An update run ends here without comparing anything; a later run without the variable
        // does the check.
        return;
    }
    const auto golden = data_lines("search/move_costs.golden");
    // Must hold before the loop, which reads both vectors with the same index.
    ASSERT_EQ(golden.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], golden[i]);
}

}  // namespace
