#include "search/see.h"

#include <algorithm>

#include "core/eval_tables.h"
#include "core/movegen.h"

namespace {

int promotion_class(const shogiban& b, attack_entry& e) {
    return e.promotion != PROMO_UNKNOWN ? static_cast<int>(e.promotion) : e.classify(b);
}

// Promotion class of a move of `kind` of side `side` from `from` to `to` (the rule of attack_entry::classify).
int promotion_class_for(int kind, int side, int from, int to) {
    if (!can_promote_kind(kind)) return PROMO_NEVER;
    const int rt = side == FIRST ? rank_of(to) : 10 - rank_of(to);
    const int rf = side == FIRST ? rank_of(from) : 10 - rank_of(from);
    if ((kind == KNIGHT && rt <= 2) || ((kind == LANCE || kind == PAWN) && rt == 1)) return PROMO_MUST;
    return (rt <= 3 || rf <= 3) ? PROMO_MAY : PROMO_NEVER;
}

// Full-form gain of a capture by `mover` (its kind `mover_kind`) of `side` onto q, capturing a piece of
// `captured_kind` (0 none) owned by `captured_owner`.
int full_gain(const shogiban& b, int side, int mover, int mover_kind, bool promotes, int captured_kind,
              int captured_owner, int q) {
    const int phase = game_phase(b);
    const int k = mover_kind + (promotes ? 1 : 0);
    int g = piece_value[k] - piece_value[mover_kind] + phase * placement_term(b, k, q, side) / 128 -
            phase * current_placement_term(b, mover) / 128;
    if (captured_kind != 0)
        g += piece_value[captured_kind] + hand_piece_value[hand_index_of(captured_kind)] +
             phase * placement_term(b, captured_kind, q, captured_owner) / 128;
    return g;
}

int light_gain(int mover_kind, bool promotes, int captured_kind) {
    int g = captured_kind != 0 ? piece_value[unpromoted_kind(captured_kind)] + piece_value[captured_kind] : 0;
    if (promotes) g += piece_value[mover_kind + 1] - piece_value[mover_kind];
    return g;
}

struct exchange_piece {
    int from;
    int kind;
    int promotion;  // promotion class of the move onto the square
    bool xray;
    bool used;
};

struct exchange_side {
    exchange_piece pieces[32];
    int count = 0;
    int added = 0;  // uncovered sliders appended, at most 9

    void add(int from, int kind, int promotion, bool xray) {
        if (count < 32) pieces[count++] = {from, kind, promotion, xray, false};
    }
    bool holds_square(int sq) const {
        for (int i = 0; i < count; ++i)
            if (pieces[i].from == sq) return true;
        return false;
    }
};

// Appends to `enemy` the sliders of side `enemy_side` that attack `sq` directly along the line that
// continues from `sq` to q: they reach q once the piece on `sq` has left.
void add_uncovered(const shogiban& b, exchange_side& enemy, int enemy_side, int sq, int q) {
    const int toward = unit_step(q - sq);
    if (toward == 0) return;
    const std::uint32_t head = shogiban::list_head(sq, enemy_side);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
        const attack_entry& a = b.entry(e);
        if (!a.direct()) break;
        if (!a.slides() || unit_step(sq - int(a.attacker)) != toward) continue;
        if (enemy.added >= 9) return;
        ++enemy.added;
        const int kind = key_kind(a.key);
        enemy.add(int(a.attacker), kind, promotion_class_for(kind, enemy_side, int(a.attacker), q), false);
    }
}

}  // namespace

int piece_worth(const shogiban& b, int piece) {
    return piece_value[b.pieces[piece].kind] + game_phase(b) * current_placement_term(b, piece) / 128;
}

int see_sequence(const shogiban& b, int q, int side, see_victim victim, bool light) {
    if (side == SIDE_TO_MOVE) side = b.side();
    const int first = side_index(side);
    const int victim_sq = victim.piece >= 0 ? b.pieces[victim.piece].square : -1;

    exchange_side sides[2];  // [0] the starting side, [1] the other
    for (int t = 0; t < 2; ++t) {
        const int c = t == 0 ? first : 1 - first;
        const std::uint32_t head = shogiban::list_head(q, c);
        for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
            attack_entry& a = b.entry(e);
            if (int(a.attacker) == victim_sq) continue;
            sides[t].add(int(a.attacker), key_kind(a.key), promotion_class(b, a), !a.direct());
        }
    }
    for (int t = 0; t < 2; ++t) {
        const int n = sides[t].count;
        const int enemy_side = t == 0 ? 1 - first : first;
        // A square without entries of the enemy side uncovers nothing: most do, and skip the call.
        for (int i = 0; i < n; ++i) {
            const int from = sides[t].pieces[i].from;
            if (sides[t].pieces[i].kind != KNIGHT && b.squares[from].count[side_index(enemy_side)] != 0)
                add_uncovered(b, sides[1 - t], enemy_side, from, q);
        }
    }
    if (victim_sq > 1) {
        // The victim's owner is the side that does not start: its leaving uncovers the starter's sliders.
        add_uncovered(b, sides[0], first, victim_sq, q);
    }

    // The piece to be captured first.
    int target_piece = victim.piece >= 0 ? victim.piece : b.piece_at(q);
    int target_kind = 0, target_owner = 0;
    if (victim.piece >= 0) {
        target_kind = b.pieces[victim.piece].kind + (victim.promotes ? 1 : 0);
        target_owner = side_word(1 - first);
    } else if (target_piece >= 0) {
        target_kind = b.pieces[target_piece].kind;
        target_owner = b.pieces[target_piece].owner;
    }
    const int first_target = target_piece;

    int sums[64];
    int n = 0;
    sums[0] = 0;
    int turn = 0;
    while (n < 63) {
        exchange_side& mine = sides[turn];
        const exchange_side& theirs = sides[1 - turn];
        const int c = turn == 0 ? first : 1 - first;
        const int king = b.king_square(c);
        int pick = -1;
        for (int i = 0; i < mine.count && pick < 0; ++i) {
            exchange_piece& p = mine.pieces[i];
            if (p.used) continue;
            const int piece = b.piece_at(p.from);
            const int pinner = piece >= 0 ? b.pieces[piece].pinned_by : NO_PIECE;
            if (pinner >= 0 && king != 0) {
                const bool off_line = p.kind == KNIGHT || unit_step(q - king) != unit_step(p.from - king);
                const bool pinner_goes = pinner == first_target || theirs.holds_square(b.pieces[pinner].square);
                if (off_line && !pinner_goes) {
                    p.used = true;
                    const int through = unit_step(p.from - q);
                    for (int j = i + 1; j < mine.count; ++j)
                        if (mine.pieces[j].xray && through != 0 && unit_step(mine.pieces[j].from - q) == through)
                            mine.pieces[j].used = true;
                    continue;
                }
            }
            p.used = true;
            pick = i;
        }
        if (pick < 0) break;
        const exchange_piece& p = mine.pieces[pick];
        const bool promotes = p.promotion != PROMO_NEVER;
        const int mover = b.piece_at(p.from);
        const int gain = light ? light_gain(p.kind, promotes, target_kind)
                               : full_gain(b, side_word(c), mover, p.kind, promotes, target_kind, target_owner, q);
        sums[n + 1] = sums[n] + (turn == 0 ? gain : -gain);
        ++n;
        if (target_kind == KING) break;
        target_piece = mover;
        target_kind = p.kind + (promotes ? 1 : 0);
        target_owner = side_word(c);
        turn ^= 1;
    }
    // Back-off: the side that made capture k chooses between stopping before it and going on.
    int value = sums[n];
    for (int k = n; k >= 1; --k) {
        const bool by_first = (k % 2) == 1;
        value = by_first ? std::max(sums[k - 1], value) : std::min(sums[k - 1], value);
    }
    return value;
}

int capture_gain(const shogiban& b, int side, int mover, bool promotes, int captured, int q) {
    const int captured_kind = captured >= 0 ? b.pieces[captured].kind : 0;
    const int captured_owner = captured >= 0 ? b.pieces[captured].owner : 0;
    return full_gain(b, side, mover, b.pieces[mover].kind, promotes, captured_kind, captured_owner, q);
}

int see(const shogiban& b, move_word m, bool light) {
    const int s = b.side();
    const int opp = ~s;
    const int q = move_to(m);
    int value;
    if (is_drop(m)) {
        const int k = move_kind(m);
        const int h = hand_index_of(k);
        value = light ? 0
                      : game_phase(b) * placement_term(b, k, q, s) / 128 + piece_value[k] - hand_piece_value[h];
        if (b.squares[q].count[side_index(opp)] > 0)
            value -= see_sequence(b, q, opp, {b.hand_heads[side_index(s)][h], false}, light);
    } else {
        const int piece = b.piece_at(move_from(m));
        if (piece < 0) return 0;
        if (is_pin_or_line(b, piece, q)) return -3000;
        const bool promotes = move_promotes(m);
        value = light ? light_gain(b.pieces[piece].kind, promotes, b.kind_at(q))
                      : capture_gain(b, s, piece, promotes, b.piece_at(q), q);
        if (b.squares[q].count[side_index(opp)] > 0) value -= see_sequence(b, q, opp, {piece, promotes}, light);
    }
    return std::clamp(value, -3000, 3000);
}

bool is_pin_or_line(const shogiban& b, int piece, int target) {
    const piece_record& p = b.pieces[piece];
    if (p.pinned_by < 0 || p.square < 2) return false;
    if (p.kind == KNIGHT) return true;
    const int king = b.king_square(p.owner);
    if (king == 0) return false;
    return unit_step(target - king) != unit_step(p.square - king);
}

