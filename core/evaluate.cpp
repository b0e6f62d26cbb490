/*
 * Scores a board by running one evaluator, which reads piece slots, attack lists and incrementally
 * kept sums and hands weighted terms to a sink. The evaluator is a template over that sink, so the
 * same term code either adds up a value or writes out index and coefficient pairs. For a value,
 * the cache is probed first and the evaluator runs on a miss, after which the difference of the
 * two sides is stored. The board's phase blends early and late weights. The style scales and the
 * warning flag are shared between threads, hence atomic.
 */
#include "core/evaluate.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>

#include "core/eval_cache.h"
#include "core/eval_tables.h"
#include "core/eval_terms.h"

using namespace eval_terms;

namespace {

const double* const w = evalmodel::w;

// Scales in 64ths: 64 is a factor of 1, 96 would be 1.5. An evaluator reads them once, at
// construction, so a change reaches the next evaluation and not one under way.
std::atomic<int> style_scale[4] = {64, 64, 64, 64};

std::atomic<bool> empty_warning_given{false};

// Every weight file sets these two; both zero means no weights were loaded. Said once, not per value, and
// only where a value is computed: setting up boards (a mate solver's, a move generator's) needs no weights.
void warn_if_unloaded() {
    // The plain load lets later calls with empty weights skip the atomic write; the exchange lets
    // just one of several racing threads print.
    if (w[0] == 0 && w[238] == 0 && !empty_warning_given.load(std::memory_order_relaxed) &&
        !empty_warning_given.exchange(true))
        std::cerr << "warning: evalmodel is empty" << std::endl;
}

// Adds weighted terms to F (first player) or G (second player).
struct value_sink {
    // False makes the evaluator add the board's kept sums straight into sums[0] instead of listing
    // the weights behind them.
    static constexpr bool expand = false;
    double sums[2] = {0, 0};  // F, G: indexed by the side, not chosen by a branch the sides' mix defeats
    void add(int side, int index, double coefficient) { sums[side_index(side)] += coefficient * w[index]; }
};

// Lists the same terms as (index, signed coefficient) pairs, expanding the incrementally kept sums.
struct feature_sink {
    static constexpr bool expand = true;
    std::vector<eval_feature>& out;
    void add(int side, int index, double coefficient) {
        // Second-player terms are negated here, so one flat list adds up to F - G. Zero
        // coefficients, such as e_ at phase 128, are dropped because they change nothing.
        if (coefficient != 0) out.push_back({index, side == 0 ? coefficient : -coefficient});
    }
};

constexpr int occupant_of(int side) { return side_index(side) + 1; }

// One pass over one position: construct, then call run once, since a second run would add the
// terms again. Board and sink are held by reference and must outlive it.
template <class Sink>
class evaluator {
public:
    // e_ and l_ add up to 1, while m_ peaks at 1 in mid-phase. At phase 32, e_ is 0.75, l_ 0.25
    // and m_ 0.5.
    evaluator(const shogiban& board, Sink& sink)
        : b_(board), st_(board.eval), out_(sink), phase_(board.eval.phase()),
          e_(1.0 - phase_ / 128.0), l_(phase_ / 128.0), m_((64 - std::abs(phase_ - 64)) / 64.0) {
        for (int i = 0; i < 4; ++i) sigma_[i] = style_scale[i].load(std::memory_order_relaxed) / 64.0;
    }

    void run() {
        distance_and_king_rank();
        golds();
        lances();
        rooks();
        knights();
        silvers();
        pawns();
        bishops();
        kings();
        // Both calls must precede the reads of neighbours_ below: this one fills entry 0, for the
        // first player's king, and the next fills entry 1.
        king_attack(SECOND);
        king_attack(FIRST);
        // The squares next to each king that its own side attacks at least twice.
        const int p = neighbours_[0], q = neighbours_[1];
        out_.add(SECOND, 401 + q, e_);
        out_.add(SECOND, 414 + q, l_);
        out_.add(FIRST, 401 + p, e_);
        out_.add(FIRST, 414 + p, l_);
        piece_values_and_king_relative();
        hand_counts();
        pairs_and_king_pairs();
    }

private:
    int own_count(int sq, int side) const { return b_.squares[sq].count[side_index(side)]; }
    int occupant(int sq) const { return b_.squares[sq].occupant; }
    int king_of(int side) const { return st_.king_square[side_index(side)]; }
    int hand(int side, int h) const { return b_.hand_counts[side_index(side)][h]; }

    // The distance sum, and the king's rank late in the game.
    void distance_and_king_rank() {
        // This term grows over the whole phase range, the next reaches full strength at 64. At
        // phase 96 their factors are 0.75 and 1, before the 0.001 and the style scale.
        out_.add(FIRST, 0, st_.distance_sum * phase_ * 0.001 / 128 * sigma_[1]);
        out_.add(FIRST, 2, st_.distance_sum * std::min(phase_, 64) / 64.0 * 0.001);
        // Fades in from 1/32 at phase 96, so the value does not jump. The second king's rank is
        // mirrored: its rank 2 reads weight 243, as the first king's rank 8 does.
        if (phase_ > 95) {
            const double t = (phase_ - 95) / 32.0 * sigma_[2];
            out_.add(FIRST, 235 + rank_of(king_of(FIRST)), t);
            out_.add(FIRST, 245 - rank_of(king_of(SECOND)), -t);
        }
    }

    // Undefended, pawn-drop exposure, attacked and pinned terms of piece i of kind k on q.
    void common_terms(int i, int k, int q, int s) {
        const int own = own_count(q, s);
        const int enemy = ~s;
        if (own == 0) out_.add(s, UNDEFENDED_BASE + k, -1);
        const int pawns_in_hand = hand(enemy, H_PAWN);
        // An enemy pawn can be dropped in front of the piece: the square is empty, a pawn is in
        // hand, and the file has no enemy pawn yet, as two on one file are illegal. A second pawn
        // in hand adds another weight on top of the first.
        if (rel(q, s) > 0 && occupant(q + forward(s)) == OCC_EMPTY &&
            b_.pawn_slots[side_index(enemy)][file_of(q)] == 0 && pawns_in_hand >= 1) {
            out_.add(s, PAWN_DROP_BASE + 2 * k, -1);
            if (pawns_in_hand >= 2) out_.add(s, PAWN_DROP_BASE + 1 + 2 * k, -1);
        }
        attacked_terms(k, q, s, own);
        pinned_term(i, k, s);
    }

    void attacked_terms(int k, int q, int s, int own) {
        // Each distance to the own king has a block of 256 weights, and undefended pieces use the
        // blocks nine further on. At distance 2 without a defender that is block 11, offset 2816 +
        // 16 * k. Distances must stay within 0 to 8 or the two groups overlap.
        const int base = ATTACKED_BASE + 256 * (board_distance(q, king_of(s)) + (own == 0 ? 9 : 0)) + 16 * k;
        const std::uint32_t head = shogiban::list_head(q, ~s);
        // The list is circular and its head is no attack, so an empty list adds nothing. Two
        // attackers of one kind add the same weight twice.
        for (std::uint32_t e = b_.first_entry(head); e != head; e = b_.entry(e).next)
            out_.add(s, base + key_kind(b_.entry(e).key), l_);
    }

    void pinned_term(int i, int k, int s) {
        const int pinner = b_.pieces[i].pinned_by;
        // A negative pinned_by means no pin; otherwise it is the slot of the pinning piece, whose
        // kind selects a row of 16 weights.
        if (pinner >= 0) out_.add(s, PINNED_BASE + 16 * b_.pieces[pinner].kind + k, 1);
    }

    // The two squares from which a dropped enemy knight would attack q: empty and not covered, they cost.
    void knight_drop_exposure(int q, int s, int base) {
        const int r = rel(q, s);
        // Two weights per rank from 0 up: base 500 with r = 3 gives 506 and 507, the second added
        // on top when the enemy already holds a knight.
        if (r < 0) return;
        const int x = q + 2 * forward(s);
        const bool enemy_knight = hand(~s, H_KNIGHT) >= 1;
        for (int sq : {x - 1, x + 1}) {
            // Off-board squares fail the empty test, so a piece on an edge file is charged for one
            // side at most.
            if (occupant(sq) != OCC_EMPTY || own_count(sq, s) != 0) continue;
            out_.add(s, base + 2 * r, -1);
            if (enemy_knight) out_.add(s, base + 1 + 2 * r, -1);
        }
    }

    // Pieces not on the board are skipped. A slot range also yields promoted pieces, so callbacks
    // test k where the two differ; a return inside f just moves on to the next piece.
    template <class F>
    void each_on_board(int first_slot, int end_slot, F f) {
        for (int i = first_slot; i < end_slot; ++i) {
            const piece_record& p = b_.pieces[i];
            if (on_board(p)) f(i, p.kind, p.square, p.owner);
        }
    }

    // Walks the circular chain of the attack entries made from q, leaving out its head. Entries
    // may lie behind a blocker, so callers test direct() where that must not count.
    template <class F>
    void each_target(int q, F f) const {
        const std::uint32_t head = shogiban::chain_head(q);
        for (std::uint32_t e = b_.entry(head).chain; e != head; e = b_.entry(e).chain) f(b_.entry(e));
    }

    void golds() {
        each_on_board(SLOT_GOLD, SLOT_SILVER, [&](int i, int, int q, int s) {
            knight_drop_exposure(q, s, 500);
            common_terms(i, GOLD, q, s);
        });
    }

    void lances() {
        each_on_board(SLOT_LANCE, SLOT_PAWN, [&](int i, int k, int q, int s) {
            common_terms(i, k, q, s);
            const int ke = king_of(~s);
            if (k != LANCE || std::abs(file_of(ke) - file_of(q)) >= 4) return;
            int d = 4;
            each_target(q, [&](const attack_entry& e) { d = std::min(d, board_distance(int(e.target), ke)); });
            // d starts at the cap 4, which means no term; 0 to 3 select weights 769 to 772.
            if (d < 4) out_.add(s, 769 + d, l_);
        });
    }

    void rooks() {
        // Stays 0 for a side with no rook on the board, which the test after the loop relies on.
        int rook_kind[2] = {0, 0};
        each_on_board(SLOT_ROOK, SLOT_BISHOP, [&](int i, int k, int q, int s) {
            common_terms(i, k, q, s);
            rook_kind[side_index(s)] = k;
            // Integer division groups the ranks in threes: rel -4 to -2 gives 788, -1 to 1 gives
            // 789, 2 to 4 gives 790.
            if (k == ROOK) out_.add(s, 788 + (rel(q, s) + 4) / 3, l_);
            const int ke = king_of(~s), ko = king_of(s);
            // 999 stands for no target at all and falls into the last distance bucket once capped
            // at 5.
            int safe = 0, de = 999, dO = 999, r = 0;
            each_target(q, [&](const attack_entry& e) {
                const int t = int(e.target);
                const int occ = occupant(t);
                const bool enemy_piece = occ == occupant_of(~s);
                if (own_count(t, ~s) == 0 && e.direct() && (occ == OCC_EMPTY || enemy_piece)) ++safe;
                de = std::min(de, board_distance(t, ke));
                dO = std::min(dO, board_distance(t, ko));
                if (rel(t, s) < -1) r = std::min(r, rel(t, s));
                // The negative product means t lies strictly between rook and king by file: rook
                // on 2, target on 5 and king on 8 give 3 * -3 = -9. A target on the rook's own
                // file gives 0, so just sideways lines count.
                if (enemy_piece && e.slides() && e.direct() && std::abs(rank_of(ke) - rank_of(q)) <= 1 &&
                    (file_of(ke) - file_of(t)) * (file_of(q) - file_of(t)) < 0)
                    out_.add(s, 669 + 16 * std::min(board_distance(t, ke), 5) + b_.kind_at(t), 1);
            });
            // An unpromoted rook still outside the far three ranks (rel -2 and below) whose line
            // reaches into them.
            if (r < -1 && k == ROOK && rel(q, s) >= -1) out_.add(s, 664, 1);
            const int n = std::min(safe, 20);
            // Early and late weights alternate: 7 safe squares read 548 and 549. The cap of 20
            // keeps the index at 575 or below, clear of the bishops' block from 577.
            out_.add(s, 534 + 2 * n, e_);
            out_.add(s, 535 + 2 * n, l_);
            out_.add(s, 644 + std::min(de, 5), l_);
            out_.add(s, 654 + std::min(dO, 5), l_);
        });
        // Needs a rook on the board for each side. Equal kinds cancel to 0; otherwise the signed
        // difference of the kind numbers goes to F.
        if (rook_kind[0] != 0 && rook_kind[1] != 0) out_.add(FIRST, 522, rook_kind[0] - rook_kind[1]);
    }

    void knights() {
        each_on_board(SLOT_KNIGHT, SLOT_LANCE, [&](int i, int k, int q, int s) {
            common_terms(i, k, q, s);
            // Promoted knights and those on the own back rank are exempt. For the rest, each
            // landing square held by an own piece costs once, so a fully blocked knight counts
            // twice.
            if (k != KNIGHT || rel(q, s) >= 4) return;
            const int x = q + 2 * forward(s);
            for (int sq : {x - 1, x + 1})
                if (occupant(sq) == occupant_of(s)) out_.add(s, 250, -1);
        });
    }

    void silvers() {
        each_on_board(SLOT_SILVER, SLOT_KNIGHT, [&](int i, int k, int q, int s) {
            common_terms(i, k, q, s);
            if (k == SILVER) knight_drop_exposure(q, s, 511);
        });
    }

    void pawns() {
        // Offsets as the first player sees them, 17 to a rank: five squares two ranks ahead, then
        // two files to either side, one rank ahead and level. The second player uses them negated.
        static constexpr int tokin_reach[9] = {-36, -35, -34, -33, -32, -19, -15, -2, 2};
        int tokins[2] = {0, 0};
        each_on_board(SLOT_PAWN, SLOT_END, [&](int i, int k, int q, int s) {
            if (k != TOKIN) {
                // Unpromoted pawns skip common_terms, so being undefended or open to a pawn drop
                // costs them nothing.
                attacked_terms(k, q, s, own_count(q, s));
                pinned_term(i, k, s);
                return;
            }
            common_terms(i, k, q, s);
            ++tokins[side_index(s)];
            const int ke = king_of(~s);
            for (int o : tokin_reach) {
                const int sq = q + (s == FIRST ? o : -o);
                // The bounds test must come before the occupant read, since two ranks ahead of a
                // piece near the far edge can leave the index range 0 to 180.
                if (sq < 0 || sq > 180 || occupant(sq) != occupant_of(~s)) continue;
                const int j = b_.kind_at(sq);
                // True when the target is on the other side of the tokin from the king: tokin on
                // file 5, king on 3 and target on 7 give -2 * 2 = -4. A shared file gives 0 and
                // uses the block at 444.
                const bool beyond = (file_of(ke) - file_of(q)) * (file_of(sq) - file_of(q)) < 0;
                out_.add(s, (beyond ? 460 : 444) + j, 1);
            }
        });
        // Not symmetric between the players: the coefficients are as the weights were trained with.
        if (tokins[0] >= 2) out_.add(FIRST, 477, -1 - tokins[0]);
        // Three tokins thus count -4 for the first player but 2 for the second, both in F.
        if (tokins[1] >= 2) out_.add(FIRST, 477, tokins[1] - 1);
    }

    void bishops() {
        each_on_board(SLOT_BISHOP, SLOT_GOLD, [&](int i, int k, int q, int s) {
            common_terms(i, k, q, s);
            const int ke = king_of(~s), ko = king_of(s);
            // r keeps the most advanced rank reached. Its start of 5 lies beyond the real ranks,
            // so a bishop without targets reads its own weight, 823.
            int safe = 0, de = 999, dO = 999, r = 5;
            each_target(q, [&](const attack_entry& e) {
                const int t = int(e.target);
                const int occ = occupant(t);
                if (own_count(t, ~s) == 0 && e.direct() && (occ == OCC_EMPTY || occ == occupant_of(~s))) ++safe;
                de = std::min(de, board_distance(t, ke));
                dO = std::min(dO, board_distance(t, ko));
                r = std::min(r, rel(t, s));
            });
            const int n = std::min(safe, 20);
            out_.add(s, 577 + 2 * n, e_);
            out_.add(s, 578 + 2 * n, l_);
            out_.add(s, 624 + std::min(de, 5), l_);
            out_.add(s, 634 + std::min(dO, 5), l_);
            out_.add(s, 818 + r, m_);
        });
    }

    void kings() {
        // Slots 0 and 1 hold the kings. A board may lack one, which then adds nothing.
        for (int slot : {1, 0}) {
            const piece_record& p = b_.pieces[slot];
            if (!on_board(p)) continue;
            const int q = p.square, s = p.owner;
            knight_drop_exposure(q, s, 428);
            common_terms(slot, KING, q, s);
            open_lines(q, s);
            wall(q, s);
        }
    }

    // Empty lines from the king that its own side does not cover, weighted by what the enemy could drop there.
    void open_lines(int q, int s) {
        const bool enemy_bishop = hand(~s, H_BISHOP) >= 1, enemy_rook = hand(~s, H_ROOK) >= 1;
        for (int d = 0; d < 8; ++d) {
            const int step = direction_step[d];
            // An occupied or off-board square ends the line. Squares the side covers are passed
            // over, and the break after the first uncovered one limits each direction to one
            // charge.
            for (int sq = q + step; occupant(sq) == OCC_EMPTY; sq += step) {
                if (own_count(sq, s) != 0) continue;
                // Even directions are diagonals, where a bishop matters; odd ones are files (step
                // 17) or ranks, where a rook does. The second weight comes on top when the enemy
                // holds that piece.
                if (d % 2 == 0) {
                    out_.add(s, 442, -1);
                    if (enemy_bishop) out_.add(s, 443, -1);
                } else if (step == 17 || step == -17) {
                    out_.add(s, 440, -1);
                    if (enemy_rook) out_.add(s, 441, -1);
                } else {
                    out_.add(s, 438, -1);
                    if (enemy_rook) out_.add(s, 439, -1);
                }
                break;
            }
        }
    }

    // A king near the edge whose three squares on the edge side are all own pieces or off the board.
    void wall(int q, int s) {
        const int f = file_of(q), h = std::abs(f - 5);
        // h is 1 on files 4 and 6 and 2 on files 3 and 7, selecting weights 766 and 767.
        if (h != 1 && h != 2) return;
        const int side_squares[2][3] = {{q - 18, q - 1, q + 16}, {q - 16, q + 1, q + 18}};
        for (int sq : side_squares[f < 5 ? 0 : 1]) {
            const int occ = occupant(sq);
            if (occ != occupant_of(s) && occ != OCC_OFF) return;
        }
        out_.add(s, 765 + h, -l_);
    }

    // Attacks by side a on the 3 x 3 area around the other side's king and the squares in front of it.
    void king_attack(int a) {
        const int d = ~a;
        const int ke = king_of(d), kf = file_of(ke);
        const int hk = std::abs(kf - 5), rk = rel(ke, a);
        const int front = forward(d);  // towards a
        const int centre = kf < 5 ? 1 : -1;
        // Attack strength in hand, pawns left out: a gold and two silvers make 5 + 6 = 11, capped
        // to 10.
        const int h = std::min(10, 3 * (hand(a, H_ROOK) + hand(a, H_SILVER)) + 5 * hand(a, H_GOLD) +
                                       2 * hand(a, H_BISHOP) + hand(a, H_KNIGHT) + hand(a, H_LANCE));
        // The king is on its own back rank. Attacks are counted on the square two ahead and, off
        // the centre file, on its neighbours toward the edge (487) and the centre (493).
        if (rk == -4) {
            const int y = ke + 2 * front;
            out_.add(a, 481 + hk, own_count(y, a));
            if (hk > 0) {
                out_.add(a, 487 + hk, own_count(y - centre, a));
                out_.add(a, 493 + hk, own_count(y + centre, a));
            }
        }
        // Three squares two files nearer the centre: hk 2 reads weights 524 to 526, hk 3 reads 527
        // to 529 and hk 4 reads 530 to 532.
        if (hk > 1) {
            const int c = ke + 2 * centre;
            out_.add(a, 518 + 3 * hk, own_count(c + front, a));
            out_.add(a, 519 + 3 * hk, own_count(c, a));
            out_.add(a, 520 + 3 * hk, own_count(c - front, a));
        }
        int& neighbours = neighbours_[side_index(d)];
        // Starts at -1 when the king's own square is covered twice, because the 3 x 3 loop below
        // counts that square too. What remains is the neighbours alone, 0 to 8.
        neighbours = own_count(ke, d) >= 2 ? -1 : 0;

        // Attacks summed over the three squares of the file at column offset col.
        auto file_attacks = [&](int col) {
            return own_count(ke + col - front, a) + own_count(ke + col, a) + own_count(ke + col + front, a);
        };
        int weight[3], zone[3];  // by column offset + 1
        for (int col = -1; col <= 1; ++col) {
            int& cw = weight[col + 1];
            int& z = zone[col + 1];
            if (col == 0) {
                cw = 4, z = 0;
            } else if (hk >= 1 && col == centre) {
                // Indexed by hk: the nearer the king is to the edge, the heavier its centre side.
                // With hk 1 the weight is 3 instead, or 4 if the opposite file is attacked too.
                static constexpr int centre_weight[5] = {0, 0, 4, 6, 10};
                static constexpr int centre_zone[5] = {0, 4, 3, 2, 1};
                cw = hk == 1 ? 3 + std::min(file_attacks(-col), 1) : centre_weight[hk];
                z = centre_zone[hk];
            } else {
                // The edge side, or either side of a king on file 5: attacks on the opposite file
                // raise the weight from 2 to at most 4.
                cw = 2 + std::min(file_attacks(-col), 2), z = 5;
            }
        }
        // Stays 1 while each square holds: unattacked and either not empty or covered twice, or
        // attacked once with a defender's piece on it that is covered twice.
        int held = 1;
        for (int row = -1; row <= 1; ++row) {
            for (int col = -1; col <= 1; ++col) {
                const int sq = ke + col + row * front;
                const int x = own_count(sq, a), y = own_count(sq, d);
                if (y >= 2) ++neighbours;
                if (x == 0) {
                    if (occupant(sq) == OCC_EMPTY && y <= 1) held = 0;
                    continue;
                }
                if (!(x == 1 && occupant(sq) == occupant_of(d) && y >= 2)) held = 0;
                // One attack against one defence leaves h; a further attack adds 10, a further
                // defence takes 5. With h = 6, x = 2 and y = 1, v is 16, and a file weight of 4
                // makes 2.56 before the style scale.
                const int v = h + 5 * (2 * x - y - 1);
                // Negative values are dropped, so a well-defended square does not offset a weak
                // one. Zone 3, row 0 reads weight 273, or 274 for a king on its back rank.
                if (v >= 0)
                    out_.add(a, 255 + 2 * (row + 3 * zone[col + 1]) + (rk == -4 ? 1 : 0),
                             weight[col + 1] * v / 25.0 * sigma_[3]);
            }
        }
        if (held) out_.add(a, 290, -l_);
        // Looks for unpromoted pawns of side a two ranks in front of the king (33 to 35) or
        // diagonally next to it (16, 18). From rk 3 on, two ranks ahead is off the board.
        if (rk < 3) {
            static constexpr int pawn_offsets[5] = {33, 34, 35, 16, 18};
            static constexpr int pawn_weight[5] = {0, 1, 0, 2, 2};
            for (int i = 0; i < 5; ++i) {
                const int sq = ke + (a == FIRST ? pawn_offsets[i] : -pawn_offsets[i]);
                if (sq < 0 || sq > 180 || occupant(sq) != occupant_of(a) || b_.kind_at(sq) != PAWN) continue;
                out_.add(a, 292 + pawn_weight[i], l_);
            }
        }
    }

    // Piece values mixed by phase, and the king-relative sum.
    void piece_values_and_king_relative() {
        // This must be if constexpr, as feature_sink has no sums member. The kept sums are already
        // first minus second, so they go to sums[0]. The other branch must list exactly the
        // weights they contain, or the list and the value disagree.
        if constexpr (!Sink::expand) {
            out_.sums[0] += e_ * st_.piece_value_sum[0] + l_ * st_.piece_value_sum[1];
            out_.sums[0] += l_ * st_.king_relative_sum;
        } else {
            for (int side : {SECOND, FIRST}) {
                const double sign = sgn(side);
                for (int h = 1; h < 8; ++h)
                    for (int n = 1; n <= hand(side, h); ++n) {
                        // The nth piece of a kind has its own early and late weight: two in hand
                        // read base to base + 3.
                        out_.add(FIRST, hand_weight_base[h] + 2 * (n - 1), sign * e_);
                        out_.add(FIRST, hand_weight_base[h] + 2 * (n - 1) + 1, sign * l_);
                    }
                each_on_board(0, 40, [&](int, int k, int, int s) {
                    if (s != side) return;
                    out_.add(FIRST, 2 * k, sign * e_);
                    out_.add(FIRST, 2 * k + 1, sign * l_);
                });
            }
            // Both indices are worked out from the king squares, so they are listed just when the
            // kings are there.
            if (kings_present(b_))
                each_on_board(0, 40, [&](int, int k, int q, int s) {
                    out_.add(FIRST, king_relative_own(k, q, s, st_.king_square), sgn(s) * l_);
                    out_.add(FIRST, king_relative_enemy(k, q, s, st_.king_square), sgn(s) * l_);
                });
        }
    }

    // Pieces in hand other than pawns, weighted count.
    void hand_counts() {
        for (int side : {SECOND, FIRST}) {
            const int n = hand(side, H_GOLD) + 2 * (hand(side, H_ROOK) + hand(side, H_BISHOP)) +
                          hand(side, H_SILVER) + hand(side, H_KNIGHT) + hand(side, H_LANCE);
            // The weights accumulate: n = 3 reads 126, 127 and 128. From the tenth step on, 135 is
            // read again each time.
            for (int i = 0; i < n; ++i) out_.add(side, 126 + std::min(i, 9), 1);
        }
    }

    // Piece pairs mixed by phase, and the king-pair sum.
    void pairs_and_king_pairs() {
        if constexpr (!Sink::expand) {
            out_.sums[0] += e_ * st_.pair_sum[0] + l_ * st_.pair_sum[1];
            out_.sums[0] += st_.king_pair_sum;
        } else {
            // j stops at i, so each unordered pair comes once, a piece with itself included. Slots
            // of pieces in hand take part too; sign 0 marks a pair without a term.
            for (int i = 0; i < 40; ++i)
                for (int j = 0; j <= i; ++j) {
                    const pair_index p = piece_pair_index(pair_key(b_.pieces[i]), pair_key(b_.pieces[j]));
                    if (p.sign == 0) continue;
                    out_.add(FIRST, PIECE_PAIR_BASE + 2 * p.index, p.sign * p.factor * e_);
                    out_.add(FIRST, PIECE_PAIR_BASE + 2 * p.index + 1, p.sign * p.factor * l_);
                }
            if (kings_present(b_))
                for (int i = 2; i < 40; ++i) {
                    const piece_record& p = b_.pieces[i];
                    out_.add(FIRST, king_pair_weight_index(p.kind, p.square, p.owner, st_.king_pair_offset),
                             king_pair_sign(p));
                }
        }
    }

    const shogiban& b_;
    const eval_state& st_;
    Sink& out_;
    // Must stay declared before e_, l_ and m_: members are initialised in declaration order, and
    // those three are computed from it.
    const int phase_;
    const double e_, l_, m_;
    double sigma_[4];
    int neighbours_[2] = {0, 0};
};

}  // namespace

void set_style_scales(const int* scales) {
    // Relaxed stores suffice because the scales guard no other data.
    for (int i = 0; i < 4; ++i) style_scale[i].store(scales ? scales[i] : 64, std::memory_order_relaxed);
}

void evaluate(const shogiban& board, std::array<double, 2>& out, int thread) {
    const position_key& key = board.key();
    double cached;
    // The value does not depend on the side to move, so the same placement with the other side to move counts.
    if (eval_cache_probe(thread, key.low, key.high, key.hand, cached) ||
        eval_cache_probe(thread, ~key.low, ~key.high, key.hand, cached)) {
        // A hit replaces out[0] while a miss adds to it; with both entries zeroed by the caller,
        // out[0] - out[1] is the value either way.
        out[0] = cached;
        return;
    }
    warn_if_unloaded();
    value_sink sink;
    evaluator<value_sink>(board, sink).run();
    out[0] += sink.sums[0];
    out[1] += sink.sums[1];
    // Stored from out and not from the sink, so anything the caller left in out would enter the
    // cache as well.
    eval_cache_store(thread, key.low, key.high, key.hand, out[0] - out[1]);
}

void list_eval_features(const shogiban& board, std::vector<eval_feature>& features) {
    feature_sink sink{features};
    evaluator<feature_sink>(board, sink).run();
}
