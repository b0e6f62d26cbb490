/*
 * Finds mates of one and three plies by trying moves on the caller's board. The one-move finder
 * works out where the king could flee, uses that to discard candidates other than knights, and has
 * the rest confirmed by play. The three-ply finder plays a check and then its legal evasions,
 * asking the one-move finder to answer them. Every do_move_fast is paired with an undo_move_fast,
 * so the board comes back unchanged.
 */
#include "mate/short_mates.h"

#include "core/movegen.h"

namespace {

// Direction index of `sq` next to `king` in the orientation of side index c (the tables' first-player view),
// -1 when not next to it.
int neighbour_index(int king, int sq, int c) {
    // Undoes the mirroring of the escape loop: for side index 1 a square is king -
    // direction_step[n], so king - sq gives direction_step[n] back.
    const int step = c == 0 ? sq - king : king - sq;
    for (int n = 0; n < 8; ++n)
        if (direction_step[n] == step) return n;
    return -1;
}

}  // namespace

bool find_mate_in_one(int thread, shogiban& b, move_list& list) {
    const int c = side_index(b.side());
    const int d = 1 - c;
    const int king = b.king_square(d);
    if (king == 0) return false;
    // Escape squares the attacker leaves open, as direction bits in the attacker's orientation.
    unsigned escapes = 0;
    for (int n = 0; n < 8; ++n) {
        const int sq = king + (c == 0 ? direction_step[n] : -direction_step[n]);
        const std::uint32_t occ = b.squares[sq].occupant;
        // The king cannot step off the board or onto its own piece; an attacker's piece without
        // support still counts, as the king can take it.
        if (occ == OCC_OFF || occ == std::uint32_t(d + 1)) continue;
        if (b.squares[sq].count[c] == 0) escapes |= 1u << n;
    }
    move_list generated(thread);
    generate_king_area_moves(b, generated, king, escapes == 0);

    const int own_king = b.king_square(c);
    // is_checkmate rejects a move that leaves the mover's king attacked, so a shortcut past it
    // needs the same test.
    const bool own_king_safe = own_king == 0 || b.count_attackers(own_king, d) == 0;
    auto mates = [&](move_word m) {
        const int t = move_to(m);
        const int k = move_kind(m);
        if (k == KNIGHT) {
            if (b.count_attackers(t, d) > 0) return false;
        } else {
            const int n = neighbour_index(king, t, c);
            // With escapes 0x12, a piece covering only 0x10 leaves bit 1 open and is rejected
            // before the costlier evasion test.
            if (n < 0 || (king_area_cover[n][k] & escapes) != escapes) return false;
            if (is_drop(m) && k == PAWN) return false;
        }
        const bool at_once = is_drop(m) && b.count_attack_entries(t, c) == 0 && own_king_safe;
        b.do_move_fast(m);
        // A candidate that does not check is never a mate, whatever the escape squares say.
        const bool mate = b.in_check() && (at_once || is_checkmate(thread, b, m));
        b.undo_move_fast();
        return mate;
    };
    // Board moves from the last generated back, then drops in their order.
    move_word found = 0;
    for (const list_node* p = generated.sentinel()->previous; p != generated.sentinel() && found == 0; p = p->previous)
        if (!is_drop(p->move) && mates(p->move)) found = p->move;
    for (const list_node* p = generated.first(); p != generated.sentinel() && found == 0; p = p->next)
        if (is_drop(p->move) && mates(p->move)) found = p->move;
    if (found != 0) {
        list.clear();
        list.push_back(found);
        return true;
    }
    return false;
}

bool find_mate_in_three(int thread, shogiban& b, move_list& list) {
    const int side = b.side();
    const int king = b.king_square(~side);
    if (king == 0) return false;
    move_list checks(thread);
    generate_checks(b, checks, king, 0xffff, false, false);
    for (const list_node& cn : checks) {
        const move_word check = cn.move;
        // Distant drops and needless non-promotions are skipped, so false means no mate was found
        // among the checks tried, not that none exists.
        if (is_drop(check) ? square_distance(move_to(check), king) > 2 : is_needless_nonpromotion(side, check)) continue;
        b.do_move_fast(check);
        if (!b.king_unattacked()) {
            b.undo_move_fast();
            continue;
        }
        move_list evasions(thread);
        generate_evasions(b, evasions);
        move_list line(thread);
        int counted = 0;
        bool fails = false;
        for (const list_node& en : evasions) {
            b.do_move_fast(en.move);
            if (!b.king_unattacked()) {
                b.undo_move_fast();
                continue;
            }
            ++counted;
            move_list mate(thread);
            const bool found = find_mate_in_one(thread, b, mate);
            b.undo_move_fast();
            if (!found) {
                fails = true;
                break;
            }
            // Rewritten for each answered evasion, so the line kept shows the last legal evasion,
            // not the longest defence.
            line.clear();
            line.push_back(check);
            line.push_back(en.move);
            line.push_back(mate.first()->move);
        }
        b.undo_move_fast();
        if (fails) continue;
        // No legal evasion means the check itself mates, unless it is a dropped pawn, which shogi
        // forbids as a mating move.
        if (counted == 0) {
            if (is_drop(check) && move_kind(check) == PAWN) continue;
            line.clear();
            line.push_back(check);
        }
        list.assign(line);
        return true;
    }
    return false;
}

// An empty evasion list counts as mate, so the caller must know that the side to move is in check;
// find_mate_in_one tests in_check first.
bool is_checkmate(int thread, shogiban& b, move_word last) {
    const int enemy_king = b.king_square(~b.side());
    if (enemy_king != 0 && b.count_attackers(enemy_king, b.side()) > 0) return false;
    if (!is_null_move(last) && is_drop(last) && move_kind(last) == PAWN) return false;
    move_list evasions(thread);
    generate_evasions(b, evasions);
    const int king = b.king_square(b.side());
    for (const list_node& n : evasions) {
        // The king's own evasions are safe as generated.
        if (king != 0 && move_from(n.move) == king) return false;
        b.do_move_fast(n.move);
        const bool safe = b.king_unattacked();
        b.undo_move_fast();
        if (safe) return false;
    }
    return true;
}
