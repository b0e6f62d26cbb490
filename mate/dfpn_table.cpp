// The solver's records in the mate table: what a node stores and probes, and when a full table is collected.
#include <algorithm>

#include "mate/dfpn_solver.h"

namespace dfpn_detail {

void dfpn_solver::put(const position_key& key, std::uint32_t pn, std::uint32_t dn, std::uint32_t length,
                      move_word move, std::uint32_t extra, hand_word stored_hand, std::uint64_t work) {
    if (table_.store_settled(key, stored_hand, attacker_, pn, dn, length, move, extra, work)) return;
    // A full table is collected at most once per eighth of its size in nodes, so that a table full of
    // proofs does not turn every store into a sweep.
    const long long spacing = table_.size() / 8 + 1;
    if (table_.used_count() < table_.fill_limit() - static_cast<int>(table_.size() / 64)) return;
    if (collected_ && last_collection_ - counter < spacing) return;
    collected_ = true;
    last_collection_ = counter;
    // A search that only has to find some mate (one that takes superior repetitions, whose lengths are guesses
    // and whose solve goes on from a cleared table, and the first search of a first proof or a probe) keeps
    // every proof and disproof and lets every unsettled number start afresh, which on the long problems proves
    // sooner than keeping the heavier half (bench/README.md, seventh and eighth sessions). The others keep the
    // heavier half: the shortened mate's lengths come from where its searches run out, and they start from the
    // first search's proofs.
    if (table_.collect_garbage(superior_repetitions_ || collect_to_settled_) > 0)
        table_.store_settled(key, stored_hand, attacker_, pn, dn, length, move, extra, work);
}

void dfpn_solver::store_disproof(const shogiban& b, const position_key& key, hand_word widest) {
    // Counts between the attacker's own and every piece in hand; the key holds the first player's hand.
    hand_word attacker = 0, first = 0;
    for (int i = H_ROOK; i <= H_PAWN; ++i) {
        const int own = b.hand_count(attacker_, i), other = b.hand_count(~attacker_, i);
        const int n = std::clamp(hand_count(widest, i), own, own + other);
        for (int k = 0; k < n; ++k) attacker = hand_add(attacker, i);
        for (int k = attacker_ == FIRST ? n : own + other - n; k > 0; --k) first = hand_add(first, i);
    }
    put(key, DFPN_PN_INFINITY, 0, mate_table::SEARCHED_DISPROOF, 0, attacker, first);
}

int dfpn_solver::probe(int ply, const position_key& key, std::uint32_t pn_threshold, std::uint32_t dn_threshold,
                       std::uint32_t& pn, std::uint32_t& dn, int& result, hand_word& hand, move_word& move) const {
    std::uint32_t p = 1, d = 1, length = static_cast<std::uint32_t>(ply + 1);
    move_word m = 0;
    if (!table_.lookup_proof(key, attacker_, p, d, length, hand, &m)) return 0;
    if (p == 0 && bounded_ && static_cast<int>(length) + ply >= max_ply_) return 0;
    if (p == 0) {
        result = proved(pn, dn, static_cast<int>(length) + ply);
        move = m;
        return 1;
    }
    if (d == 0) {
        disproved(pn, dn);
        return 2;
    }
    if (p >= pn_threshold || d >= dn_threshold) {
        pn = p;
        dn = d;
        return 3;
    }
    return 4;
}

}  // namespace dfpn_detail
