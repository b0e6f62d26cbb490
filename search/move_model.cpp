/*
 * Scores the candidate moves of a node with a table of feature weights and turns the scores into
 * search costs. move_context::build first gathers the exchange values of one position; they must
 * belong to the board on which the moves are then scored. A single extractor walks through the
 * features of a move and hands them to a sink, which either sums weights (score_move) or records
 * the features (list_move_features), so both see identical features. predict_moves scores the
 * whole list, normalises the scores to probabilities and writes each probability into its move
 * word as a cost.
 */
#include "search/move_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "core/evalmodel.h"
#include "core/movegen.h"
#include "search/node_search.h"
#include "search/see.h"
#include "mate/short_mates.h"

namespace {

// 65 / ln 2: a probability halved costs 65 more.
const double cost_factor = 65.0 / std::log(2.0);

constexpr bool is_major(int kind) { return kind == ROOK || kind == DRAGON || kind == BISHOP || kind == HORSE; }
// Rank offset from the mover's side: -4 the far rank, +4 its own back rank.
int relative_rank(int sq, int side) { return side == FIRST ? rank_of(sq) - 5 : 5 - rank_of(sq); }
// x for the first player, its complement -x - 1 for the second.
constexpr int flip(int x, int side) { return x ^ side; }
int cell(int sq) { return move_context::cell(sq); }

// Direction index in the first player's view of a step taken by side index c.
int own_direction(int c, int step) { return direction_index(c == 0 ? step : -step); }

// Sums the weights of the features found.
struct weight_sum {
    // Both members are references, so the model and the caller's sum must outlive the sink. The
    // sum is added to and never reset here.
    const std::vector<double>& w;
    double& out;
    void add(int index, double value = 1.0) {
        // A short model reads as zeros: never past the vector.
        const double weight = static_cast<std::size_t>(index) < w.size() ? w[index] : 0.0;
        out += weight * value;
    }
};

// Lists the features found.
struct feature_list {
    // Keeps the value unweighted, in the order of extraction; an index may appear several times
    // when several squares or pieces give the same feature.
    std::vector<move_feature>& out;
    void add(int index, double value = 1.0) { out.push_back({index, value}); }
};

// Walks side c's attack list on a square: f(entry) for each entry in list order.
template <class F>
void for_each_attack(const shogiban& b, int sq, int c, F f) {
    // The list is circular and its head is a sentinel, so an empty list has the head as its own
    // first entry and f is not called. f must not change the board, since the walk follows live
    // links.
    const std::uint32_t head = shogiban::list_head(sq, c);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) f(b.entry(e));
}

// Sacrifice test: after `move`, does every enemy capture on its target leave the mover a mate in one or a
// capture elsewhere that gains more than the exchange lost (`loss`, negative)? The board is left as it was.
bool sacrifice_pays(int thread, shogiban& b, const move_context& cx, move_word move, int loss) {
    // Taken before do_move, because the side to move changes with it; s and c go on meaning the
    // player who makes the sacrifice.
    const int s = b.side();
    const int c = side_index(s);
    const int to = move_to(move);
    // Read before the move, so it would be stale for a king move; add_exchange_features rules
    // those out.
    const int own_king = b.king_square(s);
    b.do_move(move);
    move_list replies(thread);
    // The enemy is to move now, so these are its captures on the target. If there are none the
    // loop does not run and the result is true.
    generate_moves_to(b, replies, to, ALL_KINDS);
    for (const list_node& r : replies) {
        b.do_move(r.move);
        // A capture that also attacks the mover's king leaves no free tempo for a mate or another
        // capture, so the sacrifice fails. Both the reply and the move are taken back, in that
        // order.
        if (own_king != 0 && b.squares[own_king].count[1 - c] != 0) {
            b.undo_move();
            b.undo_move();
            return false;
        }
        const int enemy_king = b.king_square(~s);
        bool answered = enemy_king != 0 && b.squares[enemy_king].count[c] != 0;  // the capture was illegal
        if (!answered) {
            move_list mate(thread);
            answered = find_mate_in_one(thread, b, mate);
        }
        if (!answered) {
            move_list targets(thread);
            collect_capture_squares(b, targets);
            for (const list_node& t : targets) {
                const int q = int(t.move);
                // Retaking on the target is already part of the exchange that gave `loss`.
                if (q == to) continue;
                const int x = see_sequence(b, q, s, see_victim{}, false);
                // capture_gain dates from before the move, so only a gain newly won by the
                // sacrifice counts. With loss -500, an old gain of 0 and a new x of 600, 0 < 100
                // holds and the capture is answered; with x of 400, 0 < -100 fails.
                if (cx.capture_gain[cell(q)] < x + loss) {
                    answered = true;
                    break;
                }
            }
        }
        b.undo_move();
        if (!answered) {
            b.undo_move();
            return false;
        }
    }
    b.undo_move();
    return true;
}

// The one feature extractor: hands every feature of `m` to sink.add(index, value) in a fixed order, step by step.
// The steps share the facts of the move, read once, and the exchange values that later steps revise.
template <class Sink>
struct feature_extractor {
    Sink& sink;
    const bool clamp;
    const int thread;
    shogiban& b;
    const move_context& cx;
    const move_word m, prev;
    // Members are initialised in the order of declaration, and later ones are computed from
    // earlier ones: c needs s, kb needs k and drop, in_check needs ko and ec. Keep that order when
    // adding or moving fields.
    const int s, e, c, ec;
    const std::uint32_t own, enemy;
    const int from, to, k;
    const bool drop;
    // k is the kind after the move; kb is the kind still standing on `from`, one lower in the
    // numbering when the move promotes.
    const int kb, ko, ke, phase;
    const bool in_check, has_prev;
    const int prev_to;
    const int c1;  // the moved kind's code in the piece-pair features
    // Set by measure_exchange, read by the changed-square step, then possibly raised by
    // add_exchange_features, whose result add_kind_patterns sees. Moving a step changes which
    // values it reads.
    int g1 = 0, g2 = 0;  // the exchange values, full and light
    int n = 0;           // the squares whose attacks the move changes
    bool king_touched = false, major_touched = false;

    feature_extractor(Sink& sink, bool clamp, int thread, shogiban& b, const move_context& cx, move_word m,
                      move_word prev)
        : sink(sink), clamp(clamp), thread(thread), b(b), cx(cx), m(m), prev(prev), s(b.side()), e(~s),
          c(side_index(s)), ec(1 - c), own(std::uint32_t(c + 1)), enemy(std::uint32_t(2 - c)), from(move_from(m)),
          to(move_to(m)), k(move_kind(m)), drop(is_drop(m)), kb(!drop && move_promotes(m) ? k - 1 : k),
          ko(b.king_square(s)), ke(b.king_square(e)), phase(b.eval.phase()), in_check(ko != 0 && attacks(ko, ec) != 0),
          has_prev(!is_null_move(prev)), prev_to(move_to(prev)), c1(kind_code[k]) {}

    auto attacks(int sq, int side_idx) const { return b.squares[sq].count[side_idx]; }
    // The complement shifts the second player's range by one: ranks 1 to 9 give -4 to 4 for the
    // first player, but 3 down to -5 for the second. Index formulas built on this add a term in s
    // to cancel the shift.
    int rel_r(int sq) const { return flip(rank_of(sq) - 5, s); }
    int rel_f(int sq) const { return flip(file_of(sq) - 5, s); }

    // 1-2. Check, and the kind of move.
    void add_kind_features() {
        if (in_check) sink.add(0);
        if (drop) {
            sink.add(17 + k);
            // A drop on a square contested by both sides, on relative rank -2: rank 3 for the
            // first player, rank 7 for the second.
            if (b.count_attackers(to, s) != 0 && b.count_attackers(to, e) != 0 && relative_rank(to, s) == -2)
                sink.add(33 + k);
        } else {
            sink.add(1 + k);
        }
    }

    // 3. Nearness to the previous move, and answers to it.
    void add_previous_move_features() {
        if (has_prev) {
            const int d = square_distance(to, prev_to);
            // Distances 0 to 3 map to features 52 down to 49; a recapture on the previous target
            // has distance 0 and gives 52.
            if (d <= 3) sink.add(52 - d);
            if (drop) {
                // A drop on the square the previous move has just left, where the mover has no
                // attack. It counts if the enemy has none there either, or if the piece that left
                // was a lance or pawn.
                if (to == move_from(prev) && attacks(to, c) == 0) {
                    const int pk = move_kind(prev);
                    if (attacks(to, ec) == 0) sink.add(71);
                    else if (pk == LANCE || pk == PAWN) sink.add(72);
                }
            } else {
                const int df = square_distance(from, prev_to);
                if (df == 2) sink.add(53);
                else if (df <= 1) sink.add(54);
                if (cx.threat[cell(from)] > 0) {
                    // Collected in a flag so that the feature is added once, even if the last
                    // moved piece has several entries on the square.
                    bool by_last = false;
                    for_each_attack(b, from, ec, [&](const attack_entry& a) { by_last |= int(a.attacker) == prev_to; });
                    if (by_last) sink.add(55 + k);
                }
            }
        }
    }

    // 4-5. The caller's value bits; the best capture.
    void add_capture_features() {
        // The cost bits the move arrives with are themselves an input: 250 there becomes 0.25. The
        // same move with other bits therefore gets another score.
        sink.add(73, (m >> 21) * 0.001);
        if (to == cx.best_capture_square) sink.add(74);

        // 6. Captures, promotions, escapes, opened lines.
        if (!drop) {
            if (b.occupant(to) == int(enemy)) {
                const int j = b.kind_at(to);
                if (square_distance(ke, to) == 1) sink.add(75);
                // Sixteen mover kinds for each captured kind: with kinds 0 to 15 the block fills
                // 76 to 331, right below the promotions at 332.
                sink.add(76 + 16 * j + k);
            }
            if (move_promotes(m)) sink.add(332 + k);
            if (cx.threat[cell(from)] > 0) {
                bool answerable = false;
                for_each_attack(b, from, ec, [&](const attack_entry& a) {
                    // The threatened piece has an answer if it could strike back at an attacker of
                    // its own kind, or if an attacker can itself be captured at a gain. The kind
                    // before promotion is compared, since that piece is the one now under attack.
                    answerable |= key_kind(a.key) == kb || cx.capture_gain[cell(int(a.attacker))] > 0;
                });
                if (answerable) sink.add(348 + k);
                else if (from == cx.threatened_square) sink.add(364 + k);
                else sink.add(380 + k);
            }
            if (b.count_attack_entries(from, s) != 0) sink.add(396);
        }
    }

    // 7. Blocking an enemy slider, and whether the block shields a threatened piece.
    void add_block_features() {
        if (b.count_attack_entries(to, e) != 0 && b.occupant(to) == int(OCC_EMPTY)) {
            sink.add(in_check ? 397 + k : 413 + k);
            for_each_attack(b, to, ec, [&](const attack_entry& a) {
                // Only a slider attacking the square directly is cut off by the block. From the
                // target the walk goes on in the slider's direction to the first piece behind;
                // each such slider can add the feature once.
                if (!a.slides() || !a.direct()) return;
                const int step = unit_step(to - int(a.attacker));
                int p = to + step;
                while (is_playing_square(p) && b.occupant(p) == int(OCC_EMPTY)) p += step;
                if (is_playing_square(p) && b.occupant(p) == int(own) && cx.threat[cell(p)] != 0) sink.add(429 + k);
            });
        }
    }

    // 8. Exchange values of the move, full and light.
    void measure_exchange() {
        g1 = see(b, m, false);
        // With clamp a loss of 1200 counts as 800, which bounds feature 2602. The limit lies well
        // below the -200 tests further on, so these come out the same.
        if (clamp && g1 < -800) g1 = -800;
        g2 = see(b, m, true);
    }

    // 9. The squares whose attacks the move changes.
    void add_changed_square_features() {
        square_list changed(thread);
        move_changed_squares(b, m, changed);
        for (const list_node& node : changed) {
            const int q = int(node.move);
            // Counts list entries, not distinct squares: a square that is both uncovered and
            // reached from the target is listed twice and adds its features twice.
            ++n;
            const int a = int(attacks(q, c));
            const int bq = int(attacks(q, ec));
            const int occ = b.occupant(q);
            if (occ == int(enemy)) {
                const int j = b.kind_at(q);
                const bool pinned = is_pin_or_line(b, b.piece_at(q), to);
                // Eight variants for each pair of moved and attacked kind: 4 for an undefended
                // piece, 2 for the pin or line test, 1 for a drop. With kinds 0 to 15 the block
                // ends at 2492.
                sink.add(445 + 8 * (k + 16 * j) + (bq == 0 ? 4 : 0) + (pinned ? 2 : 0) + (drop ? 1 : 0));
                // An attack is added to a piece the mover already attacks but could not win so
                // far; the g1 test leaves out moves that lose more than 200 themselves.
                if (g1 > -201 && a != 0 && cx.capture_gain[cell(q)] == 0) sink.add(2493);
                king_touched |= j == KING;
                major_touched |= is_major(j);
            }
            if (cx.threat[cell(q)] > 0) sink.add(drop ? 2510 + k : 2494 + k);
            if (occ == int(own) && (b.kind_at(q) == GOLD || b.kind_at(q) == SILVER) && a == 0 &&
                square_distance(ko, to) <= 1)
                sink.add(2526);
            // Squares next to the enemy king count more as the game goes on: phase 100 gives 0.36.
            // The rank offset is mirrored for the second player, so offsets -1, 0 and 1 give 2527,
            // 2529 and 2531 for either side.
            if (!drop && phase > 64 && square_distance(q, ke) == 1) {
                const double t = (phase - 64) * 0.01;
                int dr = rank_of(q) - rank_of(ke);
                if (s == SECOND) dr = -dr;
                if (dr >= -1 && dr <= 1) sink.add(2529 + 2 * dr, t);
            }
            // The counts are from before the move, so 2533 means an enemy-held square which the
            // mover did not attack until now.
            if (bq > 0) sink.add(a == 0 ? 2533 : 2534);
        }
        if (major_touched && g2 == 0) {
            const int d = square_distance(to, ko);
            if (d == 1) sink.add(drop ? 2551 + k : 2535 + k);
            else if (d == 2) sink.add(drop ? 2583 + k : 2567 + k);
        }

        // 10. Reach of a ranging piece.
        if (is_major(k)) sink.add(2599, n * 0.05);
    }

    // 11. A material loss near the enemy king may be a sacrifice that pays.
    void add_exchange_features() {
        // The cheap tests come first because sacrifice_pays plays out moves on the board. When it
        // succeeds the loss is wiped out, so neither 2601 nor 2602 is added and the later lance
        // test on g1 passes too.
        if (g1 < -200 && attacks(to, ec) != 0 && k != KING && (king_touched || square_distance(to, ke) <= 3) &&
            sacrifice_pays(thread, b, cx, m, g1)) {
            g1 = 0;
            g2 = std::max(g2, 0);
        }

        // 12-13. Material and positional exchange.
        if (g2 > 0) sink.add(2600);
        else if (g2 < 0) sink.add(2601);
        // The weight of material fades with the phase until 64 and then stays: g1 = -800 gives
        // -0.12 at phase 0 and -0.06 from phase 64 on.
        if (g1 != 0) sink.add(2602, g1 * 1.171875e-6 * std::max(128 - phase, 64));
    }

    // 14. Late in the game: the target against both kings.
    void add_late_king_features() {
        if (phase > 64) {
            const int t = phase - 64;
            const int d_own = square_distance(to, ko);
            const int d_enemy = square_distance(to, ke);
            if (k != KING && k != ROOK && k != BISHOP && k != LANCE) sink.add(2603, std::min(d_own, d_enemy) * t * 0.0015625);
            // The rank difference runs from -8 to 8, and the added 16 moves twice that to 0 to 32,
            // leaving the odd places for drops. Nine file distances and 17 rank differences per
            // kind keep the cells apart.
            auto king_relative = [&](int base, int king) {
                const int dr = s == FIRST ? rank_of(king) - rank_of(to) : rank_of(to) - rank_of(king);
                const int df = std::abs(file_of(king) - file_of(to));
                sink.add(base + 2 * ((df + 9 * k) * 17 + dr) + 16 + (drop ? 1 : 0), t * 0.0134);
            };
            if (d_enemy < 5) king_relative(2604, ke);
            if (d_own < 3) king_relative(7500, ko);
        }
    }

    // 15. Patterns by kind.
    void add_kind_patterns() {
        const int rel_to = relative_rank(to, s);
        if (drop && (k == ROOK || k == BISHOP) && rel_to < -1) sink.add(12500 + rel_to + 9 * k);
        if (!drop && k != KING && k != ROOK && k != BISHOP && k != LANCE)
            sink.add(12396 + 10 * square_distance(from, ke) + square_distance(to, ke));
        if (!drop && k == GOLD) {
            const int file_to = std::abs(file_of(to) - file_of(ko));
            // A gold closing in on its king's file without reaching it, at most two ranks away:
            // from three files off to two counts, from one to none does not.
            if (std::abs(rank_of(to) - rank_of(ko)) < 3 && 0 < file_to && file_to < std::abs(file_of(from) - file_of(ko)))
                sink.add(12640);
        }
        const bool on_edge_file_of_king = (file_of(ke) == 1 || file_of(ke) == 9) && file_of(to) == file_of(ke);
        if (k == PAWN) {
            if (rel_to < 0) sink.add(12664 + rel_to);
            if (!drop && on_edge_file_of_king) sink.add(12669);
        }
        if (k == LANCE) {
            if (!drop) {
                if (b.occupant(to) == int(enemy) && b.kind_at(to) == PAWN && square_distance(to, from) == 1) sink.add(12641);
            } else {
                sink.add(12642, n * 0.1);
                if (on_edge_file_of_king) sink.add(12643);
                if (g1 > -201) {
                    // Skewer: the lance's line reaches an enemy piece with another behind it. A square the enemy
                    // can block with a pawn drop ends the line.
                    const int forward = s == FIRST ? -17 : 17;
                    // A pawn can be dropped only with one in hand and no unpromoted pawn of that
                    // side on the file.
                    const bool pawn_block = b.hand_count(e, H_PAWN) > 0 && b.pawn_slot(e, file_of(to)) == 0;
                    int q = to + forward;
                    bool blocked = false;
                    while (is_playing_square(q) && b.occupant(q) == int(OCC_EMPTY)) {
                        // Only an empty square the enemy attacks ends the line, since a pawn
                        // dropped there would be protected; an unprotected block is ignored.
                        if (pawn_block && attacks(q, ec) != 0) {
                            blocked = true;
                            break;
                        }
                        q += forward;
                    }
                    // Both pieces on the line must have a kind below 12, but only the nearer one
                    // selects the feature.
                    if (!blocked && is_playing_square(q) && b.occupant(q) == int(enemy) && b.kind_at(q) < 12) {
                        const int j = b.kind_at(q);
                        int r = q + forward;
                        while (is_playing_square(r) && b.occupant(r) == int(OCC_EMPTY)) r += forward;
                        if (is_playing_square(r) && b.occupant(r) == int(enemy) && b.kind_at(r) < 12) sink.add(12644 + j);
                    }
                }
            }
        }
    }

    // 16. Early in the game: the moved piece against every piece on the board.
    void add_early_piece_pairs() {
        if (phase < 50) {
            // Fades out linearly: 1 at phase 0, 0.5 at phase 25, and nothing from phase 50 on.
            const double u = (50 - phase) / 50.0;
            // The last term brings the lowest index to 0 for both sides: the first player's
            // smallest offsets give -4 * 9 - 4 = -40 and need 40, the second player's give -5 * 9
            // - 5 = -50 and need 50.
            const int v = (rel_r(to) + 9 * c1) * 9 + rel_f(to) + 10 * (4 - s);
            auto pieces_of = [&](int side_idx, int base) {
                const int head = PIECE_LIST_HEAD + side_idx;
                for (int p = b.pieces[head].next; p != head; p = b.pieces[p].next) {
                    const int sq = b.pieces[p].square;
                    // The board still shows the position before the move, so the moving piece is
                    // listed on its old square and must not be paired with itself. A piece about
                    // to be captured is still paired.
                    if (sq == from) continue;
                    const int c2 = kind_code[b.pieces[p].kind];
                    sink.add(((rel_r(sq) + 9 * (c2 + 10 * v)) * 9 + rel_f(sq)) - 10 * s + base,
                             (pair_factor[c1] + pair_factor[c2]) * 0.5 * u);
                }
            };
            pieces_of(c, 18086);
            pieces_of(ec, 674186);
        }
    }

    // 17. The move against the previous move, by absolute and by relative squares.
    void add_previous_move_pairs() {
        if (has_prev) {
            const int c2 = kind_code[move_kind(prev)];
            // The term in s undoes the shift of the complement: for the second player the previous
            // square is short by 10 steps of 810 and the target by 10, together 8110.
            sink.add((((c1 + 10 * ((rel_r(prev_to) + 9 * c2) * 9 + rel_f(prev_to))) * 9 + rel_r(to)) * 9 + rel_f(to)) -
                     8110 * s + 1362686);
            // Both differences are one too low for the second player after flip, 17 + 1 = 18 in
            // the index, which the term in s adds back.
            sink.add(((c1 + 10 * c2) * 17 + flip(rank_of(to) - rank_of(prev_to), s)) * 17 +
                     flip(file_of(to) - file_of(prev_to), s) - 18 * s + 1986490);
        }
    }
};

template <class Sink>
void extract_features(Sink& sink, bool clamp, int thread, shogiban& b, const move_context& cx, move_word m,
                      move_word prev) {
    // The steps hand values on through the extractor, so this order is part of the model: exchange
    // values before the changed squares, these before the sacrifice test and the lance patterns,
    // which need the touched flags and n.
    feature_extractor<Sink> x(sink, clamp, thread, b, cx, m, prev);
    x.add_kind_features();
    x.add_previous_move_features();
    x.add_capture_features();
    x.add_block_features();
    x.measure_exchange();
    x.add_changed_square_features();
    x.add_exchange_features();
    x.add_late_king_features();
    x.add_kind_patterns();
    x.add_early_piece_pairs();
    x.add_previous_move_pairs();
}

}  // namespace

// Fills the context for the side to move. All arrays are cleared first, so a context can be reused
// from node to node.
void move_context::build(int thread, const shogiban& b) {
    const int s = b.side();
    const int c = side_index(s);
    const int ec = 1 - c;
    value = evaluate_counted(b, thread);
    threatened_square = 0;
    best_capture_square = 0;
    threat.fill(0);
    slider_step.fill(0);
    threat_origin_count.fill(0);
    capture_gain.fill(0);

    move_list targets(thread);
    collect_capture_squares(b, targets);
    int best = 0;
    for (const list_node& t : targets) {
        const int q = int(t.move);
        const int g = see_sequence(b, q, s, see_victim{}, false);
        // Stored even when it is not a gain, so readers must test the sign. The best square needs
        // a value above 0, and of equal ones the first stays; with no such capture it remains 0.
        capture_gain[cell(q)] = g;
        if (g > best) {
            best = g;
            best_capture_square = q;
        }
    }

    int highest = 0;
    const int head = PIECE_LIST_HEAD + c;
    for (int p = b.pieces[head].next; p != head; p = b.pieces[p].next) {
        const int q = b.pieces[p].square;
        // Pieces the enemy does not attack keep a threat of 0.
        if (b.squares[q].count[ec] == 0) continue;
        const int g = see_sequence(b, q, ~s, see_victim{}, true);
        threat[cell(q)] = g;
        if (g <= 0) continue;
        // Only the first attacker in the enemy's list is credited with the threat, whereas every
        // slider in that list gets its direction recorded below.
        ++threat_origin_count[cell(int(b.entry(b.first_entry(shogiban::list_head(q, ec))).attacker))];
        if (g > highest) {
            highest = g;
            threatened_square = q;
        }
        for_each_attack(b, q, ec, [&](const attack_entry& a) {
            // One step per attacker: a slider that threatens two pieces keeps the direction to the
            // one visited last.
            if (a.slides()) slider_step[cell(int(a.attacker))] = unit_step(q - int(a.attacker));
        });
    }
}

bool move_model_loaded(const maxent_float_model* model) {
    // A longer vector is accepted and its tail goes unread by this test's measure; a null model
    // simply counts as not loaded.
    return model != nullptr && model->w.size() >= static_cast<std::size_t>(MOVE_MODEL_WEIGHTS);
}

bool check_move_model_size(const maxent_float_model& model) {
    if (move_model_loaded(&model)) return true;
    std::cerr << "warning: " << model.path << " holds " << model.w.size() << " weights, fewer than the "
              << MOVE_MODEL_WEIGHTS << " the move model reads; it is not used" << std::endl;
    return false;
}

// Works on the board before the move and leaves it unchanged. Squares are appended to `list`,
// first those of uncovered lines, then those of the piece on its target.
void move_changed_squares(const shogiban& b, move_word m, square_list& list) {
    const int s = b.side();
    const int c = side_index(s);
    const std::uint32_t own = std::uint32_t(c + 1);
    const int from = move_from(m);
    const int to = move_to(m);
    const int k = move_kind(m);
    const bool drop = is_drop(m);

    // Squares the moving piece already reaches from `from` are not changed by it.
    std::array<bool, 181> reached{};
    if (!drop) {
        const std::uint32_t chain = shogiban::chain_head(from);
        for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) reached[b.entry(e).target] = true;
    }
    // `from` is left out as well, as the piece has just come from there. A drop had no earlier
    // reach, so nothing is skipped.
    auto skipped = [&](int q) { return !drop && (q == from || reached[q]); };

    // 1. Lines of own sliders that the move uncovers.
    if (!drop && b.count_attack_entries(from, s) != 0) {
        const int d = unit_step(to - from);
        for_each_attack(b, from, c, [&](const attack_entry& a) {
            if (!a.slides() || !a.direct()) return;
            const int step = unit_step(from - int(a.attacker));
            // If the piece moves along the slider's own line, it does not open that line sideways,
            // so there is nothing to uncover.
            if (step == d || step == -d) return;
            for (int q = from + step; is_playing_square(q); q += step) {
                list.push_back(move_word(q));
                // The first occupied square is still listed, because the uncovered slider now
                // attacks or defends what stands there.
                if (b.occupant(q) != int(OCC_EMPTY)) break;
            }
        });
    }

    // 2. Squares the piece reaches from `to`.
    if (k == KNIGHT) {
        // Two ranks of 17 plus or minus one file. No test for squares already reached is needed: a
        // knight only goes forward, so its new targets lie two ranks beyond the old ones.
        for (int offset : {35, 33}) {
            const int q = s == FIRST ? to - offset : to + offset;
            if (is_playing_square(q)) list.push_back(move_word(q));
        }
        return;
    }
    for (int entry : movement_table[k]) {
        if (entry == 0) break;
        // A multiple of 256 marks a sliding direction: 17 is a single step, 17 * 256 = 4352 slides
        // in steps of 17. A zero ends the row, and the sign is turned for the second player.
        const bool slide = entry % 256 == 0;
        const int step = (slide ? entry / 256 : entry) * (s == FIRST ? 1 : -1);
        if (!slide) {
            const int q = to + step;
            if (is_playing_square(q) && !skipped(q)) list.push_back(move_word(q));
            continue;
        }
        const int dir = own_direction(c, step);
        bool one_more = false;
        for (int q = to + step; is_playing_square(q); q += step) {
            if (!skipped(q)) list.push_back(move_word(q));
            if (one_more) break;
            if (b.occupant(q) == int(OCC_EMPTY)) continue;
            if (b.occupant(q) != int(own)) break;
            const std::uint32_t bit = kind_bit(b.kind_at(q));
            // The ray passes through an own piece that slides the same way, since the two support
            // each other along the line. Behind one that only steps that way, just one further
            // square is added; any other piece stops the ray.
            if (slide_kinds_by_direction[dir] & bit) continue;
            if (step_kinds_by_direction[dir] & bit) one_more = true;
            else break;
        }
    }
}

void score_move(double& out, bool clamp, int thread, shogiban& board, const move_context& context, move_word move,
                move_word prev, const maxent_float_model& model) {
    // Adds to `out` without clearing it, so the caller must start from 0 or from a wanted offset.
    weight_sum sink{model.w, out};
    extract_features(sink, clamp, thread, board, context, move, prev);
}

// Appends to `out`. The board is not const because the sacrifice test makes moves on it and takes
// them back.
void list_move_features(std::vector<move_feature>& out, bool clamp, int thread, shogiban& board,
                        const move_context& context, move_word move, move_word prev) {
    feature_list sink{out};
    extract_features(sink, clamp, thread, board, context, move, prev);
}

int move_cost_of_probability(double p) {
    const double cost = -std::log(p) * cost_factor;
    // p = 0 gives infinity, a broken score NaN: both the highest cost.
    if (!(cost < 2000.0)) return 2000;
    // Rounds down: p = 1 costs 0 and p = 0.1 gives 215.9, thus 215.
    return static_cast<int>(cost);
}

// Returns the index of the highest score, the first among equals. The moves keep their order, and
// an empty list also returns 0, so the caller has to check for it.
int predict_moves(int thread, shogiban& board, const move_context& context, std::vector<move_word>& moves,
                  move_word prev, const maxent_float_model& model) {
    if (moves.empty()) return 0;
    std::vector<double> scores(moves.size(), 0.0);
    int best = 0;
    double top = -HUGE_VAL;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        score_move(scores[i], true, thread, board, context, moves[i], prev, model);
        if (scores[i] > top) {
            top = scores[i];
            best = int(i);
        }
    }
    double sum = 0.0;
    for (double& x : scores) {
        // Subtracting the top score leaves the probabilities unchanged but makes the largest term
        // 1, so exp cannot overflow and the sum cannot vanish. Scores 2 and 1 become 1 and 0.368,
        // hence probabilities 0.731 and 0.269 and costs 29 and 123.
        x = std::exp(x - top);
        sum += x;
    }
    // Overwrites the cost bits only once all moves are scored, because feature 73 reads the old
    // ones. A second call on the same list would start from the new costs.
    for (std::size_t i = 0; i < moves.size(); ++i) moves[i] = with_cost(moves[i], move_cost_of_probability(scores[i] / sum));
    return best;
}
