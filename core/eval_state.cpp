#include "core/eval_state.h"

#include "core/eval_tables.h"
#include "core/eval_terms.h"

using namespace eval_terms;

namespace {

const double* const w = evalmodel::w;

// Sums of pair-table rows: sum r is the row of key row_key[r] over the 40 keys cols[r][0..39], added in that
// order, so each is the double that summing one row alone gives; the sums are independent, so reading them
// together lets the processor overlap their loads and additions.
template <int N>
struct row_sums {
    int row_key[N];
    const int* cols[N];
    double early[N] = {};
    double late[N] = {};

    // Sums the first M rows.
    template <int M = N>
    void run() {
        const pp_entry* rows[M];
        for (int r = 0; r < M; ++r) rows[r] = pp_table[row_key[r]];
        for (int j = 0; j < 40; ++j)
            for (int r = 0; r < M; ++r) {
                early[r] += rows[r][cols[r][j]].early;
                late[r] += rows[r][cols[r][j]].late;
            }
    }

    // Adds sum r times sign to the state's pair sums.
    void apply(eval_state& v, int r, double sign) const {
        v.pair_sum[0] += sign * early[r];
        v.pair_sum[1] += sign * late[r];
    }
};

void add_pair(eval_state& v, int a, int b, double sign) {
    const pp_entry& e = pp_table[v.keys[a]][v.keys[b]];
    v.pair_sum[0] += sign * e.early;
    v.pair_sum[1] += sign * e.late;
}

void add_weights(double sum[2], int early_index, double sign) {
    sum[0] += sign * w[early_index];
    sum[1] += sign * w[early_index + 1];
}

// Early index of the weights of the n-th piece (n from 1) of hand index h.
int hand_weight(int h, int n) { return hand_weight_base[h] + 2 * (n - 1); }

int distance_term(const eval_state& v, int kind, int square, int owner) {
    return eval_delta_by_kind(kind, square, owner, v.king_square[side_index(owner)], v.king_square[side_index(~owner)]);
}

// The king-relative sum over all board pieces, with piece `moved` read at `moved_to` and `removed` skipped.
double king_relative_total(const shogiban& b, const eval_state& v, int moved, int moved_to, int removed) {
    double sum = 0;
    for (int i = 0; i < 40; ++i) {
        const piece_record& p = b.pieces[i];
        if (i == removed || !on_board(p)) continue;
        sum += sgn(p.owner) * king_relative_weight(p.kind, i == moved ? moved_to : p.square, p.owner, v.king_square);
    }
    return sum;
}

double king_pair_total(const shogiban& b, const eval_state& v) {
    double sum = 0;
    for (int i = 2; i < 40; ++i) {
        const piece_record& p = b.pieces[i];
        sum += king_pair_sign(p) * w[king_pair_weight_index(p.kind, p.square, p.owner, v.king_pair_offset)];
    }
    return sum;
}

}  // namespace

eval_state::eval_state() {
    init_ppkey_mirror();
    reset();
}

void eval_state::reset() {
    static_cast<eval_sums&>(*this) = eval_sums{};
    terms.fill(0);
    keys.fill(0);
    clear_history();
}

void evaluate_full(shogiban& b) {
    eval_state& v = b.eval;
    v.reset();
    for (int k = 0; k < 2; ++k)
        if (on_board(b.pieces[k])) v.king_square[side_index(b.pieces[k].owner)] = b.pieces[k].square;

    for (int i = 0; i < 40; ++i) {
        const piece_record& p = b.pieces[i];
        v.keys[i] = pair_key(p);
        if (on_board(p)) {
            v.terms[i] = distance_term(v, p.kind, p.square, p.owner);
            v.distance_sum += v.terms[i];
            v.material += sgn(p.owner) * board_value[p.kind];
            v.progress += progress_on_board(p.kind, p.square, p.owner);
        } else if (p.square == 0) {
            v.progress += progress_in_hand(p.kind);
        }
    }
    for (int h = 0; h < 8; ++h) v.material += (b.hand_counts[0][h] - b.hand_counts[1][h]) * hand_value[h];

    for (int i = 0; i < 40; ++i)
        for (int j = 0; j <= i; ++j) add_pair(v, i, j, 1.0);

    if (kings_present(b)) {
        v.king_relative_sum = king_relative_total(b, v, -1, 0, -1);
        king_pair_offsets(v.king_square, v.king_pair_offset);
        v.king_pair_sum = king_pair_total(b, v);
    }

    for (int side : {SECOND, FIRST}) {
        const double sign = sgn(side);
        for (int h = 1; h < 8; ++h)
            for (int n = 1; n <= b.hand_counts[side_index(side)][h]; ++n)
                add_weights(v.piece_value_sum, hand_weight(h, n), sign);
        for (int i = 0; i < 40; ++i)
            if (on_board(b.pieces[i]) && b.pieces[i].owner == side)
                add_weights(v.piece_value_sum, 2 * b.pieces[i].kind, sign);
    }
}

void evaluate_on_move(const move_word& move, shogiban& b) {
    eval_state& v = b.eval;
    eval_undo& undo = v.history.emplace_back(eval_undo{v, {-1, -1}, {0, 0}, {0, 0}, false});
    if (is_null_move(move)) return;
    // Remembers the term and key of piece i before they change.
    auto save_piece = [&](int slot, int i) {
        undo.piece[slot] = i;
        undo.term[slot] = v.terms[i];
        undo.key[slot] = v.keys[i];
    };

    const int m = b.side(), mi = side_index(m);
    const double S = sgn(m);
    const int to = move_to(move), kind_after = move_kind(move);
    const bool kings = kings_present(b);

    if (is_drop(move)) {
        const int h = hand_index_of(kind_after);
        const int p = b.hand_heads[mi][h];
        const int count = b.hand_counts[mi][h];
        save_piece(0, p);
        // The piece's pair row before and after the drop.
        std::array<int, 40> after = v.keys;
        after[p] = piece_pair_key(kind_after, to, m);
        row_sums<2> rows{{v.keys[p], after[p]}, {v.keys.data(), after.data()}};
        rows.run();
        v.progress += progress_on_board(kind_after, to, m) - progress_in_hand(kind_after);
        v.terms[p] = distance_term(v, kind_after, to, m);
        v.distance_sum += v.terms[p];
        v.material -= static_cast<int>(S) * drop_premium[h];
        rows.apply(v, 0, -1.0);
        add_weights(v.piece_value_sum, hand_weight(h, count), -S);
        add_weights(v.piece_value_sum, 2 * kind_after, S);
        if (kings) {
            v.king_relative_sum += S * king_relative_weight(kind_after, to, m, v.king_square);
            v.king_pair_sum -= S * w[king_pair_weight_index(kind_after, 0, m, v.king_pair_offset)];
            v.king_pair_sum += S * w[king_pair_weight_index(kind_after, to, m, v.king_pair_offset)];
        }
        v.keys[p] = after[p];
        rows.apply(v, 1, 1.0);
        return;
    }

    const int from = move_from(move);
    const int p = b.squares[from].piece;
    const int kind_before = b.pieces[p].kind;
    const int x = b.squares[to].piece;  // captured piece, or -1
    save_piece(0, p);
    if (x >= 0) save_piece(1, x);

    // The pair rows of the moved piece (rows 0 and 1) and the captured one (2 and 3) before the move and after
    // it (the captured piece's key then its mover's hand key); the pair of the two is in both pieces' rows.
    std::array<int, 40> after = v.keys;
    after[p] = piece_pair_key(kind_after, to, m);
    if (x >= 0) after[x] = piece_pair_key(unpromoted_kind(b.pieces[x].kind), 1, m);
    row_sums<4> rows{{v.keys[p], after[p], x >= 0 ? v.keys[x] : 0, x >= 0 ? after[x] : 0},
                     {v.keys.data(), after.data(), v.keys.data(), after.data()}};
    if (x >= 0) rows.run();
    else rows.run<2>();

    v.progress += progress_on_board(kind_after, to, m) - progress_on_board(kind_before, from, m);
    rows.apply(v, 0, -1.0);
    if (x >= 0) {
        const int xk = b.pieces[x].kind, xu = unpromoted_kind(xk), xh = hand_index_of(xu);
        v.progress += progress_in_hand(xu) - progress_on_board(xk, to, ~m);
        v.distance_sum -= v.terms[x];
        v.terms[x] = 0;
        v.material += static_cast<int>(S) * (board_value[xk] + hand_value[xh]);
        rows.apply(v, 2, -1.0);
        add_pair(v, x, p, 1.0);  // subtracted with both rows
        v.keys[x] = after[x];
        add_weights(v.piece_value_sum, hand_weight(xh, b.hand_counts[mi][xh] + 1), S);
        add_weights(v.piece_value_sum, 2 * xk, S);
        if (kings) {
            v.king_relative_sum += S * king_relative_weight(xk, to, ~m, v.king_square);
            v.king_pair_sum += S * w[king_pair_weight_index(xk, to, ~m, v.king_pair_offset)];
            v.king_pair_sum += S * w[king_pair_weight_index(xu, 0, m, v.king_pair_offset)];
        }
    }

    if (kind_after == KING) {
        // Every piece's distance term and king-relative weights depend on this king's square.
        v.king_square[mi] = to;
        v.saved_terms.push_back(v.terms);
        undo.all_terms = true;
        v.distance_sum = 0;
        for (int i = 0; i < 40; ++i) {
            const piece_record& q = b.pieces[i];
            v.terms[i] = (i == x || !on_board(q)) ? 0 : distance_term(v, q.kind, i == p ? to : q.square, q.owner);
            v.distance_sum += v.terms[i];
        }
        if (kings) v.king_relative_sum = king_relative_total(b, v, p, to, x);
    } else {
        if (move_promotes(move)) {
            add_weights(v.piece_value_sum, 2 * kind_before, -S);
            add_weights(v.piece_value_sum, 2 * kind_after, S);
        }
        if (kings) {
            v.king_relative_sum += S * (king_relative_weight(kind_after, to, m, v.king_square) -
                                        king_relative_weight(kind_before, from, m, v.king_square));
            v.king_pair_sum += S * (w[king_pair_weight_index(kind_after, to, m, v.king_pair_offset)] -
                                    w[king_pair_weight_index(kind_before, from, m, v.king_pair_offset)]);
        }
        v.distance_sum -= v.terms[p];
        v.terms[p] = distance_term(v, kind_after, to, m);
        v.distance_sum += v.terms[p];
        v.material += static_cast<int>(S) * (board_value[kind_after] - board_value[kind_before]);
    }

    v.keys[p] = after[p];
    rows.apply(v, 1, 1.0);
    if (x >= 0) {
        rows.apply(v, 3, 1.0);
        add_pair(v, x, p, -1.0);  // added with both rows
    }
}

void evaluate_after_king_move(shogiban& b) {
    eval_state& v = b.eval;
    if (!kings_present(b)) return;
    king_pair_offsets(v.king_square, v.king_pair_offset);
    v.king_pair_sum = king_pair_total(b, v);
}

void evaluate_on_undo(shogiban& b) {
    eval_state& v = b.eval;
    const eval_undo& undo = v.history.back();
    static_cast<eval_sums&>(v) = undo.sums;
    // The saved array was taken after a captured piece's term was zeroed; that term comes back below.
    if (undo.all_terms) {
        v.terms = v.saved_terms.back();
        v.saved_terms.pop_back();
    }
    for (int k = 1; k >= 0; --k) {
        if (undo.piece[k] < 0) continue;
        v.terms[undo.piece[k]] = undo.term[k];
        v.keys[undo.piece[k]] = undo.key[k];
    }
    v.history.pop_back();
}
