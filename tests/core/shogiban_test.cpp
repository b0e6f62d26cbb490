// The board: consistency with a fresh set-up along random games, exact undo, and the edge cases of
// attack lists, captures, pawn slots, pins, absent kings and the memory limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "board_check.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "platform/errors.h"
#include "tests/support/random_games.h"

namespace {

// Entries of side c on a square as (attacker, x-ray state), in list order.
std::vector<std::pair<int, int>> attacks_on(const shogiban& b, int square, int c) {
    std::vector<std::pair<int, int>> out;
    const std::uint32_t head = shogiban::list_head(square, c);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next)
        out.emplace_back(int(b.entry(e).attacker), b.entry(e).xray());
    return out;
}

int xray_of(const shogiban& b, int square, int c, int attacker) {
    for (auto [a, x] : attacks_on(b, square, c))
        if (a == attacker) return x;
    return 0;
}

// Random games from several starts: after every move the board equals a fresh set-up, the key kept
// by the full move equals the computed one, and every candidate move is undone word for word.
TEST(ShogibanRandomGames, IncrementalStateEqualsFreshSetUpAndUndoIsExact) {
    const char* starts[] = {
        "startpos",
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1",
        "ln1g3nl/1r3kg2/p2pppspp/2ps2p2/1p7/2P6/PPSPPPPPP/2G2S1R1/LN2KG1NL b Bb 1",
    };
    std::mt19937 rng(20261213);
    int moves_checked = 0;
    for (int game = 0; game < 12; ++game) {
        auto b = board_from(starts[game % 3]);
        const bool fast = game % 4 == 3;  // board-only moves keep no pins: compare without them
        if (fast) b->keep_move_count();   // but they keep the move count: compared with a count from the chains
        for (int ply = 0; ply < 160; ++ply) {
            const std::vector<move_word> moves = legal_moves(*b);
            if (moves.empty()) break;
            if (ply % 7 == 0) {
                // Every candidate move, both forms, undoes to the same words.
                const std::uint64_t before = board_checksum(*b);
                for (move_word m : moves) {
                    b->do_move(m);
                    b->undo_move();
                    ASSERT_EQ(board_checksum(*b), before) << move_to_usi(m) << " in " << to_sfen(*b);
                    b->do_move_fast(m);
                    b->undo_move_fast();
                    ASSERT_EQ(board_checksum(*b), before) << move_to_usi(m) << " in " << to_sfen(*b);
                }
            }
            const move_word m = pick_move(moves, rng);
            if (fast) b->do_move_fast(m);
            else b->do_move(m);
            ++moves_checked;
            const std::string diff = compare_with_fresh(*b, !fast);
            ASSERT_EQ(diff, "") << "after " << move_to_usi(m) << " at ply " << ply << ": " << to_sfen(*b);
            if (!fast) {
                ASSERT_EQ(b->key(), position_key::from_board(*b)) << move_to_usi(m);
                piece_list list;
                b->get_position(list);
                ASSERT_EQ(position_key::from_piece_list(list, b->side()), b->key());
            }
        }
        // Unwinding the whole game returns to the start position.
        const std::uint64_t end_sum = board_checksum(*b);
        (void)end_sum;
        while (b->ply() > 0) fast ? b->undo_move_fast() : b->undo_move();
        auto fresh = board_from(starts[game % 3]);
        EXPECT_EQ(to_sfen(*b), to_sfen(*fresh));
        EXPECT_EQ(compare_with_fresh(*b), "");
        EXPECT_EQ(b->key(), fresh->key());
    }
    EXPECT_GT(moves_checked, 1000);
}

TEST(ShogibanRandomGames, NullMoveChangesOnlyPlySideKeyAndHistory) {
    auto b = std::make_unique<shogiban>();
    const std::uint64_t before = board_checksum(*b);
    const position_key key = b->key();
    b->do_move(0);
    EXPECT_EQ(b->ply(), 1);
    EXPECT_EQ(b->side(), SECOND);
    EXPECT_EQ(b->key().low, ~key.low);
    EXPECT_EQ(b->key().high, ~key.high);
    EXPECT_EQ(b->key().hand, key.hand);
    EXPECT_EQ(b->key_at(0), key);
    EXPECT_EQ(compare_with_fresh(*b), "");
    b->undo_move();
    EXPECT_EQ(board_checksum(*b), before);
}

TEST(ShogibanSetUp, StartPositionIsSymmetric) {
    auto b = std::make_unique<shogiban>();
    for (int s = 0; s <= 180; ++s) {
        if (!is_playing_square(s)) continue;
        std::vector<std::uint32_t> first, second;
        for (std::uint32_t e = b->first_entry(shogiban::list_head(s, 0)); e != shogiban::list_head(s, 0); e = b->entry(e).next)
            first.push_back(b->entry(e).key);
        const int m = mirror_square(s);
        for (std::uint32_t e = b->first_entry(shogiban::list_head(m, 1)); e != shogiban::list_head(m, 1); e = b->entry(e).next)
            second.push_back(b->entry(e).key);
        EXPECT_EQ(first, second) << s;
        EXPECT_EQ(b->squares[s].count[0], b->squares[m].count[1]) << s;
    }
}

TEST(ShogibanSetUp, GetPositionRoundTripsAndCopyStartsAtPlyZero) {
    auto b = board_from("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1");
    b->do_move(legal_moves(*b).front());
    auto copy = std::make_unique<shogiban>(*b);
    EXPECT_EQ(copy->ply(), 0);
    EXPECT_EQ(to_sfen(*copy), to_sfen(*b));
    EXPECT_EQ(copy->key(), b->key());
    b->refresh();
    EXPECT_EQ(b->ply(), 0);
    EXPECT_EQ(compare_with_fresh(*b), "");
}

TEST(ShogibanSetUp, AbsentKingTakesTheOtherOwnerAndReportsAsAbsent) {
    piece_list list = start_position();
    list[1] = {KING, 0, FIRST};  // second player's king absent, owner given wrongly
    auto b = std::make_unique<shogiban>();
    b->set_position(list, FIRST, true);
    EXPECT_EQ(b->king_square(SECOND), 0);
    piece_list out;
    b->get_position(out);
    EXPECT_EQ(out[1], (piece_entry{KING, 0, ABSENT_OWNER}));
    EXPECT_EQ(b->pieces[1].owner, SECOND);
    EXPECT_EQ(out[0], list[0]);
    // Without the enemy king every first-player move keeps the mover's king safe.
    EXPECT_EQ(legal_moves(*b).size(), 30u);
}

// X-ray states along rays: own same-way sliders (2), one square beyond an own stepping piece or the
// enemy king (4), and nothing past that.
TEST(ShogibanAttacks, XrayStates) {
    struct ray_case {
        const char* name;
        const char* sfen;
        int attacker;
        int square;
        int side;
        int expected_xray;  // 0: no entry
    };
    const ray_case cases[] = {
        // Rooks on 5九 and 5七 (5七 in front): the rear rook reaches 5六..5二 with state 2 and the blocker on 5一.
        {"rear_rook_through_front_rook", "4k4/9/9/9/9/9/4R4/9/4R3K b - 1", sq(5, 9), sq(5, 6), 0, 2},
        {"rear_rook_reaches_blocker", "4k4/9/9/9/9/9/4R4/9/4R3K b - 1", sq(5, 9), sq(5, 1), 0, 2},
        {"front_rook_direct", "4k4/9/9/9/9/9/4R4/9/4R3K b - 1", sq(5, 7), sq(5, 1), 0, 1},
        // Rook 9五 checks the king on 5五 along the rank: 4五 gets state 4, 3五 nothing.
        {"beyond_checked_king", "9/9/9/9/R3k4/9/9/9/K8 b - 1", sq(9, 5), sq(4, 5), 0, 4},
        {"nothing_past_beyond", "9/9/9/9/R3k4/9/9/9/K8 b - 1", sq(9, 5), sq(3, 5), 0, 0},
        // Lance 5九 behind its own gold 5七: 5六 has state 4 and 5五 nothing.
        {"beyond_own_gold", "4k4/9/9/9/9/9/4G4/9/4L3K b - 1", sq(5, 9), sq(5, 6), 0, 4},
        {"nothing_past_own_gold", "4k4/9/9/9/9/9/4G4/9/4L3K b - 1", sq(5, 9), sq(5, 5), 0, 0},
        // A rook behind its own lance on the file: the lance slides the same way (up), so state 2.
        {"rook_through_own_lance", "4k4/9/9/9/9/9/4L4/9/4R3K b - 1", sq(5, 9), sq(5, 5), 0, 2},
        // A bishop behind an enemy piece: the ray ends on it.
        {"ends_at_enemy_piece", "k8/9/9/9/9/9/5p3/9/7BK b - 1", sq(2, 9), sq(5, 6), 0, 0},
        {"attacks_enemy_piece", "k8/9/9/9/9/9/4p4/9/6B1K b - 1", sq(3, 9), sq(5, 7), 0, 1},
    };
    for (const auto& c : cases) {
        auto b = board_from(c.sfen);
        EXPECT_EQ(xray_of(*b, c.square, c.side, c.attacker), c.expected_xray) << c.name;
    }
}

TEST(ShogibanAttacks, ListsSortDirectBeforeXrayAndCheapFirst) {
    // 5五 is attacked by a pawn (5六), a gold (4六), a rook (5九 through its own rook 5八) and a bishop.
    auto b = board_from("4k4/9/9/9/9/4PG3/9/4R4/4R2BK b - 1");
    const auto list = attacks_on(*b, sq(5, 5), 0);
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list.front().first, sq(5, 6));
    EXPECT_EQ(b->count_attackers(sq(5, 5), 0), 2);  // pawn and gold; the rooks stand behind the pawn
    std::uint32_t last = 0;
    for (std::uint32_t e = b->first_entry(shogiban::list_head(sq(5, 5), 0)); e != shogiban::list_head(sq(5, 5), 0);
         e = b->entry(e).next) {
        EXPECT_GE(b->entry(e).key, last);
        last = b->entry(e).key;
    }
}

TEST(ShogibanMoves, CapturesPawnSlotsAndHands) {
    struct capture_case {
        const char* name;
        const char* sfen;
        move_word move;
        int hand_index;
        int hand_after;
        int pawn_file;
        int slot_side;
        int slot_after;
    };
    const capture_case cases[] = {
        // Capturing a dragon gives a rook in hand.
        {"dragon_becomes_rook", "4k4/9/9/9/4+r4/9/9/9/4R3K b - 1", make_move(sq(5, 9), sq(5, 5), ROOK, false), H_ROOK, 1,
         5, 1, 0},
        // Capturing a tokin gives a pawn but leaves the second player's pawn slot of that file alone.
        {"tokin_keeps_pawn_slot", "4k4/4p4/9/9/4+p4/9/9/9/4R3K b - 1", make_move(sq(5, 9), sq(5, 5), ROOK, false), H_PAWN, 1,
         5, 1, sq(5, 2)},
        // Capturing a pawn clears its owner's slot.
        {"pawn_clears_slot", "4k4/9/9/9/4p4/9/9/9/4R3K b - 1", make_move(sq(5, 9), sq(5, 5), ROOK, false), H_PAWN, 1, 5, 1,
         0},
        // Promoting a pawn clears the mover's slot.
        {"promotion_clears_slot", "4k4/9/9/4P4/9/9/9/9/8K b - 1", make_move(sq(5, 4), sq(5, 3), TOKIN, true), H_PAWN, 0, 5,
         0, 0},
        // A plain pawn step moves the slot.
        {"pawn_step_moves_slot", "4k4/9/9/9/4P4/9/9/9/8K b - 1", make_move(sq(5, 5), sq(5, 4), PAWN, false), H_PAWN, 0, 5,
         0, sq(5, 4)},
    };
    for (const auto& c : cases) {
        auto b = board_from(c.sfen);
        ASSERT_TRUE(b->is_legal(c.move)) << c.name;
        const std::uint64_t before = board_checksum(*b);
        b->do_move(c.move);
        EXPECT_EQ(b->hand_count(FIRST, c.hand_index), c.hand_after) << c.name;
        EXPECT_EQ(b->pawn_slot(c.slot_side, c.pawn_file), c.slot_after) << c.name;
        EXPECT_EQ(compare_with_fresh(*b), "") << c.name;
        b->undo_move();
        EXPECT_EQ(board_checksum(*b), before) << c.name;
    }
}

TEST(ShogibanPins, DropsAndMovesKeepThePinTable) {
    // First player's king 5九, silver 5七, second player's rook 5二: the silver is pinned (direction -17).
    auto b = board_from("4k4/4r4/9/9/9/9/4S4/9/4K4 w G 1");
    const int silver = b->piece_at(sq(5, 7));
    const int rook = b->piece_at(sq(5, 2));
    const int up = direction_index(-17);
    EXPECT_EQ(b->pin_table[0][up][0], silver);
    EXPECT_EQ(b->pin_table[0][up][1], rook);
    EXPECT_EQ(b->pieces[silver].pinned_by, rook);
    EXPECT_EQ(b->pieces[rook].pins, silver);

    b->do_move(0);  // first player to move
    // Dropping the gold between the king and the silver ends the pin.
    b->do_move(make_drop(sq(5, 8), GOLD));
    EXPECT_EQ(b->pin_table[0][up][0], NO_PIECE);
    EXPECT_EQ(b->pieces[silver].pinned_by, NO_PIECE);
    EXPECT_EQ(compare_with_fresh(*b), "");
    b->undo_move();
    EXPECT_EQ(b->pin_table[0][up][0], silver);

    // Dropping it beyond the silver (between silver and rook) re-checks the pinner: none any more.
    b->do_move(make_drop(sq(5, 4), GOLD));
    EXPECT_EQ(b->pin_table[0][up][0], NO_PIECE);
    EXPECT_EQ(b->pieces[rook].pins, NO_PIECE);
    EXPECT_EQ(compare_with_fresh(*b), "");
    b->undo_move();

    // Moving the pinned silver off the line clears the pin; the king is then attacked.
    b->do_move(make_move(sq(5, 7), sq(4, 6), SILVER, false));
    EXPECT_EQ(b->pin_table[0][up][0], NO_PIECE);
    EXPECT_FALSE(b->king_unattacked());
    EXPECT_EQ(compare_with_fresh(*b), "");
    b->undo_move();
    EXPECT_EQ(b->pin_table[0][up][1], rook);
}

TEST(ShogibanLimits, HistoryPastItsLimitThrowsBeforeAnyChange) {
    auto b = board_from("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    const move_word up = make_move(sq(5, 9), sq(5, 8), KING, false);
    const move_word back = make_move(sq(5, 8), sq(5, 9), KING, false);
    const move_word down = make_move(sq(5, 1), sq(5, 2), KING, false);
    const move_word home = make_move(sq(5, 2), sq(5, 1), KING, false);
    for (int i = 0; i < shogiban::MAX_PLY / 4; ++i) {
        b->do_move(up);
        b->do_move(down);
        b->do_move(back);
        b->do_move(home);
    }
    ASSERT_EQ(b->ply(), shogiban::MAX_PLY);
    const std::uint64_t before = board_checksum(*b);
    EXPECT_THROW(b->do_move(up), alloc_error);
    EXPECT_THROW(b->do_move_fast(up), alloc_error);
    EXPECT_EQ(board_checksum(*b), before);
    while (b->ply() > 0) b->undo_move();
    EXPECT_EQ(compare_with_fresh(*b), "");
}

TEST(ShogibanLimits, EntryAreaOverflowIsReportedAfterACompleteUndoableMove) {
    auto b = std::make_unique<shogiban>();
    auto twin = std::make_unique<shogiban>();  // chooses the moves with unlimited room
    // Leave room for a few moves only.
    b->limit_entry_area_for_test(b->entry_area_used() + shogiban::ENTRY_AREA_MARGIN + 60);
    std::mt19937 rng(7);
    int made = 0;
    bool thrown = false;
    std::string what;
    while (!thrown && made < 200) {
        const auto moves = legal_moves(*twin);
        const move_word m = pick_move(moves, rng);
        twin->do_move(m);
        ++made;
        try {
            b->do_move(m);
        } catch (const alloc_error& e) {
            thrown = true;
            what = e.what();
        }
    }
    ASSERT_TRUE(thrown);
    EXPECT_EQ(what, "alloc_field overflow in shogiban::move()");
    EXPECT_EQ(b->ply(), made);  // the move that overflowed was made
    EXPECT_EQ(compare_with_fresh(*b), "");
    // A further move is refused before it changes anything.
    const std::uint64_t before = board_checksum(*b);
    EXPECT_THROW(b->do_move(legal_moves(*twin).front()), alloc_error);
    EXPECT_EQ(board_checksum(*b), before);
    while (b->ply() > 0) b->undo_move();
    EXPECT_EQ(compare_with_fresh(*b), "");
    EXPECT_EQ(b->key(), std::make_unique<shogiban>()->key());
}

// The board writes its journal and takes attack entries unchecked within the room it leaves for one move,
// so no move may journal as many pairs, or take as many entries, as that room holds: every full move of
// crowded positions, where many slides cross the squares a move vacates and fills, stays below both.
TEST(ShogibanLimits, NoMoveOutgrowsTheRoomLeftForIt) {
    const char* const positions[] = {
        // Both rooks, both bishops and two lances cross 5五, which a gold leaves or a piece takes.
        "k3l4/1b7/9/9/R3G3r/9/9/7B1/4L3K b 2L 1",
        "k3l4/1+b7/9/9/+R3S3+r/9/9/7+B1/4L3K w 2L 1",
        "ln1g3nl/1r3kg2/p2pppspp/2ps2p2/1p7/2P6/PPSPPPPPP/2G2S1R1/LN2KG1NL b Bb 1",
    };
    std::uint32_t most_pairs = 0, most_words = 0;
    for (const char* sfen : positions) {
        auto b = board_from(sfen);
        for (const move_word m : legal_moves(*b)) {
            const std::uint32_t pairs = b->journal_size(), words = b->entry_area_used();
            b->do_move(m);
            most_pairs = std::max(most_pairs, b->journal_size() - pairs);
            most_words = std::max(most_words, b->entry_area_used() - words);
            b->undo_move();
        }
    }
    EXPECT_GT(most_pairs, 50u);
    EXPECT_LT(most_pairs, pointer_stack::MARGIN_PAIRS);
    EXPECT_GE(most_words, 10 * shogiban::ENTRY_WORDS);
    EXPECT_LT(most_words, shogiban::ENTRY_AREA_MARGIN);
}

TEST(ShogibanLimits, JournalGrowsInTheMiddleOfADeepLine) {
    auto b = std::make_unique<shogiban>();
    std::mt19937 rng(11);
    std::vector<std::uint64_t> sums;
    // 300 plies write far more than the 4096 initial pairs.
    for (int i = 0; i < 300; ++i) {
        const auto moves = legal_moves(*b);
        if (moves.empty()) break;
        sums.push_back(board_checksum(*b));
        b->do_move_fast(pick_move(moves, rng));
    }
    EXPECT_GT(b->journal_size(), shogiban::JOURNAL_PAIRS);
    for (int i = static_cast<int>(sums.size()) - 1; i >= 0; --i) {
        b->undo_move_fast();
        ASSERT_EQ(board_checksum(*b), sums[i]) << i;
    }
}

}  // namespace

namespace {

TEST(StartUpTables, KingAreaAndDirections) {
    const int left = direction_index(1), right = direction_index(-1);  // +1 is file + 1
    const int front = direction_index(-17), back = direction_index(17);
    // A rook beside the king covers the far side through the king's square, and the squares in line with it.
    EXPECT_TRUE(king_area_cover[left][ROOK] & (1 << right));
    EXPECT_TRUE(king_area_cover[left][ROOK] & (1 << direction_index(-16)));
    EXPECT_FALSE(king_area_cover[left][ROOK] & (1 << front));
    // A knight covers only its own square; a pawn in front covers nothing more.
    EXPECT_EQ(king_area_cover[front][KNIGHT], 1 << front);
    EXPECT_EQ(king_area_cover[front][PAWN], 1 << front);
    // A gold behind the king covers both squares beside the king and both beside itself.
    EXPECT_EQ(king_area_cover[back][GOLD], (1 << back) | (1 << left) | (1 << right) | (1 << direction_index(16)) |
                                               (1 << direction_index(18)));
    EXPECT_EQ(king_area_own[back][GOLD], 1 << back);
    // Kinds by direction: a lance slides forward (-17), a pawn steps there, a silver does not step sideways.
    EXPECT_TRUE(slide_kinds_by_direction[front] & kind_bit(LANCE));
    EXPECT_TRUE(step_kinds_by_direction[front] & kind_bit(PAWN));
    EXPECT_FALSE(step_kinds_by_direction[left] & kind_bit(SILVER));
    EXPECT_TRUE(step_kinds_by_direction[direction_index(16)] & kind_bit(DRAGON));
    EXPECT_EQ(unit_step(-17 * 8), -17);
    EXPECT_EQ(unit_step(35), 0);
    EXPECT_EQ(square_distance(sq(1, 1), sq(9, 5)), 8);
}

// Every pair of squares, off the board too (0 stands for an absent king): the table where it serves, files and
// ranks elsewhere.
TEST(KingDistance, EveryPairOfSquares) {
    for (int a = 0; a <= 180; ++a)
        for (int b = 0; b <= 180; ++b) {
            const int df = std::abs(file_of(a) - file_of(b)), dr = std::abs(rank_of(a) - rank_of(b));
            ASSERT_EQ(square_distance(a, b), std::max(df, dr)) << a << " " << b;
            if (is_playing_square(a) && is_playing_square(b)) {
                ASSERT_EQ(board_distance(a, b), std::max(df, dr)) << a << " " << b;
            }
        }
}

}  // namespace

namespace {

TEST(ShogibanSetUp, MalformedListsAreRefusedAndLeaveTheBoardAlone) {
    struct bad_case {
        const char* name;
        int slot;
        piece_entry entry;
    };
    const bad_case cases[] = {
        {"kind_of_another_group", 2, {BISHOP, sq(5, 5), FIRST}},
        {"kind_six", 22, {6, sq(5, 5), FIRST}},
        {"off_the_board", 22, {PAWN, sq(5, 5) + 5, FIRST}},
        {"past_the_array", 22, {PAWN, 400, FIRST}},
        {"two_on_one_square", 22, {PAWN, sq(5, 9), FIRST}},
        {"owner_not_a_side", 22, {PAWN, sq(5, 5), 1}},
        {"king_in_hand", 0, {KING, 1, FIRST}},
    };
    auto b = board_from("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w GR5pnsg 1");
    const std::uint64_t before = board_checksum(*b);
    for (const auto& c : cases) {
        piece_list list = start_position();
        list[c.slot] = c.entry;
        EXPECT_FALSE(shogiban::is_valid_piece_list(list)) << c.name;
        EXPECT_THROW(b->set_position(list, FIRST, true), hayateban_error) << c.name;
        EXPECT_EQ(board_checksum(*b), before) << c.name;
    }
    // Absent pieces and promoted kinds in hand are fine.
    piece_list list = start_position();
    list[22] = {PAWN, 0, ABSENT_OWNER};
    list[23] = {TOKIN, 1, SECOND};
    EXPECT_TRUE(shogiban::is_valid_piece_list(list));
    b->set_position(list, FIRST, true);
    EXPECT_EQ(b->hand_count(SECOND, H_PAWN), 1);
    EXPECT_EQ(compare_with_fresh(*b), "");
}

TEST(ShogibanSetUp, UndoWithoutAMoveThrows) {
    auto b = std::make_unique<shogiban>();
    EXPECT_THROW(b->undo_move(), hayateban_error);
    EXPECT_THROW(b->undo_move_fast(), hayateban_error);
    EXPECT_EQ(b->ply(), 0);
}

}  // namespace

namespace {

TEST(ShogibanRandomPositions, MovesFromOddPositionsKeepEveryListExact) {
    std::mt19937 rng(4242);
    int moves_checked = 0;
    for (int round = 0; round < 18; ++round) {
        auto b = std::make_unique<shogiban>();
        b->set_position(random_position(rng), rng() % 2 ? FIRST : SECOND, true);
        ASSERT_EQ(compare_with_fresh(*b), "") << to_sfen(*b);
        const bool fast = round % 3 == 2;
        std::vector<std::uint64_t> sums;
        for (int ply = 0; ply < 60; ++ply) {
            move_list list;
            generate_all_moves(*b, list);
            std::vector<move_word> moves;
            for (const auto& n : list)
                if (b->kind_at(move_to(n.move)) != KING) moves.push_back(n.move);
            if (moves.empty()) break;
            const move_word m = pick_move(moves, rng);
            sums.push_back(board_checksum(*b));
            fast ? b->do_move_fast(m) : b->do_move(m);
            ++moves_checked;
            ASSERT_EQ(compare_with_fresh(*b, !fast), "") << "after " << move_to_usi(m) << ": " << to_sfen(*b);
            if (!fast) {
                ASSERT_EQ(b->key(), position_key::from_board(*b));
            }
        }
        for (std::size_t i = sums.size(); i-- > 0;) {
            fast ? b->undo_move_fast() : b->undo_move();
            ASSERT_EQ(board_checksum(*b), sums[i]) << i;
        }
    }
    EXPECT_GT(moves_checked, 600);
}

}  // namespace
