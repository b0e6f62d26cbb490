// Static exchange: fixed values of the light form, pins, and agreement with a brute-force exchange that
// makes the captures on a real board.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/movegen.h"
#include "core/sfen.h"
#include "search/see.h"
#include "mate/short_mates.h"
#include "search_test_util.h"

namespace {

struct see_case {
    const char* name;
    const char* sfen;
    const char* move;
    bool light;
    int value;
};

const see_case see_cases[] = {
    {"undefended pawn", "4k4/9/9/7p1/9/9/9/7R1/4K4 b - 1", "2h2d", true, 200},
    {"undefended dragon", "4k4/9/9/7+r1/9/9/9/7R1/4K4 b - 1", "2h2d", true, 2250},
    {"pawn defended by a gold", "4k4/9/6g2/7p1/9/9/9/7R1/4K4 b - 1", "2h2d", true, 200 - 1900},
    {"pinned gold leaves its line", "8k/9/9/9/4r4/9/9/4G4/4K4 b - 1", "5h4h", true, -3000},
    {"pinned gold leaves its line, full form", "8k/9/9/9/4r4/9/9/4G4/4K4 b - 1", "5h4h", false, -3000},
    {"pinned knight", "8k/9/9/9/4l4/9/9/4N4/4K4 b - 1", "5h4f", true, -3000},
    {"gold takes its pinner", "8k/9/9/9/9/9/4r4/4G4/4K4 b - 1", "5h5g", true, 1900},
    {"quiet drop on an unattacked square", "4k4/9/9/9/9/9/9/9/4K4 b G 1", "G*5e", true, 0},
    {"pawn promotes", "4k4/9/9/4P4/9/9/9/9/4K4 b - 1", "5d5c+", true, 500},
    {"rook promotes taking a defended pawn", "4k4/5g3/5p3/9/9/9/9/5R3/4K4 b - 1", "4h4c+", true, 200 + 350 - 1300 - 950},
};

TEST(See, FixedValues) {
    for (const see_case& c : see_cases) {
        auto b = sfen_board(c.sfen);
        const move_word m = usi(*b, c.move);
        ASSERT_TRUE(b->is_legal(m)) << c.name;
        EXPECT_EQ(see(*b, m, c.light), c.value) << c.name;
    }
}

TEST(See, PinnedPieceOnItsLineIsNotRefused) {
    auto b = sfen_board("8k/9/9/9/4r4/9/9/4G4/4K4 b - 1");
    EXPECT_TRUE(is_pin_or_line(*b, b->piece_at(square(5, 8)), square(4, 8)));
    EXPECT_FALSE(is_pin_or_line(*b, b->piece_at(square(5, 8)), square(5, 7)));
    EXPECT_NE(see(*b, usi(*b, "5h5g"), true), -3000);
}

TEST(See, SequenceWithoutAttackerIsZero) {
    auto b = sfen_board("4k4/9/9/7p1/9/9/9/9/4K4 b - 1");
    EXPECT_EQ(see_sequence(*b, square(2, 4), FIRST, {}, true), 0);
    EXPECT_EQ(see_sequence(*b, square(2, 4), FIRST, {}, false), 0);
    EXPECT_EQ(see_sequence(*b, square(2, 4), SIDE_TO_MOVE, {}, true), 0);
}

TEST(See, NeedlessNonPromotion) {
    struct {
        int side;
        move_word move;
        bool needless;
    } cases[] = {
        {FIRST, make_move(square(2, 4), square(2, 3), PAWN, false), true},
        {FIRST, make_move(square(2, 4), square(2, 3), TOKIN, true), false},
        {FIRST, make_move(square(2, 3), square(2, 5), ROOK, false), true},       // leaves the zone
        {FIRST, make_move(square(2, 5), square(2, 4), ROOK, false), false},
        {FIRST, make_move(square(4, 3), square(4, 4), SILVER, false), false},    // a silver may stay unpromoted
        {SECOND, make_move(square(8, 6), square(8, 7), PAWN, false), true},
        {SECOND, make_move(square(2, 3), square(2, 4), BISHOP, false), false},   // the first player's zone
        {FIRST, make_drop(square(5, 2), PAWN), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_needless_nonpromotion(c.side, c.move), c.needless) << std::hex << c.move;
}

TEST(See, CheckmateTests) {
    // Gold mate on 5b, supported by the pawn... by a silver on 5c.
    auto mate = sfen_board("4k4/4G4/4S4/9/9/9/9/9/4K4 w - 1");
    EXPECT_TRUE(is_checkmate(0, *mate, make_move(square(5, 3), square(5, 2), GOLD, false)));
    // The same net made by a pawn drop is not a mate the search may count.
    auto pawn = sfen_board("3gkg3/3s1s3/4P4/4N4/9/9/9/9/4K4 w - 1");
    EXPECT_FALSE(is_checkmate(0, *pawn, make_drop(square(5, 3), PAWN)));
    // An escape square breaks the mate.
    auto open = sfen_board("4k4/4G4/9/4P4/9/9/9/9/4K4 w - 1");
    EXPECT_FALSE(is_checkmate(0, *open, make_move(square(5, 3), square(5, 2), GOLD, false)));
}

// ---- Brute force ---------------------------------------------------------------------------------

int light_capture_gain(const shogiban& b, move_word m) {
    const int captured = b.kind_at(move_to(m));
    const int mover = b.kind_at(move_from(m));
    int g = piece_value[unpromoted_kind(captured)] + piece_value[captured];
    if (move_promotes(m)) g += piece_value[mover + 1] - piece_value[mover];
    return g;
}

// The best gain of the side to move starting captures on q with real moves, each side capturing with its
// cheapest piece (the exchange's order: order class, then kind) or stopping, promoting whenever it may; a
// capture that leaves the own king attacked is not allowed. Equally cheap capturers are all tried.
int brute_force(shogiban& b, int q, int depth) {
    if (depth > 30) return 0;
    move_list moves;
    generate_moves_to(b, moves, q, ALL_KINDS);
    int best_rank = 1 << 30;
    int best = 0;
    bool any = false;
    for (const list_node& n : moves) {
        const move_word m = n.move;
        if (!move_promotes(m) && b.is_legal(make_move(move_from(m), q, move_kind(m) + 1, true))) continue;
        const int kind = b.kind_at(move_from(m));
        const int rank = order_class[kind] * 32 + kind;
        if (rank > best_rank) continue;
        const int gain = light_capture_gain(b, m);
        const bool king_taken = b.kind_at(q) == KING;
        b.do_move_fast(m);
        const bool legal = b.king_unattacked();
        const int reply = legal && !king_taken ? brute_force(b, q, depth + 1) : 0;
        b.undo_move_fast();
        if (!legal) continue;
        if (rank < best_rank) {
            best_rank = rank;
            any = false;
        }
        best = any ? std::max(best, gain - reply) : std::max(0, gain - reply);
        any = true;
    }
    return best;
}

// Random middle-board skirmishes: kings in the back corners, a few pieces of both sides around one
// square, nobody in check.
TEST(See, SequenceAgreesWithBruteForce) {
    std::mt19937 rng(20261213);
    const int kinds[] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK, TOKIN, HORSE, DRAGON};
    int compared = 0;
    for (int trial = 0; trial < 3000 && compared < 400; ++trial) {
        piece_list list{};
        for (auto& e : list) e = {0, 0, ABSENT_OWNER};
        int next_slot[16] = {};
        const int slot_base[16] = {0, 0, SLOT_ROOK, SLOT_ROOK, SLOT_BISHOP, SLOT_BISHOP, 0, SLOT_GOLD, SLOT_SILVER,
                                   SLOT_SILVER, SLOT_KNIGHT, SLOT_KNIGHT, SLOT_LANCE, SLOT_LANCE, SLOT_PAWN, SLOT_PAWN};
        const int slot_count[16] = {0, 0, 2, 2, 2, 2, 0, 4, 4, 4, 4, 4, 4, 4, 18, 18};
        bool used[181] = {};
        list[0] = {KING, square(9, 9), FIRST};
        list[1] = {KING, square(1, 1), SECOND};
        used[square(9, 9)] = used[square(1, 1)] = true;
        const int q = square(3 + int(rng() % 5), 4 + int(rng() % 3));
        const int pieces = 3 + int(rng() % 6);
        for (int i = 0; i < pieces; ++i) {
            const int kind = kinds[rng() % 10];
            const int base = unpromoted_kind(kind);
            if (next_slot[base] >= slot_count[kind]) continue;
            const int slot = slot_base[kind] + next_slot[base]++;
            int s = i == 0 ? q : 0;
            while (s == 0 || used[s]) {
                const int f = std::clamp(file_of(q) + int(rng() % 7) - 3, 1, 9);
                const int r = std::clamp(rank_of(q) + int(rng() % 7) - 3, 2, 8);
                s = square(f, r);
                if (s == q && i != 0) s = 0;
            }
            used[s] = true;
            list[slot] = {kind, s, (rng() & 1) ? FIRST : SECOND};
        }
        // No two unpromoted pawns of one side on a file.
        bool pawn_file[2][10] = {};
        bool bad = false;
        for (const auto& e : list)
            if (e.kind == PAWN && e.square > 1) {
                bool& f = pawn_file[side_index(e.owner)][file_of(e.square)];
                bad |= f;
                f = true;
            }
        if (bad) continue;
        // Unused slots hold absent pieces of their group's kind.
        for (int k = 2; k < 16; ++k) {
            if (slot_count[k] == 0 || k != unpromoted_kind(k)) continue;
            for (int i = next_slot[k]; i < slot_count[k]; ++i) list[slot_base[k] + i] = {k, 0, ABSENT_OWNER};
        }
        shogiban b;
        b.set_position(list, FIRST, true);
        const int victim = b.piece_at(q);
        if (victim < 0) continue;
        const int attacker_side = ~b.pieces[victim].owner;
        if (b.count_attackers(b.king_square(0), 1) > 0 || b.count_attackers(b.king_square(1), 0) > 0) continue;
        if (b.count_attackers(q, attacker_side) == 0) continue;
        // The exchange takes the cheapest capturer first, which a promotion of a dearer one can beat:
        // compare only squares that no piece reaches with a promotion.
        bool promotion = false;
        for (int c = 0; c < 2; ++c) {
            const std::uint32_t head = shogiban::list_head(q, c);
            for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next)
                promotion |= b.entry(e).classify(b) != PROMO_NEVER;
        }
        if (promotion) continue;
        if (attacker_side != b.side()) {
            // Hand the move to the attacking side.
            b.set_position(list, attacker_side, true);
        }
        const int expected = brute_force(b, q, 0);
        const int got = see_sequence(b, q, SIDE_TO_MOVE, {}, true);
        ++compared;
        EXPECT_EQ(got, expected) << "trial " << trial << " square " << q << " " << to_sfen(b);
        if (got != expected) break;
    }
    EXPECT_GE(compared, 300);
}

}  // namespace
