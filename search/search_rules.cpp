#include "search/search_rules.h"

#include <algorithm>
#include <atomic>
#include <cmath>

int check_repetition(const shogiban& b, int ply, int a) {
    const position_key& now = b.key();
    for (int d = 4; d <= 8 && d <= ply; d += 2) {
        const position_key& old = b.key_at(ply - d);
        if (old.low != now.low || old.high != now.high) continue;
        for (int i = ply - d; i < ply; ++i)
            if (is_null_move(b.move_at(i))) return -1;
        if (old.hand == now.hand) {
            if (a < 0) return 0;
            if ((ply & 1) == (a & 1) && a <= ply - 4) return -REPETITION_WIN;
            const bool in_check = b.in_check();
            if (in_check && (ply & 1) != (a & 1)) return a <= ply - 5 ? REPETITION_WIN : 0;
            return 0;
        }
        const int h = now.compare_hand(old);
        if (h == b.side()) return REPETITION_WIN;
        if (h == ~b.side()) return -REPETITION_WIN;
    }
    return -1;
}

position_key key_after_move(int skip_hand_test, const shogiban& b, int anchor, int ply, move_word m) {
    if (anchor < 0 || (anchor & 1) != (ply & 1)) return NO_KEY;
    position_key key = key_at_ply(b, anchor);
    if (!skip_hand_test && !is_null_move(m) && is_drop(m) && hand_count(key.hand, hand_index_of(move_kind(m))) <= 0)
        return NO_KEY;
    key.update(b, m);
    return key;
}

int dfpn_budget(int depth) {
    // Capped so that very large budgets cannot overflow the node count.
    const double budget = std::min(1e9, 100.0 * std::pow(1.6, depth / 100.0 - 6.0));
    return std::max(10, static_cast<int>(budget));
}

namespace {

// One cache line per thread index, so that counting does not make the workers share a line.
struct alignas(64) node_counter {
    std::atomic<long long> n{0};
};
node_counter node_counts[9];

}  // namespace

// A plain load and store rather than a locked add: an index is counted by one thread at a time (worker k, or
// the caller's thread 0), and the locked instruction cost about half a percent of a thread's time.
void count_node(int thread) {
    std::atomic<long long>& n = node_counts[thread].n;
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

long long searched_nodes() {
    long long total = 0;
    for (const auto& c : node_counts) total += c.n.load(std::memory_order_relaxed);
    return total;
}

long long searched_nodes_of(int thread) { return node_counts[thread].n.load(std::memory_order_relaxed); }

void reset_node_counts() {
    for (auto& c : node_counts) c.n.store(0, std::memory_order_relaxed);
}
