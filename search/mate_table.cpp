// Record conventions of the two writers:
//   df-pn and the search probe: proof = pn (0 proved, 0xfffff disproved), disproof = dn (0 disproved),
//     length = plies to the end of the mating line when proved, else the ply at which the position was met;
//     extra = the attacker's proof hand when proved, else -1.
//   depth-limited solvers: proof = result + 2 (0 no mate, 1 not settled, r + 2 mate ending at ply r),
//     disproof 99, length = remaining depth when not settled, else 99; extra -1.
#include "search/mate_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// Walks the probe sequence of a key holding the lock of the current slot's group of 32.
class mate_table::walker {
public:
    walker(const mate_table& t, const position_key& key) : t_(t), slot_(t.home_slot(key)) {
        if (!t_.one_thread_) lock_ = std::unique_lock<slot_lock>(t_.locks_[slot_ / BLOCK_SLOTS]);
    }
    std::uint32_t slot() const { return slot_; }
    void next() {
        const std::uint32_t following = slot_ + 1 == t_.n_ ? 0 : slot_ + 1;
        if (!t_.one_thread_ && following / BLOCK_SLOTS != slot_ / BLOCK_SLOTS) {
            lock_.unlock();
            lock_ = std::unique_lock<slot_lock>(t_.locks_[following / BLOCK_SLOTS]);
        }
        slot_ = following;
    }
    std::unique_lock<slot_lock>& lock() { return lock_; }

private:
    const mate_table& t_;
    std::uint32_t slot_;
    std::unique_lock<slot_lock> lock_;
};

namespace {

bool same_board(const mate_table::entry& e, const position_key& key) {
    return e.key_low == key.low && e.key_high == key.high;
}

// 100 equal hands, 0 the query's first-player hand dominates, -1 the entry's dominates, 99 incomparable.
int compare_hands(const position_key& query, const mate_table::entry& e) {
    return query.compare_hand(position_key{e.key_low, e.key_high, e.key_hand});
}

const std::uint32_t& numbers_of(const mate_table::entry& e, int s) { return s == 0 ? e.first_numbers : e.second_numbers; }
const std::uint32_t& disproof_of(const mate_table::entry& e, int s) { return s == 0 ? e.first_disproof : e.second_disproof; }

// The entries' bytes, rounded up to a cache line so that the used bits start on one.
std::size_t entries_bytes(std::uint32_t n) { return (sizeof(mate_table::entry) * n + 63) / 64 * 64; }

}  // namespace

mate_table::mate_table(std::uint32_t n)
    : n_(std::max<std::uint32_t>(n, 1)),
      fill_limit_(static_cast<int>(n_ * 0.7)),
      memory_(allocate_table_memory(entries_bytes(n_) + sizeof(std::uint32_t) * ((n_ + 15) / 16))),
      // Zeroed memory holds zeroed entries and bits: both are plain words (implicit-lifetime types).
      entries_(static_cast<entry*>(memory_.get())),
      bits_(reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory_.get()) + entries_bytes(n_))),
      locks_(new slot_lock[(n_ + BLOCK_SLOTS - 1) / BLOCK_SLOTS]) {}

void mate_table::clear() {
    used_ = 0;
    std::memset(bits_, 0, sizeof(std::uint32_t) * ((n_ + 15) / 16));
}

namespace {

// How a record is kept by garbage collection: 0 kept (a proof of a mate longer than two plies, or a disproof
// with length 0: a position a caller ruled out, or any disproof of a writer that does not mark its own),
// 1 found again by a search (a proof of a mate within two plies, a disproof df-pn marked with length 1),
// 2 unsettled.
int record_class(std::uint32_t numbers, std::uint32_t disproof) {
    if (disproof == 0) return mate_length_of(numbers) == mate_table::SEARCHED_DISPROOF ? 1 : 0;
    if (mate_proof_of(numbers) == 0) return mate_length_of(numbers) <= 2 ? 1 : 0;
    return 2;
}

// The search an unsettled record stands for, as the bit width of its smaller number.
int record_weight(std::uint32_t numbers, std::uint32_t disproof) {
    return std::bit_width(std::min(mate_proof_of(numbers), disproof));
}

}  // namespace

int mate_table::slot_weight(std::uint32_t d, bool short_proofs) const {
    const entry& e = entries_[d];
    int weight = -1;
    for (int s : {FIRST, SECOND}) {
        if (!used_bit(d, s)) continue;
        const int c = record_class(numbers_of(e, s), disproof_of(e, s));
        if (c == 0 || (c == 1 && !short_proofs)) return 99;
        if (c == 2) weight = std::max(weight, record_weight(numbers_of(e, s), disproof_of(e, s)));
    }
    return std::max(weight, 0);
}

int mate_table::collect_garbage() {
    std::vector<std::unique_lock<slot_lock>> held;
    held.reserve((n_ + BLOCK_SLOTS - 1) / BLOCK_SLOTS);
    for (std::uint32_t g = 0; g < (n_ + BLOCK_SLOTS - 1) / BLOCK_SLOTS; ++g) held.emplace_back(locks_[g]);
    int used = 0;
    int by_weight[34] = {};
    for (std::uint32_t d = 0; d < n_; ++d) {
        if (slot_free(d)) continue;
        ++used;
        const int w = slot_weight(d, false);
        if (w < 99) ++by_weight[w];
    }
    int freeable = 0, limit = -1;
    for (int w = 0; w < 34 && freeable < used / 2; ++w) {
        freeable += by_weight[w];
        limit = w;
    }
    const bool short_proofs = freeable < used / 4;
    if (short_proofs) limit = 33;
    int freed = 0;
    for (std::uint32_t d = 0; d < n_; ++d) {
        if (slot_free(d) || slot_weight(d, short_proofs) > limit) continue;
        set_slot_bits(d, 0);
        ++freed;
    }
    close_gaps();
    int kept = 0;
    for (std::uint32_t d = 0; d < n_; ++d) kept += slot_free(d) ? 0 : 1;
    used_ = kept;
    return freed;
}

void mate_table::close_gaps() {
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (std::uint32_t i = 0; i < n_; ++i) {
            if (slot_free(i)) continue;
            const entry& e = entries_[i];
            const std::uint32_t home = home_slot(e.key_low, e.key_high, n_);
            for (std::uint32_t j = home; j != i; j = j + 1 == n_ ? 0 : j + 1) {
                if (!slot_free(j)) continue;
                entries_[j] = e;
                set_slot_bits(j, slot_bits(i));
                set_slot_bits(i, 0);
                moved = true;
                break;
            }
        }
        if (!moved) return;
    }
}

int mate_table::used_count() const {
    return used_.load(std::memory_order_relaxed);
}

int mate_table::find_slot(const position_key& key, std::uint32_t& slot, std::unique_lock<slot_lock>* lock) {
    walker w(*this, key);
    for (int i = 0; i < PROBE_SLOTS; ++i, w.next()) {
        const std::uint32_t d = w.slot();
        int found = 0;
        if (slot_free(d)) found = 2;
        else if (same_board(entries_[d], key) && entries_[d].key_hand == key.hand) found = 1;
        if (found != 0) {
            slot = d;
            if (lock != nullptr) *lock = std::move(w.lock());
            return found;
        }
    }
    return 0;
}

bool mate_table::store(const position_key& key, int s, std::uint32_t proof, std::uint32_t disproof,
                       std::uint32_t length, move_word move, std::uint32_t extra) {
    return store_in_walk(key, s, proof, disproof, length, move, extra, false);
}

bool mate_table::store_in_walk(const position_key& key, int s, std::uint32_t proof, std::uint32_t disproof,
                               std::uint32_t length, move_word move, std::uint32_t extra, bool replace) {
    std::uint32_t d = 0;
    std::unique_lock<slot_lock> lock;
    const int found = find_slot(key, d, &lock);
    if (found == 0) {
        if (!replace || !take_lightest(key, d, lock)) return false;
    } else if (found == 2) {
        // Claimed without a lock of its own (every thread's every new record counts here), never past the limit.
        int used = used_.load(std::memory_order_relaxed);
        do {
            if (used >= fill_limit_) return false;
        } while (!used_.compare_exchange_weak(used, used + 1, std::memory_order_relaxed));
    }
    if (found != 1) {
        entry& e = entries_[d];
        e.key_low = key.low;
        e.key_high = key.high;
        e.key_hand = key.hand;
    }
    return write(d, s, proof, disproof, length, move, extra);
}

bool mate_table::take_lightest(const position_key& key, std::uint32_t& slot, std::unique_lock<slot_lock>& lock) {
    int lightest = 99;
    {
        walker w(*this, key);
        for (int i = 0; i < PROBE_SLOTS; ++i, w.next()) {
            const int weight = slot_weight(w.slot(), false);
            if (weight < lightest) {
                lightest = weight;
                slot = w.slot();
            }
        }
    }
    if (lightest == 99) return false;
    if (!one_thread_) lock = std::unique_lock<slot_lock>(locks_[slot / BLOCK_SLOTS]);
    // Another thread may have settled a record there meanwhile; the slot stays claimed, so no walk breaks.
    if (slot_free(slot) || slot_weight(slot, false) == 99) return false;
    set_slot_bits(slot, 0);
    return true;
}

bool mate_table::write(std::uint32_t d, int s, std::uint32_t proof, std::uint32_t disproof, std::uint32_t length,
                       move_word move, std::uint32_t extra) {
    entry& e = entries_[d];
    std::uint32_t& numbers = s == 0 ? e.first_numbers : e.second_numbers;
    std::uint32_t& stored_disproof = s == 0 ? e.first_disproof : e.second_disproof;
    if (used_bit(d, s) && proof != 0 && disproof != 0) {
        // A settled record is never replaced by unsettled numbers, and unsettled lengths only shrink.
        if (mate_proof_of(numbers) == 0 || stored_disproof == 0) return false;
        length = std::min(length, mate_length_of(numbers));
    }
    // One hand serves both attackers' records of a slot, and a settled record is read with it: the other
    // attacker's settled record keeps it against this side's unsettled numbers, and gives up the slot to a
    // settled record of this side with another hand (a proof read with a wrong hand would be unsound).
    const int other = ~s;
    const bool other_settled =
        used_bit(d, other) && (mate_proof_of(numbers_of(e, other)) == 0 || disproof_of(e, other) == 0);
    const bool settles = proof == 0 || disproof == 0;
    if (other_settled && settles && e.extra != extra) set_slot_bits(d, slot_bits(d) & ~(1u << (1 + other)));
    numbers = (proof & 0xfffff) | (std::min<std::uint32_t>(length, 0xfff) << 20);
    stored_disproof = disproof;
    set_used_bit(d, s);
    if (!is_null_move(move)) e.best_move = move;
    if (settles || !other_settled) e.extra = extra;
    return true;
}

bool mate_table::store_settled(const position_key& key, hand_word stored_hand, int s, std::uint32_t proof,
                               std::uint32_t disproof, std::uint32_t length, move_word move, std::uint32_t extra) {
    if (stored_hand != key.hand) {
        std::uint32_t d = 0;
        std::unique_lock<slot_lock> lock;
        // Every hand of a board shares its probe walk, so the slot can take the new hand where it stands.
        if (find_slot(key, d, &lock) == 1 && !used_bit(d, ~s)) {
            entries_[d].key_hand = stored_hand;
            return write(d, s, proof, disproof, length, move, extra);
        }
    }
    position_key k = key;
    k.hand = stored_hand;
    return store_in_walk(k, s, proof, disproof, length, move, extra, true);
}

template <class Visit>
bool mate_table::visit_comparable(const position_key& key, int s, Visit&& visit) const {
    walker w(*this, key);
    for (int i = 0; i < PROBE_SLOTS; ++i, w.next()) {
        const std::uint32_t d = w.slot();
        const std::uint32_t bits = slot_bits(d);
        if (!(bits >> (1 + s) & 1)) {
            if (bits == 0) break;
            continue;
        }
        const entry& e = entries_[d];
        if (!same_board(e, key)) continue;
        const int cmp = compare_hands(key, e);
        if (cmp == 99) continue;
        if (visit(e, cmp)) return true;
    }
    return false;
}

template <bool key_hand>
bool mate_table::lookup_dominance(const position_key& key, int s, std::uint32_t& pn, std::uint32_t& dn,
                                  std::uint32_t& length, hand_word& hand, move_word* move) const {
    const int other = ~s;
    std::int64_t max_pn = -1, max_dn = -1;
    bool found = false;
    const bool settled = visit_comparable(key, s, [&](const entry& e, int cmp) {
        const std::uint32_t spn = mate_proof_of(numbers_of(e, s));
        const std::uint32_t sdn = disproof_of(e, s);
        if (spn != 0 && sdn != 0) length = std::min(length, mate_length_of(numbers_of(e, s)));
        if (cmp == s || cmp == 100) {
            found = true;
            if (spn == 0) {
                pn = 0;
                dn = sdn;
                length = mate_length_of(numbers_of(e, s));
                hand = key_hand ? e.key_hand : e.extra;
                if (move != nullptr) *move = e.best_move;
                return true;
            }
            if (sdn != 0) max_dn = std::max<std::int64_t>(max_dn, sdn);
        }
        if (cmp == other || cmp == 100) {
            found = true;
            if (sdn == 0) {
                pn = PROOF_INFINITY;
                dn = 0;
                hand = key_hand ? e.key_hand : e.extra;
                if (move != nullptr) *move = e.best_move;
                return true;
            }
            if (spn != 0) max_pn = std::max<std::int64_t>(max_pn, spn);
        }
        return false;
    });
    if (settled) return true;
    if (!found) return false;
    if (max_pn != -1) pn = static_cast<std::uint32_t>(max_pn);
    if (max_dn != -1) dn = static_cast<std::uint32_t>(max_dn);
    return true;
}

template bool mate_table::lookup_dominance<false>(const position_key&, int, std::uint32_t&, std::uint32_t&,
                                                  std::uint32_t&, hand_word&, move_word*) const;

bool mate_table::lookup_dfpn(const position_key& key, int s, std::uint32_t& pn, std::uint32_t& dn,
                             std::uint32_t& length, hand_word& hand, move_word* move) const {
    return lookup_dominance<true>(key, s, pn, dn, length, hand, move);
}

bool mate_table::lookup_result(const position_key& key, int s, int min_depth, int& result, move_word& move) const {
    const int other = ~s;
    result = -999;
    bool searched = false;
    const bool settled = visit_comparable(key, s, [&](const entry& e, int cmp) {
        const int o = static_cast<int>(mate_proof_of(numbers_of(e, s))) - 2;
        if ((cmp == s || cmp == 100) && o >= 0) {
            result = o;
            move = e.best_move;
            return true;
        }
        if (cmp == other || cmp == 100) {
            if (o == -2) {
                result = -2;
                move = e.best_move;
                return true;
            }
            if (o == -1 && static_cast<int>(mate_length_of(numbers_of(e, s))) >= min_depth) searched = true;
        }
        return false;
    });
    if (settled) return true;
    if (!searched) return false;
    result = -1;
    return true;
}
