/*
 * Sorts the moves of a position into priced groups for the search: a move goes into the output
 * list with a cost that is low for forcing or winning moves and higher for speculative ones, and
 * the remaining budget r decides which groups are tried at all. classify_moves drives the work
 * through a classifier, which snapshots the side to move, both kings and the phase, so it must be
 * built on the very position being classified. Evasions replace the other groups when in check;
 * otherwise captures, threat answers and checks come first, and quieter groups follow as r grows.
 * Attacking moves come from attack_builder, which first scans the enemy pieces and records
 * overloaded defenders, then prices moves using those marks. Most prices are a base corrected by
 * an exchange result, where a loss raises the cost and a gain lowers it. A move can enter the
 * output several times, once for each group that yields it, each time with its own cost.
 */
#include "search/move_classes.h"

#include <algorithm>
#include <cstdlib>

#include "core/movegen.h"
#include "search/see.h"

namespace {

// The largest 11-bit number; together with the 21 bits that remove_repeats compares as the move
// body it makes 32 bits.
constexpr int MAX_COST = 2047;

// Callers may pass any int: the clamp turns a negative cost into 0 and a huge one into 2047, so
// price formulas need no bounds of their own.
void add(move_list& list, move_word m, int cost) { list.push_back(with_cost(m, std::clamp(cost, 0, MAX_COST))); }

// Side-relative rank offset: -4 the far end, +4 the own back rank.
int rank_offset(int sq, int side) { return side == FIRST ? rank_of(sq) - 5 : 5 - rank_of(sq); }
// A square named for the first player, seen by `side`.
int own_view(int side, int file, int rank) { return side == FIRST ? make_square(file, rank) : 180 - make_square(file, rank); }
// The step toward the side's own back rank ("toward the side"); its negation is "ahead".
int toward(int side) { return side == FIRST ? 17 : -17; }

// The range test must come first, because callers pass raw sums such as king + 34 that can fall
// outside the board array.
bool on_board(const shogiban& b, int sq) { return sq >= 0 && sq <= 180 && b.occupant(sq) != OCC_OFF; }
// Occupant codes are the side index plus one, so c = 0 owns code 1 and c = 1 owns code 2; the
// enemy's code is therefore 2 - c.
bool holds_own(const shogiban& b, int sq, int c) { return on_board(b, sq) && b.occupant(sq) == c + 1; }
bool holds_enemy(const shogiban& b, int sq, int c) { return on_board(b, sq) && b.occupant(sq) == 2 - c; }
int attackers(const shogiban& b, int sq, int c) { return b.count_attackers(sq, c); }
bool is_capture(const shogiban& b, move_word m) { return !is_drop(m) && b.occupant(move_to(m)) != OCC_EMPTY; }
// For a drop there is no origin square to read, so the kind comes from the move itself. For a
// board move this is the kind before any promotion, whereas move_kind gives the kind that arrives.
int mover_kind(const shogiban& b, move_word m) { return is_drop(m) ? move_kind(m) : b.kind_at(move_from(m)); }

// Pawn moves (with their promotions) and pawn drops onto a square.
void pawn_moves_to(const shogiban& b, move_list& out, int sq) {
    move_list tmp(out.thread_index());
    // The board moves go through a temporary list because moves made by a tokin have to be
    // dropped; the kind on the origin square tells the two apart.
    generate_moves_to(b, tmp, sq, kind_bit(PAWN) | kind_bit(TOKIN));
    for (const list_node& n : tmp)
        if (b.kind_at(move_from(n.move)) == PAWN) out.push_back(n.move);
    generate_drops_to(b, out, sq, kind_bit(PAWN));
}

// The first occupied square from `sq` (exclusive) along `step`, or 0 when the line leaves the board.
int first_piece_along(const shogiban& b, int sq, int step) {
    // step must not be 0, or q would never advance. Callers read a result of 0 as "nothing there"
    // before using it as a square.
    for (int q = sq + step; on_board(b, q); q += step)
        if (b.occupant(q) != OCC_EMPTY) return q;
    return 0;
}

// The direct sliding attackers of side c on `sq`: their squares, at most 8.
int sliding_attackers(const shogiban& b, int sq, int c, int* out) {
    int n = 0;
    const std::uint32_t head = shogiban::list_head(sq, c);
    // The attack list is circular with its head as the end mark. Direct attacks stand before the
    // others, so the first entry that is not direct ends the scan. The bound of 8 matches the
    // arrays the callers pass.
    for (std::uint32_t e = b.first_entry(head); e != head && n < 8; e = b.entry(e).next) {
        const attack_entry& a = b.entry(e);
        if (!a.direct()) break;
        if (a.slides()) out[n++] = int(a.attacker);
    }
    return n;
}

// Removes repeated moves (compared on their low 21 bits), keeping the first.
void remove_repeats(move_list& list) {
    // Since the first copy survives with its own cost, the order of insertion decides which price
    // is kept. The work is quadratic, so this suits short lists.
    for (list_node* p = list.first(); p != list.sentinel(); p = p->next)
        for (list_node* q = p->next; q != list.sentinel();) {
            // After an erase q already stands on the following node, so it must not be advanced
            // again.
            if (move_body(q->move) == move_body(p->move)) q = list.erase(q);
            else q = q->next;
        }
}

// Holds one position's facts while the groups are generated. b and out are references, so the
// board must be back in its starting state after each method and both objects must outlive this
// one.
struct classifier {
    int thread;
    shogiban& b;
    int side;   // side word to move
    int c;      // its index
    int o;      // the opponent's index
    // Methods compare this with thresholds to decide whether losing or slow moves are worth
    // listing at all.
    int r;      // remaining budget
    int phase;
    // 0 means that the side has no king on the board; methods that measure from a king test for
    // this first.
    int own_king;
    int enemy_king;
    move_list& out;

    classifier(int thread_, shogiban& board, int remaining, move_list& list)
        : thread(thread_), b(board), side(board.side()), c(side_index(board.side())), o(1 - side_index(board.side())),
          r(remaining), phase(game_phase(board)), own_king(board.king_square(side_index(board.side()))),
          enemy_king(board.king_square(1 - side_index(board.side()))), out(list) {}

    // Both return the exchange result from the mover's point of view, negative when the move loses
    // material. They differ in the flag handed to see.
    int light(move_word m) const { return see(b, m, true); }
    int full(move_word m) const { return see(b, m, false); }
    move_list fresh() const { return move_list(thread); }

    // ---- in check ----
    void in_check(move_word last) {
        const int checkers = attackers(b, own_king, o);
        if (checkers == 1) {
            const std::uint32_t head = shogiban::list_head(own_king, o);
            const int checker = int(b.entry(b.first_entry(head)).attacker);
            move_list l = fresh();
            // The king is left out here because its captures come from the king moves below, which
            // also test that the target square is not attacked.
            generate_moves_to(b, l, checker, ALL_BUT_KING);
            for (const list_node& n : l) {
                if (!is_null_move(last) && move_to(last) == checker) {
                    // Retaking the piece that just moved is priced by what it wins: a gain of 600
                    // gives 100 - 25 = 75, and from 2400 upward the cost is 0.
                    add(out, n.move, std::max(0, 100 - full(n.move) / 24));
                } else {
                    const int s = light(n.move);
                    // Other captures of the checker cost 100, plus a tenth of the loss: s = -500
                    // gives 150.
                    add(out, n.move, s < 0 ? 100 - s / 10 : 100);
                }
            }
        }
        move_list k = fresh();
        generate_piece_moves(b, k, own_king, 0xff, false);
        // King steps onto squares that the opponent attacks are left out. They are cheaper in a
        // double check, where they are the only answers.
        for (const list_node& n : k)
            if (b.squares[move_to(n.move)].count[o] == 0) add(out, n.move, checkers == 1 ? 150 : 100);
        if (checkers == 1) {
            move_list l = fresh();
            generate_interpositions(b, l, own_king, false);
            for (const list_node& n : l) {
                const int s = light(n.move);
                // A block that holds costs 200; one that loses 500 costs 400 + 50 = 450, behind
                // the other evasions at that loss.
                add(out, n.move, s < 0 ? 400 - s / 10 : 200);
            }
        }
    }

    // ---- class 4 and 5 ----
    void recaptures_and_captures(move_word last) {
        // The value -1 equals no destination square, so after a null move the skip below never
        // applies.
        const int last_to = is_null_move(last) ? -1 : move_to(last);
        if (last_to > 0) {
            move_list l = fresh();
            generate_moves_to(b, l, last_to, ALL_KINDS);
            for (const list_node& n : l) add(out, n.move, std::max(0, 100 - full(n.move) / 24));
        }
        move_list l = fresh();
        generate_captures_promotions(b, l);
        for (const list_node& n : l) {
            const move_word m = n.move;
            if (move_to(m) == last_to) continue;
            const int s = full(m);
            const int captured = b.kind_at(move_to(m));
            // Kind 0 is an empty square, so this is a promotion that takes nothing.
            const bool quiet_promotion = captured == 0 && move_promotes(m);
            int cost;
            if (s < 0) {
                // With little budget a losing move is dropped when the side has no attack entry on
                // the square it starts from.
                if (r < 400 && b.count_attack_entries(move_from(m), c) == 0) continue;
                // A loss of 600 gives 200 + 40 = 240, or 340 for a quiet silver promotion. Taking
                // anything dearer than a pawn overrides this with a flat 200, so sacrifices that
                // win a piece first are not pushed back by their loss.
                cost = 200 - s / 15;
                if (quiet_promotion && move_kind(m) == PRO_SILVER) cost = 300 - s / 15;
                if (captured != 0 && captured != PAWN) cost = 200;
                // Keeps a losing move just below the budget that remains: with r = 220 a cost of
                // 240 becomes 219. Moves that do not lose are not capped.
                cost = std::min(cost, r - 1);
            } else {
                // A gain of 600 gives 180. Quiet promotions start dearer, at 300 for a silver and
                // 250 for a rook or bishop, as they take nothing now.
                cost = 200 - s / 30;
                if (quiet_promotion && move_kind(m) == PRO_SILVER) cost = 300 - s / 30;
                if (quiet_promotion && (move_kind(m) == DRAGON || move_kind(m) == HORSE)) cost = 250 - s / 30;
            }
            add(out, m, cost);
        }
    }

    // ---- class 6 ----
    void threat_answers(const move_list& threat_line) {
        if (threat_line.empty() || is_null_move(threat_line.first()->move)) return;
        const move_word t = threat_line.first()->move;
        const int q = move_to(t);
        // What the opponent would win on q, capped at 3000. The larger it is, the cheaper the
        // answers: 900 gives a base of 170, 3000 gives 100. A dropped threat counts as 0.
        const int g = is_drop(t) ? 0 : std::min(see_sequence(b, q, ~side, {}, false), 3000);
        generate_threat_answers(b, q, 200 - g / 30, r < 400, r < 600, out);
        if (is_drop(t)) {
            move_list l = fresh();
            // A threat that is a drop can be prevented by occupying its square first.
            generate_drops_to(b, l, q, ALL_KINDS);
            for (const list_node& n : l) add(out, n.move, 300 - full(n.move) / 15);
        }
        if (r >= 600) {
            int index = 0;
            for (const list_node& n : threat_line) {
                if (is_null_move(n.move)) break;
                // The line alternates, the opponent's moves at even indices and the side's replies
                // at odd ones. Later replies were meant for later positions, so each one must be
                // legal now before it is listed.
                if ((index++ & 1) == 1 && b.is_legal(n.move)) add(out, n.move, 200);
            }
        }
    }

    // ---- class 7 ----
    bool discovered_check(move_word m) const {
        if (is_drop(m) || square_distance(move_to(m), enemy_king) <= 1) return false;
        const int from = move_from(m);
        if (attackers(b, from, c) == 0) return false;
        const int line = unit_step(enemy_king - from);
        // A piece that moves along the line, either way, still blocks it. A step of 0 means that
        // origin and king share no line.
        if (line == 0 || unit_step(move_to(m) - from) == line || unit_step(move_to(m) - from) == -line) return false;
        for (int q = from + line; q != enemy_king; q += line)
            if (b.occupant(q) != OCC_EMPTY) return false;
        int sliders[8];
        const int n = sliding_attackers(b, from, c, sliders);
        for (int i = 0; i < n; ++i)
            if (unit_step(from - sliders[i]) == line) return true;
        return false;
    }

    // Lists checks by exchange result and collects the sound ones in remembered, which
    // attacks_on_pieces later lists again when the budget reaches that far.
    void checks(bool threatened, move_list& remembered) {
        if (enemy_king == 0) return;
        // Contested squares next to the enemy king.
        int contested[8];
        int contested_count = 0;
        for (int d = 0; d < 8; ++d) {
            const int sq = enemy_king + direction_step[d];
            if (!holds_enemy(b, sq, c)) continue;
            // A neighbouring enemy piece that both sides attack equally often hangs on the king's
            // help, so drawing the king away may win it.
            if (b.squares[sq].count[c] == b.squares[sq].count[o] && b.count_attack_entries(sq, c) != 0)
                contested[contested_count++] = sq;
        }
        // The square directly before the enemy king, on the attacking side.
        const int front = enemy_king + toward(side);
        move_list l = fresh();
        generate_checks(b, l, enemy_king, ALL_KINDS, false, false);
        for (const list_node& n : l) {
            const move_word m = n.move;
            const int to = move_to(m);
            int s = light(m);
            const bool next_to_king = square_distance(to, enemy_king) == 1;
            bool discovered = false;
            int cost = -1;
            if (s < 0 && discovered_check(m)) {
                discovered = true;
                const bool forcing = is_capture(b, m) || move_promotes(m);
                // A discovered check is priced without its exchange loss. s is overwritten too, so
                // that the tests after this chain see it as winning (100) or even (0).
                cost = forcing ? 100 : 200;
                s = forcing ? 100 : 0;
            } else if (s < 0) {
                int bonus = 0;
                // One enemy attacker on a square beside the king means that the king alone guards
                // it. If it takes there, contested pieces more than one step from that square lose
                // its protection.
                if (next_to_king && b.squares[to].count[o] == 1 && contested_count > 0)
                    for (int i = 0; i < contested_count; ++i)
                        if (square_distance(contested[i], to) > 1)
                            bonus = std::max(bonus, 2 * piece_value[b.kind_at(contested[i])]);
                if (bonus > 0) {
                    const int x = s + bonus;
                    if (r >= 400 || x >= 0) cost = std::max(50, 200 - x / 10);
                } else if (r >= 500 || threatened) {
                    // A plain losing check needs a larger budget or a standing threat; s = -500
                    // gives 250. Otherwise cost stays -1 and the move is not listed.
                    cost = std::max(50, 200 - s / 10);
                }
            } else {
                cost = s > 0 ? 100 : 200;
                // An even check on the square before the king is made cheaper when the arriving
                // kind has an odd number.
                if (s == 0 && (move_kind(m) & 1) && to == front) cost = 120;
            }
            // Distant checks that win nothing are withheld at low budget. They still enter
            // remembered below, because that test looks at s and not at cost.
            if (s == 0 && !next_to_king && r < 400 && !threatened) cost = -1;
            if (s >= 0 || discovered) remembered.push_back(m);
            if (cost >= 0) add(out, m, cost);
        }
    }

    // ---- classes 8-11 ----
    void own_piece_moves(bool threatened, int ply) {
        int base = threatened ? 300 : 400;
        // At the root a budget from 300 to 399 would lie below the usual base of 400, so the base
        // drops to 300.
        if (ply == 0 && r < 400) base = 300;
        const int head = PIECE_LIST_HEAD + c;
        // The piece list is circular, with the head record as end mark; following previous from
        // the head visits each piece of the side once.
        for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
            const int sq = b.pieces[p].square;
            const int distance = own_king != 0 ? square_distance(sq, own_king) : 0;
            move_list l = fresh();
            generate_piece_moves(b, l, sq, 0xff, true);
            // Distance from the own king makes a move dearer, as defence happens near it. With
            // base 400, a loss of 300 and distance 3 the cost is 400 + 10 + 120 = 530.
            for (const list_node& n : l) add(out, n.move, base - full(n.move) / 30 + 40 * distance);
        }
    }

    void defensive_drops() {
        if (own_king == 0) return;
        // Covers the five by five block around the king; parts that lie over the edge are rejected
        // by on_board.
        for (int df = -2; df <= 2; ++df)
            for (int dr = -2; dr <= 2; ++dr) {
                const int sq = own_king + df + 17 * dr;
                if (!on_board(b, sq)) continue;
                move_list l = fresh();
                generate_drops_to(b, l, sq, ALL_KINDS);
                for (const list_node& n : l) {
                    // Gains are cut to 0, so a winning drop gets no discount here. A loss of 500
                    // adds 100, which makes 550 for a rook or bishop and 450 for other kinds.
                    const int s = std::min(full(n.move), 0);
                    const int k = move_kind(n.move);
                    add(out, n.move, (k == ROOK || k == BISHOP ? 450 : 350) - s / 5);
                }
            }
    }

    void line_blocks() {
        const int head = PIECE_LIST_HEAD + o;
        for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
            const int k = b.pieces[p].kind;
            if (k != ROOK && k != DRAGON && k != BISHOP && k != HORSE && k != LANCE) continue;
            const std::uint32_t chain = shogiban::chain_head(b.pieces[p].square);
            // The chain links the attack entries made by one piece, so this visits the squares the
            // slider reaches and offers moves and drops onto them. Attacks that are not direct are
            // passed over, since blocking behind another piece changes nothing.
            for (std::uint32_t e = b.entry(chain).chain; e != chain; e = b.entry(e).chain) {
                const attack_entry& a = b.entry(e);
                if (!a.direct() || !a.slides()) continue;
                move_list l = fresh();
                generate_moves_to(b, l, int(a.target), ALL_KINDS);
                generate_drops_to(b, l, int(a.target), ALL_KINDS);
                for (const list_node& n : l) add(out, n.move, 300 - std::min(full(n.move), 0) / 5);
            }
        }
    }

    // ---- classes 13-16 ----
    void pawn_against_last(move_word last) {
        if (is_null_move(last)) return;
        const int t = move_to(last);
        // On the side's own back rank there is no square behind the piece from which a pawn could
        // attack it.
        if (rank_offset(t, side) == 4) return;
        const int p = t + toward(side);
        if (!on_board(b, p)) return;
        move_list l = fresh();
        pawn_moves_to(b, l, p);
        for (const list_node& n : l)
            if (light(n.move) >= 0) add(out, n.move, 200);
    }

    void add_tested(const move_list& l, bool test) {
        for (const list_node& n : l)
            if (!test || light(n.move) >= 0) add(out, n.move, 200);
    }

    // Offers building steps for a few king shelters, each tied to the present place of the king
    // and its generals. Squares are written for the first player and turned by own_view, so one
    // pattern serves both sides.
    void castle_moves() {
        const int k = own_king;
        if (k == 0) return;
        auto V = [&](int file, int rank) { return own_view(side, file, rank); };
        auto own_kind = [&](int sq, int kind) { return holds_own(b, sq, c) && b.kind_at(sq) == kind; };
        move_list l = fresh();
        for (int corner : {1, 9}) {
            // Handles a king in the corner: the silver closes the diagonal square and the gold
            // comes next to it. The pair of values mirrors left and right, 2 and 3 against 8 and
            // 7.
            const int near = corner == 1 ? 2 : 8, gold_file = corner == 1 ? 3 : 7;
            if (k == V(corner, 9)) {
                l.clear();
                generate_moves_to(b, l, V(near, 8), kind_bit(SILVER));
                generate_moves_to(b, l, V(gold_file, 9), kind_bit(GOLD));
                add_tested(l, true);
            }
        }
        for (int file : {2, 8}) {
            const int g47 = file == 2 ? 4 : 6, g38 = file == 2 ? 3 : 7;
            // The next shelter is developed only with the king on the second rank and a gold
            // already on the fourth or sixth file; the two conditions below each supply the one
            // piece still to be placed.
            if (k != V(file, 8) || !own_kind(V(g47, 7), GOLD)) continue;
            l.clear();
            if (own_kind(V(file, 7), SILVER)) generate_moves_to(b, l, V(g38, 8), kind_bit(GOLD));
            if (own_kind(V(g47, 9), GOLD)) generate_moves_to(b, l, V(file, 7), kind_bit(SILVER));
            add_tested(l, true);
        }
        l.clear();
        generate_moves_to(b, l, V(8, 8), kind_bit(KING));
        // file_of gives absolute files, so file 7 of the first player is file 10 - 7 = 3 for the
        // other.
        for (const list_node& n : l)
            if (file_of(move_from(n.move)) == (side == FIRST ? 7 : 3)) add(out, n.move, 200);
        // This is the next square on the diagonal from 7-9 toward the centre; if it were occupied,
        // a bishop on 7-9 would be shut in on that side.
        if (b.occupant(V(6, 8)) == OCC_EMPTY) {
            l.clear();
            generate_moves_to(b, l, V(7, 9), kind_bit(BISHOP));
            for (const list_node& n : l)
                if (move_from(n.move) == V(8, 8)) add(out, n.move, 200);
            if (own_kind(V(7, 9), BISHOP)) {
                l.clear();
                generate_piece_moves(b, l, V(7, 9), 0x44, true);
                add_tested(l, true);
            }
        }
    }

    void entering_king() {
        // Offsets above 0 lie on the side's own half, so the king must already have reached the
        // middle rank.
        if (own_king == 0 || rank_offset(own_king, side) > 0) return;
        move_list l = fresh();
        generate_piece_moves(b, l, own_king, 0xff, true);
        for (const list_node& n : l) {
            const int to = move_to(n.move);
            // A step must lead strictly forward to a square without enemy attacks; sideways steps
            // are not listed.
            if (rank_offset(to, side) < rank_offset(own_king, side) && b.squares[to].count[o] == 0) add(out, n.move, 200);
        }
    }

    void approach_moves(move_list& l) {
        for (const list_node& n : l) {
            const int s = light(n.move);
            // Losing approaches need a budget of 600: s = -200 then costs 250 + 40 = 290.
            if (s >= 0) add(out, n.move, 150);
            else if (r >= 600) add(out, n.move, 250 - s / 5);
        }
    }

    // Brings smaller pieces to squares two steps from the enemy king, where they threaten to join
    // the attack without giving check from beside it.
    void approach() {
        if (enemy_king == 0) return;
        const int ek = enemy_king;
        const std::uint32_t minor = ALL_KINDS & ~(kind_bit(KING) | kind_bit(ROOK) | kind_bit(BISHOP) | kind_bit(LANCE));
        move_list l = fresh();
        // The target rank lies two ranks nearer to the side. With an offset of 3 or 4 it would
        // fall below the side's back rank.
        if (rank_offset(ek, side) < 3) {
            for (int df = -1; df <= 1; ++df) {
                const int sq = ek + 2 * toward(side) + df;
                if (!on_board(b, sq)) continue;
                generate_moves_to(b, l, sq, minor);
                generate_drops_to(b, l, sq, minor);
            }
        }
        // Knights are left out for the sideways squares.
        const std::uint32_t closer = minor & ~kind_bit(KNIGHT);
        const int f = file_of(ek);
        for (int dir : {-1, 1}) {
            // Files grow toward file 9: toward the centre is +1 on files 1-2, -1 on files 8-9.
            if ((f <= 2 && dir < 0) || (f >= 8 && dir > 0)) continue;
            for (int dr : {0, 1}) {
                const int sq = ek + 2 * dir + dr * toward(side);
                if (!on_board(b, sq) || square_distance(sq, ek) != 2) continue;
                generate_moves_to(b, l, sq, closer);
                generate_drops_to(b, l, sq, closer);
            }
        }
        approach_moves(l);
    }

    // ---- class 17 ----
    // A sliding direct attack of the side on e's square whose line continues past e to a first piece that
    // is an enemy piece of no larger kind number than the slider, or undefended and not a pawn or tokin.
    // Returns the line's step, 0 when none.
    int skewer_line(int e_sq) const {
        int sliders[8];
        const int n = sliding_attackers(b, e_sq, c, sliders);
        for (int i = 0; i < n; ++i) {
            const int step = unit_step(e_sq - sliders[i]);
            const int y = first_piece_along(b, e_sq, step);
            if (y == 0 || !holds_enemy(b, y, c)) continue;
            const int yk = b.kind_at(y);
            if (yk <= b.kind_at(sliders[i]) || (attackers(b, y, o) == 0 && yk != PAWN && yk != TOKIN)) return step;
        }
        return 0;
    }

    // Lists moves that attack enemy pieces other than the king. Moves with a sound exchange on a
    // worthwhile target also join the checks already in remembered, and that merged list is added
    // once more at a flat 200.
    void attacks_on_pieces(int alpha_minus_eval, move_list& remembered) {
        const int head = PIECE_LIST_HEAD + o;
        for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
            const int ek = b.pieces[p].kind;
            if (ek == KING) continue;
            const int sq = b.pieces[p].square;
            // What the side already wins by taking on this square; 0 when it does not attack it.
            const int g = attackers(b, sq, c) > 0 ? see_sequence(b, sq, side, {}, false) : 0;
            const int worth = piece_worth(b, p);
            // Drops targets that cannot close the gap to alpha: with r = 800 and worth 600, a gap
            // above 1000 skips the piece.
            if (alpha_minus_eval > r - 400 + worth) continue;
            move_list l = fresh();
            // Knight attacks on a valuable gold get the flat cost of 200 first; the general loop
            // below meets them again at its own price.
            if (ek == GOLD && worth > 600) {
                generate_checks(b, l, sq, kind_bit(KNIGHT), true, false);
                for (const list_node& n : l)
                    if (light(n.move) >= 0) add(out, n.move, 200);
                l.clear();
            }
            const int skewer = (g < 1 && ek != PAWN && ek != TOKIN) ? skewer_line(sq) : 0;
            const bool defended = attackers(b, sq, o) > 0;
            generate_checks(b, l, sq, ALL_KINDS, true, false);
            for (const list_node& n : l) {
                const move_word m = n.move;
                const int mk = mover_kind(b, m);
                const int a = std::min(piece_value[mk], 1400);
                // An attack is dear when it adds little: the target can be won already, is a pawn,
                // or is defended and not yet attacked while the attacker is worth at least as
                // much.
                const bool dear = g > 0 || ek == PAWN || (defended && attackers(b, sq, c) == 0 && piece_value[mk] >= piece_value[ek]);
                // A cheap piece attacking a valuable one gets a discount. With base 300, a target
                // of 1000 and an attacker of 350, 650 / 13 = 50 leaves 250.
                const int base = (dear ? 400 : 300) - (piece_value[ek] - a) / 13;
                const int s = light(m);
                int cost;
                if (s < 0) {
                    cost = base - s / 5;
                    // A pawn attacks along the file, so it adds a second line of attack to a
                    // target skewered off the file. A flat 200 then replaces the price of the
                    // loss.
                    if (mk == PAWN && skewer != 0 && skewer != 17 && skewer != -17) cost = 200;
                } else {
                    cost = base - s / 30;
                    if (!dear) remembered.push_back(m);
                    if (mk == PAWN) {
                        cost = is_drop(m) ? 200 : (ek == PAWN ? 210 : 150);
                        const int to = move_to(m);
                        // A pawn supported on its arrival square is the cheapest attack of this
                        // group.
                        if (attackers(b, to, c) > 0 && b.count_attack_entries(to, c) != 0) cost = 100;
                    }
                }
                add(out, m, cost);
            }
        }
        // Checks and attacks may both have produced a move, so repeats must go before the final
        // pass.
        remove_repeats(remembered);
        for (const list_node& n : remembered) add(out, n.move, 200);
    }

    // ---- classes 18-23 ----
    void pawn_pushes() {
        if (enemy_king == 0) return;
        const int base = rank_offset(enemy_king, side) <= -2 ? 200 : 300;
        for (int file = 1; file <= 9; ++file) {
            // Files far from the king cost more as the phase rises: phase 64 and four files away
            // add 64 * 4 * 50 / 128 = 100.
            const int cost = base + phase * std::abs(file - file_of(enemy_king)) * 50 / 128;
            for (int rank : {4, 3, 2}) {
                const int sq = side == FIRST ? make_square(file, rank) : make_square(file, 10 - rank);
                move_list l = fresh();
                pawn_moves_to(b, l, sq);
                for (const list_node& n : l) add(out, n.move, cost);
                if (!holds_own(b, sq, c) || b.kind_at(sq) != PAWN) continue;
                const int ahead = sq - toward(side);
                // From here on the square already holds an own pawn, and the aim is to support its
                // next step. That is pointless if the way is blocked, or if the exchange ahead is
                // not exactly even as it stands.
                if (!on_board(b, ahead) || b.occupant(ahead) != OCC_EMPTY) continue;
                if (see_sequence(b, ahead, side, {}, true) != 0) continue;
                l.clear();
                generate_checks(b, l, ahead, ALL_KINDS, true, false);
                for (const list_node& n : l) {
                    const int s = light(n.move);
                    add(out, n.move, s < 0 ? cost - s / 5 : cost);
                }
            }
        }
    }

    void threatened_pieces(const move_list& threat_line) {
        const int threat_target =
            threat_line.empty() || is_null_move(threat_line.first()->move) ? -1 : move_to(threat_line.first()->move);
        move_list squares = fresh();
        // Passing the turn makes the squares be collected with the opponent on move. The pass must
        // be undone before the answers are generated, since they belong to the side.
        b.do_move_fast(0);
        collect_target_squares(b, squares);
        b.undo_move_fast();
        for (const list_node& n : squares) {
            // This list carries plain squares in the move field, not moves.
            const int q = int(n.move);
            // The main threat was already handled by threat_answers at a lower base.
            if (q == threat_target) continue;
            const int g = std::min(see_sequence(b, q, ~side, {}, false), 3000);
            generate_threat_answers(b, q, 300 - g / 30, false, false, out);
        }
    }

    void major_drops() {
        if (b.hand_count(side, H_ROOK) == 0 && b.hand_count(side, H_BISHOP) == 0) return;
        for (int rank = 1; rank <= 3; ++rank)
            for (int file = 1; file <= 9; ++file) {
                const int sq = side == FIRST ? make_square(file, rank) : make_square(file, 10 - rank);
                move_list l = fresh();
                generate_drops_to(b, l, sq, kind_bit(ROOK) | kind_bit(BISHOP));
                // A quarter of the exchange result counts: a loss of 400 gives 500, a gain of 200
                // gives 350.
                for (const list_node& n : l) add(out, n.move, 400 - light(n.move) / 4);
            }
    }

    void king_neighbourhood() {
        if (enemy_king == 0) return;
        move_list remembered = fresh();
        // Prices moves that attack one square near the enemy king and keeps a copy with its cost.
        // The exchange result is capped at 10, so a gain saves at most 1 while a loss of 500 adds
        // 50.
        auto aim = [&](int sq, int board_cost, int drop_cost) {
            if (!on_board(b, sq)) return;
            move_list l = fresh();
            generate_checks(b, l, sq, ALL_KINDS, true, false);
            for (const list_node& n : l) {
                const int m = std::min(full(n.move), 10);
                const int cost = (is_drop(n.move) ? drop_cost : board_cost) - m / 10;
                add(out, n.move, cost);
                remembered.push_back(with_cost(n.move, std::clamp(cost, 0, MAX_COST)));
            }
        };
        const int t = toward(side);
        // Targets go from the near rank over the flanks to the far rank, with rising bases. A move
        // that hits several squares is therefore stored first at its lowest cost, the copy that
        // remove_repeats keeps.
        for (int df = -1; df <= 1; ++df) aim(enemy_king + t + df, 200, 300);
        for (int df : {-1, 1}) aim(enemy_king + df, 250, 350);
        for (int df = -1; df <= 1; ++df) aim(enemy_king - t + df, 300, 400);
        remove_repeats(remembered);
        // A second entry at 100 less, but not below 200: a cost of 350 becomes 250.
        for (const list_node& n : remembered) add(out, n.move, std::max(200, move_cost(n.move) - 100));
    }

    void moves_toward_king() {
        if (enemy_king == 0) return;
        const int ek = enemy_king;
        const int head = PIECE_LIST_HEAD + c;
        for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
            const int sq = b.pieces[p].square;
            const int k = b.pieces[p].kind;
            move_list l = fresh();
            generate_piece_moves(b, l, sq, 0xff, true);
            for (const list_node& n : l) {
                const move_word m = n.move;
                const int to = move_to(m);
                const int s = full(m);
                int base = k == LANCE ? 450 : k > HORSE ? 400 : 350;
                if ((k == PRO_SILVER || k == PRO_KNIGHT || k == PRO_LANCE || k == TOKIN) &&
                    std::abs(rank_of(sq) - rank_of(ek)) <= 3) {
                    const int before = std::abs(file_of(sq) - file_of(ek));
                    // A promoted small piece that comes nearer by file is cheap in proportion to
                    // the distance: from three files away 200 + 48 = 248, with 300 as the limit.
                    // Losing moves then pay 100 more.
                    base = std::abs(file_of(to) - file_of(ek)) < before ? std::min(300, 200 + 16 * before) : 300;
                    if (s < 0) base += 100;
                }
                if (k == PAWN && rank_offset(sq, side) >= -1) {
                    // Three squares ahead of the pawn; two more advances would put the pawn
                    // directly before a bishop or knight standing there.
                    const int three = sq - 3 * toward(side);
                    if (holds_enemy(b, three, c) && (b.kind_at(three) == BISHOP || b.kind_at(three) == KNIGHT)) base = 300;
                }
                int cost = base - s / 10;
                if (k == PAWN) {
                    // The two pawn rules replace the computed cost instead of adjusting it, and
                    // the second one wins when both apply.
                    if (attackers(b, sq, c) > 0 && b.count_attack_entries(sq, c) != 0)
                        cost = (file_of(sq) == 1 || file_of(sq) == 9) ? 300 : 200;
                    if (file_of(sq) == file_of(ek) && (file_of(ek) == 1 || file_of(ek) == 9) &&
                        rank_offset(ek, side) < rank_offset(sq, side))
                        cost = s <= 0 ? 200 : 100;
                }
                add(out, m, cost);
            }
        }
    }

    void pawn_drops() {
        if (b.hand_count(side, H_PAWN) == 0) return;
        for (int file = 1; file <= 9; ++file) {
            // A side may not have two unpromoted pawns on one file, so a filled slot rules out the
            // whole file.
            if (b.pawn_slot(side, file) != 0) continue;
            for (int rank = 1; rank <= 9; ++rank) {
                const int sq = make_square(file, rank);
                // A pawn dropped on the last rank could never move, which the rules forbid.
                if (rank_offset(sq, side) == -4) continue;
                move_list l = fresh();
                generate_drops_to(b, l, sq, kind_bit(PAWN));
                for (const list_node& n : l) add(out, n.move, 450);
            }
        }
    }
};

}  // namespace

// Appends to list and neither sorts nor empties it. r sets the depth of the selection: groups open
// at 300, 400, 450, 500, 600, 800 and 1000, and a standing threat opens the defensive ones already
// at 300.
void classify_moves(int thread, shogiban& b, move_word last, int ply, bool root_option, int r, bool in_check,
                    bool threatened, int alpha_minus_eval, const move_list& threat_line, move_list& list) {
    classifier k(thread, b, r, list);
    if (in_check) {
        // Without an own king there is nothing to evade and the list stays as it was.
        if (k.own_king != 0) k.in_check(last);
        return;
    }
    k.recaptures_and_captures(last);
    k.threat_answers(threat_line);
    // Filled by checks and used again by attacks_on_pieces, so it has to live across both calls.
    move_list remembered(thread);
    k.checks(threatened, remembered);
    if (r >= 300 && (threatened || r >= 600 || (ply == 0 && root_option))) k.own_piece_moves(threatened, ply);
    if (r >= 300 && (threatened || r >= 800)) k.defensive_drops();
    if (r >= 300 && (threatened || r >= 500)) k.line_blocks();
    if (r >= 1000) {
        move_list l(thread);
        generate_all_moves(b, l);
        // With a large budget the whole move list is added at 700, so moves that no group picked
        // out are still present.
        for (const list_node& n : l) add(list, n.move, 700);
    }
    // Under a threat the search stays with forcing and defensive moves; the quiet attacking groups
    // below are not reached.
    if (threatened || r < 300) return;
    generate_attack_moves(thread, b, r, alpha_minus_eval, list);
    k.pawn_against_last(last);
    if (k.phase < 32) k.castle_moves();
    if (r >= 400) k.entering_king();
    if (r >= 450) k.approach();
    if (r < 600) return;
    k.attacks_on_pieces(alpha_minus_eval, remembered);
    k.pawn_pushes();
    k.threatened_pieces(threat_line);
    k.major_drops();
    k.king_neighbourhood();
    k.moves_toward_king();
    if (k.phase < 64) k.pawn_drops();
}

// Answers a threat against square q from base cost a in three ways: moving the piece on q away,
// blocking the lines to it, and adding protection. low drops losing blocks and guards; mid drops
// losing blocks that no other own piece supports.
void generate_threat_answers(shogiban& b, int q, int a, bool low, bool mid, move_list& list) {
    const int c = side_index(b.side());
    move_list l(list.thread_index());
    if (holds_own(b, q, c)) {
        generate_piece_moves(b, l, q, 0xff, true);
        for (const list_node& n : l) {
            const int s = see(b, n.move, true);
            // With a = 170 a retreat that loses 300 costs 170 + 20 = 190.
            add(list, n.move, s < 0 ? a - s / 15 : a);
        }
    }
    l.clear();
    generate_interpositions(b, l, q, true);
    for (const list_node& n : l) {
        const move_word m = n.move;
        const int base = move_kind(m) == PAWN ? a + 50 : a + 100;
        const int s = see(b, m, true);
        if (s < 0) {
            // A piece moved on the board was itself counted as an attacker of its destination, so
            // it is subtracted; a dropped piece was not.
            const int others = attackers(b, move_to(m), c) - (is_drop(m) ? 0 : 1);
            if (low || (mid && others <= 0)) continue;
            add(list, m, base - s / 15);
        } else {
            add(list, m, base);
        }
    }
    l.clear();
    generate_checks(b, l, q, ALL_KINDS, true, false);
    for (const list_node& n : l) {
        const move_word m = n.move;
        int cost = a + 100;
        // Guarding by a drop spends a piece in hand and costs 100 more than a board move, except
        // for a pawn dropped one rank beyond the middle.
        if (is_drop(m)) cost = (move_kind(m) == PAWN && rank_offset(move_to(m), b.side()) == -1) ? a + 100 : a + 200;
        const int s = see(b, m, true);
        if (s < 0) {
            if (low) continue;
            cost -= s / 15;
        }
        add(list, m, cost);
    }
}

namespace {

// Kinds whose number is at least that of e's kind (two less for a promoted piece).
std::uint32_t kinds_from(int kind) {
    // Clears the bits below the kind's own: for kind 6 the low five bits go. kind must be a real
    // piece, since 0 would give a negative shift.
    const int k = (kind == DRAGON || kind == HORSE || kind == PRO_SILVER || kind == PRO_KNIGHT || kind == PRO_LANCE ||
                   kind == TOKIN) ? kind - 2 : kind;
    return ALL_KINDS & ~((1u << (k - 1)) - 1);
}

// Works in two stages that share marked and defenders: run first scans the enemy pieces and
// records those tied to a duty, then prices the collected attacks by asking whether the guards of
// a square are all tied. Build a new one for each position, as the marks are not reset.
struct attack_builder {
    int thread;
    shogiban& b;
    int side, c, o, r, phase;
    int enemy_king;
    move_list& out;
    // Indexed by square; true for an enemy piece that guards something under pressure or shields a
    // piece on a skewer line.
    bool marked[181] = {};
    int defenders[64];
    int defender_count = 0;

    attack_builder(int t, shogiban& board, int remaining, move_list& list)
        : thread(t), b(board), side(board.side()), c(side_index(board.side())), o(1 - side_index(board.side())),
          r(remaining), phase(game_phase(board)), enemy_king(board.king_square(1 - side_index(board.side()))), out(list) {}

    int light(move_word m) const { return see(b, m, true); }

    void add_defenders_of(int sq) {
        const std::uint32_t head = shogiban::list_head(sq, o);
        for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
            const attack_entry& a = b.entry(e);
            if (!a.direct()) break;
            marked[a.attacker] = true;
            // When the array is full the mark is still set, so only the extra attacks on that
            // defender are lost. A piece guarding two targets is stored twice.
            if (defender_count < 64) defenders[defender_count++] = int(a.attacker);
        }
    }
    bool can_win(int sq) const { return attackers(b, sq, c) > 0 && see_sequence(b, sq, side, {}, false) > 0; }
    // Also true when the opponent has no direct attack on the square. If each possible capturer
    // has another duty, taking there gives something up elsewhere.
    bool all_attackers_marked(int sq) const {
        const std::uint32_t head = shogiban::list_head(sq, o);
        for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
            const attack_entry& a = b.entry(e);
            if (!a.direct()) break;
            if (!marked[a.attacker]) return false;
        }
        return true;
    }
    // True when the piece on `sq` (whose owner is to move) has a move whose light exchange is not negative.
    bool has_safe_move(int sq, bool own_camp) {
        move_list l(thread);
        generate_piece_moves(b, l, sq, 0xff, false);
        for (const list_node& n : l) {
            if (see(b, n.move, true) < 0) continue;
            if (!own_camp) return true;
            b.do_move(n.move);
            // In its own camp, moving away is not enough: the attacker, now on move, must not gain
            // by an exchange on the square just left.
            const bool lost = see_sequence(b, sq, SIDE_TO_MOVE, {}, true) > 0;
            b.undo_move();
            if (!lost) return true;
        }
        return false;
    }

    void pawn_defenders(int alpha_minus_eval) {
        if (alpha_minus_eval >= 1000) return;
        const int head = PIECE_LIST_HEAD + c;
        for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
            const int sq = b.pieces[p].square;
            // Looks at pawns past the middle rank whose next step is held back by at most one
            // enemy piece; that piece is recorded as a defender.
            if (b.pieces[p].kind != PAWN || rank_offset(sq, side) >= 0) continue;
            const int ahead = sq - toward(side);
            if (!on_board(b, ahead) || holds_own(b, ahead, c)) continue;
            if (see_sequence(b, ahead, side, {}, true) != 0 || attackers(b, ahead, o) > 1) continue;
            add_defenders_of(ahead);
        }
    }

    void run(int alpha_minus_eval) {
        pawn_defenders(alpha_minus_eval);
        move_list temp(thread);
        const int head = PIECE_LIST_HEAD + o;
        for (int p = b.pieces[head].previous; p != head; p = b.pieces[p].previous) {
            const int e = b.pieces[p].square;
            const int ek = b.pieces[p].kind;
            // 1. Skewer line.
            int skewer = 0;
            int sliders[8];
            const int ns = sliding_attackers(b, e, c, sliders);
            for (int i = 0; i < ns && skewer == 0; ++i) {
                const int step = unit_step(e - sliders[i]);
                const int y = first_piece_along(b, e, step);
                if (y == 0 || !holds_enemy(b, y, c) || b.kind_at(y) == PAWN) continue;
                if (!(b.kind_at(y) < b.kind_at(sliders[i]) || attackers(b, y, o) == 0)) continue;
                // A piece behind that can be won directly needs no skewer.
                if (attackers(b, y, c) > 0 && see_sequence(b, y, side, {}, false) > 0) continue;
                skewer = step;
                // The front piece cannot leave the line without exposing the one behind it, so it
                // counts as tied.
                marked[e] = true;
            }
            // 2. Which pieces are handled.
            const int mine = attackers(b, e, c), theirs = attackers(b, e, o);
            // An enemy piece beside its king, attacked as often as it is defended; it is handled
            // even when it is a pawn or worth little.
            const bool close = mine >= 1 && mine == theirs && enemy_king != 0 && square_distance(e, enemy_king) == 1;
            if (!close && ek == PAWN && rank_offset(e, side) != -2 && rank_offset(e, side) != -1) continue;
            if (ek != KING && can_win(e)) continue;
            const int worth = piece_worth(b, p);
            // The required worth rises with the phase, for instance 172 at phase 64, and the gap
            // to alpha must be within reach: worth 300 and r = 600 allow up to 800.
            if (!close && !(worth >= 2 * phase + 44 && alpha_minus_eval <= worth + r - 100)) continue;
            // 3. Defenders of an attacked piece defended at most once.
            if (mine > 0 && theirs <= 1) add_defenders_of(e);
            // 4. Lance skewer.
            if (ek < KNIGHT && b.hand_count(side, H_LANCE) > 0) lance_skewer(e);
            // 5. Pawn trap.
            if (ek != PAWN && (skewer == 0 || skewer == 17 || skewer == -17)) pawn_trap(e);
            // 6. Attacks on e.
            move_list attacks(thread);
            // A defended piece that the side does not yet attack is approached only by kinds
            // numbered no lower than its own, so that no dearer piece is offered.
            const std::uint32_t mask = (theirs == 0 || mine > 0) ? ALL_KINDS : kinds_from(ek);
            generate_checks(b, attacks, e, mask, true, false);
            for (const list_node& n : attacks) {
                const move_word m = n.move;
                // Pricing waits until the whole scan is done, because attack_move reads marks that
                // later pieces may still add.
                temp.push_back(m);
                if (skewer == 0) continue;
                const int to = move_to(m);
                if (to == e + skewer || to == e - skewer) continue;
                const int mk = mover_kind(b, m);
                const bool any = r >= 400 && b.pieces[p].pinned_by >= 0 && mine == theirs;
                if (!(any || mk > ek || mk == PAWN)) continue;
                // If the skewered piece is the sole guard of the arrival square, taking there
                // would leave the line, so a losing exchange is accepted.
                const bool only_attacker = attackers(b, to, o) == 1 && b.entry(b.first_entry(shogiban::list_head(to, o))).attacker == std::uint32_t(e);
                if (light(m) >= 0 || only_attacker) add(out, m, 200);
            }
            // 7. Bishops behind a rook on a diagonal.
            if (ek == ROOK || ek == DRAGON) rook_diagonals(e, attacks);
            // 8. Pieces without a safe square.
            if (ek == KING || ek == ROOK || ek == DRAGON || ek == BISHOP || ek == HORSE) net_moves(e, attacks);
        }
        // 9. The attacking moves.
        remove_repeats(temp);
        for (const list_node& n : temp) attack_move(n.move);
        // 10. Attacks on the defenders.
        for (int i = 0; i < defender_count; ++i) {
            const int d = defenders[i];
            if (!holds_enemy(b, d, c)) continue;
            move_list l(thread);
            generate_checks(b, l, d, kinds_from(b.kind_at(d)), true, false);
            for (const list_node& n : l) {
                const int s = light(n.move);
                // A loss of up to 200 is allowed when the possible capturers are all tied.
                if (s >= 0 || (s >= -200 && all_attackers_marked(move_to(n.move)))) add(out, n.move, 200);
            }
        }
        pawn_hit();
        if (phase < 64) opening();
    }

    // Tries lance drops below e, with a second enemy piece behind it on the file that is either
    // more valuable by kind or undefended.
    void lance_skewer(int e) {
        const int away = -toward(side);
        const int y = first_piece_along(b, e, away);
        if (y == 0 || !holds_enemy(b, y, c) || b.kind_at(y) == PAWN) return;
        if (!(b.kind_at(y) < KNIGHT || attackers(b, y, o) == 0)) return;
        if (can_win(y)) return;
        const bool pawn_block = b.hand_count(~side, H_PAWN) > 0 && b.pawn_slot(~side, file_of(e)) == 0;
        const bool enemy_blocks = b.hand_count(~side, H_LANCE) > 0 || pawn_block;
        for (int sq = e + toward(side); on_board(b, sq) && b.occupant(sq) == OCC_EMPTY; sq += toward(side)) {
            const move_word m = make_drop(sq, LANCE);
            if (b.is_legal(m) && light(m) >= 0) add(out, m, 200);
            // Farther squares leave room for a block, so the scan ends once the opponent controls
            // a square and has a lance or a playable pawn to drop between.
            if (attackers(b, sq, o) > attackers(b, sq, c) && enemy_blocks) break;
        }
    }

    void pawn_trap(int e) {
        const int sq = e + toward(side);
        if (!on_board(b, sq)) return;
        move_list l(thread);
        pawn_moves_to(b, l, sq);
        const bool own_camp = rank_offset(e, side) <= -2;
        for (const list_node& n : l) {
            if (light(n.move) < 0) continue;
            b.do_move(n.move);
            // After do_move the attacked piece's owner is on move, which has_safe_move requires;
            // undo_move must follow before the result is used.
            const bool trapped = !has_safe_move(e, own_camp);
            b.undo_move();
            if (trapped) add(out, n.move, 200);
        }
    }

    void rook_diagonals(int e, const move_list& attacks) {
        for (int step : {-18, -16, 16, 18}) {
            const int y = first_piece_along(b, e, step);
            if (y == 0 || !holds_enemy(b, y, c)) continue;
            const int yk = b.kind_at(y);
            if (yk == PAWN) continue;
            if (!(attackers(b, y, o) == 0 || yk == KING || yk == ROOK || yk == DRAGON || attackers(b, y, c) == attackers(b, y, o)))
                continue;
            // The square next to the rook on the side away from y. A bishop there attacks the rook
            // and, through it, the piece behind on the same diagonal.
            const int landing = e - step;
            for (const list_node& n : attacks)
                if (move_to(n.move) == landing && mover_kind(b, n.move) == BISHOP && light(n.move) >= 0) add(out, n.move, 200);
        }
    }

    void net_moves(int e, const move_list& attacks) {
        // Safe directions of e, in the side's orientation.
        unsigned safe = 0;
        for (int n = 0; n < 8; ++n) {
            const int sq = e + (c == 0 ? direction_step[n] : -direction_step[n]);
            if (!on_board(b, sq) || b.squares[sq].count[c] != 0) continue;
            if (b.occupant(sq) == OCC_EMPTY || holds_own(b, sq, c)) safe |= 1u << n;
        }
        for (const list_node& node : attacks) {
            const move_word m = node.move;
            const int mk = mover_kind(b, m);
            if (!(mk == GOLD || mk == SILVER || mk == KNIGHT || mk == LANCE || mk == PRO_SILVER || mk == PRO_KNIGHT ||
                  mk == PRO_LANCE || mk == TOKIN))
                continue;
            const int to = move_to(m);
            if (light(m) < 0) continue;
            // A knight attacks from a distance and takes none of the neighbouring squares, so it
            // suffices only when no free square is left.
            if (mk == KNIGHT && move_kind(m) == KNIGHT) {
                if (safe == 0) add(out, m, 200);
                continue;
            }
            int n = -1;
            for (int d = 0; d < 8; ++d)
                if (e + (c == 0 ? direction_step[d] : -direction_step[d]) == to) n = d;
            // Each free square must be covered from the new place: with safe = 0x0a a cover of
            // 0x0b passes and 0x02 fails. An attacker that does not arrive next to e has n = -1
            // and is passed over.
            if (n < 0 || (king_area_cover[n][move_kind(m)] & safe) != safe) continue;
            b.do_move(m);
            // The table knows nothing of captures or longer moves, so the move is played and the
            // piece's real replies are tested.
            const bool caught = !has_safe_move(e, false);
            b.undo_move();
            if (caught) add(out, m, 200);
        }
    }

    // Prices one attack: without loss it costs 200; a losing one is kept if it uncovers a slider's
    // attack or if the possible capturers are all tied.
    void attack_move(move_word m) {
        int cost = 200;
        if (is_drop(m) && (move_kind(m) == GOLD || move_kind(m) == SILVER) && enemy_king != 0 &&
            (move_to(m) == own_view(side, 2, 2) || move_to(m) == own_view(side, 8, 2)) &&
            std::abs(file_of(move_to(m)) - file_of(enemy_king)) > 3)
            cost += 50;
        if (light(m) >= 0) {
            add(out, m, cost);
            return;
        }
        const int from = move_from(m);
        const int mk = mover_kind(b, m);
        // A pawn or tokin that leaves the line of an own slider opens it, which can outweigh the
        // loss of the pawn itself.
        if (!is_drop(m) && (mk == PAWN || mk == TOKIN) && attackers(b, from, c) > 0) {
            int sliders[8];
            const int ns = sliding_attackers(b, from, c, sliders);
            const int along = unit_step(move_to(m) - from);
            for (int i = 0; i < ns; ++i) {
                const int step = unit_step(from - sliders[i]);
                // Moving along the slider's line would not open it.
                if (step == along || step == -along) continue;
                const int y = first_piece_along(b, from, step);
                if (y == 0 || !holds_enemy(b, y, c) || square_distance(y, from) < 2) continue;
                const int yk = b.kind_at(y), sk = b.kind_at(sliders[i]);
                if (yk == PAWN || yk == sk) continue;
                if (!(attackers(b, y, c) == attackers(b, y, o) || yk < sk)) continue;
                move_word played = m;
                if (mk == PAWN && !move_promotes(m) && rank_offset(move_to(m), side) <= -2)
                    played = make_move(from, move_to(m), TOKIN, true);
                add(out, played, cost);
                return;
            }
        }
        if (all_attackers_marked(move_to(m))) add(out, m, cost + 100);
    }

    // Aims at the square before the enemy king, held there two to one against the side. A pawn
    // dropped in front of one of the two guards tempts it away, which would leave one against one,
    // and a gold must be in hand to use the square.
    void pawn_hit() {
        if (enemy_king == 0 || b.hand_count(side, H_GOLD) == 0) return;
        const int f = enemy_king + toward(side);
        if (!on_board(b, f) || b.occupant(f) != OCC_EMPTY) return;
        if (attackers(b, f, c) != 1 || attackers(b, f, o) != 2) return;
        for (int df = -1; df <= 1; ++df) {
            const int sq = enemy_king - toward(side) + df;
            // A square behind the king that is neither held by its own side nor attacked would let
            // it escape, so the drop is given up.
            if (on_board(b, sq) && !holds_enemy(b, sq, c) && attackers(b, sq, c) == 0) return;
        }
        const int first = int(b.entry(b.first_entry(shogiban::list_head(f, o))).attacker);
        const int drop_sq = first + toward(side);
        if (!on_board(b, drop_sq) || b.occupant(drop_sq) != OCC_EMPTY) return;
        // Compares only the first listed attacker: the drop is kept when the square is unattacked
        // or when that attacker is the guard being hit.
        if (attackers(b, drop_sq, o) > 0 && int(b.entry(b.first_entry(shogiban::list_head(drop_sq, o))).attacker) != first) return;
        const move_word m = make_drop(drop_sq, PAWN);
        if (b.is_legal(m)) add(out, m, 200);
    }

    void opening() {
        if (b.hand_count(side, H_ROOK) > 0 || b.hand_count(side, H_BISHOP) > 0)
            for (int rank = 1; rank <= 3; ++rank)
                for (int file = 1; file <= 9; ++file) {
                    const int sq = side == FIRST ? make_square(file, rank) : make_square(file, 10 - rank);
                    if (b.squares[sq].count[o] != 0) continue;
                    move_list l(thread);
                    generate_drops_to(b, l, sq, kind_bit(ROOK) | kind_bit(BISHOP));
                    for (const list_node& n : l) add(out, n.move, 200);
                }
        const int ahead = -toward(side);
        for (int p : {2, 3}) {
            const piece_record& rook = b.pieces[p];
            // The record must be an unpromoted rook of the side that has not yet reached the last
            // three ranks.
            if (rook.square < 2 || rook.owner != side || rook.kind != ROOK || rank_offset(rook.square, side) < -1) continue;
            bool open = false;
            for (int q = rook.square + ahead; on_board(b, q); q += ahead) {
                if (b.occupant(q) == OCC_EMPTY) {
                    if (rank_offset(q, side) <= -2 && b.squares[q].count[o] == 0) open = true;
                    if (open) break;
                    continue;
                }
                // The first piece met decides: the file is open if it is an undefended enemy piece
                // in the last three ranks.
                open = holds_enemy(b, q, c) && attackers(b, q, o) == 0 && rank_offset(q, side) <= -2;
                break;
            }
            // A rook that already has a way in is left where it is; otherwise sideways choices of
            // a better file are examined.
            if (open) continue;
            move_list l(thread);
            generate_piece_moves(b, l, rook.square, 0x88, true);
            for (const list_node& n : l) {
                if (light(n.move) < 0) continue;
                bool attacked = false;
                int last = 0;
                for (int q = move_to(n.move) + ahead; on_board(b, q); q += ahead) {
                    last = q;
                    if (b.squares[q].count[o] != 0) attacked = true;
                    if (b.occupant(q) != OCC_EMPTY) break;
                }
                // The new file must be free of enemy attacks up to and including the first piece
                // met, and must reach at least the second rank from the far end. last stays 0 when
                // there is no square ahead.
                if (!attacked && last != 0 && rank_offset(last, side) <= -3) add(out, n.move, 200);
            }
        }
    }
};

}  // namespace

// Appends nothing when the side is in check, as the evasions handle that case. The board is
// changed during the run by trial moves and is restored on return.
void generate_attack_moves(int thread, shogiban& b, int r, int alpha_minus_eval, move_list& list) {
    if (b.in_check()) return;
    attack_builder builder(thread, b, r, list);
    builder.run(alpha_minus_eval);
}
