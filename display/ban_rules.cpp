#include "display/ban_rules.h"

namespace {

constexpr piece_step S(int f, int r) { return {f, r, false}; }
constexpr piece_step L(int f, int r) { return {f, r, true}; }
#define GOLD_STEPS S(0, -1), S(-1, -1), S(1, -1), S(-1, 0), S(1, 0), S(0, 1)

}  // namespace

const std::array<std::array<piece_step, 9>, 16> piece_steps = {{
    {},                                                                                          // 0
    {{S(0, -1), S(-1, -1), S(1, -1), S(-1, 0), S(1, 0), S(0, 1), S(-1, 1), S(1, 1)}},            // king
    {{L(0, -1), L(-1, 0), L(1, 0), L(0, 1)}},                                                    // rook
    {{L(0, -1), L(-1, 0), L(1, 0), L(0, 1), S(-1, -1), S(1, -1), S(-1, 1), S(1, 1)}},            // dragon
    {{L(-1, -1), L(1, -1), L(-1, 1), L(1, 1)}},                                                  // bishop
    {{L(-1, -1), L(1, -1), L(-1, 1), L(1, 1), S(0, -1), S(-1, 0), S(1, 0), S(0, 1)}},            // horse
    {},                                                                                          // 6
    {{GOLD_STEPS}},                                                                              // gold
    {{S(0, -1), S(-1, -1), S(1, -1), S(-1, 1), S(1, 1)}},                                        // silver
    {{GOLD_STEPS}},                                                                              // promoted silver
    {{S(-1, -2), S(1, -2)}},                                                                     // knight
    {{GOLD_STEPS}},                                                                              // promoted knight
    {{L(0, -1)}},                                                                                // lance
    {{GOLD_STEPS}},                                                                              // promoted lance
    {{S(0, -1)}},                                                                                // pawn
    {{GOLD_STEPS}},                                                                              // tokin
}};
#undef GOLD_STEPS

int least_rank(int kind) {
    switch (kind) {
    case PAWN:
    case LANCE: return 2;
    case KNIGHT: return 3;
    default: return 1;
    }
}

int promotion_need(move_word m, int side) {
    const int kind = move_kind(m);
    if (is_drop(m) || (kind & 1)) return 0;
    const int to_rank = rank_from_far_side(rank_of(move_to(m)), side);
    if (to_rank < least_rank(kind)) return 2;
    if (to_rank <= 3 || rank_from_far_side(rank_of(move_from(m)), side) <= 3) return 1;
    return 0;
}

ban_index make_ban_index(const piece_list& table) {
    ban_index index;
    index.fill(-1);
    for (int i = 0; i < 40; ++i) {
        const int sq = table[i].square;
        if (sq >= 2) index[file_of(sq) * 10 + rank_of(sq)] = i;
    }
    return index;
}

int entry_at(const ban_index& index, int square) {
    if (!is_playing_square(square)) return -1;
    return index[file_of(square) * 10 + rank_of(square)];
}

namespace {

bool on_board(int file, int rank) { return file >= 1 && file <= 9 && rank >= 1 && rank <= 9; }

int other_side(int side) { return ~side; }

// Calls visit(file, rank) for every square a piece reaches: steps, and slides up to and including the first
// piece met. The second player's rank steps are negated.
template <class Visit>
void for_each_reach(const ban_index& index, const piece_entry& piece, Visit&& visit) {
    const int file = file_of(piece.square), rank = rank_of(piece.square);
    const int sign = piece.owner == FIRST ? 1 : -1;
    for (const piece_step& s : piece_steps[piece.kind]) {
        if (s.file_step == 0 && s.rank_step == 0) break;
        int f = file + s.file_step, r = rank + sign * s.rank_step;
        while (on_board(f, r)) {
            visit(f, r);
            if (!s.slide || index[f * 10 + r] >= 0) break;
            f += s.file_step;
            r += sign * s.rank_step;
        }
    }
}

bool hand_holds(const piece_list& table, int side, int kind) {
    for (const piece_entry& e : table)
        if (e.square == 1 && e.owner == side && e.kind == kind) return true;
    return false;
}

}  // namespace

bool is_reachable(const piece_list& table, int side, ViewMode mode, move_word m) {
    if (is_null_move(m)) return false;
    const int to = move_to(m);
    if (!is_playing_square(to)) return false;
    const int to_file = file_of(to), to_rank = rank_of(to);
    const ban_index index = make_ban_index(table);
    const int target = entry_at(index, to);
    if (is_drop(m)) return hand_holds(table, side, move_kind(m)) && target < 0;

    const int kind = move_kind(m) - (move_promotes(m) ? 1 : 0);
    const int from = move_from(m);
    const int mover = entry_at(index, from);
    const bool edit = mode == ViewMode::board_edit;
    if (mover < 0 || (!edit && table[mover].owner != side)) return false;
    // The kind of the word must be the piece's own: a move from outside (the remote link) may lie about it.
    if (table[mover].kind != kind) return false;
    if (target >= 0 && (edit || table[target].owner == side)) return false;

    int df = to_file - file_of(from), dr = to_rank - rank_of(from);
    if (side != FIRST) dr = -dr;
    if (df == 0 && dr == 0) return false;
    for (const piece_step& s : piece_steps[kind]) {
        if (s.file_step == 0 && s.rank_step == 0) break;
        if (s.file_step == df && s.rank_step == dr) return true;
    }
    // A slide: reduce to a unit direction, which must be a sliding entry, with empty squares between.
    int distance = 0;
    if (dr != 0) {
        if (df % dr != 0) return false;
        distance = dr < 0 ? -dr : dr;
        df /= distance;
        dr /= distance;
        if (df < -1 || df > 1) return false;
    } else {
        distance = df < 0 ? -df : df;
        df /= distance;
    }
    bool slides = false;
    for (const piece_step& s : piece_steps[kind]) {
        if (s.file_step == 0 && s.rank_step == 0) break;
        if (s.slide && s.file_step == df && s.rank_step == dr) slides = true;
    }
    if (!slides) return false;
    const int sign = side == FIRST ? 1 : -1;
    for (int i = 1; i < distance; ++i) {
        const int f = file_of(from) + i * df, r = rank_of(from) + i * sign * dr;
        if (index[f * 10 + r] >= 0) return false;
    }
    return true;
}

bool is_legal_setup(const piece_list& table, int side, bool one_king) {
    const ban_index index = make_ban_index(table);
    bool pawn_on_file[2][10] = {};
    int kings[2] = {0, 0};
    for (const piece_entry& e : table) {
        if (e.kind == KING && e.square == 1) return false;
        if (e.square < 2) continue;
        const int owner = side_index(e.owner);
        if (rank_from_far_side(rank_of(e.square), e.owner) < least_rank(e.kind)) return false;
        if (e.kind == PAWN) {
            bool& seen = pawn_on_file[owner][file_of(e.square)];
            if (seen) return false;
            seen = true;
        }
        if (e.kind == KING && ++kings[owner] > 1) return false;
        if (e.owner == side) {
            bool attacks_king = false;
            for_each_reach(index, e, [&](int f, int r) {
                const int other = index[f * 10 + r];
                if (other >= 0 && table[other].kind == KING && table[other].owner != side) attacks_king = true;
            });
            if (attacks_king) return false;
        }
    }
    return one_king ? kings[0] + kings[1] > 0 : kings[0] > 0 && kings[1] > 0;
}

bool is_pawn_drop_mate_free(const piece_list& after, move_word m) {
    if (!is_drop(m) || move_kind(m) != PAWN) return true;
    const ban_index index = make_ban_index(after);
    const int pawn = entry_at(index, move_to(m));
    if (pawn < 0) return true;
    const int dropper = after[pawn].owner, defender = other_side(dropper);
    const int pawn_file = file_of(move_to(m)), pawn_rank = rank_of(move_to(m));
    const int front_rank = pawn_rank + (dropper == FIRST ? -1 : 1);
    if (!on_board(pawn_file, front_rank)) return true;
    const int king = index[pawn_file * 10 + front_rank];
    if (king < 0 || after[king].kind != KING || after[king].owner != defender) return true;
    const int king_file = pawn_file, king_rank = front_rank;

    bool marked[3][3] = {};
    bool pinned[40] = {};
    const int sign = dropper == FIRST ? 1 : -1;
    for (const piece_entry& e : after) {
        if (e.square < 2 || e.owner != dropper) continue;
        for_each_reach(index, e, [&](int f, int r) {
            const int df = f - king_file, dr = r - king_rank;
            if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1) marked[df + 1][dr + 1] = true;
        });
        // Pins: a slide that meets a defender's piece and, right beyond it, the defender's king.
        for (const piece_step& s : piece_steps[e.kind]) {
            if (s.file_step == 0 && s.rank_step == 0) break;
            if (!s.slide) continue;
            int f = file_of(e.square) + s.file_step, r = rank_of(e.square) + sign * s.rank_step;
            int blocker = -1;
            while (on_board(f, r)) {
                const int here = index[f * 10 + r];
                if (here >= 0) {
                    if (blocker >= 0) {
                        if (here == king) pinned[blocker] = true;
                        break;
                    }
                    if (after[here].owner != defender) break;
                    blocker = here;
                }
                f += s.file_step;
                r += sign * s.rank_step;
            }
        }
    }
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || !on_board(king_file + df, king_rank + dr)) continue;
            const int here = index[(king_file + df) * 10 + king_rank + dr];
            if ((here < 0 || after[here].owner != defender) && !marked[df + 1][dr + 1]) return true;
        }
    }
    for (int i = 0; i < 40; ++i) {
        const piece_entry& e = after[i];
        if (i == king || e.square < 2 || e.owner != defender || pinned[i]) continue;
        bool takes = false;
        for_each_reach(index, e, [&](int f, int r) { takes |= f == pawn_file && r == pawn_rank; });
        if (takes) return true;
    }
    return false;
}

bool apply_to_table(piece_list& table, int side, move_word m) {
    const int to = move_to(m);
    if (is_drop(m)) {
        for (piece_entry& e : table) {
            if (e.square == 1 && e.owner == side && e.kind == move_kind(m)) {
                e.square = to;
                return true;
            }
        }
        return false;
    }
    const ban_index index = make_ban_index(table);
    const int mover = entry_at(index, move_from(m));
    if (mover < 0) return false;
    const int captured = entry_at(index, to);
    if (captured >= 0) {
        piece_entry& c = table[captured];
        c.kind = unpromoted_kind(c.kind);
        c.square = 1;
        c.owner = side;
    }
    table[mover].square = to;
    if (move_promotes(m)) table[mover].kind += 1;
    return true;
}

bool is_well_formed_move(const piece_list& table, int side, ViewMode mode, move_word m) {
    if (!is_reachable(table, side, mode, m)) return false;
    if (!move_promotes(m)) return true;
    // A move from outside (the remote link) may carry a promotion the rules do not allow.
    const move_word plain = move_body(m) - (move_word(1) << 16) - (move_word(1) << 20);
    return can_promote_kind(move_kind(plain)) && promotion_need(plain, side) > 0;
}

bool is_legal_on_table(const piece_list& table, int side, ViewMode mode, move_word m) {
    if (!is_well_formed_move(table, side, mode, m)) return false;
    piece_list trial = table;
    if (!apply_to_table(trial, side, m)) return false;
    return is_legal_setup(trial, other_side(side), true) && is_pawn_drop_mate_free(trial, m);
}

std::vector<move_word> board_input_candidates(const piece_list& table, int side) {
    std::vector<move_word> out;
    auto add = [&](move_word m) {
        const int need = promotion_need(m, side);
        if (need < 2) out.push_back(m);
        if (need >= 1) out.push_back(promoted(m));
    };
    for (int rank = 1; rank <= 9; ++rank) {
        for (int file = 1; file <= 9; ++file) {
            const int to = make_square(file, rank);
            for (const piece_entry& e : table)
                if (e.square >= 2 && e.owner == side) add(make_move(e.square, to, e.kind, false));
            bool tried[16] = {};
            for (const piece_entry& e : table) {
                if (e.square != 1 || e.owner != side || tried[e.kind]) continue;
                tried[e.kind] = true;
                add(make_drop(to, e.kind));
            }
        }
    }
    return out;
}

std::vector<move_word> board_input_moves(const piece_list& table, int side) {
    std::vector<move_word> out;
    for (const move_word m : board_input_candidates(table, side))
        if (is_legal_on_table(table, side, ViewMode::idle, m)) out.push_back(m);
    return out;
}
