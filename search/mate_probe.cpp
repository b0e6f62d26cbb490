#include "search/mate_probe.h"

#include <algorithm>

#include "core/movegen.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "mate/mate_walk.h"
#include "search/search_rules.h"
#include "mate/short_mates.h"
#include "search/trans_table.h"

namespace {

constexpr int PATH_SIZE = 110;

// The search probe follows known mates. It keeps proofs in the df-pn convention with the key's own hand
// and the attacker's whole hand as the proof hand, lengths as distances from the position.
class mate_follower {
public:
    mate_follower(mate_table& table, trans_table& tt, int thread, int attacker)
        : table_(table), tt_(tt), thread_(thread), attacker_(attacker) {
        std::fill(std::begin(path_moves_), std::end(path_moves_), move_word(0));
    }

    int probe_or(int ply, shogiban& b, const position_key& key, const position_key& key2, move_word& move);
    int probe_and(int ply, shogiban& b, const position_key& key, const position_key& key2);

private:
    static constexpr int LAST_PLY = 100;
    // The known distance of a proof of `key`, -1 none.
    int proof_length(const position_key& key, move_word* move) const {
        std::uint32_t pn = 1, dn = 1, length = 0;
        hand_word hand = 0;
        if (!table_.lookup_dfpn(key, attacker_, pn, dn, length, hand, move) || pn != 0) return -1;
        return static_cast<int>(length);
    }
    hand_word whole_hand(const shogiban& b, const position_key& key) const {
        return attacker_ == FIRST ? key.hand : second_player_hand_word(b);
    }
    int follow(int ply, shogiban& b, const position_key& key, const position_key& key2, move_word m, move_word& move);
    bool futile_drop(int ply, shogiban& b, const position_key& key, const position_key& key2, move_word drop);

    mate_table& table_;
    trans_table& tt_;
    int thread_;
    int attacker_;
    move_word path_moves_[PATH_SIZE];
    position_key path_keys_[PATH_SIZE];
};

int mate_follower::probe_or(int ply, shogiban& b, const position_key& key, const position_key& key2, move_word& move) {
    if (king_attacked(b, ~attacker_, attacker_)) return ply;
    if (ply >= LAST_PLY || table_.stop_requested()) return MATE_NOT_SETTLED;
    path_keys_[ply] = key;
    move_word m = 0;
    const int length = proof_length(key, &m);
    if (length >= 0) {
        move = m;
        return ply + length;
    }
    m = 0;
    if (proof_length(key2, &m) >= 0 && !is_null_move(m) && b.is_legal(m)) return follow(ply, b, key, key2, m, move);
    {
        move_list mate(thread_);
        if (find_mate_in_one(thread_, b, mate)) {
            move = mate.first()->move;
            return ply + 2;
        }
    }
    int depth = 0, value = 0, bound = 0;
    m = 0;
    if (tt_.probe(key2, depth, value, bound, m) && (bound == BOUND_EXACT || bound == BOUND_LOWER) && value > 99000 &&
        !is_null_move(m) && b.is_legal(m))
        return follow(ply, b, key, key2, m, move);
    return MATE_NOT_SETTLED;
}

int mate_follower::follow(int ply, shogiban& b, const position_key& key, const position_key& key2, move_word m,
                          move_word& move) {
    position_key k1 = key, k2 = key2;
    k1.update(b, m);
    k2.update(b, m);
    path_moves_[ply] = m;
    b.do_move_fast(m);
    const int r = probe_and(ply + 1, b, k1, k2);
    b.undo_move_fast();
    if (r >= 0) {
        table_.store(key, attacker_, 0, DFPN_DN_INFINITY, static_cast<std::uint32_t>(r - ply), m, whole_hand(b, key));
        tt_.store(key, DEPTH_NOT_SEARCHED, value_to_table(100000 - r, ply), BOUND_EXACT, m);
        move = m;
    }
    return r;
}

bool mate_follower::futile_drop(int ply, shogiban& b, const position_key& key, const position_key& key2,
                                move_word drop) {
    position_key p2 = key2;
    p2.update(b, 0);
    return any_capture_beyond_drop(thread_, b, key, drop, ~attacker_, path_moves_[ply], path_keys_[ply + 1],
                                   [&](const position_key& p1, move_word capture) {
                                       position_key a1 = p1, a2 = p2;
                                       a1.update(b, capture);
                                       a2.update(b, capture);
                                       // Back to the position six plies earlier: no progress.
                                       if (ply >= 4 && a1 == path_keys_[ply - 4]) return false;
                                       path_moves_[ply + 1] = capture;
                                       b.do_move_fast(capture);
                                       const int r = probe_and(ply + 2, b, a1, a2);
                                       b.undo_move_fast();
                                       return r >= 0;
                                   });
}

int mate_follower::probe_and(int ply, shogiban& b, const position_key& key, const position_key& key2) {
    const int defender = ~attacker_;
    if (!king_attacked(b, defender, attacker_) || king_attacked(b, attacker_, defender)) return MATE_NOT_SETTLED;
    if (ply >= LAST_PLY || table_.stop_requested()) return MATE_NOT_SETTLED;
    path_keys_[ply] = key;
    const int length = proof_length(key, nullptr);
    if (length >= 0) return ply + length;
    move_list evasions(thread_);
    generate_evasions(b, evasions);
    const int a = side_index(attacker_), d = side_index(defender);
    int result = ply;
    bool any_legal = false;
    for (const list_node& n : evasions) {
        const int to = move_to(n.move);
        const bool futile = is_drop(n.move) && b.squares[to].count[a] > b.squares[to].count[d] &&
                            futile_drop(ply, b, key, key2, n.move);
        position_key k1 = key, k2 = key2;
        k1.update(b, n.move);
        k2.update(b, n.move);
        path_moves_[ply] = n.move;
        b.do_move_fast(n.move);
        if (!b.king_unattacked()) {
            b.undo_move_fast();
            continue;
        }
        any_legal = true;
        int r = result;
        if (!futile) {
            move_word unused = 0;
            r = probe_or(ply + 1, b, k1, k2, unused);
        }
        b.undo_move_fast();
        if (r < 0) return MATE_NOT_SETTLED;
        // The defender takes the longest of the known lines.
        result = std::max(result, r);
    }
    const move_word last = ply > 0 ? path_moves_[ply - 1] : 0;
    // A mate by a pawn drop is forbidden (and not stored: reached by a pawn's step the position mates).
    if (!any_legal && !is_null_move(last) && is_drop(last) && move_kind(last) == PAWN) return MATE_NOT_SETTLED;
    table_.store(key, attacker_, 0, DFPN_DN_INFINITY, static_cast<std::uint32_t>(result - ply), 0, whole_hand(b, key));
    tt_.store(key, DEPTH_NOT_SEARCHED, value_to_table(result - 100000, ply), BOUND_EXACT, 0);
    return result;
}

}  // namespace

int search_mate_in_search(mate_table& table, trans_table& tt, int thread, shogiban& board, const position_key& key,
                          const position_key& second_key, move_word& move) {
    mate_follower follower(table, tt, thread, board.side());
    return follower.probe_or(0, board, key, second_key, move);
}

int probe_mate_in_search(const search_state& state, int thread, shogiban& board, const position_key& current,
                         const position_key& other, move_word& move) {
    move = 0;
    return search_mate_in_search(state.mates, state.table, thread, board, current, other, move);
}

int probe_dfpn_mate(const search_state& state, int thread, shogiban& board, int node_budget, move_list& line) {
    return dfpn(state.mates, thread, node_budget, board, board.key(), board.side(), line, true);
}
