// The Searcher's own rules: table size from the installed memory, budget rounding, the one-evasion cap,
// forbidden moves, the game history, new games and searches, and the prediction-weight loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "../platform/temp_folder.h"
#include "core/evalmodel.h"
#include "core/evaluate.h"
#include "core/maxent_float_model.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "platform/folders.h"
#include "search/move_text.h"
#include "search/root_search.h"
#include "search/searcher.h"
#include "search_test_util.h"

namespace {

shogiban board_from(const std::string& sfen) {
    piece_list list;
    int side = 0;
    std::string error;
    EXPECT_TRUE(parse_sfen(sfen, list, side, &error)) << error;
    shogiban b;
    b.set_position(list, side);
    return shogiban(b);
}

std::string float_bytes(std::initializer_list<float> values) {
    std::string out;
    for (float f : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
    }
    return out;
}

TEST(SearcherSizing, TableEntriesFromMemory) {
    const struct {
        int mib;
        std::uint32_t entries;
    } cases[] = {
        {4096, 4'090'000},    // the default when the memory cannot be read
        {999, 990'000},       // 99.9 truncates to 99
        {16000, 16'000'000},  // the cap reached exactly
        {65536, 16'000'000},  // and never passed
        {0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(table_entries_for_memory(c.mib), c.entries) << c.mib;
}

TEST(SearcherSizing, InstalledMemoryFromMeminfo) {
    TempFolder dir;
    EXPECT_EQ(installed_memory_mib(dir.write("a", "MemTotal:       16318412 kB\nMemFree: 1 kB\n")), 15935);
    EXPECT_EQ(installed_memory_mib(dir.write("b", "MemFree:        1000 kB\n")), -1);
    EXPECT_EQ(installed_memory_mib(dir.write("c", "MemTotal: lots\n")), -1);
    EXPECT_EQ(installed_memory_mib(dir / "missing"), -1);
    EXPECT_GT(installed_memory_mib(), 0) << "this machine's /proc/meminfo";
}

TEST(SearcherBudget, RoundingBelowSixHundred) {
    const struct {
        int max_logp;
        std::uint32_t key_low;
        int rounded;
    } cases[] = {
        {250, 30, 300},   // key mod 100 below the last two digits: up
        {250, 70, 200},   // otherwise down
        {250, 50, 200},
        {250, 1249, 300},  // only the key's last two decimal digits count
        {599, 98, 600},
        {599, 99, 500},
        {1, 0, 100},
        {63, 99, 100},    // a positive budget never rounds to nothing (the engine would resign)
        {81, 90, 100},
        {300, 0, 300},    // multiples of 100 stay
        {600, 0, 600},    // 600 and more never change
        {650, 99, 650},
        {1499, 0, 1499},
        {-50, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(round_max_logp(c.max_logp, c.key_low), c.rounded) << c.max_logp << " " << c.key_low;
}

TEST(SearcherBudget, SingleEvasionCapsAtEightHundred) {
    // The king on 1i in check by an undefended gold: taking it is the only evasion.
    shogiban one = board_from("4k4/9/9/9/9/9/9/8g/8K b - 1");
    move_list evasions;
    ASSERT_EQ(generate_evasions(one, evasions), 1);
    EXPECT_EQ(cap_single_evasion(one, 1500), 800);
    EXPECT_EQ(cap_single_evasion(one, 700), 700);
    // Two ways to take the checker: no cap.
    shogiban two = board_from("4k4/9/9/9/9/9/9/4g4/4KG3 b - 1");
    evasions.clear();
    ASSERT_EQ(generate_evasions(two, evasions), 2);
    EXPECT_EQ(cap_single_evasion(two, 1500), 1500);
    // Not in check: no cap.
    shogiban start;
    EXPECT_EQ(cap_single_evasion(start, 1500), 1500);
}

class SearcherTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t N = 256;
    void SetUp() override {
        SetProgramFolderForTest(dir.path());
        testing::internal::CaptureStderr();
        searcher = std::make_unique<Searcher>(N);
        construction_errors = testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        searcher.reset();
        SetProgramFolderForTest("");
    }
    bool probe(const position_key& k, int& depth, int& value, int& bound, move_word& move) {
        return searcher->trans_table().probe(k, depth, value, bound, move);
    }
    TempFolder dir;
    std::unique_ptr<Searcher> searcher;
    std::string construction_errors;
};

TEST_F(SearcherTest, ConstructionWithoutWeightFiles) {
    const std::string pm = dir.path() + "/kifuu/default.pm";
    EXPECT_NE(construction_errors.find("error: cannot open " + pm + "\n"), std::string::npos) << construction_errors;
    EXPECT_NE(construction_errors.find("warning: cannot open " + pm + "\n"), std::string::npos) << construction_errors;
    EXPECT_TRUE(searcher->move_model().w.empty());
    EXPECT_EQ(searcher->trans_table().size(), N);
    EXPECT_FALSE(searcher->joseki_file().is_open());
    EXPECT_EQ(searcher->control().worker_count(), 1);
}

TEST_F(SearcherTest, ConstructionLoadsPredictionWeights) {
    searcher.reset();
    std::filesystem::create_directories(dir / "kifuu");
    dir.write("kifuu/default.pm", float_bytes({1.5f, -2.0f, 0.25f}));
    testing::internal::CaptureStderr();
    searcher = std::make_unique<Searcher>(N);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("loaded: " + dir.path() + "/kifuu/default.pm\n"), std::string::npos) << errors;
    ASSERT_EQ(searcher->move_model().w.size(), 3u);
    EXPECT_EQ(searcher->move_model().w[1], -2.0);
    EXPECT_EQ(searcher->settings().model, &searcher->move_model());
}

TEST_F(SearcherTest, ZeroBudgetAnswersWithoutLine) {
    shogiban board;
    move_list pv;
    pv.push_back(0x777);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    searcher->search(board, -50, pv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: max_logp has been rounded to 0\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a tool's results stay apart from warnings";
    EXPECT_TRUE(pv.empty());
    EXPECT_EQ(board.ply(), 0);
    testing::internal::CaptureStderr();
    searcher->search(board, 0, pv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a multiple of 100 is not rounded";
    testing::internal::CaptureStderr();
    searcher->search(board, -50, pv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once, not at every move";
    searcher->new_game();
    testing::internal::CaptureStderr();
    searcher->search(board, -50, pv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nor again after a new game";
}

TEST_F(SearcherTest, ZeroBudgetIsTheEvaluationFromTheFirstPlayersSide) {
    evalmodel::set_defaults();
    // The first player lacks a rook; the second player is to move.
    const shogiban board = board_from("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B7/LNSGKGSNL w - 1");
    std::array<double, 2> out = {0.0, 0.0};
    evaluate(board, out, 0);
    move_list pv;
    const int v = searcher->search(board, 0, pv);
    EXPECT_EQ(v, static_cast<int>(std::trunc(out[0] - out[1])));
    EXPECT_LT(v, -500) << "the first player's view, not the side to move's";
    // The caller's style scales are the settings of its search; a search without them goes back to 64.
    const int scales[4] = {64, 0, 0, 0};
    searcher->search(board, 0, pv, 0, 0, 0, 0, false, true, scales);
    EXPECT_EQ(searcher->settings().style_scales[1], 0);
    EXPECT_EQ(searcher->search(board, 0, pv), v);
    EXPECT_EQ(searcher->settings().style_scales[1], 64);
}

// Positive budgets reach the one-ply, frontier and threaded root searches; each finds the mate in one and
// reports it from the first player's side, with the mating move first in the line.
TEST_F(SearcherTest, PositiveBudgetsFindTheMateFromEitherSide) {
    evalmodel::set_defaults();
    struct Case {
        const char* sfen;
        int budget;
        move_word mate;  // low 21 bits
        int sign;        // +1 when the first player mates
    };
    const Case cases[] = {
        {"4k4/9/4P4/9/9/9/9/9/4K4 b G 1", 100, make_drop(make_square(5, 2), GOLD), +1},
        {"4k4/9/4P4/9/9/9/9/9/4K4 b G 1", 200, make_drop(make_square(5, 2), GOLD), +1},
        {"4k4/9/4P4/9/9/9/9/9/4K4 b G 1", 300, make_drop(make_square(5, 2), GOLD), +1},
        {"4k4/9/9/9/9/9/4p4/9/4K4 w g 1", 300, make_drop(make_square(5, 8), GOLD), -1},
    };
    for (const Case& c : cases) {
        const shogiban board = board_from(c.sfen);
        move_list pv;
        const int v = searcher->search(board, c.budget, pv, 0, 0, 0, 0, true, true, nullptr, 0);
        ASSERT_FALSE(pv.empty()) << c.sfen << " at " << c.budget;
        EXPECT_EQ(move_body(pv.begin()->move), c.mate) << c.sfen << " at " << c.budget;
        EXPECT_GT(v * c.sign, 90000) << c.sfen << " at " << c.budget;
        EXPECT_EQ(board.ply(), 0) << "the caller's board is not changed";
    }
}

// A time limit that stops the search before the root has an answer (a short move time on a busy machine)
// still gives a legal move: the engine must never resign for want of time. Without legal moves there is none.
TEST_F(SearcherTest, StopBeforeAnyAnswerStillGivesALegalMove) {
    evalmodel::set_defaults();
    const struct {
        const char* sfen;
        bool has_move;
    } cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", true},
        {"ln1g3nl/1r3kg2/p2pppsp1/2ps2p1p/1p7/2P1P1P2/PPSP1PNPP/2G1GS1R1/LN2K3L w Bb 1", true},
        {"4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1", false},  // mated
    };
    for (const auto& c : cases) {
        const shogiban board = board_from(c.sfen);
        move_list pv;
        searcher->control().stop.raise();
        const int v = searcher->search(board, 5000, pv, 0, 0, 0, 0, false, true, nullptr, 0);
        searcher->control().stop.clear();
        if (!c.has_move) {
            EXPECT_TRUE(pv.empty() || is_null_move(pv.first()->move)) << c.sfen;
            continue;
        }
        ASSERT_FALSE(pv.empty()) << c.sfen;
        EXPECT_TRUE(board.is_legal(pv.first()->move)) << c.sfen;
        EXPECT_LT(std::abs(v), 9000) << c.sfen << ": a quick value, not a lost or unfilled one";
    }
}

// Each Searcher searches on its own tables with its own stop byte and worker count: a second one, stopped and
// set to four workers, changes nothing of the first's search and receives none of its entries, also when the
// first searches on workers of its own.
TEST_F(SearcherTest, TwoSearchersKeepApart) {
    testing::internal::CaptureStderr();
    Searcher other(N);
    testing::internal::GetCapturedStderr();
    evalmodel::set_defaults();
    const shogiban board = board_from("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN1 w - 1");
    const auto line_text = [](const move_list& pv) {
        std::string text;
        for (const list_node& n : pv) text += std::to_string(n.move) + " ";
        return text;
    };
    searcher->new_game();
    move_list alone;
    const int value = searcher->search(board, 600, alone);
    const int used = searcher->trans_table().used_count();
    ASSERT_GT(used, 0);

    other.control().stop.raise();
    other.control().set_worker_count(4);
    searcher->new_game();
    move_list beside;
    EXPECT_EQ(searcher->search(board, 600, beside), value);
    EXPECT_EQ(line_text(beside), line_text(alone));
    EXPECT_EQ(searcher->trans_table().used_count(), used);
    EXPECT_EQ(searcher->control().worker_count(), 1);
    EXPECT_EQ(other.trans_table().used_count(), 0);

    searcher->control().set_worker_count(2);
    searcher->new_game();
    move_list shared;
    searcher->search(board, 600, shared);
    EXPECT_GT(searcher->trans_table().used_count(), 0);
    EXPECT_EQ(other.trans_table().used_count(), 0) << "the workers searched for the first Searcher";
    EXPECT_FALSE(shared.empty());
}

TEST_F(SearcherTest, ForbiddenMoveTakesTheFirstUsedSlotWhenItsPositionHasNoEntry) {
    shogiban board;
    const move_word p76 = make_move(make_square(7, 7), make_square(7, 6), PAWN, false);
    const move_word not_legal = make_move(make_square(5, 5), make_square(5, 4), PAWN, false);
    shogiban after(board);
    after.do_move(p76);
    const position_key forbidden = after.key();
    trans_table& t = searcher->trans_table();
    const std::uint32_t home = t.home_slot(forbidden);
    // Five other positions of this generation fill every store slot of the forbidden one.
    for (std::uint32_t k = 0; k < 5; ++k)
        ASSERT_TRUE(t.store(position_key{(home + k) % N + N * (k + 3), 0, 0}, 100, 0, BOUND_EXACT, 0));
    ASSERT_FALSE(t.store(forbidden, 1, 0, BOUND_EXACT, 0));

    move_list moves;
    moves.push_back(not_legal);
    moves.push_back(p76);
    searcher->forbid_moves(board, moves);
    int depth, value, bound;
    move_word move = 1;
    ASSERT_TRUE(probe(forbidden, depth, value, bound, move));
    EXPECT_EQ(depth, 9999);
    EXPECT_EQ(value, 9999999);
    EXPECT_EQ(bound, BOUND_EXACT);
    EXPECT_EQ(move, 0u);
    EXPECT_TRUE(t.entry(home).holds(forbidden)) << "the home slot, the first in use, was freed for it";
    EXPECT_EQ(t.used_count(), 5);
    EXPECT_EQ(board.ply(), 0);

    // Forbidding it again finds its own entry and keeps one entry for it.
    searcher->forbid_moves(board, moves);
    EXPECT_EQ(t.used_count(), 5);
    EXPECT_TRUE(probe(forbidden, depth, value, bound, move));
}

// The first king on 5i, the second player's horse on 6g: the king's legal moves are 4h and 6i; its steps to 5h, 4i
// and 6h are attacked. With both legal moves forbidden no budget (the frontier search at 200, the root search
// above) answers with an attacked step: its king capture would score above the forbidden moves. allow_moves
// takes the marks back and leaves other entries: a search finds the moves again.
TEST_F(SearcherTest, ForbiddenLegalMovesLeaveNoAttackedKingStepAndAllowMovesTakesThemBack) {
    evalmodel::set_defaults();
    shogiban board = board_from("4k4/9/9/9/9/9/3+b5/9/4K4 b - 1");
    move_list legal;
    ASSERT_EQ(generate_legal_moves(board, legal), 2);
    for (int budget : {200, 300, 500, 800}) {
        searcher->new_game();
        searcher->forbid_moves(board, legal);
        move_list pv;
        searcher->search(board, budget, pv, 0, 0, 0, 0, false, true, nullptr, 0);
        if (!pv.empty() && !is_null_move(pv.first()->move))
            EXPECT_TRUE(is_fully_legal(board, pv.first()->move)) << budget << ": " << move_to_usi(pv.first()->move);
    }

    searcher->new_game();
    searcher->forbid_moves(board, legal);
    shogiban after(board);
    after.do_move(legal.first()->move);
    const position_key searched = after.key();
    ASSERT_TRUE(searcher->trans_table().store(searched, 300, 120, BOUND_EXACT, 0)) << "a search's own entry";
    searcher->allow_moves(board, legal);
    int depth, value, bound;
    move_word move;
    ASSERT_TRUE(probe(searched, depth, value, bound, move)) << "a search's entry stays";
    EXPECT_EQ(value, 120);
    after.undo_move();
    after.do_move(legal.first()->next->move);
    EXPECT_FALSE(probe(after.key(), depth, value, bound, move)) << "the mark goes";
    searcher->trans_table().remove(searched);
    move_list pv;
    searcher->search(board, 500, pv, 0, 0, 0, 0, false, true, nullptr, 0);
    ASSERT_FALSE(pv.empty());
    EXPECT_TRUE(is_fully_legal(board, pv.first()->move)) << move_to_usi(pv.first()->move);
}

TEST_F(SearcherTest, GameHistoryStoresNineteenOfTwentyFive) {
    std::vector<game_position_record> records;
    for (std::uint32_t i = 0; i < 25; ++i) records.push_back({i + 1000 * (i + 1), 7, 0, 0});
    records[20].flag = 1;  // age 4
    searcher->store_game_history(FIRST, records, true);
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        const int age = 24 - i;
        const position_key k{records[i].key_low, records[i].key_high, records[i].hand};
        int depth, value, bound;
        move_word move;
        const bool found = probe(k, depth, value, bound, move);
        EXPECT_EQ(found, age >= 1 && age <= 19);
        if (!found) continue;
        EXPECT_EQ(depth, 9999);
        EXPECT_EQ(bound, BOUND_EXACT);
        const int expected = age == 4 ? 100000 : (age % 2 == 1 ? -5000 : 5000);
        EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(searcher->trans_table().used_count(), 19);

    // Without the alternate flag every unflagged record gets 0.
    searcher->new_game();
    searcher->store_game_history(FIRST, records, false);
    int depth, value, bound;
    move_word move;
    ASSERT_TRUE(probe(position_key{records[22].key_low, 7, 0}, depth, value, bound, move));
    EXPECT_EQ(value, 0);
}

TEST_F(SearcherTest, NewGameAndNewSearch) {
    const position_key k{123, 456, 0};
    trans_table& t = searcher->trans_table();
    ASSERT_TRUE(t.store(k, 100, 5, BOUND_EXACT, 0));
    reply_tables& replies = searcher->state().replies;
    replies.counter_moves.set(17, 0x1234);
    replies.followup_moves.set(5000, 0x4321);
    searcher->new_search();
    int depth, value, bound;
    move_word move;
    EXPECT_TRUE(probe(k, depth, value, bound, move)) << "kept across searches";
    EXPECT_EQ(t.generation(), 1);
    EXPECT_EQ(replies.counter_moves.get(17), 0u);
    EXPECT_EQ(replies.followup_moves.get(5000), 0u);
    replies.counter_moves.set(17, 0x1234);
    searcher->new_game();
    EXPECT_FALSE(probe(k, depth, value, bound, move));
    EXPECT_EQ(t.used_count(), 0);
    EXPECT_EQ(replies.counter_moves.get(17), 0u);
}

TEST(MaxentFloatModel, LoadsEveryWholeFloat) {
    TempFolder dir;
    maxent_float_model model;
    model.w = {9.0};
    ASSERT_TRUE(model.load(dir.write("m.pm", float_bytes({0.5f, -1.0f}) + std::string("\x01\x02", 2))));
    EXPECT_EQ(model.w, (std::vector<double>{0.5, -1.0})) << "the trailing partial float is left out";
    EXPECT_EQ(model.num_weights, 2u);
    EXPECT_EQ(model.path, dir / "m.pm");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(model.load(dir / "none.pm"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open " + (dir / "none.pm") + "\n");
    EXPECT_TRUE(model.w.empty());
}

}  // namespace

// The search's lines end in moves it judged without making them; here the quiescence's last capture, a gold
// stepping aside while 後手's dropped rook gives check. What leaves the Searcher is legal move by move: the
// search's own line cut where its first move that a game does not allow stands.
TEST_F(SearcherTest, LineLeavesTheSearcherCutAtItsFirstIllegalMove) {
    // The position was found searching without weights (the line depends on them); the process's are put back.
    struct no_weights {
        std::vector<double> kept{std::begin(evalmodel::w), std::end(evalmodel::w)};
        no_weights() {
            std::fill(std::begin(evalmodel::w), std::end(evalmodel::w), 0.0);
            evalmodel::expand_pairs();
        }
        ~no_weights() {
            std::copy(kept.begin(), kept.end(), std::begin(evalmodel::w));
            evalmodel::expand_pairs();
        }
    } cleared;
    searcher.reset();
    searcher = std::make_unique<Searcher>(1u << 16);
    auto board = sfen_board("2skB2n1/l4sg2/rpnp2p+N1/2p1ppg2/p8/1PG1P4/N1PP5/1B3KG2/LS4+l1L b 4Prs3p 1");
    auto line_of = [](const move_list& l) {
        std::vector<move_word> v;
        for (const list_node& n : l) v.push_back(n.move);
        return v;
    };
    testing::internal::CaptureStderr();
    move_list raw;
    shogiban copy(*board);
    search_by_budget(searcher->state(), copy, 500, raw);
    const std::vector<move_word> searched = line_of(raw);
    const std::size_t legal = legal_prefix_length(copy, searched);
    ASSERT_LT(legal, searched.size()) << "the position no longer makes the search end its line in an illegal move";
    // The thinking window's lines as the search writes them while it runs.
    static std::vector<std::vector<move_word>> progress;
    progress.clear();
    set_progress_line_writer([](std::span<const move_word> line, int) {
        progress.emplace_back(line.begin(), line.end());
        return std::string();
    });
    searcher->new_game();
    move_list pv;
    searcher->search(*board, 500, pv);
    set_progress_line_writer(nullptr);
    testing::internal::GetCapturedStderr();
    const std::vector<move_word> shown = line_of(pv);
    EXPECT_EQ(shown, std::vector<move_word>(searched.begin(), searched.begin() + legal));
    EXPECT_EQ(legal_prefix_length(*board, shown), shown.size());
    ASSERT_FALSE(progress.empty());
    for (const auto& line : progress) EXPECT_EQ(legal_prefix_length(*board, line), line.size()) << line.size();
}
